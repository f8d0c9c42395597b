#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

enum TFieldType : quint8;
class TField;

// One record on its own: an identity for bookmarks and the values of its
// data fields in slot order.
struct TRecordBuffer
{
    quint64 Id = 0;
    std::vector<QVariant> Values;
};

// The stored records of a dataset, kept column by column in the form of each
// column's type (texts as strings, numbers as numbers, dates as day numbers),
// so that a table of many records costs neither an allocation per record nor
// a variant per value. Values go in and come out as the variants a field
// holds (TField::Normalized); null is an invalid variant.
class TRecordTable
{
public:
    // Empties the table for records whose slots hold these types.
    void Reset(const std::vector<TFieldType> &types);
    void Reserve(int records);
    int Count() const { return int(m_ids.size()); }
    int Slots() const { return int(m_columns.size()); }
    quint64 Id(int index) const { return m_ids[size_t(index)]; }
    void SetId(int index, quint64 id) { m_ids[size_t(index)] = id; }
    QVariant Value(int index, int slot) const;
    // The value must be of the slot's kind (or null).
    void SetValue(int index, int slot, const QVariant &value);
    // A value as a database hands it over, stored as the field normalises
    // it (TField::Normalized), without the normalised variant in between for
    // the common kinds. Texts that a column repeats share one string.
    void SetRawValue(int index, int slot, const TField &field, const QVariant &raw);
    // A record of null values at the end; answers its index.
    int Append(quint64 id);
    void Append(const TRecordBuffer &record) { Insert(Count(), record); }
    void Insert(int index, const TRecordBuffer &record);
    void Replace(int index, const TRecordBuffer &record);
    void Erase(int index);
    // A copy of one record.
    TRecordBuffer Record(int index) const;

private:
    enum class TStorage : quint8 { Text, Integer, LargeInteger, Boolean, Real, Date, Bytes, Other };
    struct TColumn
    {
        TStorage Kind = TStorage::Other;
        // One byte a record: set and read for every value a database hands
        // over, which packed bits make dearer.
        std::vector<quint8> Null;
        std::vector<QString> Texts;
        std::vector<qint64> Numbers; // integers, Booleans, dates as Julian days
        std::vector<double> Reals;
        std::vector<QByteArray> Bytes;
        std::vector<QVariant> Others;
        // Texts met lately, handed out again for equal texts (a ward, a
        // sex, a state: the same few texts over many records), until the
        // column shows it has few repeats.
        std::array<QString, 4> Recent;
        int RecentNext = 0;
        int RecentTries = 0;
        int RecentHits = 0;
    };
    // The one string the column keeps for a text equal to text.
    static const QString &Shared(TColumn &column, const QString &text);
    static TStorage StorageOf(TFieldType type);
    void InsertNulls(TColumn &column, size_t at);

    std::vector<TColumn> m_columns;
    std::vector<quint64> m_ids;
};
