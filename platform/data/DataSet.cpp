/*
 * Keeps the records of an open data set in memory and gives its fields a position to read them
 * from. Open lets the storage fill a record table through InternalOpen, takes the table over and
 * puts the cursor on the first record. Field reads pass through ReadField and SlotValue to the
 * edit buffer or to m_records. m_cursor is the current position, while m_active redirects reads to
 * another record during a TRecordVisit. Changes go out to the data sources through DataEvent,
 * which holds back nearly everything while controls are disabled.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSource.h"

#include <algorithm>

// The dataset: fields, the cursor, reading records, notifications. Editing is
// in DataSet_Editing.cpp.

namespace {
QStringList SplitNames(const QString &names)
{
    QStringList parts = names.split(u';', Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.trimmed();
    return parts;
}
} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // A kind of storage closes in its own destructor; what is still open here
    // only drops its records, since the storage is gone.
    if (Active()) {
        m_editBuffer.reset();
        m_records.Reset({});
        m_cursor = -1;
        // Assigned directly and not through SetState, so no event goes out from an object being
        // destroyed.
        m_state = TDataSetState::dsInactive;
    }
    // Works on a copy, since a source that lets go may take itself out of m_sources during the
    // loop.
    const std::vector<TDataSource *> sources = m_sources;
    for (TDataSource *source : sources)
        source->SetDataSet(nullptr);
}

// --- fields

TField *TDataSet::Field(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[size_t(index)].get() : nullptr;
}

TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &field : m_fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    if (TField *field = FindField(name))
        return *field;
    throw EDatabaseError(QStringLiteral("找不到字段“%1”").arg(name));
}

TField &TDataSet::AddField(const QString &name, TFieldType type, int size, TFieldKind kind)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("数据集已打开，不能执行这项操作"));
    if (name.trimmed().isEmpty() || FindField(name))
        throw EDatabaseError(QStringLiteral("字段名“%1”重复").arg(name));
    auto field = std::make_unique<TField>(*this, name, type, size, kind);
    field->m_index = FieldCount();
    // Data and calculated fields number their slots separately, because their values live in
    // different buffers. Adding data, calculated, data, calculated gives slots 0, 0, 1, 1. A
    // lookup field gets no slot; its value is fetched from the other data set.
    if (kind == TFieldKind::fkData) {
        field->m_slot = m_slotCount++;
    } else if (kind == TFieldKind::fkCalculated) {
        int calcSlots = 0;
        for (const auto &other : m_fields)
            calcSlots += other->IsCalculated() ? 1 : 0;
        field->m_slot = calcSlots;
    }
    // The fields are held by pointer, so references returned earlier stay valid when the vector
    // grows.
    m_fields.push_back(std::move(field));
    ++m_fieldListVersion;
    return *m_fields.back();
}

void TDataSet::ClearFields()
{
    if (Active())
        throw EDatabaseError(QStringLiteral("数据集已打开，不能执行这项操作"));
    // Destroys the fields, so pointers and references handed out before dangle from here on.
    m_fields.clear();
    m_slotCount = 0;
    ++m_fieldListVersion;
}

// --- opening and closing

void TDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    // The storage fills a local table while the state is still inactive. InternalOpen can
    // therefore define fields, which AddField refuses on an open data set, and if it throws, the
    // data set stays closed.
    TRecordTable records;
    records.Reset(SlotTypes());
    InternalOpen(records);
    TakeRecords(records);
    m_editBuffer.reset();
    m_active = -1;
    m_modified = false;
    m_cursor = RecordCount() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = RecordCount() == 0;
    // Comes after records and cursor are in place, because listeners to its event may read at
    // once.
    SetState(TDataSetState::dsBrowse);
    if (AfterOpen)
        AfterOpen(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    // An edit that was not posted ends with the dataset, as a cancel.
    m_editBuffer.reset();
    m_modified = false;
    InternalClose();
    m_records.Reset(SlotTypes());
    m_cursor = -1;
    m_active = -1;
    m_bof = m_eof = true;
    SetState(TDataSetState::dsInactive);
    if (AfterClose)
        AfterClose(*this);
}

void TDataSet::InternalRefresh(TRecordTable &records)
{
    // Closes and reopens the storage without the open and close handlers. The records land in the
    // caller's table and not in m_records.
    InternalClose();
    InternalOpen(records);
}

std::vector<TFieldType> TDataSet::SlotTypes() const
{
    std::vector<TFieldType> types(size_t(m_slotCount), ftUnknown);
    for (const auto &field : m_fields) {
        // Calculated slots belong to another buffer and must not overwrite an entry here.
        if (field->m_slot >= 0 && field->FieldKind() == TFieldKind::fkData)
            types[size_t(field->m_slot)] = field->DataType();
    }
    return types;
}

void TDataSet::TakeRecords(TRecordTable &records)
{
    // A storage that defined the fields only now made its table for them.
    if (records.Slots() != m_slotCount) {
        TRecordTable resized;
        resized.Reset(SlotTypes());
        for (int i = 0; i < records.Count(); ++i) {
            TRecordBuffer record = records.Record(i);
            // Values the storage did not deliver become null.
            record.Values.resize(size_t(m_slotCount));
            resized.Append(record);
        }
        records = std::move(resized);
    }
    for (int i = 0; i < records.Count(); ++i) {
        // Id 0 means the storage gave none. Bookmarks find records by id, so each one needs its
        // own.
        if (records.Id(i) == 0)
            records.SetId(i, NewRecordId());
        m_lastId = qMax(m_lastId, records.Id(i));
    }
    m_records = std::move(records);
}

// --- the cursor

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("数据集没有打开，不能执行这项操作"));
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    // Returns before CheckBrowseMode, so a move by nothing leaves a running edit alone.
    if (distance == 0)
        return 0;
    if (distance < 0 && IsUnidirectional())
        throw EDatabaseError(QStringLiteral("不可以在单向数据集上操作"));
    CheckBrowseMode();
    const int count = RecordCount();
    if (count == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    // 64 bits keep a huge distance from overflowing. With 10 records and the cursor at 8, a move
    // by 5 wants 13, lands on 9, returns 1 and sets m_eof.
    const qint64 wanted = qint64(m_cursor) + distance;
    const int target = int(qBound(qint64(0), wanted, qint64(count - 1)));
    const int moved = target - m_cursor;
    m_bof = wanted < 0;
    // The flags tell where the move wanted to go, not where it landed. Standing on the last record
    // is not yet the end; a further step sets m_eof, moves by 0 and raises no scroll event.
    m_eof = wanted > count - 1;
    m_cursor = target;
    m_active = -1;
    if (moved != 0) {
        DataEvent(TDataEvent::deDataSetScroll, nullptr, moved);
        if (AfterScroll)
            AfterScroll(*this);
    }
    return moved;
}

void TDataSet::First()
{
    CheckActive();
    // Already being on the first record needs no step back, so that is allowed.
    if (m_cursor > 0 && IsUnidirectional())
        throw EDatabaseError(QStringLiteral("不可以在单向数据集上操作"));
    CheckBrowseMode();
    ScrollTo(RecordCount() > 0 ? 0 : -1);
    // Set after ScrollTo, which clears both flags.
    m_bof = true;
    m_eof = RecordCount() == 0;
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    ScrollTo(RecordCount() - 1);
    m_bof = RecordCount() == 0;
    m_eof = true;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (RecordCount() == 0)
        return;
    // Clamped before the move: with 5 records and record 2 current, asking for 9 moves by 3.
    MoveBy(qBound(1, recNo, RecordCount()) - RecNo());
}

void TDataSet::ScrollTo(int index)
{
    // The index is not checked here; callers pass a valid position, or -1 when there are no
    // records.
    const int moved = index - m_cursor;
    m_cursor = index;
    m_active = -1;
    m_bof = m_eof = false;
    if (moved != 0) {
        DataEvent(TDataEvent::deDataSetScroll, nullptr, moved);
        if (AfterScroll)
            AfterScroll(*this);
    }
}

void TDataSet::ClampCursor()
{
    // Brings the cursor back into range without raising an event. With 3 records a cursor of 5
    // becomes 2, and -1 becomes 0.
    const int count = ViewRecordCount();
    m_cursor = count == 0 ? -1 : qBound(0, m_cursor, count - 1);
    m_active = -1;
}

TBookmark TDataSet::GetBookmark() const
{
    return HasRecordAt(m_cursor) ? TBookmark{IdAt(m_cursor), m_cursor} : TBookmark();
}

int TDataSet::IndexOfBookmark(const TBookmark &mark) const
{
    if (!mark.IsValid() || !Active())
        return -1;
    // If the record is still where it was, the hint answers without a search.
    if (HasRecordAt(mark.Hint) && IdAt(mark.Hint) == mark.Id)
        return mark.Hint;
    for (int i = 0, count = ViewRecordCount(); i < count; ++i) {
        if (IdAt(i) == mark.Id)
            return i;
    }
    return -1;
}

void TDataSet::GotoBookmark(const TBookmark &mark)
{
    CheckActive();
    // Has to run before the search: an insert adds a row to the view, so an index found during it
    // could be off by one afterwards.
    CheckBrowseMode();
    const int index = IndexOfBookmark(mark);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("找不到记录"));
    ScrollTo(index);
}

bool TDataSet::Locate(const QString &keyFields, const QVariantList &values)
{
    CheckActive();
    CheckBrowseMode();
    const QStringList names = SplitNames(keyFields);
    std::vector<const TField *> fields;
    for (const QString &name : names)
        fields.push_back(&FieldByName(name));
    for (int i = 0, count = ViewRecordCount(); i < count; ++i) {
        // If the numbers of fields and values differ, no record matches. Values are normalized to
        // the field's type, so the text "5" finds the integer 5, and null finds null.
        bool equal = fields.size() == size_t(values.size());
        for (size_t f = 0; equal && f < fields.size(); ++f)
            equal = ValueAt(i, *fields[f]) == fields[f]->Normalized(values.at(qsizetype(f)));
        if (equal) {
            ScrollTo(i);
            return true;
        }
    }
    return false;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) const
{
    // Unlike Locate, this leaves the cursor alone and answers null, without throwing, for a closed
    // data set, an unknown field or no match.
    if (!Active())
        return QVariant();
    std::vector<const TField *> fields;
    for (const QString &name : SplitNames(keyFields)) {
        const TField *field = FindField(name);
        if (!field)
            return QVariant();
        fields.push_back(field);
    }
    const TField *result = FindField(resultField);
    if (!result || fields.size() != size_t(values.size()))
        return QVariant();
    std::vector<QVariant> wanted;
    for (size_t f = 0; f < fields.size(); ++f)
        wanted.push_back(fields[f]->Normalized(values.at(qsizetype(f))));
    for (int i = 0, count = ViewRecordCount(); i < count; ++i) {
        bool equal = true;
        // A null key matches nothing here, so a record without a key shows no lookup value.
        for (size_t f = 0; equal && f < fields.size(); ++f)
            equal = wanted[f].isValid() && ValueAt(i, *fields[f]) == wanted[f];
        if (equal)
            return ValueAt(i, *result);
    }
    return QVariant();
}

// --- reading records

QVariant TDataSet::SlotValue(int index, int slot) const
{
    if (!HasRecordAt(index) || slot < 0)
        return QVariant();
    // The record being edited is read from its buffer, so changes show before they are posted.
    if (m_editBuffer && index == m_cursor)
        return m_editBuffer->Values[size_t(slot)];
    const int stored = StoredIndex(index);
    return stored >= 0 && stored < RecordCount() ? m_records.Value(stored, slot) : QVariant();
}

quint64 TDataSet::IdAt(int index) const
{
    if (m_editBuffer && index == m_cursor)
        return m_editBuffer->Id;
    const int stored = StoredIndex(index);
    return stored >= 0 && stored < RecordCount() ? m_records.Id(stored) : 0;
}

int TDataSet::StoredIndex(int index) const
{
    // During an insert the view has one row more than m_records. With 3 stored records and the
    // cursor at 1, positions 0, 1, 2, 3 map to 0, -1, 1, 2; -1 marks the new row, which exists
    // only in the edit buffer.
    if (m_state != TDataSetState::dsInsert || index < m_cursor)
        return index;
    return index == m_cursor ? -1 : index - 1;
}

void TDataSet::SetActiveRecord(int index)
{
    // -1 stands for following the cursor, so a visit to the current record is not pinned to its
    // number.
    m_active = index == m_cursor ? -1 : index;
}

QVariant TDataSet::ValueAt(int index, const TField &field) const
{
    // A data field needs only position and slot. The other kinds are worked out from further
    // fields, so the active record has to move there meanwhile.
    if (field.FieldKind() == TFieldKind::fkData)
        return SlotValue(index, field.m_slot);
    TRecordVisit visit(const_cast<TDataSet &>(*this), index);
    return ReadField(field);
}

QVariant TDataSet::ReadField(const TField &field) const
{
    const int index = ActiveRecord();
    switch (field.FieldKind()) {
    case TFieldKind::fkData:
        return SlotValue(index, field.m_slot);
    case TFieldKind::fkCalculated:
        // While OnCalcFields runs, its own fields are read from the buffer it is filling;
        // calculating them here would call the handler again without end.
        if (m_calcBuffer)
            return m_calcBuffer->Values[size_t(field.m_slot)];
        return CalculatedValue(field, index);
    case TFieldKind::fkLookup:
        return LookupValue(field, index);
    }
    return QVariant();
}

QVariant TDataSet::CalculatedValue(const TField &field, int index) const
{
    if (!OnCalcFields || !HasRecordAt(index))
        return QVariant();
    // The handler writes the calculated fields of the record it reads into a
    // buffer of their own, in the calculating state.
    auto &self = const_cast<TDataSet &>(*this);
    // Puts the state and the former buffer back on leaving, also when the handler throws.
    struct TCalcScope
    {
        TDataSet &Set;
        TDataSetState State;
        std::unique_ptr<TRecordBuffer> Previous;
        ~TCalcScope()
        {
            Set.m_state = State;
            Set.m_calcBuffer = std::move(Previous);
        }
    } scope{self, m_state, std::move(self.m_calcBuffer)};
    // Has to count as AddField does, so that each m_slot lies inside the buffer.
    int calcSlots = 0;
    for (const auto &other : m_fields)
        calcSlots += other->IsCalculated() ? 1 : 0;
    self.m_calcBuffer = std::make_unique<TRecordBuffer>();
    self.m_calcBuffer->Values.resize(size_t(calcSlots));
    TRecordVisit visit(self, index);
    // Assigned directly, so controls are not notified. WriteField accepts calculated fields in
    // this state only.
    self.m_state = TDataSetState::dsCalcFields;
    self.OnCalcFields(self);
    // Nothing is cached: each read runs the handler for the whole record and keeps one value of
    // it.
    return self.m_calcBuffer->Values[size_t(field.m_slot)];
}

QVariant TDataSet::LookupValue(const TField &field, int index) const
{
    TDataSet *lookup = field.LookupDataSet();
    if (!lookup || !lookup->Active())
        return QVariant();
    QVariantList keys;
    for (const QString &name : SplitNames(field.KeyFields())) {
        const TField *key = FindField(name);
        if (!key)
            return QVariant();
        keys.append(ValueAt(index, *key));
    }
    return lookup->Lookup(field.LookupKeyFields(), keys, field.LookupResultField());
}

void TDataSet::WriteField(TField &field, const QVariant &value)
{
    const QVariant normal = field.Normalized(value);
    // Normalized gives null both for null and for what it cannot convert. Only the second is an
    // error, raised before anything changes.
    if (value.isValid() && !value.isNull() && !normal.isValid())
        throw EConvertError(QStringLiteral("“%1”不是字段“%2”的有效值").arg(value.toString(),
                                                                                         field.FieldName()));
    if (field.IsCalculated()) {
        if (m_state != TDataSetState::dsCalcFields || !m_calcBuffer)
            throw EDatabaseError(QStringLiteral("字段“%1”不能修改").arg(field.FieldName()));
        m_calcBuffer->Values[size_t(field.m_slot)] = normal;
        return;
    }
    if (field.IsLookup()) {
        // A lookup value is written as the key of the lookup record that
        // shows it.
        TDataSet *lookup = field.LookupDataSet();
        const QStringList keyNames = SplitNames(field.KeyFields());
        const QStringList lookupKeyNames = SplitNames(field.LookupKeyFields());
        if (!lookup || keyNames.size() != lookupKeyNames.size())
            throw EDatabaseError(QStringLiteral("字段“%1”不能修改").arg(field.FieldName()));
        // All key values are collected before the first is written, so a failure while collecting
        // leaves the record as it was. If "Paris" belongs to the lookup record with key 7, writing
        // "Paris" stores 7; the first match wins, and null clears the keys.
        QVariantList keyValues;
        if (normal.isValid()) {
            const TField &result = lookup->FieldByName(field.LookupResultField());
            int found = -1;
            for (int i = 0, count = lookup->ViewRecordCount(); i < count && found < 0; ++i) {
                if (lookup->ValueAt(i, result) == normal)
                    found = i;
            }
            if (found < 0)
                throw EDatabaseError(QStringLiteral("“%1”不是字段“%2”可取的值").arg(value.toString(),
                                                                                         field.FieldName()));
            for (const QString &name : lookupKeyNames)
                keyValues.append(lookup->ValueAt(found, lookup->FieldByName(name)));
        }
        for (qsizetype k = 0; k < keyNames.size(); ++k)
            FieldByName(keyNames.at(k)).SetValue(normal.isValid() ? keyValues.at(k) : QVariant());
        return;
    }
    CheckEditing();
    if (field.ReadOnly())
        throw EDatabaseError(QStringLiteral("字段“%1”不能修改").arg(field.FieldName()));
    // The edit buffer belongs to the cursor's record, so writing is refused during a visit to
    // another one.
    if (ActiveRecord() != m_cursor || !m_editBuffer)
        throw EDatabaseError(QStringLiteral("数据集不在编辑或插入状态"));
    m_editBuffer->Values[size_t(field.m_slot)] = normal;
    m_modified = true;
    // Runs with the new value already in the buffer and before the data sources hear of it.
    if (field.OnChange)
        field.OnChange(field);
    DataEvent(TDataEvent::deFieldChange, &field);
}

// --- notifications

void TDataSet::SetState(TDataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    // Controls always get the chance to write what they hold before a post,
    // also while they are disabled: nothing typed is lost.
    if (m_disableCount > 0 && event != TDataEvent::deUpdateRecord) {
        // Remembers that a layout change or a closing was held back, so that EnableControls sends
        // the layout event in place of the plain change.
        if ((event == TDataEvent::deUpdateState && m_state == TDataSetState::dsInactive) ||
            event == TDataEvent::deLayoutChange)
            m_enableEvent = TDataEvent::deLayoutChange;
        return;
    }
    // A listener may add or remove sources, so a copy is walked and each source is checked to be
    // still registered before it is called.
    const std::vector<TDataSource *> sources = m_sources;
    for (TDataSource *source : sources) {
        if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end())
            source->DataEvent(event, field, info);
    }
}

void TDataSet::DisableControls()
{
    // Calls nest; the outermost one notes the state that EnableControls compares with.
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_enableEvent = TDataEvent::deDataSetChange;
    }
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        DataEvent(TDataEvent::deUpdateState);
    // Closing and reopening while disabled ends in the same state, so deUpdateState is not sent,
    // but the remembered deLayoutChange is.
    if (m_disableState != TDataSetState::dsInactive && m_state != TDataSetState::dsInactive)
        DataEvent(m_enableEvent);
}

void TDataSet::AddDataSource(TDataSource *source)
{
    // Registering twice has no effect, so a source gets each event once.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

// --- visits

TRecordVisit::TRecordVisit(TDataSet &dataSet, int index) : m_dataSet(dataSet), m_previous(dataSet.ActiveRecord())
{
    // The previous record was read in the initializer list, before this changes it, so visits can
    // nest and unwind in reverse order.
    dataSet.SetActiveRecord(index);
}

TRecordVisit::~TRecordVisit()
{
    m_dataSet.SetActiveRecord(m_previous);
}

