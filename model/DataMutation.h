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
    // The data link hears again that DataSource's dataset is active (a
    // template was read into the bound sheet): the data rows are made for
    // the records as when the dataset opened.
    virtual void DataSourceActiveChanged() {}

    // Sorts the rows by column col (direction 1 ascending, 0 descending);
    // true when it sorted.
    virtual bool SortByColumn(int col, int direction) { return false; }
    // Applies every column's filter (the choices stored in the columns) to
    // the rows.
    virtual void ApplyFilters() {}
    // Grouping: undone, and done again after a grouped column changed.
    virtual void ClearGrouping() {}
    virtual void Regroup() {}
    // The grand-total row after a grouping is switched on or off: the value
    // is kept, and a grouped sheet is grouped again with it. The sheet keeps
    // the value itself afterwards (this base, with no grouping, only lets
    // it).
    virtual void SetShowGroupFooter(bool value) {}
    // The group whose header row holds the view's current cell (row, col)
    // closes when it is open and opens when it is closed; nothing for a
    // position outside the sheet or a row that heads no group.
    virtual void ToggleCurrentGroup(int row, int col) {}

    // --- what the sheet's keys, mouse and drop-downs make of bound data
    // The current row goes to row: unless (row, col) is a master field, the
    // detail dataset moves to the record the row shows (the views' open
    // editors are committed first); dropUnchangedInsert also drops a new
    // record nobody changed before the move.
    virtual void MoveToRecordOfRow(int row, int col, bool dropUnchangedInsert) {}
    // The rows moved under the views' current cell (a sort or a grouping
    // placed them): the detail dataset moves to the record the current row
    // shows now, the current cell staying where it is.
    virtual void MoveToRecordOfCurrentRow() {}
    // The detail dataset inserts (append: appends) a record at a data row.
    virtual void InsertRecord(int row, bool append) {}
    // The pending edit is posted, then a record appended (Down on the last
    // data row).
    virtual void PostAndAppendRecord() {}
    // The detail record shown at the row is deleted.
    virtual void DeleteRecord(int row) {}
    // Esc: the edits of the dataset behind the position are cancelled.
    virtual void CancelEdits(int row, int col, bool editorWasOpen) {}
    // Writes a key chosen from TGridDataBinding::LookupChoices.
    virtual bool WriteLookupKey(int row, int col, const QString &key) { return false; }
    // A view's current cell settled at (row, col): whoever shows the field
    // behind it (the picture and memo viewer) follows. Changes no cell.
    virtual void CurrentCellSettled(int row, int col) {}
    // AutoShowBlobField is switched: the value is kept, and the picture and
    // memo viewer shows the field behind the views' current cell at once
    // (switched on) or hides (switched off). The sheet keeps the value
    // itself afterwards (this base only lets it).
    virtual void SetAutoShowBlobField(bool value) {}

    // The in-place editor on a bound cell (the cell's master field, else its
    // column's field at the row's detail record).
    // The editor opens: fieldText becomes the field's display text, and a
    // field that can be modified (a BLOB only when it is a memo) has its
    // dataset put into edit state at that record. False when the position is
    // bound to nothing; a dataset that refuses the edit raises.
    virtual bool BeginFieldEdit(int row, int col, QString &fieldText) { return false; }
    // The editor's text is committed: with write set it goes into the field
    // when the field's dataset is editing or inserting; otherwise it waits
    // for the dataset's next post while the editor stays open.
    virtual void CommitFieldText(int row, int col, const QString &text, bool write) {}
};
