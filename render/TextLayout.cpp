/*
 * Measures and places cell text in three forms: blocks of unwrapped lines, word-wrapped text and
 * vertical columns. The block and vertical forms share AlignBoxInRect for their position. Wrapped
 * text is measured first, and its height is then handed to the drawing call. Vertical text is
 * first split into glyphs and columns in layout units, and only then mapped to canvas pixels and
 * drawn.
 */
#include "render/TextLayout.h"

#include "model/TextHelpers.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"
#include "render/TextOutput.h"

QRect AlignBoxInRect(const QRect &rect, int width, int height, TAlignment horAlignment, TVerAlignment verAlignment)
{
    int x = rect.left();
    if (horAlignment == taRightJustify)
        x = RightEdge(rect) - width;
    else if (horAlignment == taCenter)
        x = rect.left() + qMax((rect.width() - width) / 2, 0);
    int y = rect.top();
    if (verAlignment == vtaBottom)
        y = BottomEdge(rect) - height;
    else if (verAlignment == vtaCenter)
        y = rect.top() + qMax((rect.height() - height) / 2, 0);
    return QRect(x, y, width, height);
}

QRect MeasureTextBlock(const Canvas &canvas, const QString &text, int angle, TVerAlignment verAlignment,
                       TAlignment horAlignment, const QRect &rect, TBoxRounding rounding)
{
    const bool turned = angle % 360 != 0;
    int width = 0;
    int height = 0;
    // The lines as the text's own line breaks (CR, LF or both) give them;
    // the wide text is measured as it is drawn.
    qsizetype start = 0;
    const qsizetype n = text.size();
    // The loop runs one step past the last character, so that the end of the text closes the last
    // line just as a break would.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i > start) {
            const QString line = start == 0 && i == n ? text : text.mid(start, i - start);
            int w = canvas.TextWidth(line);
            int h = canvas.TextHeight(line);
            if (turned) {
                int dx = 0;
                int dy = 0;
                RotatedTextBox(w, h, angle, dx, dy, rounding);
            }
            width = qMax(width, w);
            height += h;
        }
        // CR LF counts as one break: in "a\r\nb" the CR at 1 closes "a", i moves to the LF at 2
        // and the next line starts at 3. The bound on i also keeps the pass at i == n from reading
        // past the text.
        if (i < n - 1 && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return AlignBoxInRect(rect, width, height, horAlignment, verAlignment);
}

// Measuring and drawing both take their flags from here; with different flags the lines could
// break elsewhere than measured, and the height would be wrong.
int WrapFlags(TAlignment horAlignment)
{
    const int align = horAlignment == taRightJustify ? DT_RIGHT : horAlignment == taCenter ? DT_CENTER : DT_LEFT;
    return align | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
}

int WrappedTextHeight(Canvas &canvas, const QString &text, const QRect &box, TAlignment horAlignment)
{
    // DT_CALCRECT draws nothing and writes the needed size into the rectangle, hence the copy of
    // box.
    QRect calc = box;
    canvas.DrawText(text, calc, WrapFlags(horAlignment) | DT_CALCRECT);
    return calc.height();
}

void DrawWrappedText(Canvas &canvas, const QString &text, const QRect &box, TAlignment horAlignment,
                     TVerAlignment verAlignment, int textHeight)
{
    // With a box 20 high and a centred text 31 high, the offset is -11 / 2 = -5: the clip below
    // cuts 5 pixels at the top and 6 at the bottom.
    int top = box.top();
    if (verAlignment == vtaBottom)
        top = BottomEdge(box) - textHeight;
    else if (verAlignment == vtaCenter)
        top = box.top() + (box.height() - textHeight) / 2;
    QRect placed = MakeRect(box.left(), top, RightEdge(box), BottomEdge(box));
    const Canvas::ClipState clip = canvas.SaveClip();
    canvas.IntersectClipRect(box);
    canvas.DrawText(text, placed, WrapFlags(horAlignment));
    canvas.RestoreClip(clip);
}

int TVerticalText::BlockWidth() const
{
    const int count = int(Columns.size());
    // Three columns of 12 take 36 + 4 = 40. The gap of 2 must match the 2 * c in DrawVerticalText.
    return count == 0 ? 0 : count * ColumnWidth + 2 * (count - 1);
}

TVerticalText LayoutVerticalText(const Canvas &canvas, const QString &text, int space, int height)
{
    TVerticalText layout;
    for (qsizetype i = 0; i < text.size(); ++i) {
        TVerticalText::TGlyph glyph;
        glyph.Text = QString(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            glyph.Text += text[++i];
        const QChar c = glyph.Text[0];
        const int w = canvas.TextWidth(glyph.Text);
        const int h = canvas.TextHeight(glyph.Text);
        glyph.Sideways = IsSidewaysChar(c);
        glyph.Space = c == QLatin1Char(' ');
        // A glyph on its side swaps its measured width and height.
        glyph.Width = glyph.Sideways ? h : w;
        glyph.Height = glyph.Sideways ? w : glyph.Space ? 1 : h;
        layout.ColumnWidth = qMax(layout.ColumnWidth, glyph.Width);
        layout.Glyphs.push_back(glyph);
    }

    TVerticalText::TColumn column;
    // Stores the running column and starts a new one. An empty column is dropped, so the closing
    // call after the loop adds nothing when the last glyph has just filled its column.
    const auto endColumn = [&](int nextFirst) {
        if (column.Count > 0) {
            layout.Columns.push_back(column);
            layout.BlockHeight = qMax(layout.BlockHeight, column.Height);
        }
        column = TVerticalText::TColumn();
        column.First = nextFirst;
    };
    for (int i = 0; i < int(layout.Glyphs.size()); ++i) {
        const int h = layout.Glyphs[size_t(i)].Height;
        const int running = column.Height + (column.Count > 0 ? space : 0) + h;
        // For height 30 and glyphs 14 high, a space of 2 gives 14 + 2 + 14 = 30 and ends the
        // column after the second glyph; a space of 4 gives 32 and moves that glyph to the next
        // column. Taking a glyph taller than the height here also keeps the loop finite: a glyph
        // that is retried always fits an empty column.
        if (running == height || h > height) {
            column.Height = running;
            ++column.Count;
            endColumn(i + 1);
        } else if (running > height) {
            // This character starts the next column and is placed again there.
            endColumn(i);
            --i;
        } else {
            column.Height = running;
            ++column.Count;
        }
    }
    endColumn(int(layout.Glyphs.size()));
    return layout;
}

void DrawVerticalText(Canvas &canvas, int space, const QRect &rect, const QString &text, TAlignment horAlignment,
                      TVerAlignment verAlignment, const Canvas *measure, const TLayoutMap &map)
{
    const TVerticalText layout = LayoutVerticalText(measure ? *measure : canvas, text, space, rect.height());
    if (layout.Columns.empty())
        return;
    const QRect block = AlignBoxInRect(rect, layout.BlockWidth(), layout.BlockHeight, horAlignment, verAlignment);
    const QRect clip = map.Rect(rect);
    const QRect device = map.Rect(block);
    const int columnWidth = map.W(layout.ColumnWidth);
    const int columnCount = int(layout.Columns.size());
    for (int c = 0; c < columnCount; ++c) {
        const TVerticalText::TColumn &column = layout.Columns[size_t(c)];
        // Columns outside the clip draw nothing: a long text costs the
        // columns that show.
        const int columnLeft = device.left() + c * columnWidth + map.W(2 * c);
        // One column width of slack is left on either side; the exact cut is made by the clip
        // passed with each glyph.
        if (columnLeft >= clip.left() + clip.width() + columnWidth || columnLeft + 2 * columnWidth <= clip.left())
            continue;
        int y0 = device.top();
        // In a block 30 high, a last column of 14 starts 8 pixels down. A single column is as tall
        // as the block and stays at its top.
        if (c == columnCount - 1)
            y0 += (device.height() - map.H(column.Height)) / 2;
        int j = 0; // layout units down the column
        for (int g = column.First; g < column.First + column.Count; ++g) {
            const TVerticalText::TGlyph &glyph = layout.Glyphs[size_t(g)];
            if (glyph.Space) {
                // The 1 is the height the layout gave a space; both must agree, or the glyphs
                // below would leave their measured places.
                j += space + 1;
                continue;
            }
            const int x = device.left() + c * columnWidth + map.W(2 * c + (layout.ColumnWidth - glyph.Width) / 2);
            // j adds up in layout units and is mapped as a total, so that rounding does not build
            // up down the column.
            const int y = y0 + map.H(j);
            if (glyph.Sideways)
                DrawRotatedText(canvas, clip, x, y, glyph.Text, 270);
            else
                canvas.TextRect(clip, x, y, glyph.Text);
            j += space + glyph.Height;
        }
    }
}
