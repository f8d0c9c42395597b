#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The kind of a bound data field, as far as the sheet cares: Boolean fields
// make check boxes, date and time fields make date cells.
enum class TDataFieldKind : quint8 { None, Boolean, DateTime, Other };

// What the sheet, its cells and its painters ask about data binding and
// grouping: questions only, never a change. This base answers for a sheet
// that is bound to no dataset and not grouped; the data services install
// their own (TSheetModel::SetDataBinding) without the sheet knowing datasets.
//
// "Master" fields are fields of the master dataset named by a cell's
// FieldName; "detail" cells show a record of the detail dataset through
// their column's bound field.
//
// Thread contract: every question is const and is asked on the user-interface
// thread. The painters of a paint shared out over worker threads ask it from
// those threads at once, but only while ReadsOnWorkers answers true: an
// implementation that answers true must answer from data that nothing changes
// while a paint runs (no cursor moved, no cache filled); one that moves a
// dataset's active record, however it restores it, answers false and its
// sheet paints on the user-interface thread.
class TGridDataBinding
{
public:
    virtual ~TGridDataBinding() = default;

    // The questions below may be asked from several painting threads at once.
    virtual bool ReadsOnWorkers() const { return true; }

    // False when the binding answers every question about fields below as
    // this base does (no field kinds, detail cells, records or field texts):
    // the sheet then reads its cells without asking about each one. An
    // implementation that binds fields answers true, at least while it does.
    virtual bool BindsFields() const { return true; }

    // DataSource has an active dataset.
    virtual bool HasActiveDataSet() const { return false; }
    // ... and it holds records or is inserting (row-count changes are refused).
    virtual bool DataSetHoldsRecords() const { return false; }
    // MasterDataSource has an active dataset.
    virtual bool MasterDataSetActive() const { return false; }
    // A field of that name exists in DataSource's active dataset.
    virtual bool HasField(const QString &fieldName) const { return false; }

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
    // Display text of the detail record's field; false when the position
    // shows no record.
    virtual bool DetailFieldText(int row, int col, QString &text) const { return false; }
    // The bytes of the BLOB field behind a position: the cell's master field
    // when it has one, else its column's field at the row's detail record.
    // False when the position is bound to no BLOB field or the field cannot
    // be read; dataset errors may propagate as exceptions.
    virtual bool CellBlobBytes(int row, int col, QByteArray &bytes) const { return false; }
    // The Boolean value of a cell's bound Boolean field (master field, else
    // the detail record's column field); false when there is none.
    virtual bool FieldBoolValue(int row, int col, bool &value) const { return false; }
    // The edit mask of the bound field (master field, else the column's
    // bound field for a detail cell); false when the cell has none.
    virtual bool FieldEditMask(int row, int col, QString &mask) const { return false; }

    // The position is a data cell of the detail dataset that may not be
    // edited (its field or dataset refuses changes).
    virtual bool IsReadOnlyDataCell(int row, int col) const { return false; }

    // --- what the sheet's keys, mouse and drop-downs ask of bound data.
    // Asked on the user-interface thread only, never by a painter (an
    // implementation may read other datasets to answer).
    // The row shows a record of the detail dataset.
    virtual bool IsDataRow(int row) const { return false; }
    // DataSource's dataset may be written.
    virtual bool DetailCanModify() const { return false; }
    // DataSource's dataset is inserting a record nobody changed yet.
    virtual bool DetailInsertingUnchanged() const { return false; }
    // The field a write at the position goes to (the cell's master field,
    // else its column's field at the row's detail record) cannot be
    // modified; false when the position is bound to no field.
    virtual bool BoundFieldReadOnly(int row, int col) const { return false; }
    // The position is bound to a lookup field whose key may be chosen.
    virtual bool IsLookupCell(int row, int col) const { return false; }
    // The keys of the lookup records, the texts they show (same order) and
    // the key the field holds now; false when the position has no lookup.
    virtual bool LookupChoices(int row, int col, QStringList &keys, QStringList &texts, QString &currentKey) const
    {
        return false;
    }

    // Grouping: the sheet is grouped; the grouped rows, first and last
    // inclusive (false when not grouped); the position is locked by it (a
    // group header or footer row, or a grouped column's cell inside the
    // grouped rows).
    virtual bool IsGrouped() const { return false; }
    virtual bool GroupedRowRange(int &first, int &last) const { return false; }
    virtual bool IsGroupLockedCell(int row, int col) const { return false; }
};
