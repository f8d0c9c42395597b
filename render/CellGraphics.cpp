// What a cell shows besides its text: its graphic (picture, check mark or
// radio items), the sheet's background picture; and the raised edges that
// make a fill start one pixel further in. Rich text: CellRichText.cpp.
//
// Pictures, marks and the background picture are not drawn yet:
// a cell shows its fill colour and its text. The steps stay in place so that
// the painter's order does not change when they come.

#include "render/CellPainter.h"

#include "model/SheetModel.h"
#include "platform/Canvas.h"
#include "render/CellPainter_p.h"

bool TCellPainter::DrawCellGraphic(Canvas &, TCellInfo *, const QRect &, QRect &markRect)
{
    markRect = QRect();
    return false;
}

void TCellPainter::DrawBackgroundPart(Canvas &canvas, const QRect &, bool, const QRect &dest)
{
    // Until the picture is drawn, the cell's own colour fills its part.
    canvas.FillRect(dest);
}

namespace {

// The position (row, col) shows a raised look: its cell object's, or its
// merge master's when it is covered, as the application overrides it. Asked
// through the record of layout questions, since the painting record still
// holds the cell being painted.
bool IsRaised(TSheetModel &sheet, int row, int col)
{
    const TCellInfo *cell = sheet.GetCell(row, col);
    if (cell && !cell->IsShownCell()) {
        if (const TCellInfo *master = sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol())) {
            cell = master;
            row = master->GetRow();
            col = master->GetCol();
        }
    }
    bool raised = cell && cell->GetCtl3D();
    if (sheet.Events().OnGetCellData) {
        TCellData &data = sheet.GetLayoutCellData();
        data.Clear();
        sheet.Events().OnGetCellData(sheet.Sender(), row, col, data);
        if (data.IsAssigned(cdCtl3D))
            raised = data.Ctl3D;
    }
    return raised;
}

} // namespace

bool TCellPainter::HasRaisedLeftEdge(int row, int col)
{
    if (col == 0)
        return m_sheet.GetGridType() != gtInvoice && m_sheet.GetTitleWidth() > 0;
    return !m_sheet.IsInvalidCell(row, col - 1) && IsRaised(m_sheet, row, col - 1);
}

bool TCellPainter::HasRaisedTopEdge(int row, int col)
{
    if (row == 0)
        return m_sheet.GetGridType() != gtInvoice && m_sheet.GetTitleHeight() > 0;
    return !m_sheet.IsInvalidCell(row - 1, col) && IsRaised(m_sheet, row - 1, col);
}
