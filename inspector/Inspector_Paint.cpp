/*
 * Paints the inspector's rows through the platform canvas. A paint event wraps its painter in a
 * canvas, PaintRows clears the viewport and walks the rows in or next to view, and PaintRow draws
 * each one either flat or, when selected, sunken. Flat rows end in m_strip, which RebuildStrip
 * tiles to the viewport's width, so a new width or m_lineGlyph calls for another RebuildStrip
 * before painting.
 */
#include "inspector/ColorNames.h"
#include "inspector/Inspector.h"
#include "platform/canvas/Canvas.h"
#include "platform/Exception.h"

#include <QPainter>

void TInspector::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    QPainterCanvas canvas(painter);
    PaintRows(canvas);
}

void TInspector::RebuildStrip()
{
    // A viewport of no width still gets a one-pixel image, because a painter cannot open on a null
    // one.
    const int width = std::max(1, viewport()->width());
    m_strip = QImage(width, 1, QImage::Format_RGB32);
    QPainter painter(&m_strip);
    for (int x = 0; x < width; x += m_lineGlyph.width())
        painter.drawImage(x, 0, m_lineGlyph);
}

bool TInspector::ValueIsDefault(const TProp &prop) const
{
    try {
        // Texts are compared, not values: the default is written out as the row would show it, and
        // case is ignored, so "true" equals "True".
        return InspectorValues::TextFromValue(prop, prop.DefaultValue).compare(prop.Text, Qt::CaseInsensitive) == 0;
    } catch (const Exception &) {
        return false; // a default that the kind cannot read: the value differs
    }
}

void TInspector::PaintRows(Canvas &canvas) const
{
    const QRect client(0, 0, viewport()->width(), viewport()->height());
    canvas.SetBrush({clBtnFace, bsSolid});
    canvas.FillRect(client);
    // The background is already cleared here, so a rebuild in progress shows an empty panel and no
    // row is read.
    if (m_rebuilding || m_props.empty())
        return;
    canvas.SetFont(m_font);
    // One row more on each side, within the valid indices: a selected row just below the view
    // still draws its top lines into the row above. Ascending order matters too, since those lines
    // must land on top of that row's strip.
    const int first = std::max(0, FirstVisibleRow() - 1);
    const int last = std::min(Count() - 1, LastVisibleRow() + 1);
    for (int i = first; i <= last; ++i)
        PaintRow(canvas, i);
}

void TInspector::PaintRow(Canvas &canvas, int index) const
{
    const TProp &prop = *m_props[index];
    const int clientWidth = viewport()->width();
    // m_scrollTop is added, so it goes negative as the list scrolls down: at -40 with rows 16
    // high, row 3 starts at -40 + 48 = 8.
    const int top = m_scrollTop + index * m_rowHeight;
    const int bottom = top + m_rowHeight;
    const int divider = m_nameColumnWidth;
    const QString caption = GetCaption(index);
    const QRect captionClip(0, top, std::max(0, divider - 1), m_rowHeight);
    // Normally 15, clear of the group glyph at x = 3; a divider at 10 pulls the caption back to 8.
    const int captionX = std::min(15, divider - 2);

    auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas.SetPen({color, 1, psSolid, pmCopy});
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };

    FontData font = m_font;
    font.Color = clBlack;
    canvas.SetFont(font);
    canvas.SetBrushStyle(bsClear);
    if (index != m_selectedIndex) {
        canvas.Draw(0, bottom - 1, m_strip);
        line(clBtnShadow, divider - 1, top, divider - 1, bottom);
        line(clBtnHighlight, divider, top, divider, bottom);
        canvas.TextRect(captionClip, captionX, top + 1, caption);

        FontData valueFont = m_font;
        valueFont.Color = clNavy;
        // Bold marks a value that differs from its default. Groups and pkEditor rows stay plain,
        // and the test order spares them the conversion of the default.
        const bool plain = prop.Has(pkGroup) || prop.Kind == pkEditor || ValueIsDefault(prop);
        valueFont.Style = plain ? 0 : fsBold;
        canvas.SetFont(valueFont);
        int x = divider + 2;
        if (prop.Has(pkColor)) {
            TColor color = clWhite;
            // The text is tried as a colour name, then as a number; white stands in when neither
            // reads.
            if (!ColorNames::IdentToColor(prop.Text, color) && !TryReadInteger(prop.Text, color))
                color = clWhite;
            canvas.SetPen({clBlack, 1, psSolid, pmCopy});
            canvas.SetBrush({color, bsSolid});
            // With rows 16 high the swatch is 12 square, two pixels below the row's top, and the
            // text moves 17 to the right.
            canvas.Rectangle(QRect(x, top + 2, m_rowHeight - 4, m_rowHeight - 4));
            canvas.SetBrushStyle(bsClear);
            x += m_rowHeight + 1;
        }
        const int textY = top + (m_rowHeight - canvas.TextHeight(prop.Text)) / 2;
        canvas.TextRect(QRect(x, top, std::max(0, clientWidth - x), m_rowHeight), x, textY, prop.Text);
    } else {
        // Sunken: the edit covers the value.
        line(clBtnShadow, 0, top - 2, clientWidth, top - 2);
        line(clBlack, 0, top - 1, clientWidth, top - 1);
        line(clBlack, 0, top - 1, 0, bottom);
        line(clBtnHighlight, 0, bottom - 1, clientWidth, bottom - 1);
        line(clBtnShadow, divider - 2, top, divider - 2, bottom - 1);
        line(clBlack, divider - 1, top, divider - 1, bottom - 1);
        line(clBtnHighlight, divider, top, divider, bottom - 1);
        canvas.SetFont(font);
        const int captionY = top + (m_rowHeight - canvas.TextHeight(caption)) / 2;
        canvas.TextRect(captionClip, captionX, captionY, caption);
    }

    if (prop.Has(pkGroup)) {
        const QImage &glyph = prop.Collapsed ? m_closeGlyph : m_expandGlyph;
        canvas.Draw(3, top + (m_rowHeight - glyph.height()) / 2, glyph);
    }
}
