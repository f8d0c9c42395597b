#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "model/DataBinding.h"
#include "model/DataMutation.h"

class Picture;
class TDataSet;
class TDataSource;
class TField;
class QWidget;
class TSheetModel;
class TSheetObserver;
class TVorGridDataLink;

// What a control that shows a bound sheet does for the binding: the current
// cell, the in-place editor and the scroll position are the control's. A
// sheet without a control binds, loads and posts all the same.
class TDataBindingView
{
public:
    virtual ~TDataBindingView() = default;
    // The current cell, set without the sheet's cell events.
    virtual void SetCurrentCellQuiet(int row, int col) = 0;
    // The current row moved through the sheet's cell events.
    virtual void SetCurrentRow(int row) = 0;
    virtual void SetCurrentCol(int col) = 0;
    virtual void ScrollCurrentCellIntoView() = 0;
    virtual void UpdateRowSelect() = 0;
    virtual void BeginEditCurrentCell() = 0;
    virtual void BeginEdit() = 0;
    virtual void SaveScrollPositions() = 0;
    virtual void RestoreScrollPositions() = 0;
    // The text the in-place editor last handed to the sheet.
    virtual QString PendingFieldText() const = 0;
    // The in-place editor is open; its pending text is only meaningful then.
    virtual bool EditorOpen() const { return false; }
    // The view's current cell (-1: none).
    virtual int CurrentRow() const { return -1; }
    virtual int CurrentCol() const { return -1; }
    // Owner of the windows that follow the view (the BLOB viewer); nil
    // without a window.
    virtual QWidget *DialogParent() const { return nullptr; }
};

// Binds one sheet to datasets, two ways at once. Through DataSource the rows
// between the title rows and the footer rows become data rows, one per
// record, each column showing the field its FieldName names; through
// MasterDataSource single cells show fields of the master dataset's current
// record, each by the cell's own FieldName. The binding answers the sheet's
// questions about data and makes the changes it asks for (it is both of the
// sheet's data seams), rebuilds the data rows as records come and go, keeps
// the sheet's current row and the dataset's current record together, and
// writes edited texts back.
//
// Rows and columns count from 0; record indexes from 0, record numbers from 1.
// Everything runs on the user-interface thread: the dataset's notifications
// arrive inside its own calls.
class TDataSetBinding : public TGridDataBinding, public TGridDataMutation
{
public:
    // The binding of the sheet, installed (the sheet owns it) when it has
    // none yet.
    static TDataSetBinding &Install(TSheetModel &sheet);
    // The sheet's binding; nil when it has none.
    static TDataSetBinding *Of(const TSheetModel &sheet);

    explicit TDataSetBinding(TSheetModel &sheet);
    ~TDataSetBinding() override;

    TSheetModel &Sheet() const { return m_sheet; }
    void SetView(TDataBindingView *view)
    {
        m_ownedView.reset();
        m_view = view;
    }
    // The same, the binding keeping the view for its lifetime.
    void SetOwnedView(std::unique_ptr<TDataBindingView> view)
    {
        m_ownedView = std::move(view);
        m_view = m_ownedView.get();
    }
    TDataBindingView *View() const { return m_view; }

    // --- the two data sources (owned elsewhere; a source that goes away
    // unbinds itself)
    TDataSource *GetDataSource() const;
    // Refuses a unidirectional dataset with "不可以在单向数据集上操作".
    void SetDataSource(TDataSource *source);
    TDataSource *GetMasterDataSource() const;
    void SetMasterDataSource(TDataSource *source);
    TDataSet *DetailDataSet() const;
    TDataSet *MasterDataSet() const;
    // Each column's bound field found again by its FieldName.
    void BindColumnFields();

    // --- data cells and rows
    TField *MasterFieldOfCell(int row, int col) const;
    bool IsMasterDataCell(int row, int col) const;
    bool IsDataCell(int row, int col) const;
    int RowOfRecord(int recordIndex) const;
    int RecordNumberOfRow(int row) const;
    // The field of the detail dataset of that name; nil when none.
    TField *FindDetailField(const QString &name) const;
    // The detail field column col is bound to; nil when none.
    TField *ColumnField(int col) const;
    // Rows Rows, or while grouped the rows that carry a record number.
    int DataRowCount() const;
    // The dataset is active and inserting or holding records.
    static bool DataSetHasData(const TDataSet *dataSet);

    // --- values
    QString GetCellText(int row, int col) const;
    bool GetCellChecked(int row, int col) const;
    // The text a field shows in a cell: string-like fields their value (or
    // their edit text through OnGetText), others their display text.
    static QString FieldDisplayText(const TField &field);
    // Writes a text into a field by its type; the dataset is editing.
    static void SetFieldText(TField &field, const QString &text);
    // The picture of the BLOB field behind a position; nil unless
    // AutoShowBlobField is on and the field holds a picture.
    std::unique_ptr<Picture> CellBlobPicture(int row, int col) const;
    // The BLOB field behind a position (master field, else the column's
    // field of a detail cell) and the record it is read at; nil when none.
    TField *CellBlobField(int row, int col, int &recordIndex) const;

    // --- the sheet's keys, mouse and drop-downs (the seam's answers)
    bool IsDataRow(int row) const override;
    bool DetailCanModify() const override;
    bool DetailInsertingUnchanged() const override;
    bool BoundFieldReadOnly(int row, int col) const override;
    bool IsLookupCell(int row, int col) const override { return LookupFieldOfCell(row, col); }
    // The lookup dataset's keys and the texts they show, and the key the
    // field holds now; false without a lookup field.
    bool LookupChoices(int row, int col, QStringList &keys, QStringList &texts, QString &currentKey) const override;
    // Writes a chosen key into the lookup field's key field (the dataset put
    // into edit state); false without a lookup field.
    bool WriteLookupKey(int row, int col, const QString &key) override;
    void MoveToRecordOfRow(int row, int col, bool dropUnchangedInsert) override;
    void MoveToRecordOfCurrentRow() override;
    // Insert (append) a record of the detail dataset at the current row, when
    // the row is a data row and the dataset can be written.
    void InsertRecord(int row, bool append) override;
    void PostAndAppendRecord() override;
    // Deletes the detail record shown at the row.
    void DeleteRecord(int row) override;
    // Esc: the edits of the dataset behind the position are cancelled (its
    // master field's, its column field's; without an open editor, else the
    // detail dataset's).
    void CancelEdits(int row, int col, bool editorWasOpen) override;
    void CurrentCellSettled(int row, int col) override;
    // Keeps the value; OnAutoShowBlobField then lets the viewer follow.
    void SetAutoShowBlobField(bool value) override;
    // The lookup field behind a position whose key may be chosen from its
    // lookup dataset (the cell's master field, else the column's field of a
    // detail cell); nil when there is none.
    TField *LookupFieldOfCell(int row, int col) const;
    // Called when the sheet's current cell settled, and after rows or columns
    // were deleted under it (the BLOB viewer follows).
    std::function<void()> OnCurrentCellSettled;
    // Called when AutoShowBlobField was switched (the value kept): the BLOB
    // viewer shows the current cell's field or hides.
    std::function<void()> OnAutoShowBlobField;

    // --- moving and posting
    // Moves the detail dataset to a 1-based record number: an open editor is
    // committed first; an unchanged inserted record is dropped, a changed one
    // posted; pending edits are posted. Errors come back as plain exceptions
    // with the database's message.
    void GoToRecordOfRow(int recordNumber);
    // Posts the detail dataset's pending edit or insert.
    void PostDetailRecord();
    // Rebuilds the rows for the record count; true when the rows changed.
    bool RebuildRowArea(int rowCount, int titleRows, int footerRows);
    // The detail dataset's records came or went: rows, link buffer, current row.
    void RebuildDataRows();
    // The detail dataset's cursor moved: the sheet's current row follows.
    void SyncCurrentRow();
    // A link's dataset became active or inactive.
    void DataLinkActiveChanged(bool master, bool active);
    // Called when the detail link becomes active or inactive: whoever shows
    // the data of a field (the BLOB viewer) lets go of it.
    std::function<void()> OnDataReset;
    // Every notification the sheet's own record moves cause is only
    // acknowledged while this is set.
    bool GetMovingRecord() const { return m_movingRecord; }

    // --- the sheet's data seams
    // Answers from painting threads only while no dataset is linked at all:
    // a linked dataset's answers fill the column field cache and move the
    // detail cursor.
    bool ReadsOnWorkers() const override { return !DetailDataSet() && !MasterDataSet(); }
    bool HasActiveDataSet() const override;
    bool DataSetHoldsRecords() const override;
    TDataFieldKind MasterFieldKind(int row, int col) const override;
    bool IsDetailDataCell(int row, int col) const override;
    TDataFieldKind ColumnFieldKind(int col) const override;
    int RecordIndexOfRow(int row, int col) const override;
    bool MasterFieldText(int row, int col, QString &text) const override;
    bool DetailFieldText(int row, int col, QString &text) const override;
    bool WriteFieldText(int row, int col, const QString &text) override;
    bool BeginFieldEdit(int row, int col, QString &fieldText) override;
    void CommitFieldText(int row, int col, const QString &text, bool write) override;
    bool CellBlobBytes(int row, int col, QByteArray &bytes) const override;
    bool FieldBoolValue(int row, int col, bool &value) const override;
    bool WriteFieldBool(int row, int col, bool value) override;
    bool FieldEditMask(int row, int col, QString &mask) const override;
    bool SetFieldEditMask(int row, int col, const QString &mask) override;
    bool IsReadOnlyDataCell(int row, int col) const override;
    bool HasField(const QString &fieldName) const override;
    bool MasterDataSetActive() const override;
    void RebuildDataRows(int oldTitleRows, int oldFooterRows) override;
    void DataSourceActiveChanged() override;

    // --- sorting, filtering and grouping: the bound rows are sorted,
    // filtered and grouped as any list rows, by the seams the binding took
    // over from the sheet (the list services where the program has them)
    bool IsGrouped() const override;
    bool GroupedRowRange(int &first, int &last) const override;
    bool IsGroupLockedCell(int row, int col) const override;
    bool SortByColumn(int col, int direction) override;
    void ApplyFilters() override;
    void ClearGrouping() override;
    void Regroup() override;
    void SetShowGroupFooter(bool value) override;
    void ToggleCurrentGroup(int row, int col) override;

private:
    friend class TVorGridDataLink;

    // The field a write or a check of (row, col) goes to, and whether it is
    // the master field; nil when the position is bound to nothing.
    TField *BoundField(int row, int col, bool &master, int &recordIndex) const;
    // Makes the detail dataset's cursor the record, without the sheet
    // following (the sheet's current row is the caller's business).
    void MoveDetailCursorTo(int recordIndex);
    // Writes through a field, putting its dataset into edit state first.
    void WriteBound(int row, int col, const std::function<void(TField &)> &write);
    void SetLinkBufferCount(int count);
    int WantedDataRows() const;
    int CurrentRow() const;
    int CurrentCol() const;
    void Repaint();
    // Columns built from the dataset's visible fields, or bound by name.
    void BuildColumns(TDataSet &dataSet);

    TSheetModel &m_sheet;
    // The sheet's seams before this binding, which answer for the rows as
    // lists (sorting, filtering, grouping).
    std::shared_ptr<const TGridDataBinding> m_listBinding;
    std::shared_ptr<TGridDataMutation> m_listMutation;
    TDataBindingView *m_view = nullptr;
    std::unique_ptr<TDataBindingView> m_ownedView;
    std::unique_ptr<TVorGridDataLink> m_detailLink;
    std::unique_ptr<TVorGridDataLink> m_masterLink;
    // Hears the sheet's line deletions, whoever deletes.
    std::unique_ptr<TSheetObserver> m_lineWatch;
    bool m_movingRecord = false;
    // Set while an opening editor puts its field's dataset into edit state:
    // the links do not answer that change by opening an editor themselves.
    bool m_editGuard = false;
    bool m_resizingBuffer = false;
    bool m_destroying = false;
    // Field lookups by column, valid for one field list of the detail dataset.
    mutable std::vector<TField *> m_columnFields;
    mutable std::vector<QString> m_columnFieldNames;
    mutable quint64 m_columnFieldsVersion = ~quint64(0);
    mutable const TDataSet *m_columnFieldsSet = nullptr;
};
