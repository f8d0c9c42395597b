/*
 * Turns the sheet's seam calls and the view's commands into calls on the sort, filter, grouping
 * and clipboard classes. Most methods build such an object over the sheet or grid for one call, so
 * the seam itself keeps nothing but its reference to the sheet. Whether and where the sheet is
 * grouped is read straight from the model.
 */
#include "services/ListServices.h"

#include "model/SheetModel.h"
#include "services/clipboard/GridClipboard.h"
#include "services/filter/AutoFilter.h"
#include "services/filter/FilterDialogs.h"
#include "services/group/Grouping.h"
#include "services/sort/RowSort.h"
#include "sheet/VorGrids.h"

bool TListServicesSeam::SortByColumn(int col, int direction)
{
    // Any direction other than 0 arrives as true, so -1 and 1 ask for the same order.
    return TRowSort(m_sheet).SortByColumn(col, direction != 0);
}

void TListServicesSeam::ApplyFilters()
{
    TAutoFilter(m_sheet).ApplyFilters();
}

bool TListViewCommands::CopyToClipboard(TCustomVorGrid &grid)
{
    return TGridClipboard(grid).CopyToClipboard();
}

void TListViewCommands::PasteFromClipboard(TCustomVorGrid &grid, bool valuesOnly)
{
    TGridClipboard(grid).PasteFromClipboard(valuesOnly);
}

bool TListViewCommands::PasteWritesCells(TCustomVorGrid &grid)
{
    return TGridClipboard(grid).PasteWritesCells();
}

bool TListViewCommands::RunFilterDialog(TCustomVorGrid &grid, int col, int kind)
{
    TVorColumn *column = grid.Model().GetColumn(col);
    // A null column gives false without a dialog. The leading :: reaches the free function, which
    // this method's own name hides.
    return column && ::RunFilterDialog(*column, kind, &grid);
}

bool TListServicesSeam::IsGrouped() const
{
    return m_sheet.GetStoredGrouped();
}

void TListServicesSeam::ClearGrouping()
{
    TGrouping(m_sheet).ClearGrouping();
}

void TListServicesSeam::Regroup()
{
    TGrouping(m_sheet).Regroup();
}

void TListServicesSeam::SetShowGroupFooter(bool value)
{
    TGrouping(m_sheet).SetShowGroupFooter(value);
}

void TListServicesSeam::ToggleCurrentGroup(int row, int col)
{
    TGrouping(m_sheet).ToggleCurrentGroup(row, col);
}

bool TListServicesSeam::GroupedRowRange(int &first, int &last) const
{
    if (!m_sheet.GetStoredGrouped())
        return false;
    first = m_sheet.GetGroupFirstRow();
    last = m_sheet.GetGroupLastRow();
    return true;
}

bool TListServicesSeam::IsGroupLockedCell(int row, int col) const
{
    return TGrouping(m_sheet).IsGroupLockedCell(row, col);
}

void InstallListServices(TSheetModel &sheet)
{
    // The seam refers back to the sheet, so it must not be used once the sheet is gone.
    sheet.SetDataSeams(std::make_shared<TListServicesSeam>(sheet));
}

void InstallListServices(TCustomVorGrid &grid)
{
    InstallListServices(grid.Model());
    grid.SetViewCommands(std::make_shared<TListViewCommands>());
}
