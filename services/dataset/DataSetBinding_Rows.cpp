/*
 * Keeps the rows of the sheet and the records of the detail dataset in step, in both directions.
 * Data and scroll notifications arrive at TVorGridDataLink; for the master they only repaint, for
 * the detail they make the binding rebuild the rows, resize the link's buffer and put the current
 * row on the dataset's record. The other way, actions on a sheet row move the dataset's cursor and
 * post, insert, delete or cancel records. So that one direction does not set off the other,
 * m_movingRecord marks a move begun by the sheet and m_resizingBuffer a buffer change, and the
 * rebuild checks both. m_destroying silences the handlers during teardown.
 */
#include "services/dataset/DataSetBinding.h"

#include "model/SheetModel.h"
#include "platform/ByteStream.h"
#include "platform/data/DataSource.h"
#include "stream/CellRecord.h"
#include "services/dataset/GridDataLink_p.h"

// The data rows: rebuilding them for the record count, keeping the sheet's
// current row and the dataset's cursor together, moving and posting records,
// and the links' notifications.

namespace {

// The cells of a band of rows kept as cell records while the rows are made
// again, with the rows' records when their sizes go back too.
struct TRowBand
{
    struct TCellEntry
    {
        int Row; // counted from the band's first row
        int Col;
        QByteArray Record;
    };
    std::vector<TCellEntry> Cells;
    std::vector<TGridRow> Rows;

    // Copies the band out of the sheet, so it must run before the row count changes. Cells that do
    // not exist are skipped and stay absent from the band.
    static TRowBand Take(const TSheetModel &sheet, int first, int count)
    {
        TRowBand band;
        for (int r = 0; r < count; ++r) {
            band.Rows.push_back(sheet.GetRowRecord(first + r));
            for (int c = 0; c < sheet.GetCols(); ++c) {
                const TCellInfo *cell = sheet.GetCell(first + r, c);
                if (!cell)
                    continue;
                MemoryStream record;
                WriteCellRecord(*cell, record);
                band.Cells.push_back({r, c, record.Data()});
            }
        }
        return band;
    }

    // The cells at rows first.., read through the cells' setters; with
    // sizes the rows take their heights back.
    void Put(TSheetModel &sheet, int first, bool withSizes) const
    {
        // Heights go back before the cells, and positions are recalculated once from the first row
        // of the band, after all its rows are set.
        if (withSizes) {
            for (size_t r = 0; r < Rows.size(); ++r) {
                TGridRow row = Rows[r];
                // The row record is copied because the band is const here, and the copy drops the
                // record number it had when taken.
                row.RecordNo = 0;
                sheet.SetRowRecord(first + int(r), row);
            }
            sheet.RecalcPositions(TAxisKind::Rows, first);
        }
        for (const TCellEntry &entry : Cells) {
            // The row is the band's new start plus the stored offset: an entry with Row 0 taken
            // from sheet row 6 lands on row 9 when first is 9.
            TCellInfo *cell = sheet.EnsureCell(first + entry.Row, entry.Col);
            if (!cell)
                continue;
            MemoryStream record(entry.Record);
            ReadCellRecord(*cell, record, false);
        }
    }
};

// Sets a flag for a scope and clears it on every way out.
class TFlagScope
{
public:
    // The destructor sets the flag to false and does not bring back an earlier value, so an inner
    // scope on the same flag would end the outer one's protection early.
    explicit TFlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
};

// The dataset's controls disabled for a scope.
class TControlsDisabled
{
public:
    // A null dataset is accepted and makes the whole scope do nothing.
    explicit TControlsDisabled(TDataSet *dataSet) : m_dataSet(dataSet)
    {
        if (m_dataSet)
            m_dataSet->DisableControls();
    }
    // EnableControls can run handlers that throw, and a destructor is noexcept by default, which
    // would end the program; noexcept(false) lets such an error reach the caller.
    ~TControlsDisabled() noexcept(false)
    {
        if (!m_dataSet)
            return;
        // While an error passes, what the controls hear now must not throw
        // a second time.
        if (std::uncaught_exceptions() > 0) {
            try {
                m_dataSet->EnableControls();
            } catch (...) {
            }
            return;
        }
        m_dataSet->EnableControls();
    }
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    TDataSet *m_dataSet;
};

} // namespace

// --- the link

TVorGridDataLink::TVorGridDataLink(TDataSetBinding &binding, bool master) : m_binding(binding), m_master(master) {}

// Detaching can still raise notifications, and they run this class's overrides, which use
// m_binding. The binding must therefore outlive the link.
TVorGridDataLink::~TVorGridDataLink()
{
    SetDataSource(nullptr);
}

void TVorGridDataLink::ActiveChanged()
{
    if (m_binding.m_destroying)
        return;
    // The binding moves the cursor backwards as well as forwards with MoveBy, which a
    // unidirectional dataset cannot do, so it is refused before any row is built.
    if (Active() && DataSet() && DataSet()->IsUnidirectional())
        throw EDatabaseError(QStringLiteral("不可以在单向数据集上操作"));
    m_binding.DataLinkActiveChanged(m_master, Active());
}

void TVorGridDataLink::DataSetChanged()
{
    if (m_binding.m_destroying)
        return;
    if (m_master)
        m_binding.Repaint();
    else
        m_binding.RebuildDataRows();
}

void TVorGridDataLink::DataSetScrolled(int)
{
    if (m_binding.m_destroying)
        return;
    if (m_master)
        m_binding.Repaint();
    else
        m_binding.SyncCurrentRow();
}

void TVorGridDataLink::RecordChanged(TField *)
{
    if (!m_binding.m_destroying)
        m_binding.Repaint();
}

void TVorGridDataLink::FocusControl(TField *&field)
{
    // Only the detail has columns to focus, so a master request is left with its field untouched.
    if (m_binding.m_destroying || m_master || !field)
        return;
    TSheetModel &sheet = m_binding.m_sheet;
    for (int col = 0; col < sheet.GetColumnCount(); ++col) {
        if (m_binding.ColumnField(col) != field)
            continue;
        // Clearing the caller's pointer marks the request as handled. When two columns show the
        // same field, the leftmost one gets the focus.
        field = nullptr;
        if (TDataBindingView *view = m_binding.m_view) {
            view->SetCurrentCol(col);
            view->BeginEdit();
        }
        return;
    }
}

void TVorGridDataLink::EditingChanged()
{
    // Moving the current row or opening an editor below may change the editing state again;
    // m_inEditingChanged stops that second call from starting over.
    if (m_binding.m_destroying || m_inEditingChanged || m_binding.m_editGuard || !DataSet())
        return;
    TFlagScope guard(m_inEditingChanged);
    const int row = m_binding.CurrentRow();
    const int col = m_binding.CurrentCol();
    // Both links can report a change, but only the one that owns the current cell may open or
    // close its editor. This is decided before the current row moves.
    const bool ours = m_master ? m_binding.IsMasterDataCell(row, col) : m_binding.IsDetailDataCell(row, col);
    TDataBindingView *view = m_binding.m_view;
    if (!ours || !view)
        return;
    if (DataSet()->Editing()) {
        // The record being edited need not be on the sheet's current row, so the detail row is set
        // first and the editor then opens on the right record.
        if (!m_master)
            view->SetCurrentRow(m_binding.RowOfRecord(DataSet()->CurrentIndex()));
        view->ScrollCurrentCellIntoView();
        view->BeginEditCurrentCell();
    } else {
        m_binding.m_sheet.CloseEditors();
    }
}

void TVorGridDataLink::UpdateData()
{
    if (m_binding.m_destroying || !m_modified)
        return;
    struct Clear
    {
        // The flag drops on every way out from here, including the early return and an error from
        // SetFieldText, so the same text is not tried twice.
        bool &Flag;
        ~Clear() { Flag = false; }
    } clear{m_modified};
    const int row = m_binding.CurrentRow();
    const int col = m_binding.CurrentCol();
    // The pending text is the open editor's: with no editor open there is
    // none, and an empty text must not overwrite the field.
    if (m_binding.m_sheet.IsInvalidCell(row, col) || !m_binding.m_view || !m_binding.m_view->EditorOpen())
        return;
    TField *field = m_master ? m_binding.MasterFieldOfCell(row, col)
                             : (m_binding.IsDetailDataCell(row, col) ? m_binding.ColumnField(col) : nullptr);
    // Text is written only while the dataset is in an editing state; otherwise it is dropped
    // together with the flag.
    if (field && field->DataSet().Editing())
        TDataSetBinding::SetFieldText(*field, m_binding.m_view->PendingFieldText());
}

void TVorGridDataLink::LayoutChanged()
{
    if (m_binding.m_destroying)
        return;
    TSheetModel &sheet = m_binding.m_sheet;
    // Captions follow the fields' display labels only while the column layout is not the user's
    // own.
    if (m_master || sheet.GetColumnsSetByUser() || !DataSet())
        return;
    for (int col = 0; col < sheet.GetColumnCount(); ++col) {
        TVorColumn *column = sheet.GetColumn(col);
        if (!column->GetFieldName().isEmpty())
            column->GetTitle()->SetCaption(DataSet()->FieldByName(column->GetFieldName()).DisplayLabel());
    }
}

// --- links' buffers and the columns

void TDataSetBinding::SetLinkBufferCount(int count)
{
    // An unchanged count returns before the controls are disabled, which spares the dataset a
    // needless round of notifications.
    if (!m_detailLink || m_detailLink->BufferCount() == count)
        return;
    // Declaration order matters: the controls are enabled again first, while the flag is still up,
    // so RebuildDataRows ignores what that sets off. The other order would let a resize start a
    // rebuild, which resizes again.
    TFlagScope resizing(m_resizingBuffer);
    TControlsDisabled disabled(m_detailLink->DataSet());
    m_detailLink->SetBufferCount(count);
}

void TDataSetBinding::BuildColumns(TDataSet &dataSet)
{
    // With a user layout, or title or footer rows, the columns stay as they are in number and
    // caption, and only their field names are set again.
    if (m_sheet.GetColumnsSetByUser() || m_sheet.GetTitleRows() > 0 || m_sheet.GetFooterRows() > 0) {
        for (int col = 0; col < m_sheet.GetColumnCount(); ++col) {
            TVorColumn *column = m_sheet.GetColumn(col);
            column->SetFieldName(column->GetFieldName());
        }
        return;
    }
    std::vector<TField *> visible;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        if (dataSet.Field(i)->Visible())
            visible.push_back(dataSet.Field(i));
    }
    // One column per visible field, in field order: five fields with two hidden give three
    // columns, numbered 0 to 2.
    if (int(visible.size()) != m_sheet.GetCols())
        m_sheet.SetCols(int(visible.size()));
    for (size_t i = 0; i < visible.size(); ++i) {
        TVorColumn *column = m_sheet.GetColumn(int(i));
        column->SetFieldName(visible[i]->FieldName());
        column->GetTitle()->SetCaption(visible[i]->DisplayLabel());
    }
}

void TDataSetBinding::DataLinkActiveChanged(bool master, bool active)
{
    if (m_destroying)
        return;
    if (master) {
        Repaint();
        return;
    }
    TDataSet *detail = DetailDataSet();
    if (active && detail) {
        TSheetModel::TUpdateGuard changes(m_sheet, TSheetModel::TUpdateGuard::TMode::Lower);
        // Building columns from the dataset is not the user's layout.
        const bool preset = m_sheet.GetColumnsSetByUser();
        BuildColumns(*detail);
        m_sheet.SetColumnsSetByUser(preset);
    }
    m_columnFieldsVersion = ~quint64(0);
    if (OnDataReset)
        OnDataReset();
    // Columns come before rows, since the title cells saved and put back by the rebuild are walked
    // column by column.
    RebuildRowArea(m_sheet.GetRows(), m_sheet.GetTitleRows(), m_sheet.GetFooterRows());
    if (active && detail) {
        // The buffer holds one record per data row: 10 rows with one title and one footer row give
        // 8.
        SetLinkBufferCount(m_sheet.GetRows() - m_sheet.GetTitleRows() - m_sheet.GetFooterRows());
        if (detail->Active() && !detail->Editing() && CurrentRow() < 0 && m_view) {
            // RecNo counts from 1 and rows from 0: record 3 under one title row is row 3. This
            // runs only when no row is current yet, so an existing position is kept.
            m_view->SetCurrentCellQuiet(detail->RecNo() + m_sheet.GetTitleRows() - 1, 0);
            m_movingRecord = false;
        }
    } else {
        // With no active detail dataset the buffer shrinks to a single record.
        SetLinkBufferCount(1);
    }
    // The row rebuild ends its update without recalculating, so the formulas are calculated once
    // here.
    m_sheet.RecalcFormulas(false);
}

// --- the row area

int TDataSetBinding::WantedDataRows() const
{
    // Without an active detail the sheet shows four data rows; an active but empty dataset still
    // keeps one, so the data area never disappears.
    const TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Active())
        return 4;
    return qMax(1, detail->ViewRecordCount());
}

bool TDataSetBinding::RebuildRowArea(int rowCount, int titleRows, int footerRows)
{
    const int wanted = WantedDataRows();
    // Nothing is saved or rebuilt when the total already fits, and false tells the caller so.
    if (rowCount == wanted + titleRows + footerRows)
        return false;
    const int rows = m_sheet.GetRows();
    // The title is limited to the rows that exist and the footer to what the title leaves, so the
    // two bands cannot overlap and the old data row count cannot go negative.
    titleRows = qBound(0, titleRows, rows);
    footerRows = qBound(0, footerRows, rows - titleRows);
    const int oldDataRows = rows - titleRows - footerRows;
    const int newRows = wanted + titleRows + footerRows;

    // Example: 7 rows with one title and one footer row hold 5 data rows. If 8 are wanted, newRows
    // is 10, the footer is taken from row 6 and put back at row 9, and change is 3.
    const TRowBand title = TRowBand::Take(m_sheet, 0, titleRows);
    const TRowBand footer = TRowBand::Take(m_sheet, rows - footerRows, footerRows);
    const int currentRow = CurrentRow();
    const int currentCol = CurrentCol();
    if (m_view)
        m_view->SaveScrollPositions();
    m_sheet.BeginUpdate();
    try {
        m_sheet.ChangeRowCount(newRows);
        {
            // Cells read back are the sheet's own: no field is written.
            const bool loading = m_sheet.GetLoading();
            m_sheet.SetLoading(true);
            struct Restore
            {
                TSheetModel &Sheet;
                bool Loading;
                ~Restore() { Sheet.SetLoading(Loading); }
            } restore{m_sheet, loading};
            title.Put(m_sheet, 0, true);
            // The footer gets its cells back but not its row records, unlike the title.
            footer.Put(m_sheet, newRows - footerRows, false);
        }
        // A merged cell of the last title row spans its columns in every
        // data row too.
        if (titleRows > 0) {
            for (int col = 0; col < m_sheet.GetCols(); ++col) {
                const TCellInfo *cell = m_sheet.GetCell(titleRows - 1, col);
                if (!cell || !cell->IsShownCell() || cell->GetCols() <= 1)
                    continue;
                const int span = cell->GetCols();
                // The rows run from the first data row up to, but not including, the footer, so a
                // title cell three columns wide makes each data row's cell in that column span
                // three.
                for (int row = titleRows; row < newRows - footerRows; ++row) {
                    if (TCellInfo *target = m_sheet.EnsureCell(row, col))
                        target->SetCols(span);
                }
            }
        }
        // The old current row may be gone after a shrink, so it is held to the last row; with no
        // current cell nothing is set.
        if (m_view && currentRow >= 0 && currentCol >= 0)
            m_view->SetCurrentCellQuiet(qMin(currentRow, newRows - 1), currentCol);
        if (m_view)
            m_view->RestoreScrollPositions();
        // Formulas follow the rows that came or went inside the data area
        // after its first row: references to the data rows stretch or shrink
        // with them, references below move by the whole change.
        const int change = wanted - oldDataRows;
        // The shift starts after the first data row, so a range over the data keeps its start and
        // stretches at its end. With one title row, going from 5 to 8 data rows inserts 3 at row
        // 2; with no old data rows it starts at row 1.
        const int at = titleRows + (oldDataRows > 0 ? 1 : 0);
        if (change > 0)
            m_sheet.Formulas().ShiftReferences(TReferenceShift::RowsInserted, at, change, false, false);
        else if (change < 0)
            m_sheet.Formulas().ShiftReferences(TReferenceShift::RowsDeleted, at, -change, false, false);
    } catch (...) {
        // The update opened above must be closed on an error too, or the sheet would stay locked
        // in it.
        m_sheet.EndUpdateNoRecalc();
        throw;
    }
    m_sheet.EndUpdateNoRecalc();
    return true;
}

void TDataSetBinding::DataSourceActiveChanged()
{
    if (m_detailLink)
        m_detailLink->ActiveChanged();
}

void TDataSetBinding::RebuildDataRows(int, int)
{
    // The two arguments are ignored; the rows are rebuilt only if a dataset is active.
    if (HasActiveDataSet())
        RebuildDataRows();
}

void TDataSetBinding::RebuildDataRows()
{
    if (m_destroying || m_resizingBuffer)
        return;
    // The sheet moved the cursor itself and its rows still fit, so a repaint is enough. The flag
    // is used up here, and the next notification gets the full rebuild.
    if (m_movingRecord) {
        m_movingRecord = false;
        Repaint();
        return;
    }
    RebuildRowArea(DataRowCount(), m_sheet.GetTitleRows(), m_sheet.GetFooterRows());
    // The buffer size is read from the sheet after the rebuild, and the current row is looked up
    // after both; an earlier lookup could point at a row that has since moved.
    SetLinkBufferCount(m_sheet.GetRows() - m_sheet.GetTitleRows() - m_sheet.GetFooterRows());
    SyncCurrentRow();
    // Inside an open update the recalculation and repaint are left out.
    if (m_sheet.GetUpdateCount() == 0) {
        m_sheet.RecalcFormulas(false);
        Repaint();
    }
}

void TDataSetBinding::SyncCurrentRow()
{
    if (m_destroying)
        return;
    // After a move the sheet began, its current row is already right; moving it again would answer
    // its own change.
    if (m_movingRecord) {
        m_movingRecord = false;
        return;
    }
    TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Active() || !m_view)
        return;
    const int target = RowOfRecord(detail->CurrentIndex());
    // A new record is entered quietly, with the column raised to at least 0, so that a sheet with
    // no current cell (column -1) still gets one.
    if (detail->State() == TDataSetState::dsInsert)
        m_view->SetCurrentCellQuiet(target, qMax(0, CurrentCol()));
    else
        m_view->SetCurrentRow(target);
    // Setting the cell may have touched the flag. Left up, it would make the next dataset move
    // look like the sheet's own and be skipped.
    m_movingRecord = false;
    m_view->ScrollCurrentCellIntoView();
    if (detail->Editing()) {
        if (m_sheet.HasOption(vgoRowSelect) && detail->State() == TDataSetState::dsInsert)
            m_view->UpdateRowSelect();
        m_view->BeginEditCurrentCell();
    }
}

// --- moving and posting

void TDataSetBinding::MoveDetailCursorTo(int recordIndex)
{
    TDataSet *detail = DetailDataSet();
    if (!detail || detail->CurrentIndex() == recordIndex)
        return;
    TFlagScope moving(m_movingRecord);
    // recordIndex counts from 0 and MoveBy takes a distance: from index 7 to index 3 it moves by
    // -4.
    detail->MoveBy(recordIndex - detail->CurrentIndex());
}

void TDataSetBinding::PostDetailRecord()
{
    TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Editing())
        return;
    detail->UpdateRecord();
    // UpdateRecord lets the links write pending text into the fields. The state is tested again
    // because that step may already have ended the edit.
    if (detail->Editing())
        detail->Post();
}

void TDataSetBinding::GoToRecordOfRow(int recordNumber)
{
    // Editors close even when the record number turns out unusable, and before any post, so their
    // text goes to the record they were opened on.
    m_sheet.CloseEditors();
    TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Active() || recordNumber <= 0)
        return;
    try {
        // An untouched new record is cancelled rather than posted, so moving away leaves no blank
        // record. This happens before the flags go up.
        if (detail->State() == TDataSetState::dsInsert) {
            if (detail->Modified())
                detail->Post();
            else
                detail->Cancel();
        }
        TFlagScope moving(m_movingRecord);
        const int active = detail->CurrentIndex();
        TFlagScope resizing(m_resizingBuffer);
        // The scopes end in reverse order: the controls come back while both flags are still set,
        // so the resulting notifications do not rebuild the rows.
        TControlsDisabled disabled(detail);
        PostDetailRecord();
        // recordNumber counts from 1: from index 2 to record 5 the distance is 5 - 2 - 1 = 2,
        // ending at index 4. Posting may have moved the cursor since active was read, so a second
        // move covers any difference.
        detail->MoveBy(recordNumber - active - 1);
        if (detail->CurrentIndex() != recordNumber - 1)
            detail->MoveBy(recordNumber - 1 - detail->CurrentIndex());
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // Other errors go on as a plain Exception with the same message, losing their own type,
        // while EAbort above passes unchanged.
        throw Exception(error.Message());
    }
}

// --- the sheet's keys, mouse and drop-downs

bool TDataSetBinding::DetailCanModify() const
{
    const TDataSet *detail = DetailDataSet();
    return detail && detail->Active() && detail->CanModify();
}

bool TDataSetBinding::DetailInsertingUnchanged() const
{
    const TDataSet *detail = DetailDataSet();
    return detail && detail->State() == TDataSetState::dsInsert && !detail->Modified();
}

TField *TDataSetBinding::LookupFieldOfCell(int row, int col) const
{
    bool master = false;
    int index = -1;
    TField *field = BoundField(row, col, master, index);
    if (!field || !field->IsLookup() || field->ReadOnly() || !field->LookupDataSet())
        return nullptr;
    const TVorGridDataLink *link = master ? m_masterLink.get() : m_detailLink.get();
    if (!link || !link->Active() || link->ReadOnly())
        return nullptr;
    // The key field is what a choice writes.
    for (const QString &name : field->KeyFields().split(u';', Qt::SkipEmptyParts)) {
        const TField *key = field->DataSet().FindField(name.trimmed());
        if (!key || !key->CanModify())
            return nullptr;
    }
    return field;
}

bool TDataSetBinding::LookupChoices(int row, int col, QStringList &keys, QStringList &texts,
                                    QString &currentKey) const
{
    const TField *field = LookupFieldOfCell(row, col);
    if (!field)
        return false;
    keys.clear();
    texts.clear();
    TDataSet &lookup = *field->LookupDataSet();
    const TField *keyField = lookup.FindField(field->LookupKeyFields().section(u';', 0, 0).trimmed());
    const TField *resultField = lookup.FindField(field->LookupResultField());
    // True with empty lists means the cell is a lookup but has nothing to offer; currentKey is
    // then left as the caller passed it.
    if (!keyField || !resultField || !lookup.Active())
        return true;
    for (int i = 0; i < lookup.ViewRecordCount(); ++i) {
        // Each visit lasts one pass, and both lists grow together, so keys and texts match by
        // index.
        TRecordVisit visit(lookup, i);
        keys << keyField->AsString();
        texts << resultField->DisplayText();
    }
    const TField *ownKey = field->DataSet().FindField(field->KeyFields().section(u';', 0, 0).trimmed());
    int index = -1;
    bool master = false;
    BoundField(row, col, master, index);
    if (ownKey && master) {
        currentKey = ownKey->AsString();
    } else if (ownKey) {
        // A detail row may show a record other than the cursor's, so that row's record is visited
        // to read its key; the master has just its current record.
        TRecordVisit visit(field->DataSet(), index);
        currentKey = ownKey->AsString();
    }
    return true;
}

bool TDataSetBinding::WriteLookupKey(int row, int col, const QString &key)
{
    TField *field = LookupFieldOfCell(row, col);
    if (!field)
        return false;
    TField *keyField = field->DataSet().FindField(field->KeyFields().section(u';', 0, 0).trimmed());
    if (!keyField)
        return false;
    bool master = false;
    int index = -1;
    BoundField(row, col, master, index);
    TDataSet &dataSet = field->DataSet();
    // Edit works on the record under the cursor, so the cursor must be on the clicked row's record
    // first. The record stays in editing afterwards; nothing is posted here.
    if (!master)
        MoveDetailCursorTo(index);
    if (!dataSet.Editing())
        dataSet.Edit();
    keyField->SetText(key);
    return true;
}

void TDataSetBinding::InsertRecord(int row, bool append)
{
    TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Active() || !detail->CanModify())
        return;
    // Only data rows are accepted: with 10 rows, one title and one footer row, that is rows 1 to
    // 8.
    if (row < m_sheet.GetTitleRows() || row > m_sheet.GetRows() - m_sheet.GetFooterRows() - 1)
        return;
    // An open editor's text belongs to the record it was opened on, which
    // the new record's row would show next.
    m_sheet.CloseEditors();
    if (append)
        detail->Append();
    else
        detail->Insert();
}

void TDataSetBinding::PostAndAppendRecord()
{
    TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Active() || !detail->CanModify())
        return;
    m_sheet.CloseEditors();
    PostDetailRecord();
    detail->Append();
}

void TDataSetBinding::MoveToRecordOfRow(int row, int col, bool dropUnchangedInsert)
{
    if (IsMasterDataCell(row, col) || !IsDataRow(row))
        return;
    const int recordNumber = RecordNumberOfRow(row);
    if (dropUnchangedInsert && DetailInsertingUnchanged()) {
        // The editor's text goes to the new record before the rows close
        // up under it (an unchanged text changes nothing).
        m_sheet.CloseEditors();
        // Tested again because closing the editor may have changed the new record; it is then
        // kept, and GoToRecordOfRow posts it.
        if (DetailInsertingUnchanged())
            DetailDataSet()->Cancel();
    }
    GoToRecordOfRow(recordNumber);
}

void TDataSetBinding::MoveToRecordOfCurrentRow()
{
    const int row = CurrentRow();
    if (IsDataRow(row))
        GoToRecordOfRow(RecordNumberOfRow(row));
}

void TDataSetBinding::CurrentCellSettled(int, int)
{
    if (OnCurrentCellSettled)
        OnCurrentCellSettled();
}

void TDataSetBinding::SetAutoShowBlobField(bool value)
{
    if (value == m_sheet.GetAutoShowBlobField())
        return;
    // The sheet takes the value before the handler runs, so the handler sees the new setting.
    m_sheet.SetAutoShowBlobField(value);
    if (OnAutoShowBlobField)
        OnAutoShowBlobField();
}

void TDataSetBinding::DeleteRecord(int row)
{
    TDataSet *detail = DetailDataSet();
    if (!DataSetHasData(detail) || !detail->CanModify() || !IsDataRow(row))
        return;
    m_sheet.CloseEditors();
    // Delete removes the record under the cursor, so the cursor goes there first; record numbers
    // count from 1 and indexes from 0, hence the -1.
    MoveDetailCursorTo(RecordNumberOfRow(row) - 1);
    detail->Delete();
}

void TDataSetBinding::CancelEdits(int row, int col, bool editorWasOpen)
{
    if (TField *master = MasterFieldOfCell(row, col)) {
        master->DataSet().Cancel();
        return;
    }
    TDataSet *detail = DetailDataSet();
    if (!detail || !detail->Active())
        return;
    // Outside the detail's cells its edit is cancelled only if no editor was open, so leaving an
    // editor elsewhere does not throw away the record's changes.
    if (IsDetailDataCell(row, col) || (!editorWasOpen && detail->Editing()))
        detail->Cancel();
}
