// A position without a cell object, painted from its column.
//
// For now such a position shows its background (colour, focus colour,
// pattern, focus rectangle) and its grid lines, each as the application's
// overrides say. Its content (check box, radio items, pictures) and the text
// of bound data come later; a template sheet, whose positions without cell
// objects hold no text, already looks as it will.

#include "render/CellPainter.h"

#include "model/SheetModel.h"
#include "platform/Canvas.h"
#include "render/FocusBlend.h"

bool TCellPainter::DrawListCell(Canvas &canvas, int row, int col, const TPaintTarget &target, bool selected)
{
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column || m_sheet.IsInvalidCell(row, col))
        return false;
    TCellData &data = m_sheet.GetPaintCellData();
    data.Clear();
    if (m_sheet.Events().OnGetCellData)
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, data);
    const auto pick = [&](int attr, auto overridden, auto own) { return data.IsAssigned(attr) ? overridden : own; };

    QRect r = m_sheet.View().CellSpanRect(row, col).translated(-target.XOff, -target.YOff);
    if (!target.OnGrid)
        r.translate(-m_sheet.GetLeftMargin(), -m_sheet.GetTopMargin());
    const bool current = IsCurrent(row, col);
    selected = selected || current;

    canvas.SetPenMode(pmCopy);
    canvas.SetBrushStyle(bsSolid);
    TColor color = column->GetBackColor();
    const TRowInfo *rowInfo = m_sheet.GetRowInfo(row);
    if (m_sheet.Events().OnDrawCellColor && rowInfo && rowInfo->Kind == 0)
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), row, col, color);
    color = pick(cdBackColor, data.BackColor, color);
    const CanvasPen linePen = target.BlackLines ? CanvasPen{clBlack, 1, psSolid, pmCopy}
                                                : CanvasPen{m_sheet.GetLineColor(), 1, psSolid, pmCopy};
    canvas.SetPen(linePen);
    if (target.BlackLines)
        canvas.SetBrushColor(clWhite);
    else
        canvas.SetBrushColor(selected && target.OnGrid ? FocusBlend(color, m_sheet.GetFocusColor()) : color);
    const TColor brushColor = canvas.GetBrush().Color;

    const QRect fill = r.adjusted(1, 1, 0, 0);
    if (!(target.BlackLines && !target.OnGrid)) {
        TBrushStyle style = pick(cdBrushStyle, data.BrushStyle, column->GetBrushStyle());
        if (style == bsClear)
            style = bsSolid;
        canvas.FillRect(fill);
        if (style != bsSolid) {
            canvas.SetBrush({pick(cdBiasColor, data.BiasColor, TColor(clBlack)), style});
            canvas.SetPenStyle(psClear);
            canvas.Rectangle(fill);
            canvas.SetPen(linePen);
            canvas.SetBrush({brushColor, bsSolid});
        }
        if (current) {
            canvas.SetBrushColor(clWhite);
            canvas.DrawFocusRect(fill);
            canvas.SetBrushColor(brushColor);
        }
    }

    // Grid lines: on unless the application turns them off.
    const int right = RightEdge(r);
    const int bottom = BottomEdge(r);
    const struct
    {
        int LineAttr;
        bool Line;
        QPoint From;
        QPoint To;
        TLineOrientation Orientation;
    } sides[4] = {
        {cdLeftLine, data.LeftLine, r.topLeft(), QPoint(r.left(), bottom), TLineOrientation::Vertical},
        {cdTopLine, data.TopLine, r.topLeft(), QPoint(right, r.top()), TLineOrientation::Horizontal},
        {cdRightLine, data.RightLine, QPoint(right, r.top()), QPoint(right, bottom), TLineOrientation::Vertical},
        {cdBottomLine, data.BottomLine, QPoint(r.left(), bottom), QPoint(right, bottom), TLineOrientation::Horizontal},
    };
    for (const auto &side : sides) {
        if (pick(side.LineAttr, side.Line, true))
            DrawFrameLine(canvas, side.From, side.To, side.Orientation);
    }
    return false;
}
