// The effective attributes of a printed cell: the application's override
// record first, then the cell object (which falls back to its column), then
// for a position without a cell object its column's default or a fixed value.

#include "print/PrintRenderer_p.h"

#include "model/SheetModel.h"
#include "model/VorColumn.h"

// The pointer returned for a null record is to m_record3, which the next such call overwrites, so
// it must be used before another cell is asked about.
const TCellData *TPrintRenderer::Overrides(int row, int col, const TCellData *record)
{
    // Without a handler no record counts, not even one the caller passes.
    if (!m_sheet.Events().OnGetCellData)
        return nullptr;
    if (record)
        return record;
    // One record serves cell after cell; it is cleared so that an attribute assigned for the last
    // cell does not count for this one.
    m_record3->Clear();
    m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, *m_record3);
    return m_record3.get();
}

// Without a column object the attribute is the type's default value.
#define VOR_PRINT_VALUE_Column(Name, Type, ...) return column ? Type(column->Get##Name()) : Type();
#define VOR_PRINT_VALUE_Fixed(Name, Type, value) return Type(value);
// Each entry of the included list becomes one Effective method. Kind is pasted into the name of a
// macro above, which picks the last fallback: the column's value, or the fixed value given as the
// entry's last argument.
#define VOR_PRINT_ATTRIBUTE(Name, Type, Attr, Kind, ...)                                                          \
    Type TPrintRenderer::Effective##Name(int row, int col, const TCellData *record)                               \
    {                                                                                                             \
        const TCellInfo *cell = m_sheet.GetCell(row, col);                                                        \
        if (const TCellData *r = Overrides(row, col, record); r && r->IsAssigned(Attr))                           \
            return Type(r->Name);                                                                                 \
        if (cell)                                                                                                 \
            return Type(cell->Get##Name());                                                                       \
        [[maybe_unused]] const TVorColumn *column = m_sheet.GetColumn(col);                                       \
        VOR_PRINT_VALUE_##Kind(Name, Type, __VA_ARGS__)                                                           \
    }
#include "print/PrintAttributes_p.h"
#undef VOR_PRINT_ATTRIBUTE
#undef VOR_PRINT_VALUE_Column
#undef VOR_PRINT_VALUE_Fixed

// A row without row info does not count as a data row.
bool TPrintRenderer::IsDataRow(int row) const
{
    const TRowInfo *info = m_sheet.GetRowInfo(row);
    return info && info->Kind == 0;
}

// Works on m_record2, so a pointer got from Overrides to m_record3 stays valid across this call. A
// record passed in counts here even when there is no handler.
TColor TPrintRenderer::EffectiveFillColor(int row, int col, const TCellData *record)
{
    if (!record && m_sheet.Events().OnGetCellData) {
        m_record2->Clear();
        m_sheet.Events().OnGetCellData(m_sheet.Sender(), row, col, *m_record2);
        record = m_record2.get();
    }
    // An assigned override is final: OnDrawCellColor is not asked after it.
    if (record && record->IsAssigned(cdBackColor))
        return record->BackColor;
    const TCellInfo *cell = m_sheet.GetCell(row, col);
    if (!cell)
        return m_sheet.CellBackColor(row, col); // what the sheet paints the position with
    TColor fill = cell->GetBackColor();
    // The handler starts from the cell's own colour, and what it leaves in fill is the result.
    if (m_sheet.Events().OnDrawCellColor && IsDataRow(row))
        m_sheet.Events().OnDrawCellColor(m_sheet.Sender(), row, col, fill);
    return fill;
}

// A neighbour hidden in a merge is judged by its master. For row 5, column 3, if (5, 2) belongs to
// a merge whose master is (4, 1), both the Ctl3D flag and the override are taken from (4, 1).
bool TPrintRenderer::LeftNeighbourIsCtl3D(int row, int col)
{
    if (col == 0)
        return false;
    const TCellInfo *cell = m_sheet.GetCell(row, col - 1);
    int nRow = row;
    int nCol = col - 1;
    bool raised = false;
    if (cell) {
        if (!cell->IsShownCell()) {
            cell = m_sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
            if (!cell)
                return false;
        }
        raised = cell->GetCtl3D();
        nRow = cell->GetRow();
        nCol = cell->GetCol();
    }
    // With no cell object the position itself is still asked about, starting from not raised.
    if (!m_sheet.Events().OnGetCellData)
        return raised;
    m_record2->Clear();
    m_sheet.Events().OnGetCellData(m_sheet.Sender(), nRow, nCol, *m_record2);
    return m_record2->IsAssigned(cdCtl3D) ? m_record2->Ctl3D : raised;
}

// Looks one row up in the same column, again through the merge master, and overwrites m_record2
// when a handler is set.
bool TPrintRenderer::UpperNeighbourIsCtl3D(int row, int col)
{
    if (row == 0)
        return false;
    const TCellInfo *cell = m_sheet.GetCell(row - 1, col);
    int nRow = row - 1;
    int nCol = col;
    bool raised = false;
    if (cell) {
        if (!cell->IsShownCell()) {
            cell = m_sheet.GetCell(cell->GetMergeMasterRow(), cell->GetMergeMasterCol());
            if (!cell)
                return false;
        }
        raised = cell->GetCtl3D();
        nRow = cell->GetRow();
        nCol = cell->GetCol();
    }
    if (!m_sheet.Events().OnGetCellData)
        return raised;
    m_record2->Clear();
    m_sheet.Events().OnGetCellData(m_sheet.Sender(), nRow, nCol, *m_record2);
    // The handler's answer replaces the cell's flag only if it assigned Ctl3D, so an assigned
    // false also lowers a raised cell.
    return m_record2->IsAssigned(cdCtl3D) ? m_record2->Ctl3D : raised;
}
