#include "support/SheetEdits.h"

#include "sheet/VorGrids.h"

void EditRowRecord(TCustomVorGrid &grid, int row, const std::function<void(TGridRow &record)> &edit)
{
    TGridRow record = grid.GetRowRecord(row);
    edit(record);
    grid.Model().SetRowRecord(row, record);
    grid.RecalcPositions(TAxisKind::Rows, 0);
}
