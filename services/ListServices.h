#pragma once

#include <memory>

#include "model/DataBinding.h"
#include "model/DataMutation.h"
#include "sheet/ViewCommands.h"

class TCustomVorGrid;
class TSheetModel;

// Sorting, the auto-filter and grouping behind the sheet's data seams: the
// sheet asks the binding whether and where it is grouped (from painting
// threads too: the answers only read the row records), and the title bars'
// sort and filter menus reach the mutation. Binding to datasets is not its
// business: it answers as a sheet without a dataset.
class TListServicesSeam : public TGridDataBinding, public TGridDataMutation
{
public:
    explicit TListServicesSeam(TSheetModel &sheet) : m_sheet(sheet) {}

    // --- binding
    bool BindsFields() const override { return false; }
    bool IsGrouped() const override;
    bool GroupedRowRange(int &first, int &last) const override;
    bool IsGroupLockedCell(int row, int col) const override;

    // --- mutation
    bool SortByColumn(int col, int direction) override;
    void ApplyFilters() override;
    void ClearGrouping() override;
    void Regroup() override;
    void SetShowGroupFooter(bool value) override;
    void ToggleCurrentGroup(int row, int col) override;

private:
    TSheetModel &m_sheet;
};

// The view's commands: the clipboard (services/clipboard) and the filter
// dialogs of the title bars' filter menu, owned by the view.
class TListViewCommands : public TGridViewCommands
{
public:
    bool CopyToClipboard(TCustomVorGrid &grid) override;
    void PasteFromClipboard(TCustomVorGrid &grid, bool valuesOnly) override;
    bool PasteWritesCells(TCustomVorGrid &grid) override;
    bool RunFilterDialog(TCustomVorGrid &grid, int col, int kind) override;
};

// Gives the sheet the list services (replacing its seams).
void InstallListServices(TSheetModel &sheet);
// ... and the view its clipboard and filter dialogs. Every sheet control of
// a program that links the services has them from the start
// (GridServices.cpp); a sheet model without a control has them after this
// call.
void InstallListServices(TCustomVorGrid &grid);
