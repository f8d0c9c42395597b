#include "print/PrintRenderer_p.h"

#include "model/SheetModel.h"
#include "platform/Canvas.h"
#include "platform/CanvasTypes.h"
#include "platform/UnitConversions.h"
#include "render/CellPainter.h"
#include "render/PaintTarget.h"

namespace {
int Scaled(int value, double scale)
{
    return int(RoundHalfAway(static_cast<long double>(value) * scale));
}

} // namespace

QRect TPrintRenderContext::ToDevice(const QRect &sheetRect) const
{
    return MakeRect(DstX + Scaled(sheetRect.left() - SrcX, ScaleX), DstY + Scaled(sheetRect.top() - SrcY, ScaleY),
                    DstX + Scaled(RightEdge(sheetRect) - SrcX, ScaleX),
                    DstY + Scaled(sheetRect.top() + sheetRect.height() - SrcY, ScaleY));
}

TPrintCellRange TPrintRenderer::CellRange(int width, int height) const
{
    TPrintCellRange range;
    const int rows = m_sheet.GetRows();
    const int cols = m_sheet.GetCols();
    range.LastRow = rows - 1;
    range.LastCol = cols - 1;
    if (rows < 1 || cols < 1)
        return range;
    // The first line whose extent holds the region's origin edge; a region
    // starting on a line's far edge begins with the next line.
    const auto firstLine = [](int count, const auto &extent) {
        int lo = 0, hi = count - 1;
        while (lo <= hi) {
            const int m = (lo + hi) / 2;
            const auto [start, end] = extent(m);
            if (start <= 0) {
                if (end > 0)
                    return m;
                if (end == 0)
                    return qMin(m + 1, count - 1);
            }
            if (end < 0)
                lo = m + 1;
            else if (start > 0)
                hi = m - 1;
        }
        return 0;
    };
    const auto rowExtent = [&](int m) {
        const QRect r = m_sheet.CellRectForPrint(m, 0);
        return std::pair<int, int>(r.top() - m_context.SrcY, r.top() + r.height() - m_context.SrcY);
    };
    const auto colExtent = [&](int m) {
        const QRect r = m_sheet.CellRectForPrint(0, m);
        return std::pair<int, int>(r.left() - m_context.SrcX, RightEdge(r) - m_context.SrcX);
    };
    range.FirstRow = qMin(firstLine(rows, rowExtent), rows - 1);
    range.FirstCol = qMin(firstLine(cols, colExtent), cols - 1);
    for (int r = range.FirstRow; r < rows; ++r) {
        const auto [start, end] = rowExtent(r);
        if (start < height && end >= height) {
            range.LastRow = r;
            break;
        }
    }
    for (int c = range.FirstCol; c < cols; ++c) {
        const auto [start, end] = colExtent(c);
        if (start < width && end >= width) {
            range.LastCol = c;
            break;
        }
    }
    return range;
}

void TPrintRenderer::RenderCells(Canvas &canvas, const TPrintCellRange &range)
{
    const TPrintGeometry geometry(m_sheet, QPoint(m_context.SrcX, m_context.SrcY),
                                  QPoint(m_context.DstX, m_context.DstY), m_context.ScaleX, m_context.ScaleY);
    TCellPainter painter(m_sheet);
    TPaintTarget target;
    target.Geometry = &geometry;
    target.BlackLines = m_context.Mono;
    canvas.SetPenMode(pmCopy);
    for (int row = range.FirstRow; row <= range.LastRow; ++row) {
        for (int col = range.FirstCol; col <= range.LastCol; ++col) {
            TCellInfo *cell = m_sheet.GetCell(row, col);
            if (cell && !cell->IsShownCell()) {
                // A span is painted once, by its top-left-most cell inside
                // the range, even when its master lies outside.
                const int masterRow = cell->GetMergeMasterRow();
                const int masterCol = cell->GetMergeMasterCol();
                if (col > masterCol && col - 1 >= range.FirstCol)
                    continue;
                if (row > masterRow && row - 1 >= range.FirstRow)
                    continue;
            }
            canvas.SetBrushStyle(bsSolid);
            canvas.SetPen({m_sheet.GetLineColor(), qMax(1, Scaled(1, m_context.ScaleX)), psSolid, pmCopy});
            if (cell)
                painter.PaintCell(canvas, cell, target);
            else
                painter.DrawListCell(canvas, row, col, target, false);
        }
    }
}
