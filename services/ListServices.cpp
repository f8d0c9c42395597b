#include "services/ListServices.h"

#include "model/SheetModel.h"
#include "services/filter/AutoFilter.h"
#include "services/filter/FilterDialogs.h"
#include "services/group/Grouping.h"
#include "services/sort/RowSort.h"

bool TListServicesSeam::SortByColumn(int col, int direction)
{
    return TRowSort(m_sheet).SortByColumn(col, direction != 0);
}

void TListServicesSeam::ApplyFilters()
{
    TAutoFilter(m_sheet).ApplyFilters();
}

bool TListServicesSeam::RunFilterDialog(int col, int kind)
{
    TVorColumn *column = m_sheet.GetColumn(col);
    return column && ::RunFilterDialog(*column, kind, m_sheet.View().DialogParent());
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
    sheet.SetDataSeam(std::make_unique<TListServicesSeam>(sheet));
}
