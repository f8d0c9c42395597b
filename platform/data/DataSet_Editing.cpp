/*
 * Moves a dataset between browsing, editing and inserting, and keeps the stored records, the edit
 * buffer and the listeners in step. Edit and BeginInsertAppend fill m_editBuffer; Post and Cancel
 * empty it and return to browsing. Post and Delete run the storage operation through
 * WithErrorAction and touch m_records only after it succeeds. CheckBrowseMode settles an open edit
 * and runs before an insert or a refresh. The After handlers run last, when the new state is
 * complete.
 */
#include "platform/data/DataSet.h"

// Editing a dataset: edit, insert and append, post, cancel, delete, refresh.
// A record is edited in a copy; it replaces the stored record only once the
// storage has taken it, so a refused post leaves both the stored record and
// the edit as they were.

void TDataSet::CheckEditing() const
{
    if (!Editing())
        throw EDatabaseError(QStringLiteral("数据集不在编辑或插入状态"));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("数据集是只读的，不能修改"));
}

// Resizing fills the slots with invalid variants, which count as null.
TRecordBuffer TDataSet::BlankRecord()
{
    TRecordBuffer record;
    record.Id = NewRecordId();
    record.Values.resize(size_t(m_slotCount));
    return record;
}

// Repeats the operation until it succeeds or the handler gives up. Without a handler the action
// stays daFail and the first error goes on to the caller unchanged. daAbort replaces it with
// EAbort; any other action runs the operation again, so it must be repeatable from the start.
// Exceptions other than EDatabaseError pass straight through.
void TDataSet::WithErrorAction(const TDataSetError &handler, const std::function<void()> &operation)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (const EDatabaseError &error) {
            TDataAction action = TDataAction::daFail;
            if (handler)
                handler(*this, error, action);
            if (action == TDataAction::daFail)
                throw;
            if (action == TDataAction::daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::Edit()
{
    CheckActive();
    if (Editing())
        return;
    // An empty dataset has no record to copy, so an edit becomes an insert, which makes its own
    // read-only check.
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    if (BeforeEdit)
        BeforeEdit(*this);
    m_editBuffer = std::make_unique<TRecordBuffer>(m_records.Record(m_cursor));
    m_active = -1;
    m_modified = false;
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckCanModify();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    // Taken only now, because settling an earlier edit can change the number of records. With 3
    // records an append gets cursor 3, one past the last, and an insert at cursor 1 stays at 1;
    // Post puts the record in at this index.
    m_cursor = append ? RecordCount() : qMax(0, m_cursor);
    m_active = -1;
    m_editBuffer = std::make_unique<TRecordBuffer>(BlankRecord());
    m_bof = m_eof = false;
    SetState(TDataSetState::dsInsert);
    if (OnNewRecord)
        OnNewRecord(*this);
    // Values OnNewRecord gives are defaults, not the user's changes.
    m_modified = false;
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::UpdateRecord()
{
    CheckEditing();
    DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::Post()
{
    CheckActive();
    if (!Editing())
        return;
    UpdateRecord();
    // A listener may have ended the edit while it was writing its data.
    if (!Editing())
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforePost)
        BeforePost(*this);
    const bool inserting = m_state == TDataSetState::dsInsert;
    TRecordBuffer stored = *m_editBuffer;
    const TRecordBuffer original = inserting ? TRecordBuffer() : m_records.Record(m_cursor);
    WithErrorAction(OnPostError, [&] {
        // Copied afresh on each attempt: a retry picks up what the error handler corrected in the
        // edit buffer and drops what a failed InternalPost changed in the copy.
        stored = *m_editBuffer;
        for (const auto &field : m_fields) {
            if (field->FieldKind() == TFieldKind::fkData && field->Required() &&
                !stored.Values[size_t(field->m_slot)].isValid())
                throw EDatabaseError(QStringLiteral("字段“%1”必须有值").arg(field->FieldName()));
        }
        // A null original tells the storage that the record is new. Changes it makes to stored
        // reach m_records below.
        InternalPost(stored, inserting ? nullptr : &original);
    });
    if (inserting)
        m_records.Insert(m_cursor, stored);
    else
        m_records.Replace(m_cursor, stored);
    m_editBuffer.reset();
    m_modified = false;
    m_active = -1;
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (!Editing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    m_editBuffer.reset();
    m_modified = false;
    // An inserted record goes; the cursor stays at its place when it can.
    // The state is browsing before anyone hears of it.
    m_state = TDataSetState::dsBrowse;
    // A cancelled append over 3 records leaves the cursor at 3, where there is no record, so it is
    // brought into range before the listeners read it.
    ClampCursor();
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterCancel)
        AfterCancel(*this);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record still being inserted is not in the storage yet; dropping the buffer is all its
    // deletion takes.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0)
        throw EDatabaseError(QStringLiteral("数据集是空的，不能执行这项操作"));
    CheckCanModify();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (BeforeDelete)
        BeforeDelete(*this);
    // A copy, so the storage has the record's identity and values independently of m_records.
    const TRecordBuffer deleted = m_records.Record(m_cursor);
    WithErrorAction(OnDeleteError, [&] { InternalDelete(deleted); });
    m_records.Erase(m_cursor);
    m_editBuffer.reset();
    m_modified = false;
    ClampCursor();
    m_bof = m_eof = RecordCount() == 0;
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (!Editing())
        return;
    // Comes before the test of m_modified, since links may write a control's pending input into
    // the record here. An untouched insert is then cancelled, not posted. If Post throws, the
    // caller stops too and the edit stays open.
    UpdateRecord();
    if (m_modified)
        Post();
    else
        Cancel();
}

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    const TBookmark mark = GetBookmark();
    TRecordTable records;
    records.Reset(SlotTypes());
    // Loads into a separate table, so a failing refresh leaves the present records in place.
    InternalRefresh(records);
    TakeRecords(records);
    // Follows the record by its bookmark, as its index may have changed. If the record is gone,
    // the cursor keeps its number, brought into range.
    const int index = IndexOfBookmark(mark);
    m_cursor = index >= 0 ? index : m_cursor;
    ClampCursor();
    m_bof = m_eof = RecordCount() == 0;
    DataEvent(TDataEvent::deDataSetChange);
    if (AfterRefresh)
        AfterRefresh(*this);
}
