#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The kind of a bound data field, as far as the sheet cares: Boolean fields
// make check boxes, date and time fields make date cells.
enum class TDataFieldKind : quint8 { None, Boolean, DateTime, Other };

// Everything the sheet and its cells ask about data binding and grouping goes
// through this one object. This base answers for a sheet that is bound to no
// dataset and not grouped; the data services replace it with their own
// (TCustomVorGrid::SetDataSeam) without the sheet knowing datasets.
//
// "Master" fields are fields of the master dataset named by a cell's
// FieldName; "detail" cells show a record of the detail dataset through
// their column's bound field.
class TGridDataSeam
{
public:
    virtual ~TGridDataSeam() = default;

    // DataSource has an active dataset.
    virtual bool HasActiveDataSet() const { return false; }
    // ... and it holds records or is inserting (row-count changes are refused).
    virtual bool DataSetHoldsRecords() const { return false; }

    // The master field bound to the cell at (row, col), None when unbound.
    virtual TDataFieldKind MasterFieldKind(int row, int col) const { return TDataFieldKind::None; }
    // The position shows a record of the detail dataset through its column.
    virtual bool IsDetailDataCell(int row, int col) const { return false; }
    // The kind of the field bound to column col, None when unbound.
    virtual TDataFieldKind ColumnFieldKind(int col) const { return TDataFieldKind::None; }
    // 0-based detail record shown at (row, col), -1 when none.
    virtual int RecordIndexOfRow(int row, int col) const { return -1; }

    // Display text of the bound master field; false when the cell has none.
    virtual bool MasterFieldText(int row, int col, QString &text) const { return false; }
    // Display text of the detail record's field (the dataset's active record is
    // restored afterwards); false when the position shows no record.
    virtual bool DetailFieldText(int row, int col, QString &text) const { return false; }
    // Writes a cell's new text into its bound field (master field first, else
    // the detail record's field when it can be modified); false when the cell
    // is bound to nothing writable. Dataset errors propagate as exceptions.
    virtual bool WriteFieldText(int row, int col, const QString &text) { return false; }

    // The bytes of the BLOB field behind a position: the cell's master field
    // when it has one, else its column's field at the row's detail record
    // (the dataset's active record restored afterwards). False when the
    // position is bound to no BLOB field or the field cannot be read; dataset
    // errors may propagate as exceptions.
    virtual bool CellBlobBytes(int row, int col, QByteArray &bytes) const { return false; }

    // The Boolean value of a cell's bound Boolean field (master field, else the
    // detail record's column field); false when there is none.
    virtual bool FieldBoolValue(int row, int col, bool &value) const { return false; }
    // Writes a Boolean into the bound field as WriteFieldText writes text.
    virtual bool WriteFieldBool(int row, int col, bool value) { return false; }
    // The edit mask of the bound field (master field, else the column's bound
    // field for a detail cell); false when the cell has none.
    virtual bool FieldEditMask(int row, int col, QString &mask) const { return false; }
    virtual bool SetFieldEditMask(int row, int col, const QString &mask) { return false; }
    // The grouped rows, first and last inclusive; false when not grouped.
    virtual bool GroupedRowRange(int &first, int &last) const { return false; }

    // The position is a data cell of the detail dataset that may not be
    // edited (its field or dataset refuses changes).
    virtual bool IsReadOnlyDataCell(int row, int col) const { return false; }
    // Grouping locks the position: a group header or footer row, or a
    // grouped column's cell inside the grouped rows.
    virtual bool IsGroupLockedCell(int row, int col) const { return false; }

    // A field of that name exists in DataSource's active dataset.
    virtual bool HasField(const QString &fieldName) const { return false; }

    // MasterDataSource has an active dataset.
    virtual bool MasterDataSetActive() const { return false; }
    // The data rows follow new title or footer row counts (the old counts
    // given); nothing without a bound dataset.
    virtual void RebuildDataRows(int oldTitleRows, int oldFooterRows) {}

    // Sorting and the auto-filter, which the title bars call. Not available
    // without the data services: nothing is sorted or filtered.
    // Sorts the rows by column col (direction 1 ascending, 0 descending);
    // true when it sorted.
    virtual bool SortByColumn(int col, int direction) { return false; }
    // Applies every column's filter to the rows.
    virtual void ApplyFilters() {}
    // Runs the top-10 (kind 1) or custom (kind 2) filter dialog for column
    // col, which stores its choices in the column; true when confirmed.
    virtual bool RunFilterDialog(int col, int kind) { return false; }

    // --- what the sheet's keys, mouse and drop-downs ask of bound data
    // Questions:
    // The row shows a record of the detail dataset.
    virtual bool IsDataRow(int row) const { return false; }
    // DataSource's dataset may be written.
    virtual bool DetailCanModify() const { return false; }
    // DataSource's dataset is inserting a record nobody changed yet.
    virtual bool DetailInsertingUnchanged() const { return false; }
    // The position is bound to a lookup field whose key may be chosen.
    virtual bool IsLookupCell(int row, int col) const { return false; }
    // The keys of the lookup records, the texts they show (same order) and
    // the key the field holds now; false when the position has no lookup.
    virtual bool LookupChoices(int row, int col, QStringList &keys, QStringList &texts, QString &currentKey) const
    {
        return false;
    }
    // Commands (dataset errors propagate as exceptions):
    // The current row goes to row: unless (row, col) is a master field, the
    // detail dataset moves to the record the row shows (an open editor is
    // committed first); dropUnchangedInsert also drops a new record nobody
    // changed before the move.
    virtual void MoveToRecordOfRow(int row, int col, bool dropUnchangedInsert) {}
    // The detail dataset inserts (append: appends) a record at a data row.
    virtual void InsertRecord(int row, bool append) {}
    // The pending edit is posted, then a record appended (Down on the last
    // data row).
    virtual void PostAndAppendRecord() {}
    // The detail record shown at the row is deleted.
    virtual void DeleteRecord(int row) {}
    // Esc: the edits of the dataset behind the position are cancelled.
    virtual void CancelEdits(int row, int col, bool editorWasOpen) {}
    // Writes a key chosen from LookupChoices.
    virtual bool WriteLookupKey(int row, int col, const QString &key) { return false; }
    // The current cell settled at (row, col): whoever shows the field behind
    // it (the picture and memo viewer) follows.
    virtual void CurrentCellSettled(int row, int col) {}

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

    // Grouping: the sheet is grouped; clearing and regrouping.
    virtual bool IsGrouped() const { return false; }
    virtual void ClearGrouping() {}
    virtual void Regroup() {}
};
