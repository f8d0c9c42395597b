#pragma once

#include <QString>

// What the sheet and its cells ask the data services to change: writing a
// cell's text through to its bound field, and the row operations of sorting,
// filtering and grouping. This base changes nothing (a sheet bound to
// nothing, with no data services); the services install their own
// (TSheetModel::SetDataMutation), often the object that is also the sheet's
// TGridDataBinding.
//
// Thread contract: the user-interface thread only, never during a paint.
// Each call may change the sheet (rows, cells, row records) through the
// model's own operations, which report their damage as usual; dataset errors
// propagate as exceptions.
class TGridDataMutation
{
public:
    virtual ~TGridDataMutation() = default;

    // Writes a cell's new text into its bound field (master field first, else
    // the detail record's field when it can be modified); false when the cell
    // is bound to nothing writable.
    virtual bool WriteFieldText(int row, int col, const QString &text) { return false; }
    // Writes a Boolean into the bound field as WriteFieldText writes text.
    virtual bool WriteFieldBool(int row, int col, bool value) { return false; }
    virtual bool SetFieldEditMask(int row, int col, const QString &mask) { return false; }
    // The data rows follow new title or footer row counts (the old counts
    // given); nothing without a bound dataset.
    virtual void RebuildDataRows(int oldTitleRows, int oldFooterRows) {}

    // Sorts the rows by column col (direction 1 ascending, 0 descending);
    // true when it sorted.
    virtual bool SortByColumn(int col, int direction) { return false; }
    // Applies every column's filter (the choices stored in the columns) to
    // the rows.
    virtual void ApplyFilters() {}
    // Grouping: undone, and done again after a grouped column changed.
    virtual void ClearGrouping() {}
    virtual void Regroup() {}
};
