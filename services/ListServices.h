#pragma once

#include <memory>

#include "model/DataSeam.h"

class TSheetModel;

// Sorting, the auto-filter and grouping answering the sheet's data seam: the
// title bars' sort and filter menus reach them through it, and the sheet
// asks it whether and where it is grouped. Binding to datasets is not its
// business: it answers as a sheet without a dataset.
class TListServicesSeam : public TGridDataSeam
{
public:
    explicit TListServicesSeam(TSheetModel &sheet) : m_sheet(sheet) {}

    bool SortByColumn(int col, int direction) override;
    void ApplyFilters() override;
    bool RunFilterDialog(int col, int kind) override;
    bool IsGrouped() const override;
    void ClearGrouping() override;
    void Regroup() override;
    bool GroupedRowRange(int &first, int &last) const override;
    bool IsGroupLockedCell(int row, int col) const override;

private:
    TSheetModel &m_sheet;
};

// Gives the sheet the list services (replacing its seam).
void InstallListServices(TSheetModel &sheet);
