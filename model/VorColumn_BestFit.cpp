// Measuring a column's widest cell.

#include "model/VorColumn.h"

#include <QImage>
#include <QPainter>

#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "platform/canvas/Canvas.h"
#include "platform/canvas/CanvasTypes.h"

namespace {

// The display attributes that decide how a position's text is measured.
struct TFitAttrs
{
    bool VerticalText = false;
    int FontAngle = 0; // degrees
    int TextLMargin = 0;
    int TextRMargin = 0;
    bool WordWrap = false;
    bool AutoHeight = false;
    TValueType ValueType = vtString;
};

// Widest of the lines between CR LF pairs, in pixels.
int WidestLine(const Canvas &canvas, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        widest = qMax(widest, canvas.TextWidth(line));
    return widest;
}

constexpr int WrapFlags = DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL;

// Width a word-wrapped text needs to fit the height of its span rectangle
// (client pixels), without margins; 0 when it fits already. Widening stops
// once the text is as wide as its one-line width: a single line that is still
// taller than the rectangle never fits, whatever the width.
int WrappedFitWidth(Canvas &canvas, const QString &text, QRect rect)
{
    QRect calc = rect;
    int height = canvas.DrawText(text, calc, WrapFlags);
    if (height <= rect.height())
        return 0;
    const int oneLine = canvas.TextWidth(text);
    while (height > rect.height() && rect.width() < oneLine) {
        rect.setRight(rect.right() + 3);
        calc = rect;
        height = canvas.DrawText(text, calc, WrapFlags);
    }
    return rect.width();
}

} // namespace

void TVorColumn::BestFitWidth()
{
    QImage scratch(16, 16, QImage::Format_RGB32);
    QPainter painter(&scratch);
    QPainterCanvas canvas(painter);
    TSheetModel &grid = *m_model;
    const int col = m_index;
    int widest = 0;

    for (int row = 0; row < grid.GetRows(); ++row) {
        TCellInfo *cell = grid.GetCell(row, col);
        // Merges over several columns are measured by no single column; the
        // covered cells of any merge show nothing of their own.
        if (cell && (cell->GetCols() > 1 || !cell->IsShownCell()))
            continue;
        QString text;
        grid.GetCellTextAt(row, col, text);
        TCellData &data = grid.GetPaintCellData();
        data.Clear();
        if (grid.Events().OnGetCellData)
            grid.Events().OnGetCellData(grid.Sender(), row, col, data);

        TFitAttrs attrs;
        if (cell) {
            attrs = {cell->GetVerticalText(), cell->GetFontAngle(),  cell->GetTextLMargin(), cell->GetTextRMargin(),
                     cell->GetWordWrap(),     cell->GetAutoHeight(), cell->GetValueType()};
        } else {
            attrs = {m_defaults.VerticalText, m_defaults.FontAngle,  m_defaults.TextLMargin, m_defaults.TextRMargin,
                     m_defaults.WordWrap,     m_defaults.AutoHeight, m_defaults.ValueType};
        }
        if (data.IsAssigned(cdVerticalText))
            attrs.VerticalText = data.VerticalText;
        if (data.IsAssigned(cdFontAngle))
            attrs.FontAngle = data.FontAngle;
        if (data.IsAssigned(cdTextLMargin))
            attrs.TextLMargin = data.TextLMargin;
        if (data.IsAssigned(cdTextRMargin))
            attrs.TextRMargin = data.TextRMargin;
        if (data.IsAssigned(cdWordWrap))
            attrs.WordWrap = data.WordWrap;

        FontData font = cell ? cell->GetFont() : grid.GetFont();
        ApplyFontOverrides(data, font);
        canvas.SetFont(font);

        const int margins = attrs.TextLMargin + attrs.TextRMargin;
        const bool rotated = attrs.FontAngle % 360 != 0;
        int needed = 0;
        if (!rotated && attrs.ValueType != vtCurrency &&
            ((attrs.AutoHeight && !attrs.VerticalText) || attrs.WordWrap)) {
            if (text.contains(QStringLiteral("\r\n"))) {
                needed = margins + WidestLine(canvas, text);
            } else {
                const int fit = WrappedFitWidth(canvas, text, grid.CellSpanBounds(row, col));
                needed = fit == 0 ? GetWidth() : fit + margins;
            }
        } else if (attrs.VerticalText) {
            needed = margins + canvas.TextWidth(QStringLiteral("W1"));
        } else if (rotated) {
            const QSize extent = canvas.TextExtent(text);
            int boxWidth = extent.width();
            int boxHeight = extent.height();
            int dx = 0;
            int dy = 0;
            RotatedTextBox(boxWidth, boxHeight, attrs.FontAngle, dx, dy);
            needed = margins + boxWidth;
        } else {
            needed = margins + WidestLine(canvas, text);
        }
        widest = qMax(widest, needed);
    }

    canvas.SetFont(m_title->GetFont());
    const int bound = grid.GetGridType() == gtGrid ? canvas.TextWidth(m_title->GetCaption()) + 4
                                                   : canvas.TextWidth(QString::number(col)) + 4;
    SetWidth(qMax(widest, bound));
}
