// The height a cell's text needs, and the cell that drives a row's automatic
// height. Texts are measured on a canvas of the screen's resolution with the
// cell's font, never on the screen itself.

#include "model/SheetModel.h"

#include "model/TextHelpers.h"
#include "platform/canvas/CanvasMeasuring.h"
#include "platform/canvas/CanvasTypes.h"

namespace {

// The attributes a text height depends on, resolved: the cell's (or, without
// a cell object, the column's), then the application's overrides.
struct TMeasureAttrs
{
    int TextLMargin = 0;
    int TextTMargin = 0;
    int TextRMargin = 0;
    int TextBMargin = 0;
    TAlignment HorAlignment = taLeftJustify;
    bool VerticalText = false;
    bool ShrinkToFit = false;
    int FontAngle = 0; // degrees
    int VerticalTextSpace = 0;
};

TMeasureAttrs AttrsOf(const TCellInfo *cell, const TVorColumn &column)
{
    TMeasureAttrs a;
    if (cell) {
        a = {cell->GetTextLMargin(), cell->GetTextTMargin(),  cell->GetTextRMargin(),
             cell->GetTextBMargin(), cell->GetHorAlignment(), cell->GetVerticalText(),
             cell->GetShrinkToFit(), cell->GetFontAngle(),    cell->GetVerticalTextSpace()};
    } else {
        a = {column.GetTextLMargin(), column.GetTextTMargin(),  column.GetTextRMargin(),
             column.GetTextBMargin(), column.GetHorAlignment(), column.GetVerticalText(),
             column.GetShrinkToFit(), column.GetFontAngle(),    column.GetVerticalTextSpace()};
    }
    return a;
}

void ApplyOverrides(const TCellData &data, TMeasureAttrs &a)
{
    if (data.AssignedAttrs == 0)
        return;
    if (data.IsAssigned(cdTextLMargin))
        a.TextLMargin = data.TextLMargin;
    if (data.IsAssigned(cdTextTMargin))
        a.TextTMargin = data.TextTMargin;
    if (data.IsAssigned(cdTextRMargin))
        a.TextRMargin = data.TextRMargin;
    if (data.IsAssigned(cdTextBMargin))
        a.TextBMargin = data.TextBMargin;
    if (data.IsAssigned(cdHorAlignment))
        a.HorAlignment = data.HorAlignment;
    if (data.IsAssigned(cdVerticalText))
        a.VerticalText = data.VerticalText;
    if (data.IsAssigned(cdShrinkToFit))
        a.ShrinkToFit = data.ShrinkToFit;
    if (data.IsAssigned(cdFontAngle))
        a.FontAngle = data.FontAngle;
    if (data.IsAssigned(cdVerticalTextSpace))
        a.VerticalTextSpace = data.VerticalTextSpace;
}

int AlignmentFlag(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

// Characters stacked one below the other: upright ones take their height,
// sideways ones their width, a space one pixel; `space` pixels between two.
int VerticalTextHeight(const Canvas &canvas, const QString &text, int space)
{
    if (text.isEmpty())
        return 0;
    int height = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString unit(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            unit += text[++i];
        const QChar c = unit[0];
        if (IsSidewaysChar(c))
            height += canvas.TextWidth(unit);
        else if (c == QLatin1Char(' '))
            height += 1;
        else
            height += canvas.TextHeight(unit);
        height += space;
    }
    return height - space;
}

} // namespace

int TSheetModel::CalcCellTextHeight(int row, int col, const QString &text)
{
    if (IsInvalidCell(row, col))
        return m_defaultRowHeight;
    const TCellInfo *cell = GetCell(row, col);
    const TVorColumn *column = GetColumn(col);
    const QRect rect = CellSpanBounds(row, col);
    if (!column || rect.width() <= 0 || rect.height() <= 0)
        return m_defaultRowHeight;
    const int minAutoHeight = cell ? cell->GetMinAutoHeight() : 0;
    const auto atLeast = [&](int height) {
        height = qMax(height, m_defaultRowHeight);
        return minAutoHeight > 0 ? qMax(height, minAutoHeight) : height;
    };
    // Rich text is laid out by a rich-text control of the cell-text pool at
    // the span's width; without a control installed the cell keeps the
    // default height.
    if (cell && cell->GetCellType() == ctRichEdit) {
        int height = 0;
        WithCellTextRichEdit([&](ICellRichEdit *control) {
            if (!control)
                return;
            cell->LoadRichTextIntoEditor(control);
            height = control->MeasureHeight(rect.width());
        });
        return atLeast(height);
    }

    TMeasureAttrs attrs = AttrsOf(cell, *column);
    FontData font = cell && cell->OwnFont() ? *cell->OwnFont() : m_font;
    if (m_events.OnGetCellData) {
        // A record of its own: the painting record may belong to the cell
        // being painted while this one is measured.
        TCellData data;
        m_events.OnGetCellData(m_sender, row, col, data);
        ApplyOverrides(data, attrs);
        ApplyFontOverrides(data, font);
    }
    MeasuringCanvas canvas;
    canvas.SetFont(font);

    int height = attrs.TextTMargin + attrs.TextBMargin;
    if (!attrs.VerticalText || attrs.ShrinkToFit) {
        if (attrs.FontAngle % 360 != 0) {
            int width = canvas.TextWidth(text);
            int textHeight = canvas.TextHeight(text);
            int dx = 0;
            int dy = 0;
            RotatedTextBox(width, textHeight, attrs.FontAngle, dx, dy);
            height += textHeight;
        } else {
            QRect calc(0, 0, qMax(0, rect.width() - attrs.TextLMargin - attrs.TextRMargin), 0);
            canvas.DrawText(text, calc,
                            DT_CALCRECT | DT_EDITCONTROL | DT_WORDBREAK | DT_NOPREFIX |
                                AlignmentFlag(attrs.HorAlignment));
            height += calc.height();
        }
        // What the first row of a merged span needs: the span's other rows
        // give the rest.
        if (cell && cell->IsShownCell() && cell->GetRows() > 1) {
            const int last = qMin(row + cell->GetRows(), m_rows) - 1;
            for (int r = row + 1; r <= last; ++r)
                height -= RowHeight(r);
        }
        if (height < 0)
            height = m_defaultRowHeight;
    } else {
        height += VerticalTextHeight(canvas, text, attrs.VerticalTextSpace);
    }
    return atLeast(height);
}

int TSheetModel::TallestCellCol(int row)
{
    if (IsInvalidRow(row))
        return -1;
    int tallestCol = -1;
    int tallest = 0;
    QString text;
    for (int col = 0; col < m_cols; ++col) {
        const TCellInfo *cell = GetCell(row, col);
        const bool measured = cell && cell->IsShownCell() ? true : GetColumn(col)->GetAutoHeight();
        if (!measured)
            continue;
        GetCellTextAt(row, col, text);
        const int height = CalcCellTextHeight(row, col, text);
        if (tallestCol < 0 || height > tallest) {
            tallestCol = col;
            tallest = height;
        }
    }
    return tallestCol;
}
