/*
 * Answers a sheet's questions about bound data and writes edited values back, through a detail
 * link that feeds the data rows and a master link that feeds single cells. A position is first
 * resolved to a field, the cell's master field before the column's detail field, and a detail
 * field also needs the index of the record its row shows. Detail values are read inside a
 * TRecordVisit for that index, while master fields are read at their dataset's current record.
 * Writes of text and booleans end in WriteBound, which brings the dataset to the right record and
 * into edit state first. Sorting, filtering and grouping pass to the seams the sheet had when the
 * binding was constructed.
 */
#include "services/dataset/DataSetBinding.h"

#include <QScopedValueRollback>

#include <optional>

#include "model/SheetModel.h"
#include "platform/data/DataSource.h"
#include "platform/picture/Picture.h"
#include "render/CellPictures.h"
#include "services/dataset/GridDataLink_p.h"

// The binding's life, its two sources, and what it answers about cells and
// their values. Rows, record moves and the links' notifications are in
// DataSetBinding_Rows.cpp.

namespace {

const char16_t *const UnidirectionalRefusal = u"不可以在单向数据集上操作";

// Accepts null and answers None for it, so the field lookups can be passed in unchecked. Dates,
// times and date-times share one kind.
TDataFieldKind KindOf(const TField *field)
{
    if (!field)
        return TDataFieldKind::None;
    switch (field->DataType()) {
    case ftBoolean:
        return TDataFieldKind::Boolean;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return TDataFieldKind::DateTime;
    default:
        return TDataFieldKind::Other;
    }
}

// A row or a column deleted moves another cell under the current position
// (or takes the current cell away) without the current cell itself moving:
// whoever shows the field behind it follows as after a move.
class TLineWatch : public TSheetObserver
{
public:
    explicit TLineWatch(TDataSetBinding &binding) : m_binding(binding) {}

    void LinesRemoved(TAxisKind, int, int) override
    {
        // The callback is optional, and a sheet that is no longer alive is not followed up.
        if (m_binding.Sheet().Alive() && m_binding.OnCurrentCellSettled)
            m_binding.OnCurrentCellSettled();
    }

private:
    TDataSetBinding &m_binding;
};

// A null source, or one without a dataset, passes, so clearing a binding is not refused.
void RefuseUnidirectional(const TDataSource *source)
{
    if (source && source->DataSet() && source->DataSet()->IsUnidirectional())
        throw EDatabaseError(QString::fromUtf16(UnidirectionalRefusal));
}

} // namespace

// --- life

TDataSetBinding &TDataSetBinding::Install(TSheetModel &sheet)
{
    // A second call returns the binding already there, with its sources, view and callbacks
    // untouched.
    if (TDataSetBinding *binding = Of(sheet))
        return *binding;
    // The constructor picks up the sheet's present seams, so it has to run before SetDataSeams
    // replaces them. In the other order the binding would hand sorting and grouping to itself.
    auto binding = std::make_unique<TDataSetBinding>(sheet);
    // Taken before the move, because the pointer is empty afterwards.
    TDataSetBinding &result = *binding;
    sheet.SetDataSeams(std::move(binding));
    return result;
}

// The binding is recognised by the dynamic type of the sheet's mutation seam; a seam of another
// type gives null.
TDataSetBinding *TDataSetBinding::Of(const TSheetModel &sheet)
{
    return dynamic_cast<TDataSetBinding *>(&sheet.DataMutation());
}

// Shared ownership of the former seams keeps them alive after the sheet has switched to this
// binding. The line watch receives *this while construction is still going on, but just stores the
// reference.
TDataSetBinding::TDataSetBinding(TSheetModel &sheet)
    : m_sheet(sheet), m_listBinding(sheet.SharedDataBinding()), m_listMutation(sheet.SharedDataMutation()),
      m_lineWatch(std::make_unique<TLineWatch>(*this))
{
    m_sheet.AddObserver(m_lineWatch.get());
}

TDataSetBinding::~TDataSetBinding()
{
    // The sheet may be going too (it owns the binding, and its observers
    // outlive it): the links let go without reacting.
    m_sheet.RemoveObserver(m_lineWatch.get());
    // Set before the links are reset, because Repaint tests it and must not touch the sheet from
    // here on.
    m_destroying = true;
    m_detailLink.reset();
    m_masterLink.reset();
}

// Null until a source has been set for the first time, since the link is created then. The three
// getters below guard against a missing link in the same way.
TDataSource *TDataSetBinding::GetDataSource() const
{
    return m_detailLink ? m_detailLink->DataSource() : nullptr;
}

TDataSource *TDataSetBinding::GetMasterDataSource() const
{
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

TDataSet *TDataSetBinding::DetailDataSet() const
{
    return m_detailLink ? m_detailLink->DataSet() : nullptr;
}

TDataSet *TDataSetBinding::MasterDataSet() const
{
    return m_masterLink ? m_masterLink->DataSet() : nullptr;
}

void TDataSetBinding::SetDataSource(TDataSource *source)
{
    // Also catches null on a binding that never had a source, so no link is created merely to
    // clear it.
    if (source == GetDataSource())
        return;
    // Checked before anything changes: a refused source raises and leaves the previous one bound.
    RefuseUnidirectional(source);
    if (!m_detailLink)
        m_detailLink = std::make_unique<TVorGridDataLink>(*this, false);
    {
        // The inner block ends the guard before Repaint runs, as Repaint does nothing while the
        // sheet's update count is not zero.
        TSheetModel::TUpdateGuard changes(m_sheet, TSheetModel::TUpdateGuard::TMode::Lower);
        SetLinkBufferCount(1);
        m_detailLink->SetDataSource(source);
        // Comes after the source is switched, so the columns look their names up in the new
        // dataset.
        BindColumnFields();
    }
    Repaint();
}

// Works as SetDataSource does, but rebinds no columns: a master field is found by the cell's own
// name each time it is asked for.
void TDataSetBinding::SetMasterDataSource(TDataSource *source)
{
    if (source == GetMasterDataSource())
        return;
    RefuseUnidirectional(source);
    if (!m_masterLink)
        m_masterLink = std::make_unique<TVorGridDataLink>(*this, true);
    {
        TSheetModel::TUpdateGuard changes(m_sheet, TSheetModel::TUpdateGuard::TMode::Lower);
        m_masterLink->SetDataSource(source);
    }
    Repaint();
}

void TDataSetBinding::BindColumnFields()
{
    // The impossible version makes the next ColumnField call see a mismatch and drop its cache. It
    // is set before the loop so that a lookup made while the columns rebind cannot use old
    // entries.
    m_columnFieldsVersion = ~quint64(0);
    for (int col = 0; col < m_sheet.GetColumnCount(); ++col)
        m_sheet.GetColumn(col)->RebindField();
}

void TDataSetBinding::Repaint()
{
    if (!m_destroying && m_sheet.Alive() && m_sheet.GetUpdateCount() == 0)
        m_sheet.InvalidateGrid();
}

// Without a view there is no current cell, which is reported as -1.
int TDataSetBinding::CurrentRow() const
{
    return m_view ? m_view->CurrentRow() : -1;
}

int TDataSetBinding::CurrentCol() const
{
    return m_view ? m_view->CurrentCol() : -1;
}

// --- data cells and rows

bool TDataSetBinding::DataSetHasData(const TDataSet *dataSet)
{
    return dataSet && dataSet->Active() && dataSet->ViewRecordCount() > 0;
}

// Null when the master dataset is missing or inactive, the cell does not exist, its field name is
// empty, or the dataset has no such field. Callers then go on to the column's detail field.
TField *TDataSetBinding::MasterFieldOfCell(int row, int col) const
{
    const TDataSet *master = MasterDataSet();
    if (!master || !master->Active())
        return nullptr;
    const TCellInfo *cell = m_sheet.GetCell(row, col);
    if (!cell)
        return nullptr;
    const QString name = cell->GetFieldName();
    return name.isEmpty() ? nullptr : master->FindField(name);
}

bool TDataSetBinding::IsMasterDataCell(int row, int col) const
{
    // MasterFieldOfCell makes no validity test of its own, so the position is tested first.
    return !m_sheet.IsInvalidCell(row, col) && MasterFieldOfCell(row, col);
}

// Does not ask whether the dataset is active, unlike MasterFieldOfCell.
TField *TDataSetBinding::FindDetailField(const QString &name) const
{
    const TDataSet *detail = DetailDataSet();
    return detail && !name.isEmpty() ? detail->FindField(name) : nullptr;
}

TField *TDataSetBinding::ColumnField(int col) const
{
    const TDataSet *detail = DetailDataSet();
    const TVorColumn *column = m_sheet.GetColumn(col);
    // A column that does not exist leaves here, before col is used as an index into the cache.
    if (!detail || !column)
        return nullptr;
    // Asked for every cell shown: the answer is kept per column until the
    // dataset's fields or the column's name change.
    if (detail != m_columnFieldsSet || detail->FieldListVersion() != m_columnFieldsVersion) {
        // The dataset is remembered along with the version, because two datasets may carry the
        // same version number.
        m_columnFieldsSet = detail;
        m_columnFieldsVersion = detail->FieldListVersion();
        m_columnFields.clear();
        m_columnFieldNames.clear();
    }
    // Grows on demand: asking for column 5 with 3 entries makes 6, and columns 3 and 4 wait with a
    // null field and an empty name. A column with an empty field name matches such an entry and
    // stays null without a lookup.
    if (size_t(col) >= m_columnFields.size()) {
        m_columnFields.resize(size_t(col) + 1, nullptr);
        m_columnFieldNames.resize(size_t(col) + 1);
    }
    const QString &name = column->GetFieldName();
    QString &known = m_columnFieldNames[size_t(col)];
    // The column hands out the same string while its name stays.
    if (name.constData() != known.constData() && name != known) {
        // The name is kept even when no field is found, so a missing field is not searched for
        // again on each call. The assignment also shares the string's buffer, which lets the
        // pointer comparison above succeed next time.
        known = name;
        m_columnFields[size_t(col)] = FindDetailField(name);
    }
    return m_columnFields[size_t(col)];
}

int TDataSetBinding::DataRowCount() const
{
    // Ungrouped, this is the sheet's whole row count, title and footer rows included.
    if (!m_sheet.GetGrouped())
        return m_sheet.GetRows();
    int count = 0;
    for (int row = 0; row < m_sheet.GetRows(); ++row) {
        const TRowInfo *info = m_sheet.GetRowInfo(row);
        count += info && info->RecordNo > 0 ? 1 : 0;
    }
    return count;
}

bool TDataSetBinding::IsDetailDataCell(int row, int col) const
{
    return RecordIndexOfRow(row, col) >= 0;
}

// The central mapping from a position to a record. A result of 0 or more guarantees an active
// detail dataset and a non-null ColumnField(col); DetailFieldText and GetCellChecked dereference
// both on the strength of it.
int TDataSetBinding::RecordIndexOfRow(int row, int col) const
{
    if (m_sheet.IsInvalidCell(row, col))
        return -1;
    const TDataSet *detail = DetailDataSet();
    if (!DataSetHasData(detail))
        return -1;
    int index = -1;
    if (m_sheet.GetDataRowsNumbered()) {
        const TRowInfo *info = m_sheet.GetRowInfo(row);
        // A row without a record has number 0, which becomes -1 and is rejected below.
        index = info ? info->RecordNo - 1 : -1;
    } else if (row >= m_sheet.GetTitleRows() && row <= m_sheet.GetRows() - m_sheet.GetFooterRows() - 1) {
        // With 10 rows, 1 title row and 2 footer rows, rows 1 to 7 qualify, and row 4 shows record
        // index 3.
        index = row - m_sheet.GetTitleRows();
    }
    // There may be more data rows than records, so the index is checked against the record count
    // too.
    if (index < 0 || index >= detail->ViewRecordCount() || !ColumnField(col))
        return -1;
    return index;
}

bool TDataSetBinding::IsDataCell(int row, int col) const
{
    return IsMasterDataCell(row, col) || IsDetailDataCell(row, col);
}

// No column is involved, so a row can be a data row although none of its columns is bound. With
// numbered rows the record number alone decides and the dataset is not asked.
bool TDataSetBinding::IsDataRow(int row) const
{
    if (m_sheet.GetDataRowsNumbered()) {
        const TRowInfo *info = m_sheet.GetRowInfo(row);
        return info && info->RecordNo > 0;
    }
    const TDataSet *detail = DetailDataSet();
    return detail && detail->Active() && row >= m_sheet.GetTitleRows() &&
           row <= m_sheet.GetRows() - m_sheet.GetFooterRows() - 1 &&
           row - m_sheet.GetTitleRows() < detail->ViewRecordCount();
}

// The way back from RecordIndexOfRow. Without numbered rows it is plain arithmetic with no range
// check: index 3 under 2 title rows is row 5.
int TDataSetBinding::RowOfRecord(int recordIndex) const
{
    if (!m_sheet.GetDataRowsNumbered())
        return recordIndex + m_sheet.GetTitleRows();
    // Numbered rows are searched one by one, since a record's place cannot be computed from its
    // index there.
    for (int row = m_sheet.GetTitleRows(); row < m_sheet.GetRows() - m_sheet.GetFooterRows(); ++row) {
        const TRowInfo *info = m_sheet.GetRowInfo(row);
        if (info && info->RecordNo == recordIndex + 1)
            return row;
    }
    // No row carries the record. Without title rows, 0 is also the answer for a record found in
    // the first row.
    return 0;
}

int TDataSetBinding::RecordNumberOfRow(int row) const
{
    if (m_sheet.GetDataRowsNumbered()) {
        const TRowInfo *info = m_sheet.GetRowInfo(row);
        return info ? info->RecordNo : 0;
    }
    // Under 2 title rows, row 3 is record 2; the title rows themselves give 0 or less.
    return row - m_sheet.GetTitleRows() + 1;
}

bool TDataSetBinding::IsReadOnlyDataCell(int row, int col) const
{
    if (m_sheet.IsInvalidCell(row, col))
        return false;
    const TDataSet *detail = DetailDataSet();
    if (!DataSetHasData(detail) || row < m_sheet.GetTitleRows() ||
        row > m_sheet.GetRows() - m_sheet.GetFooterRows() - 1 ||
        row - m_sheet.GetTitleRows() >= detail->ViewRecordCount())
        return false;
    const TField *field = ColumnField(col);
    // A lookup field is not reported as read-only, whatever its CanModify says.
    if (!field || field->IsLookup())
        return false;
    // A BLOB that is no memo counts as read-only even when it can be modified. BeginFieldEdit
    // applies the same test before it starts an edit.
    return !field->CanModify() || (field->IsBlob() && !field->IsMemo());
}

// The master field wins, and recordIndex then stays -1. Callers use the master flag to decide
// whether they must visit a record before touching the value, so it has to be checked before the
// index is used.
TField *TDataSetBinding::BoundField(int row, int col, bool &master, int &recordIndex) const
{
    recordIndex = -1;
    master = false;
    if (TField *field = MasterFieldOfCell(row, col)) {
        master = true;
        return field;
    }
    recordIndex = RecordIndexOfRow(row, col);
    return recordIndex >= 0 ? ColumnField(col) : nullptr;
}

// --- values

QString TDataSetBinding::FieldDisplayText(const TField &field)
{
    if (field.IsStringLike())
        return field.OnGetText ? field.Text() : field.AsString();
    return field.DisplayText();
}

// String-like fields take the value directly unless a handler wants the text. For the others, text
// equal to the field's own is not set again, and types outside the range below, such as BLOBs that
// are not string-like, are left as they are without an error.
void TDataSetBinding::SetFieldText(TField &field, const QString &text)
{
    if (field.IsStringLike()) {
        if (field.OnSetText)
            field.SetText(text);
        else
            field.SetValue(text);
        return;
    }
    // The ordinary types from small integer to date-time take their edit text.
    if (field.DataType() >= ftSmallint && field.DataType() <= ftDateTime && text != field.Text())
        field.SetText(text);
}

QString TDataSetBinding::GetCellText(int row, int col) const
{
    // An existing cell answers with its own text, even over a bound column. Otherwise a position
    // without a record leaves the text empty.
    if (const TCellInfo *cell = m_sheet.GetCell(row, col))
        return cell->GetText();
    QString text;
    DetailFieldText(row, col, text);
    return text;
}

bool TDataSetBinding::GetCellChecked(int row, int col) const
{
    if (const TCellInfo *cell = m_sheet.GetCell(row, col))
        return cell->GetChecked();
    const int index = RecordIndexOfRow(row, col);
    if (index < 0)
        return false;
    const TField &field = *ColumnField(col);
    const TVorColumn *column = m_sheet.GetColumn(col);
    // The visit has to stay in scope until the value is read, or the field would answer for
    // another record.
    TRecordVisit visit(*DetailDataSet(), index);
    if (field.DataType() == ftBoolean)
        return field.AsBoolean();
    // Equal checked and unchecked values, both empty for instance, cannot tell the states apart,
    // so the cell shows as unchecked.
    if (column->GetValueChecked() != column->GetValueUnChecked())
        return FieldDisplayText(field) == column->GetValueChecked();
    return false;
}

bool TDataSetBinding::MasterFieldText(int row, int col, QString &text) const
{
    const TField *field = MasterFieldOfCell(row, col);
    if (!field)
        return false;
    text = FieldDisplayText(*field);
    return true;
}

// The text is left unchanged when false is returned; MasterFieldText does the same.
bool TDataSetBinding::DetailFieldText(int row, int col, QString &text) const
{
    const int index = RecordIndexOfRow(row, col);
    if (index < 0)
        return false;
    TRecordVisit visit(*DetailDataSet(), index);
    text = FieldDisplayText(*ColumnField(col));
    return true;
}

// A master field that is no BLOB ends the search with null; the column's field is not tried
// instead.
TField *TDataSetBinding::CellBlobField(int row, int col, int &recordIndex) const
{
    recordIndex = -1;
    // A cell's own master field shows its picture even in a column that no
    // detail field binds.
    if (TField *master = MasterFieldOfCell(row, col))
        return master->IsBlob() ? master : nullptr;
    TField *field = ColumnField(col);
    if (!field || !field->IsBlob())
        return nullptr;
    recordIndex = RecordIndexOfRow(row, col);
    return recordIndex >= 0 ? field : nullptr;
}

bool TDataSetBinding::CellBlobBytes(int row, int col, QByteArray &bytes) const
{
    int index = -1;
    TField *field = CellBlobField(row, col, index);
    if (!field)
        return false;
    // A field with a negative index is a master field, read at its dataset's current record
    // without a visit.
    if (index < 0) {
        bytes = field->AsBytes();
        return true;
    }
    TRecordVisit visit(field->DataSet(), index);
    bytes = field->AsBytes();
    return true;
}

std::unique_ptr<Picture> TDataSetBinding::CellBlobPicture(int row, int col) const
{
    // The leading :: reaches the free function; the bare name would find this member, which hides
    // it.
    return ::CellBlobPicture(m_sheet, row, col);
}

bool TDataSetBinding::FieldBoolValue(int row, int col, bool &value) const
{
    bool master = false;
    int index = -1;
    const TField *field = BoundField(row, col, master, index);
    if (!field)
        return false;
    if (master) {
        value = field->AsBoolean();
        return true;
    }
    TRecordVisit visit(*DetailDataSet(), index);
    value = field->AsBoolean();
    return true;
}

// Runs write with the field's dataset in edit state and, for a detail field, the cursor on the
// row's record. An unbound position is passed over silently.
void TDataSetBinding::WriteBound(int row, int col, const std::function<void(TField &)> &write)
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    if (!field)
        return;
    TDataSet &dataSet = field->DataSet();
    if (!master) {
        // Only the current record is edited: another record's pending edit
        // ends first (which may move records), then the cursor comes here.
        if (dataSet.Editing() && dataSet.CurrentIndex() != index) {
            dataSet.CheckBrowseMode();
            // Ending the other edit may have moved records, so the index found earlier is stale.
            // If the row shows no record any more, nothing is written.
            index = RecordIndexOfRow(row, col);
            if (index < 0)
                return;
        }
        MoveDetailCursorTo(index);
    }
    // An edit already pending on this record is continued, so several fields can be changed before
    // one post.
    if (!dataSet.Editing())
        dataSet.Edit();
    write(*field);
}

// True means the position took the text, which includes text that was already there and caused no
// write.
bool TDataSetBinding::WriteFieldText(int row, int col, const QString &text)
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    if (!field || (!master && !field->CanModify()))
        return false;
    // The text the field shows already is no change: closing an editor that
    // changed nothing must not start an edit, mark a new record changed
    // (which keeps it from being dropped), nor re-pick the key of a lookup
    // field whose text more than one key shows.
    {
        // The visit is made for detail fields alone, and the block ends it before WriteBound moves
        // the cursor to the record.
        std::optional<TRecordVisit> visit;
        if (!master)
            visit.emplace(field->DataSet(), index);
        if (FieldDisplayText(*field) == text)
            return true;
    }
    WriteBound(row, col, [&](TField &target) { SetFieldText(target, text); });
    return true;
}

bool TDataSetBinding::BeginFieldEdit(int row, int col, QString &fieldText)
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    if (!field)
        return false;
    {
        std::optional<TRecordVisit> visit;
        if (!master)
            visit.emplace(field->DataSet(), index);
        fieldText = FieldDisplayText(*field);
    }
    // The editor starts out unchanged; CommitFieldText sets the mark again.
    if (TVorGridDataLink *link = master ? m_masterLink.get() : m_detailLink.get())
        link->SetModified(false);
    // A field that cannot be modified leaves its dataset as it is: what the
    // editor commits then waits for an edit state someone else begins.
    if (!field->CanModify() || (field->IsBlob() && !field->IsMemo()))
        return true;
    // The rollback restores the guard even when entering edit state raises an exception.
    QScopedValueRollback<bool> guard(m_editGuard, true);
    // The empty write is there for what WriteBound does around it: moving the cursor and starting
    // the edit.
    WriteBound(row, col, [](TField &) {});
    return true;
}

void TDataSetBinding::CommitFieldText(int row, int col, const QString &text, bool write)
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    TVorGridDataLink *link = master ? m_masterLink.get() : m_detailLink.get();
    if (!field || !link)
        return;
    // Marked before the early return, so text that is not written yet stays recorded as a pending
    // change. The mark is cleared once WriteFieldText has returned, and remains if that raises.
    link->SetModified(true);
    if (!write || !field->DataSet().Editing())
        return;
    WriteFieldText(row, col, text);
    link->SetModified(false);
}

bool TDataSetBinding::BoundFieldReadOnly(int row, int col) const
{
    bool master = false;
    int index = -1;
    const TField *field = BoundField(row, col, master, index);
    // A position bound to nothing is not read-only.
    return field && !field->CanModify();
}

bool TDataSetBinding::WriteFieldBool(int row, int col, bool value)
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    if (!field || !field->CanModify())
        return false;
    // Unlike WriteFieldText there is no test for an unchanged value, so writing the same value
    // still puts the dataset into edit state.
    WriteBound(row, col, [&](TField &target) { target.SetValue(value); });
    return true;
}

bool TDataSetBinding::FieldEditMask(int row, int col, QString &mask) const
{
    bool master = false;
    int index = -1;
    const TField *field = BoundField(row, col, master, index);
    if (!field)
        return false;
    // The mask belongs to the field and not to a record, so no visit is needed.
    mask = field->EditMask();
    return true;
}

bool TDataSetBinding::SetFieldEditMask(int row, int col, const QString &mask)
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    if (!field)
        return false;
    // Changes the mask for the field itself, hence for other cells that show the same field.
    field->SetEditMask(mask);
    return true;
}

TDataFieldKind TDataSetBinding::MasterFieldKind(int row, int col) const
{
    return KindOf(MasterFieldOfCell(row, col));
}

// Asks by column alone, so the kind is known even when the dataset holds no records.
TDataFieldKind TDataSetBinding::ColumnFieldKind(int col) const
{
    return KindOf(ColumnField(col));
}

bool TDataSetBinding::HasActiveDataSet() const
{
    const TDataSet *detail = DetailDataSet();
    return detail && detail->Active();
}

bool TDataSetBinding::DataSetHoldsRecords() const
{
    // Stricter than HasActiveDataSet: an active but empty dataset gives false here.
    return DataSetHasData(DetailDataSet());
}

bool TDataSetBinding::HasField(const QString &fieldName) const
{
    return FindDetailField(fieldName) != nullptr;
}

bool TDataSetBinding::MasterDataSetActive() const
{
    const TDataSet *master = MasterDataSet();
    return master && master->Active();
}

// --- sorting, filtering and grouping, by the seams taken over

bool TDataSetBinding::IsGrouped() const
{
    // Questions go to the binding seam kept from construction, and the changes further down to the
    // mutation seam. The datasets are not consulted on this path.
    return m_listBinding->IsGrouped();
}

bool TDataSetBinding::GroupedRowRange(int &first, int &last) const
{
    return m_listBinding->GroupedRowRange(first, last);
}

bool TDataSetBinding::IsGroupLockedCell(int row, int col) const
{
    return m_listBinding->IsGroupLockedCell(row, col);
}

bool TDataSetBinding::SortByColumn(int col, int direction)
{
    return m_listMutation->SortByColumn(col, direction);
}

void TDataSetBinding::ApplyFilters()
{
    m_listMutation->ApplyFilters();
}

void TDataSetBinding::ClearGrouping()
{
    m_listMutation->ClearGrouping();
}

void TDataSetBinding::Regroup()
{
    m_listMutation->Regroup();
}

void TDataSetBinding::SetShowGroupFooter(bool value)
{
    m_listMutation->SetShowGroupFooter(value);
}

void TDataSetBinding::ToggleCurrentGroup(int row, int col)
{
    m_listMutation->ToggleCurrentGroup(row, col);
}
