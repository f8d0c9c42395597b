// A position without a cell object, painted from its column.
//
// Background (colour, focus colour, pattern, focus rectangle), content by
// cell type, lines and frames as the application's overrides say, the
// comment mark, then the display text (ListCellText.cpp).

#include "render/CellPainter.h"

#include "model/CellData.h"
#include "model/SheetModel.h"
#include "model/TextHelpers.h"
#include "model/VorColumn.h"
#include "platform/canvas/Canvas.h"
#include "render/FocusBlend.h"
#include "render/TextOutput.h"

bool TCellPainter::DrawListCell(Canvas &canvas, int row, int col, const TPaintTarget &target, bool selected)
{
    Q_ASSERT(target.Geometry);
    const TVorColumn *column = m_sheet.GetColumn(col);
    if (!column || m_sheet.IsInvalidCell(row, col) || !target.Geometry)
        return false;
    const TCellData &data = AskCellData(row, col);
    const auto pick = [&](int attr, auto overridden, auto own) { return data.IsAssigned(attr) ? overridden : own; };

    const QRect r = target.Geometry->SpanRect(row, col);
    const bool onView = target.OnView();
    const bool current = IsCurrent(target.View, row, col);
    selected = onView && (selected || current);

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
        canvas.SetBrushColor(selected && onView ? FocusBlend(color, m_sheet.GetFocusColor()) : color);
    const TColor brushColor = canvas.GetBrush().Color;

    const QRect fill = r.adjusted(1, 1, 0, 0);
    if (!(target.BlackLines && !onView)) {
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
        // The focus rectangle is the view's: never on a page or a bitmap.
        if (current) {
            canvas.SetBrushColor(clWhite);
            canvas.DrawFocusRect(fill);
            canvas.SetBrushColor(brushColor);
        }
    }

    // Grouping hides the lines inside a group; the rest is the frame's.
    const bool topAllowed = m_sheet.CellTopLine(row, col);
    const bool bottomAllowed = m_sheet.CellBottomLine(row, col);
    const auto drawCommentMark = [&] {
        if (onView && m_sheet.HasOption(vgoShowHintSymbol) && !pick(cdHint, data.Hint, column->GetHint()).isEmpty())
            DrawCommentMark(canvas, r);
    };

    // The application may draw the position itself (clipped to the whole
    // rectangle); then only its lines and comment mark follow.
    if (m_sheet.Events().OnDrawCell) {
        FontData font = m_sheet.GetFont();
        ApplyFontOverrides(data, font);
        canvas.SetFont(font);
        const CanvasPen pen = canvas.GetPen();
        const Canvas::ClipState clip = canvas.SaveClip();
        canvas.IntersectClipRect(r);
        bool handled = false;
        m_sheet.Events().OnDrawCell(m_sheet.Sender(), row, col, canvas, r, handled);
        canvas.RestoreClip(clip);
        canvas.SetPen(pen);
        if (handled) {
            canvas.SetPen(linePen);
            canvas.SetBrushColor(brushColor);
            DrawListCellFrame(canvas, r, row, col, bottomAllowed, topAllowed, target.BlackLines, selected);
            drawCommentMark();
            return false;
        }
    }

    canvas.SetPen(linePen);
    canvas.SetBrushColor(brushColor);
    QRect placement;
    bool blobShown = false;
    TCellType type = ctEdit;
    if (data.IsAssigned(cdCtl3D) && data.Ctl3D) {
        QRect box = r;
        if (HasRaisedTopEdge(row, col))
            box.setTop(box.top() + 1);
        if (HasRaisedLeftEdge(row, col))
            box.setLeft(box.left() + 1);
        Draw3DBox(canvas, box, brushColor);
        type = DrawListCellContent(canvas, row, col, r, placement, blobShown);
    } else {
        type = DrawListCellContent(canvas, row, col, r, placement, blobShown);
        canvas.SetPen(linePen);
        DrawListCellFrame(canvas, r, row, col, bottomAllowed, topAllowed, target.BlackLines, selected);
    }

    drawCommentMark();
    // Radio items carry their own captions; a field's picture stands alone.
    if (type == ctRadioButton || blobShown)
        return false;
    return PaintListText(canvas, row, col, r, target.View);
}
