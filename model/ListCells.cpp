#include "model/SheetModel.h"

#include "platform/print/UnitConversions.h"

// Attributes of any position of the sheet, with or without a cell object: the
// rows of a bound sheet and never-touched cells have none, yet painters, line
// drawing and printing still ask. The answer comes from the cell object when
// there is one, else from the column, shaped by the grouping rules and by the
// application's OnGetCellData overrides.

namespace {

enum class TLineSide { Top, Bottom };

// Grouping decides first in the key columns of a grouped sheet: headers and
// footers draw their lines only from their own level's column on, so that
// the group columns read as one block. False means "no line, whatever the
// cell says".
bool GroupRuleAllowsLine(const TRowInfo &row, int col, TLineSide side)
{
    const int levelCol = row.Level - 1;
    if (side == TLineSide::Bottom) {
        if (row.GroupEndLevel > 0 && col >= row.GroupEndLevel - 1)
            return true;
        switch (row.Kind) {
        case 0:
            return false;
        case 1:
            if (col < levelCol)
                return false;
            if (col == levelCol)
                return (row.Expanded & 1) == 0; // an open group continues below its header
            return true;
        case 2:
            return col >= levelCol;
        default:
            return true;
        }
    }
    switch (row.Kind) {
    case 0:
        return false;
    case 1:
        return col >= levelCol;
    case 2:
        return col > levelCol;
    default:
        return true;
    }
}

// Column col is a key column of the grouping and row lies in the grouped rows.
bool InGroupedArea(const TSheetModel &grid, int row, int col)
{
    const TVorColumn *column = grid.GetColumn(col);
    int first = 0;
    int last = -1;
    return column && column->GetGrouped() && grid.DataBinding().GroupedRowRange(first, last) && row >= first &&
           row <= last;
}

} // namespace

TColor TSheetModel::CellBackColor(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return m_color;
    if (const TCellInfo *cell = GetCell(row, col))
        return cell->GetBackColor();
    return GetColumn(col)->GetBackColor();
}

bool TSheetModel::CellBottomLine(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return true;
    const TRowInfo *record = GetRowInfo(row);
    if (record && InGroupedArea(*this, row, col) && !GroupRuleAllowsLine(*record, col, TLineSide::Bottom))
        return false;
    bool line = true;
    if (const TCellInfo *cell = GetCell(row, col))
        line = cell->GetBottomLine();
    if (m_events.OnGetCellData) {
        TCellData data;
        m_events.OnGetCellData(m_sender, row, col, data);
        if (data.AssignedAttrs != 0 && data.IsAssigned(cdBottomLine))
            line = data.BottomLine;
    }
    return line;
}

bool TSheetModel::CellTopLine(int row, int col) const
{
    if (IsInvalidCell(row, col))
        return true;
    const TRowInfo *record = GetRowInfo(row);
    if (record && InGroupedArea(*this, row, col) && !GroupRuleAllowsLine(*record, col, TLineSide::Top))
        return false;
    bool line = true;
    if (const TCellInfo *cell = GetCell(row, col))
        line = cell->GetTopLine();
    if (m_events.OnGetCellData) {
        TCellData data;
        m_events.OnGetCellData(m_sender, row, col, data);
        if (data.AssignedAttrs != 0 && data.IsAssigned(cdTopLine))
            line = data.TopLine;
    }
    return line;
}

bool TSheetModel::GetCellChecked(int row, int col) const
{
    if (const TCellInfo *cell = GetCell(row, col))
        return cell->GetChecked();
    // Without a cell object only a record shown through the column's field
    // can check the position.
    const TVorColumn *column = GetColumn(col);
    if (!column || !m_dataBinding->IsDetailDataCell(row, col))
        return false;
    if (m_dataBinding->ColumnFieldKind(col) == TDataFieldKind::Boolean) {
        bool value = false;
        m_dataBinding->FieldBoolValue(row, col, value);
        return value;
    }
    if (column->GetValueChecked() == column->GetValueUnChecked())
        return false;
    QString text;
    m_dataBinding->DetailFieldText(row, col, text);
    return text == column->GetValueChecked();
}
