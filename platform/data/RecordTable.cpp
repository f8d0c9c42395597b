/*
 * Stores records as columns: each column has a null flag per record and one value vector chosen by
 * its kind, while its other vectors stay empty. Reset fixes the kinds; after that each change of
 * the record count must change m_ids, the null flags and the value vector of each column together,
 * because an index means the same record in all of them. SetValue and SetRawValue only overwrite,
 * so Append or Insert must make the record first.
 */
#include "platform/data/RecordTable.h"

#include <QDate>

#include "platform/data/DataSet.h"

// Memo types are listed as text, so they never reach the blob test in the default branch. Types
// that fit no other kind are kept as whole variants.
TRecordTable::TStorage TRecordTable::StorageOf(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
        return TStorage::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return TStorage::Integer;
    case ftLargeint:
        return TStorage::LargeInteger;
    case ftBoolean:
        return TStorage::Boolean;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return TStorage::Real;
    case ftDate:
        return TStorage::Date;
    default:
        return TField::IsBlobType(type) || type == ftBytes || type == ftVarBytes ? TStorage::Bytes : TStorage::Other;
    }
}

void TRecordTable::Reset(const std::vector<TFieldType> &types)
{
    m_ids.clear();
    // Cleared before the resize, so that no old values, shared texts or trial counts survive in
    // the new columns.
    m_columns.clear();
    m_columns.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        m_columns[i].Kind = StorageOf(types[i]);
}

void TRecordTable::Reserve(int records)
{
    // Only capacity is set aside; Count stays the same. A negative number counts as 0.
    const size_t count = size_t(qMax(0, records));
    m_ids.reserve(count);
    for (TColumn &column : m_columns) {
        column.Null.reserve(count);
        switch (column.Kind) {
        case TStorage::Text:
            column.Texts.reserve(count);
            break;
        case TStorage::Integer:
        case TStorage::LargeInteger:
        case TStorage::Boolean:
        case TStorage::Date:
            column.Numbers.reserve(count);
            break;
        case TStorage::Real:
            column.Reals.reserve(count);
            break;
        case TStorage::Bytes:
            column.Bytes.reserve(count);
            break;
        case TStorage::Other:
            column.Others.reserve(count);
            break;
        }
    }
}

QVariant TRecordTable::Value(int index, int slot) const
{
    const TColumn &column = m_columns[size_t(slot)];
    const size_t at = size_t(index);
    // The flag decides, not the value: a null number is stored as 0 and could not be told from a
    // real 0.
    if (column.Null[at])
        return QVariant();
    switch (column.Kind) {
    case TStorage::Text:
        return column.Texts[at];
    case TStorage::Integer:
        // Integers and large integers share one vector, and the kind decides whether the variant
        // holds 32 or 64 bits.
        return int(column.Numbers[at]);
    case TStorage::LargeInteger:
        return column.Numbers[at];
    case TStorage::Boolean:
        return column.Numbers[at] != 0;
    case TStorage::Real:
        return column.Reals[at];
    case TStorage::Date:
        return QDate::fromJulianDay(column.Numbers[at]);
    case TStorage::Bytes:
        return column.Bytes[at];
    case TStorage::Other:
        return column.Others[at];
    }
    return QVariant();
}

void TRecordTable::SetValue(int index, int slot, const QVariant &value)
{
    TColumn &column = m_columns[size_t(slot)];
    const size_t at = size_t(index);
    // Only an invalid variant is null; a valid one with an empty text is stored as a value. Nulls
    // overwrite the old content with an empty one, so a long text or byte array is let go.
    const bool null = !value.isValid();
    column.Null[at] = null ? 1 : 0;
    switch (column.Kind) {
    case TStorage::Text:
        column.Texts[at] = null ? QString() : value.toString();
        break;
    case TStorage::Integer:
    case TStorage::LargeInteger:
        column.Numbers[at] = null ? 0 : value.toLongLong();
        break;
    case TStorage::Boolean:
        column.Numbers[at] = !null && value.toBool() ? 1 : 0;
        break;
    case TStorage::Real:
        column.Reals[at] = null ? 0 : value.toDouble();
        break;
    case TStorage::Date:
        column.Numbers[at] = null ? 0 : value.toDate().toJulianDay();
        break;
    case TStorage::Bytes:
        column.Bytes[at] = null ? QByteArray() : value.toByteArray();
        break;
    case TStorage::Other:
        column.Others[at] = value;
        break;
    }
}

// Makes room for one record in one column. The caller has to do the same for m_ids and the other
// columns, then fill in the values.
void TRecordTable::InsertNulls(TColumn &column, size_t at)
{
    column.Null.insert(column.Null.begin() + qsizetype(at), 1);
    switch (column.Kind) {
    case TStorage::Text:
        column.Texts.insert(column.Texts.begin() + qsizetype(at), QString());
        break;
    case TStorage::Integer:
    case TStorage::LargeInteger:
    case TStorage::Boolean:
    case TStorage::Date:
        column.Numbers.insert(column.Numbers.begin() + qsizetype(at), 0);
        break;
    case TStorage::Real:
        column.Reals.insert(column.Reals.begin() + qsizetype(at), 0);
        break;
    case TStorage::Bytes:
        column.Bytes.insert(column.Bytes.begin() + qsizetype(at), QByteArray());
        break;
    case TStorage::Other:
        column.Others.insert(column.Others.begin() + qsizetype(at), QVariant());
        break;
    }
}

// Searches the last four texts the column took in and returns the kept one, so equal texts share a
// single buffer through QString's implicit sharing. The reference may point into Recent, where a
// later call can replace it, so the caller must copy it at once.
const QString &TRecordTable::Shared(TColumn &column, const QString &text)
{
    // The first texts of a column try it out; a column of distinct texts
    // (names, numbers) is not searched after that.
    constexpr int Trial = 256;
    const bool trying = column.RecentTries < Trial;
    // The trial ends after 256 searches, and the counts then stand still until Reset. At 63 hits,
    // 63 * 4 = 252 is below 256 and the search is given up; at 64 it goes on.
    if (!trying && column.RecentHits * 4 < Trial)
        return text;
    if (trying)
        ++column.RecentTries;
    for (const QString &known : column.Recent) {
        // Unused places hold null strings, which compare equal to an empty text, so they are
        // skipped.
        if (!known.isNull() && known == text) {
            if (trying)
                ++column.RecentHits;
            return known;
        }
    }
    QString &slot = column.Recent[size_t(column.RecentNext)];
    // Goes round 0, 1, 2, 3 and back to 0, which replaces the text that was taken in first.
    column.RecentNext = (column.RecentNext + 1) % int(column.Recent.size());
    slot = text;
    return slot;
}

void TRecordTable::SetRawValue(int index, int slot, const TField &field, const QVariant &raw)
{
    TColumn &column = m_columns[size_t(slot)];
    const size_t at = size_t(index);
    // The stored type is tested before each cast below, since constData is an untyped pointer and
    // reading it as another type would be undefined. Booleans, bytes and other kinds have no short
    // way and are normalised.
    const int type = raw.typeId();
    // The kinds a database hands over most, each stored as Normalized would
    // make it; everything else goes the long way.
    switch (column.Kind) {
    case TStorage::Text:
        // A text column whose field is not string-like, or a value of another type, goes through
        // Normalized.
        if (type == QMetaType::QString && field.IsStringLike() && !raw.isNull()) {
            column.Null[at] = 0;
            column.Texts[at] = Shared(column, *static_cast<const QString *>(raw.constData()));
            return;
        }
        break;
    case TStorage::Integer:
    case TStorage::LargeInteger:
        if ((type == QMetaType::LongLong || type == QMetaType::Int) && !raw.isNull()) {
            const qint64 number = type == QMetaType::LongLong ? *static_cast<const qlonglong *>(raw.constData())
                                                              : *static_cast<const int *>(raw.constData());
            column.Null[at] = 0;
            // Fields other than ftLargeint keep only the low 32 bits, so 4294967297 is stored as
            // 1, the same number Value would read.
            column.Numbers[at] = field.DataType() == ftLargeint ? number : qint64(int(number));
            return;
        }
        break;
    case TStorage::Real:
        if (type == QMetaType::Double && !raw.isNull()) {
            column.Null[at] = 0;
            column.Reals[at] = *static_cast<const double *>(raw.constData());
            return;
        }
        break;
    case TStorage::Date:
        // Dates of a database without a date type, as their ISO text; a
        // text that is no such date is null, as Normalized makes it.
        if (type == QMetaType::QString) {
            // A null text and one that cannot be read as a date both end as an invalid date, and
            // so as null.
            const QDate date = raw.isNull() ? QDate() : TField::IsoDate(*static_cast<const QString *>(raw.constData()));
            column.Null[at] = date.isValid() ? 0 : 1;
            column.Numbers[at] = date.isValid() ? date.toJulianDay() : 0;
            return;
        }
        break;
    default:
        break;
    }
    SetValue(index, slot, field.Normalized(raw));
}

int TRecordTable::Append(quint64 id)
{
    // Taken before the id is added, so it is the new record's index: 5 when there were 5 records.
    // The fields start out null, ready for SetValue or SetRawValue.
    const size_t at = m_ids.size();
    m_ids.push_back(id);
    for (TColumn &column : m_columns) {
        column.Null.push_back(1);
        switch (column.Kind) {
        case TStorage::Text:
            column.Texts.emplace_back();
            break;
        case TStorage::Integer:
        case TStorage::LargeInteger:
        case TStorage::Boolean:
        case TStorage::Date:
            column.Numbers.push_back(0);
            break;
        case TStorage::Real:
            column.Reals.push_back(0);
            break;
        case TStorage::Bytes:
            column.Bytes.emplace_back();
            break;
        case TStorage::Other:
            column.Others.emplace_back();
            break;
        }
    }
    return int(at);
}

void TRecordTable::Insert(int index, const TRecordBuffer &record)
{
    Q_ASSERT(record.Values.size() == m_columns.size());
    // An index equal to Count appends. Inserting at 1 among 3 records moves the old 1 and 2 to 2
    // and 3, in the ids and in each column alike.
    m_ids.insert(m_ids.begin() + index, record.Id);
    for (TColumn &column : m_columns)
        InsertNulls(column, size_t(index));
    for (int slot = 0; slot < Slots(); ++slot)
        SetValue(index, slot, record.Values[size_t(slot)]);
}

void TRecordTable::Replace(int index, const TRecordBuffer &record)
{
    Q_ASSERT(record.Values.size() == m_columns.size());
    // The id is replaced as well; a record keeps its identity only if the caller hands in the same
    // id.
    m_ids[size_t(index)] = record.Id;
    for (int slot = 0; slot < Slots(); ++slot)
        SetValue(index, slot, record.Values[size_t(slot)]);
}

// Later records move down by one in the ids and in each column, so indexes held from before no
// longer fit them.
void TRecordTable::Erase(int index)
{
    const qsizetype at = index;
    m_ids.erase(m_ids.begin() + at);
    for (TColumn &column : m_columns) {
        column.Null.erase(column.Null.begin() + at);
        switch (column.Kind) {
        case TStorage::Text:
            column.Texts.erase(column.Texts.begin() + at);
            break;
        case TStorage::Integer:
        case TStorage::LargeInteger:
        case TStorage::Boolean:
        case TStorage::Date:
            column.Numbers.erase(column.Numbers.begin() + at);
            break;
        case TStorage::Real:
            column.Reals.erase(column.Reals.begin() + at);
            break;
        case TStorage::Bytes:
            column.Bytes.erase(column.Bytes.begin() + at);
            break;
        case TStorage::Other:
            column.Others.erase(column.Others.begin() + at);
            break;
        }
    }
}

// Builds the record from the columns; later changes to the table do not reach the copy.
TRecordBuffer TRecordTable::Record(int index) const
{
    TRecordBuffer record;
    record.Id = Id(index);
    record.Values.reserve(m_columns.size());
    for (int slot = 0; slot < Slots(); ++slot)
        record.Values.push_back(Value(index, slot));
    return record;
}
