#pragma once

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <utility>
#include <vector>

#include "platform/data/DataSet.h"

class TSqlConnection;

// A dataset over Qt SQL. Either a table (its records in key order, optionally
// only those whose fields equal given values; editable) or a read-only query
// that the program writes. Every value travels as a bound parameter; table
// and field names are looked up in the catalogue before they are quoted into
// a statement, so no outside text becomes SQL.
//
// The records are read whole when the dataset opens; a post writes one row
// (UPDATE of the changed fields, or INSERT) and takes back what the database
// stored (defaults, generated keys, its own conversions). A row is found by
// the record's key, or by all its fields when the table has none; an update
// or delete that would touch any other number of rows than one is rolled back
// and refused, as is every change whose reading back fails.
class TSqlDataSet : public TDataSet
{
public:
    explicit TSqlDataSet(TSqlConnection &connection);
    ~TSqlDataSet() override;

    // --- what to read (while closed)
    void SetTableName(const QString &table);
    const QString &GetTableName() const { return m_tableName; }
    // Only the records whose field equals the value (a master's details).
    void AddCondition(const QString &field, const QVariant &value);
    void ClearConditions() { m_conditions.clear(); }
    // The order of the records; the key fields when none is given.
    void SetOrderFields(const QStringList &fields) { m_orderFields = fields; }
    // The fields that name a record; the table's primary key when none given.
    // A key that the dataset's fields do not carry makes it read-only.
    void SetKeyFields(const QStringList &fields) { m_keyFields = fields; }
    const QStringList &GetKeyFields() const { return m_keyNames; }
    // A query the program wrote (never outside text), with values for its
    // "?" placeholders; read-only.
    void SetQuery(const QString &select, const QVariantList &values);
    // The type a column's values take (a memo or picture kept as text or
    // bytes, dates kept as text by SQLite); others follow the database.
    void SetFieldType(const QString &field, TFieldType type) { m_typeOverrides.insert(field.toLower(), type); }

    bool CanModify() const override;

protected:
    void InternalOpen(TRecordTable &records) override;
    void InternalPost(TRecordBuffer &record, const TRecordBuffer *original) override;
    void InternalDelete(const TRecordBuffer &record) override;
    void InternalRefresh(TRecordTable &records) override;

private:
    struct TColumn
    {
        QString Name; // the catalogue's spelling
        int Slot = -1;
        const TField *Field = nullptr;
    };

    // Checks the table and the names against the catalogue.
    void ResolveTable();
    QString CatalogueField(const QString &name) const;
    TFieldType TypeOf(const QString &name, int metaType, const QString &declared) const;
    QHash<QString, QString> DeclaredTypes() const;
    QString SelectList() const;
    void ReadRecords(TRecordTable &records);
    // The row as stored, read back by the record's key (or from RETURNING).
    void ReadBack(class QSqlQuery &query, QVariant *values) const;
    void Reselect(TRecordBuffer &record) const;
    // The condition that finds the row of `record`: "k1" = ? AND "k2" = ?
    // with its key values, or every field's value when the table has no key.
    QString RecordCondition(const TRecordBuffer &record, QVariantList &values) const;

    TSqlConnection &m_connection;
    QString m_tableName;
    QString m_query;
    QVariantList m_queryValues;
    std::vector<std::pair<QString, QVariant>> m_conditions;
    QStringList m_orderFields;
    QStringList m_keyFields;
    QHash<QString, TFieldType> m_typeOverrides;

    // Resolved on open.
    QString m_table; // catalogue spelling, empty in query mode
    QStringList m_tableColumns; // catalogue spelling
    QStringList m_keyNames;
    bool m_byAllFields = false; // the table has no key
    std::vector<TColumn> m_columns;
    std::vector<int> m_keySlots;
};
