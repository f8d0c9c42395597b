#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Exception.h"
#include "platform/data/RecordTable.h"

class TDataSet;
class TDataSource;

// Our own small database framework: datasets of records with typed fields, data
// sources that pass a dataset's notifications on, and data links through which
// controls follow a dataset. It keeps the states, events and the order of
// notifications that data-aware controls are written against; storage is the
// business of each dataset kind (an in-memory table, Qt SQL).
//
// Records are counted from 0 ("record index"); RecNo is the 1-based number of
// the current record. Null values are invalid QVariants.

// The data types, in the order whose ordinals callers compare ("from small
// integer to date-time" are ftSmallint .. ftDateTime).
enum TFieldType : quint8 {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
};

enum class TFieldKind : quint8 { fkData, fkCalculated, fkLookup };

enum class TDataSetState : quint8 { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

// What a dataset tells its data sources and links.
enum class TDataEvent : quint8 {
    deFieldChange,     // a field of the current record was written
    deRecordChange,    // the current record changed as a whole
    deDataSetChange,   // records came or went, or were read again
    deDataSetScroll,   // the cursor moved (info: the distance)
    deLayoutChange,    // fields changed their look (labels, visibility)
    deUpdateRecord,    // post is about to run: controls write what they hold
    deUpdateState,     // the state changed
    deCheckBrowseMode, // an edit is about to end
    deFocusControl,    // a field asks its control for the focus
};

// What OnPostError, OnDeleteError and OnEditError decide.
enum class TDataAction : quint8 { daFail, daAbort, daRetry };

// An error of the database framework or of a database: a refused operation, a
// constraint the database reports, a value a field cannot hold.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// A silent refusal: callers stop without showing anything.
class EAbort : public Exception
{
public:
    EAbort();
};

// A remembered record; valid while that record exists.
struct TBookmark
{
    quint64 Id = 0; // 0: none
    int Hint = -1;  // where the record was when the mark was taken
    bool IsValid() const { return Id != 0; }
};

// One column of a dataset's records. Reads and writes go to the record the
// dataset reads ("active record": the current record, or one a reader
// visits); writes need the edit or insert state.
class TField
{
public:
    TField(TDataSet &dataSet, const QString &fieldName, TFieldType dataType, int size, TFieldKind kind);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet &DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_kind; }
    int Size() const { return m_size; }
    // Position in the dataset's field list.
    int Index() const { return m_index; }

    // The caption controls show; the field name while none is set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Post refuses a null value.
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // The input mask controls use for the field (platform/text/EditMask.h form).
    const QString &EditMask() const { return m_editMask; }
    void SetEditMask(const QString &mask) { m_editMask = mask; }
    // A Boolean field's texts, "True;False" until set.
    const QString &DisplayValues() const { return m_displayValues; }
    void SetDisplayValues(const QString &values) { m_displayValues = values; }

    // Lookup fields take LookupResultField of the record of LookupDataSet
    // whose LookupKeyFields equal this dataset's KeyFields (names separated
    // by ";").
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *dataSet) { m_lookupDataSet = dataSet; }
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &names) { m_keyFields = names; }
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &names) { m_lookupKeyFields = names; }
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &name) { m_lookupResultField = name; }

    bool IsBlob() const { return IsBlobType(m_dataType); }
    static bool IsBlobType(TFieldType type) { return type >= ftBlob && type <= ftTypedBinary; }
    // Memo and formatted memo: text kept as a BLOB.
    bool IsMemo() const { return m_dataType == ftMemo || m_dataType == ftFmtMemo; }
    // String, memo, formatted memo, fixed char and wide string.
    bool IsStringLike() const;
    bool IsLookup() const { return m_kind == TFieldKind::fkLookup; }
    bool IsCalculated() const { return m_kind == TFieldKind::fkCalculated; }
    // Whether a value may be written: not read-only, the dataset modifiable,
    // and for a lookup field its key fields writable; calculated fields never.
    bool CanModify() const;

    // --- the value on the active record
    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const { return !Value().isValid(); }
    void Clear() { SetValue(QVariant()); }
    QString AsString() const;
    void SetAsString(const QString &text);
    qint64 AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    // A BLOB's bytes (a memo's text as UTF-8); other fields their text.
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &bytes);
    qint64 BlobSize() const { return IsBlob() ? AsBytes().size() : 0; }

    // The texts a control shows and edits: OnGetText decides when assigned
    // (displayText tells which of the two is asked), else the field's own
    // forms. A null value shows as an empty text.
    QString DisplayText() const { return GetText(true); }
    QString Text() const { return GetText(false); }
    // Writes a text: OnSetText when assigned, else the text converted to the
    // field's type (an empty text is null). A text the type cannot hold
    // raises EConvertError.
    void SetText(const QString &text);
    std::function<void(TField &sender, QString &text, bool displayText)> OnGetText;
    std::function<void(TField &sender, const QString &text)> OnSetText;
    // After every write of the value.
    std::function<void(TField &sender)> OnChange;

    // Asks the controls that show the field for the focus.
    void FocusControl();

    // The field's own texts, without OnGetText.
    QString FormatValue(const QVariant &value, bool displayText) const;
    // A text turned into a value of the field's type; EConvertError.
    QVariant ParseText(const QString &text) const;
    // A value turned into the field's own kind of value (strings to dates for
    // a date field, numbers to Booleans, ...); null when it cannot be.
    QVariant Normalized(const QVariant &value) const;
    // The date of a database's date text ("yyyy-mm-dd" at its start, as
    // databases without a date type keep dates); invalid otherwise.
    static QDate IsoDate(const QString &text);

private:
    friend class TDataSet;
    QString GetText(bool displayText) const;

    TDataSet &m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    TFieldKind m_kind;
    int m_index = -1;
    int m_slot = -1; // place in a record's values; -1 for calculated and lookup fields
    QString m_displayLabel;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    QString m_editMask;
    QString m_displayValues = QStringLiteral("True;False");
    TDataSet *m_lookupDataSet = nullptr;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

// A dataset: fields, records, a cursor, a state, and the notifications of
// everything that changes. Kinds of storage derive and fill the Internal
// operations.
class TDataSet
{
public:
    TDataSet();
    // Closes (controls hear it) and lets go of the data sources.
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // --- fields. A dataset keeps its fields while it is closed; kinds of
    // storage define them on the first open when none were added.
    int FieldCount() const { return int(m_fields.size()); }
    TField *Field(int index) const;
    // Case-insensitive; nil when none.
    TField *FindField(const QString &name) const;
    // The same, raising "Field '%s' not found".
    TField &FieldByName(const QString &name) const;
    // Adds a field (only while closed). Data fields take the next slot.
    TField &AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = TFieldKind::fkData);
    // Counts every change of the field list, so that holders of fields can
    // tell theirs may have gone.
    quint64 FieldListVersion() const { return m_fieldListVersion; }

    // --- state
    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    bool Editing() const { return m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert; }
    void Open();
    void Close();
    void SetActive(bool active) { active ? Open() : Close(); }
    // Only forward movement (a refused kind for data-aware controls).
    virtual bool IsUnidirectional() const { return false; }
    // Records may be written, inserted and deleted.
    virtual bool CanModify() const { return !m_readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // --- records and the cursor
    // Stored records; a record being inserted is not counted.
    int RecordCount() const { return m_records.Count(); }
    // Records including one being inserted.
    int ViewRecordCount() const { return RecordCount() + (m_state == TDataSetState::dsInsert ? 1 : 0); }
    bool IsEmpty() const { return ViewRecordCount() == 0; }
    // The current record, -1 for none; an inserted record counts at its place.
    int CurrentIndex() const { return m_cursor; }
    int RecNo() const { return m_cursor + 1; }
    void SetRecNo(int recNo);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves the cursor (posting or cancelling an edit first); answers how far
    // it moved.
    int MoveBy(int distance);
    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark &mark) const { return IndexOfBookmark(mark) >= 0; }
    // Raises "Record not found" for a mark whose record went.
    void GotoBookmark(const TBookmark &mark);
    // Moves to the first record whose fields (";"-separated) equal values
    // (one per field); false, not moving, when there is none.
    bool Locate(const QString &keyFields, const QVariantList &values);
    // The value of resultField in the first record matching as for Locate;
    // null when none. The cursor stays.
    QVariant Lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) const;

    // --- reading other records. Fields read the active record: the current
    // one, or the one a visit names. A visit moves no cursor and tells no
    // control; the visitor puts the active record back.
    int ActiveRecord() const { return m_active >= 0 ? m_active : m_cursor; }
    void SetActiveRecord(int index);
    // The value of field at record index, without moving anything.
    QVariant ValueAt(int index, const TField &field) const;

    // --- editing
    void Edit();
    void Insert();
    void Append();
    // Writes the controls' pending values (deUpdateRecord), then the record.
    void Post();
    void Cancel();
    void Delete();
    // Ends an edit: posts when a field changed, else cancels.
    void CheckBrowseMode();
    // Controls write what they hold into the fields (deUpdateRecord).
    void UpdateRecord();
    bool Modified() const { return m_modified; }
    // Reads the records again, keeping the current one where it still is.
    void Refresh();

    // --- notifications
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Events; handlers may raise to refuse (EAbort refuses silently).
    using TDataSetNotify = std::function<void(TDataSet &)>;
    using TDataSetError = std::function<void(TDataSet &, const EDatabaseError &, TDataAction &)>;
    TDataSetNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    TDataSetNotify BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, AfterScroll, AfterRefresh;
    TDataSetNotify OnNewRecord, OnCalcFields;
    TDataSetError OnPostError, OnDeleteError, OnEditError;

protected:
    // Kinds of storage. InternalOpen defines the fields when there are none
    // and hands over the records; InternalPost stores a record (inserting, or
    // replacing `original`) and may fill in what the storage generated;
    // errors are EDatabaseError with the storage's text.
    virtual void InternalOpen(TRecordTable &records) = 0;
    virtual void InternalClose() {}
    virtual void InternalPost(TRecordBuffer &record, const TRecordBuffer *original) = 0;
    virtual void InternalDelete(const TRecordBuffer &record) = 0;
    // The records read again; by default closing and opening the storage.
    virtual void InternalRefresh(TRecordTable &records);
    // Fields defined by a kind of storage on open.
    void ClearFields();
    quint64 NewRecordId() { return ++m_lastId; }
    const TRecordTable &Records() const { return m_records; }
    // Where a data field's value sits in a record's values; -1 for others.
    static int SlotOf(const TField &field) { return field.m_slot; }
    int SlotCount() const { return m_slotCount; }
    // The types of the data fields, slot by slot.
    std::vector<TFieldType> SlotTypes() const;

private:
    friend class TField;
    friend class TDataSource;

    void SetState(TDataSetState state);
    void DataEvent(TDataEvent event, TField *field = nullptr, int info = 0);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);
    void CheckActive() const;
    void CheckEditing() const;
    void CheckCanModify() const;
    // View index `index` names a record (an inserted one, the edited copy of
    // the current one, or a stored one).
    bool HasRecordAt(int index) const { return index >= 0 && index < ViewRecordCount(); }
    // The value of a slot at view index `index`; null outside.
    QVariant SlotValue(int index, int slot) const;
    quint64 IdAt(int index) const;
    // The stored records, read again by the storage.
    void TakeRecords(TRecordTable &records);
    // The stored record behind view index `index`; -1 for an inserted one.
    int StoredIndex(int index) const;
    // A record with null values for every data field.
    TRecordBuffer BlankRecord();
    int IndexOfBookmark(const TBookmark &mark) const;
    // Writes into the edited record; only the field API calls it.
    void WriteField(TField &field, const QVariant &value);
    QVariant ReadField(const TField &field) const;
    QVariant CalculatedValue(const TField &field, int index) const;
    QVariant LookupValue(const TField &field, int index) const;
    void BeginInsertAppend(bool append);
    void ScrollTo(int index);
    void ClampCursor();
    void ResetBounds();
    // Runs an operation; a database error is offered to the error handler
    // (daFail raises it, daAbort aborts silently, daRetry runs it again).
    void WithErrorAction(const TDataSetError &handler, const std::function<void()> &operation);

    std::vector<std::unique_ptr<TField>> m_fields;
    int m_slotCount = 0;
    quint64 m_fieldListVersion = 0;
    TRecordTable m_records;
    std::unique_ptr<TRecordBuffer> m_editBuffer; // the edited or inserted record
    std::unique_ptr<TRecordBuffer> m_calcBuffer; // calculated values while OnCalcFields runs
    TDataSetState m_state = TDataSetState::dsInactive;
    int m_cursor = -1;
    int m_active = -1; // a visited record; -1: the current one
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    quint64 m_lastId = 0;
    int m_disableCount = 0;
    TDataSetState m_disableState = TDataSetState::dsInactive;
    TDataEvent m_enableEvent = TDataEvent::deDataSetChange;
    std::vector<TDataSource *> m_sources;
};

// Makes record `index` the active record for its lifetime and puts the one
// before back afterwards, also when an error passes.
class TRecordVisit
{
public:
    TRecordVisit(TDataSet &dataSet, int index);
    ~TRecordVisit();
    TRecordVisit(const TRecordVisit &) = delete;
    TRecordVisit &operator=(const TRecordVisit &) = delete;

private:
    TDataSet &m_dataSet;
    int m_previous;
};
