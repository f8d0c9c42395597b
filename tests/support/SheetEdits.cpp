/*
 * Forwards a row edit to the overload taking the control's model.
 */
#include "support/SheetEdits.h"

#include "sheet/VorGrids.h"

void EditRowRecord(TCustomVorGrid &grid, int row, const std::function<void(TGridRow &record)> &edit)
{
    EditRowRecord(grid.Model(), row, edit);
}
