/*
 * Loads the records of one table, or of a free SELECT, into memory and writes changes back a row
 * at a time. InternalOpen resolves names against the catalogue and builds m_columns and the key
 * lists; ReadRecords then fills the record table, and InternalRefresh runs it again. The order of
 * m_columns is shared by SelectList, ReadRecords and ReadBack, which match result columns to slots
 * by position. InternalPost and InternalDelete find their row through RecordCondition and work
 * inside a TSqlTransaction, which undoes a change when an error is raised before the commit. A
 * data set on a free SELECT has no m_table and is therefore read-only.
 */
#include "services/dataset/SqlDataSet.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "services/dataset/SqlConnection.h"

namespace {
// Raised when an update or delete does not hit exactly one row, or when a stored row cannot be
// read again.
const QString RecordChanged = QStringLiteral("找不到记录，或记录已被其他用户修改");

// Builds a comparable text from the key values for InternalRefresh. The control character after
// each part keeps composite keys apart: without it ("1", "23") and ("12", "3") would both read
// "123".
QString KeyText(const TRecordTable &records, int index, const std::vector<int> &slots)
{
    QString text;
    for (int slot : slots)
        text += records.Value(index, slot).toString() + QChar(0x1f);
    return text;
}
} // namespace

TSqlDataSet::TSqlDataSet(TSqlConnection &connection) : m_connection(connection) {}

TSqlDataSet::~TSqlDataSet()
{
    // Closed here because this class's overrides are still reachable; a virtual call from the base
    // destructor would no longer arrive at them.
    Close();
}

// Table and query exclude each other, so setting one clears the other. Refused while open, since
// the loaded columns and keys belong to the present source.
void TSqlDataSet::SetTableName(const QString &table)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("数据集已打开，不能执行这项操作"));
    m_tableName = table;
    m_query.clear();
    m_queryValues.clear();
}

// Conditions add up and are joined with AND in ReadRecords. They apply from the next open or
// refresh, and only to a table; a free query ignores them.
void TSqlDataSet::AddCondition(const QString &field, const QVariant &value)
{
    m_conditions.emplace_back(field, value);
}

// The values are kept with the text because the statement runs more than once: for its shape on
// opening, then for each reading of the records.
void TSqlDataSet::SetQuery(const QString &select, const QVariantList &values)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("数据集已打开，不能执行这项操作"));
    m_query = select;
    m_queryValues = values;
    m_tableName.clear();
}

bool TSqlDataSet::CanModify() const
{
    // Needs a resolved table and a way to name one row: key slots, or all fields when the table
    // has no key. A key that the fields do not cover leaves both unset, and the data set cannot be
    // changed.
    return TDataSet::CanModify() && !m_table.isEmpty() && (!m_keySlots.empty() || m_byAllFields);
}

// --- names

void TSqlDataSet::ResolveTable()
{
    m_table = m_connection.TableName(m_tableName);
    if (m_table.isEmpty())
        throw EDatabaseError(QStringLiteral("找不到数据表“%1”").arg(m_tableName));
}

// Only for table mode, after InternalOpen has filled m_tableColumns. An exact spelling wins over
// one that differs in case, and the catalogue's spelling is returned, so what gets quoted is a
// name the table really has.
QString TSqlDataSet::CatalogueField(const QString &name) const
{
    if (m_tableColumns.contains(name))
        return name;
    for (const QString &column : m_tableColumns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    throw EDatabaseError(QStringLiteral("找不到字段“%1”").arg(name));
}

// Keys are in lower case, as InternalOpen looks them up. For a free query or another driver the
// result is empty, and TypeOf goes by the value type instead.
QHash<QString, QString> TSqlDataSet::DeclaredTypes() const
{
    QHash<QString, QString> types;
    if (m_table.isEmpty() || m_connection.DriverName() != QLatin1String("QSQLITE"))
        return types;
    // SQLite keeps the declared type of a column, which its values do not
    // carry (dates are text there).
    QSqlQuery query = m_connection.Run(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {m_table}, true);
    while (query.next())
        types.insert(query.value(0).toString().toLower(), query.value(1).toString());
    return types;
}

// Three sources in falling priority: an override for the field, the declared type, the driver's
// value type. The declared type is searched for fragments, so VARCHAR(40) gives ftString and
// NUMERIC(10,2) gives ftFloat; one that matches nothing falls through to the value type.
TFieldType TSqlDataSet::TypeOf(const QString &name, int metaType, const QString &declared) const
{
    const auto forced = m_typeOverrides.constFind(name.toLower());
    if (forced != m_typeOverrides.constEnd())
        return forced.value();
    const QString type = declared.toUpper();
    if (!type.isEmpty()) {
        if (type.contains(QLatin1String("BOOL")))
            return ftBoolean;
        // Compared whole, since DATETIME also contains DATE and has to reach the next test.
        if (type == QLatin1String("DATE"))
            return ftDate;
        if (type.contains(QLatin1String("DATETIME")) || type.contains(QLatin1String("TIMESTAMP")))
            return ftDateTime;
        if (type == QLatin1String("TIME"))
            return ftTime;
        // Must precede the INT test, because BIGINT and INT8 contain INT and would end up as
        // ftInteger.
        if (type.contains(QLatin1String("BIGINT")) || type.contains(QLatin1String("INT8")))
            return ftLargeint;
        if (type.contains(QLatin1String("INT")))
            return ftInteger;
        if (type.contains(QLatin1String("MEMO")) || type.contains(QLatin1String("CLOB")))
            return ftMemo;
        if (type.contains(QLatin1String("GRAPHIC")) || type.contains(QLatin1String("IMAGE")))
            return ftGraphic;
        if (type.contains(QLatin1String("BLOB")) || type.contains(QLatin1String("BINARY")))
            return ftBlob;
        if (type.contains(QLatin1String("MONEY")) || type.contains(QLatin1String("CURRENCY")))
            return ftCurrency;
        if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
            type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUMERIC")) ||
            type.contains(QLatin1String("DECIMAL")))
            return ftFloat;
        if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")))
            return ftString;
    }
    switch (metaType) {
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftString;
    }
}

QString TSqlDataSet::SelectList() const
{
    // Result column i of this list belongs to m_columns[i]; ReadRecords and ReadBack depend on
    // that.
    QStringList names;
    for (const TColumn &column : m_columns)
        names << m_connection.QuoteField(column.Name);
    return names.join(QStringLiteral(", "));
}

// Appends its values to those already in the list, so a caller must put this condition after its
// own placeholders in the statement. Expects a resolved table and filled m_columns.
QString TSqlDataSet::RecordCondition(const TRecordBuffer &record, QVariantList &values) const
{
    QStringList parts;
    if (!m_keySlots.empty()) {
        for (size_t k = 0; k < m_keySlots.size(); ++k) {
            const QVariant &value = record.Values[size_t(m_keySlots[k])];
            // An unset key cannot name a row, so the change is refused before any statement is
            // sent.
            if (!value.isValid())
                throw EDatabaseError(QStringLiteral("记录没有主键，无法确定要修改的记录"));
            parts << m_connection.QuoteField(m_keyNames.at(qsizetype(k))) + QStringLiteral(" = ?");
            values << value;
        }
        return parts.join(QStringLiteral(" AND "));
    }
    // No key: the record is recognised by all its columns. NULL needs IS NULL, as "= NULL" matches
    // no row: the values (1, null) give "a" = ? AND "b" IS NULL with one bound value. Identical
    // rows all match, which the row counts in InternalPost and InternalDelete catch.
    for (const TColumn &column : m_columns) {
        const QVariant &value = record.Values[size_t(column.Slot)];
        if (!value.isValid() || value.isNull()) {
            parts << m_connection.QuoteField(column.Name) + QStringLiteral(" IS NULL");
        } else {
            parts << m_connection.QuoteField(column.Name) + QStringLiteral(" = ?");
            values << value;
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// --- reading

void TSqlDataSet::InternalOpen(TRecordTable &records)
{
    if (m_tableName.isEmpty() && m_query.isEmpty())
        throw EDatabaseError(QStringLiteral("没有指定数据表或查询"));
    m_connection.Open();
    // Everything derived from the catalogue is rebuilt, since the table, its columns or the fields
    // may differ from the last opening.
    m_columns.clear();
    m_keySlots.clear();
    m_keyNames.clear();
    m_byAllFields = false;
    m_table.clear();
    m_tableColumns.clear();
    QSqlRecord shape;
    QHash<QString, QString> declared;
    if (!m_tableName.isEmpty()) {
        ResolveTable();
        shape = m_connection.TableShape(m_table);
        for (int i = 0; i < shape.count(); ++i)
            m_tableColumns << shape.fieldName(i);
        declared = DeclaredTypes();
    } else {
        shape = m_connection.Run(m_query, m_queryValues, true).record();
    }
    // Fields that already exist are kept with their types; only a data set without any gets them
    // from the result's columns.
    if (FieldCount() == 0) {
        for (int i = 0; i < shape.count(); ++i) {
            const QSqlField column = shape.field(i);
            const TFieldType type =
                TypeOf(column.name(), column.metaType().id(), declared.value(column.name().toLower()));
            // Qt reports an unknown length as -1, which becomes 0 here.
            AddField(column.name(), type, qMax(0, column.length()));
        }
    }
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *field = Field(i);
        // Other kinds of field have no column in the database. They stay out of m_columns, and so
        // out of the statements built from it.
        if (field->FieldKind() != TFieldKind::fkData)
            continue;
        TColumn column;
        column.Field = field;
        column.Slot = SlotOf(*field);
        if (!m_table.isEmpty()) {
            column.Name = CatalogueField(field->FieldName());
        } else {
            // QSqlRecord looks names up without regard to case; the result's own spelling is
            // stored for the later lookup in ReadRecords.
            const int index = shape.indexOf(field->FieldName());
            if (index < 0)
                throw EDatabaseError(QStringLiteral("找不到字段“%1”").arg(field->FieldName()));
            column.Name = shape.fieldName(index);
        }
        m_columns.push_back(column);
    }
    if (!m_table.isEmpty()) {
        // Key fields set on the data set take precedence over the catalogue's primary key.
        const QStringList keys = m_keyFields.isEmpty() ? m_connection.PrimaryKey(m_table) : m_keyFields;
        // Without any key a record is found by all its fields.
        m_byAllFields = keys.isEmpty();
        for (const QString &key : keys) {
            const QString name = CatalogueField(key);
            auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                       [&](const TColumn &c) { return c.Name == name; });
            if (column == m_columns.end()) {
                // A key the records do not carry names no record: read-only.
                m_keySlots.clear();
                // Parts found earlier are dropped as well. With a key (a, b) and a field only for
                // a, a condition on a alone could match several rows. m_byAllFields is already
                // false, so CanModify refuses changes.
                m_keyNames.clear();
                break;
            }
            m_keyNames << name;
            m_keySlots.push_back(column->Slot);
        }
    }
    ReadRecords(records);
}

void TSqlDataSet::ReadRecords(TRecordTable &records)
{
    QString statement;
    QVariantList values;
    std::vector<int> positions; // result column of each of m_columns
    QString condition;
    if (!m_table.isEmpty()) {
        QStringList conditions;
        // The names come from callers, so each goes through CatalogueField before it is quoted; an
        // unknown one raises an error instead of reaching the statement.
        for (const auto &[name, value] : m_conditions) {
            const QString quoted = m_connection.QuoteField(CatalogueField(name));
            if (!value.isValid() || value.isNull()) {
                conditions << quoted + QStringLiteral(" IS NULL");
            } else {
                conditions << quoted + QStringLiteral(" = ?");
                values << value;
            }
        }
        if (!conditions.isEmpty())
            condition = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        statement = QStringLiteral("SELECT ") + SelectList() + QStringLiteral(" FROM ") +
                    m_connection.QuoteTable(m_table) + condition;
        QStringList order;
        // Without order fields the records come in key order; with neither, the database decides
        // the order.
        for (const QString &name : m_orderFields.isEmpty() ? m_keyNames : m_orderFields)
            order << m_connection.QuoteField(CatalogueField(name));
        if (!order.isEmpty())
            statement += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        // The statement was built from SelectList, so the positions are simply 0, 1, 2 and so on.
        for (size_t i = 0; i < m_columns.size(); ++i)
            positions.push_back(int(i));
    } else {
        statement = m_query;
        values = m_queryValues;
    }
    records.Reset(SlotTypes());
    if (!m_table.isEmpty()) {
        // Knowing the count, the records take their room at once.
        QSqlQuery count = m_connection.Run(QStringLiteral("SELECT count(*) FROM ") +
                                               m_connection.QuoteTable(m_table) + condition,
                                           values, true);
        // Only a size hint: rows added or removed before the main query runs do no harm, since the
        // loop below appends what it really gets.
        if (count.next())
            records.Reserve(count.value(0).toInt());
    }
    QSqlQuery query = m_connection.Run(statement, values, true);
    // A free query may return more columns than there are fields, and in another order. For SELECT
    // a, b, c with fields c and a the positions are 2 and 0.
    if (m_table.isEmpty()) {
        const QSqlRecord shape = query.record();
        for (const TColumn &column : m_columns)
            positions.push_back(shape.indexOf(column.Name));
    }
    while (query.next()) {
        const int record = records.Append(0);
        for (size_t i = 0; i < m_columns.size(); ++i)
            records.SetRawValue(record, m_columns[i].Slot, *m_columns[i].Field, query.value(positions[i]));
    }
}

void TSqlDataSet::InternalRefresh(TRecordTable &records)
{
    // Records keep their identity (and so their bookmarks) by their key.
    QHash<QString, quint64> known;
    // Has to happen before ReadRecords, which resets the table it fills. Without key slots nothing
    // can be matched, and the map stays empty.
    if (!m_keySlots.empty()) {
        const TRecordTable &old = Records();
        for (int i = 0; i < old.Count(); ++i)
            known.insert(KeyText(old, i, m_keySlots), old.Id(i));
    }
    ReadRecords(records);
    if (known.isEmpty())
        return;
    // Rows with a known key get their old id back, others 0. If keys 1 and 2 had ids 7 and 8 and
    // the new reading brings 2 and 3, the ids become 8 and 0.
    for (int i = 0; i < records.Count(); ++i)
        records.SetId(i, known.value(KeyText(records, i, m_keySlots), 0));
}

// The query must stand on a row and have its columns in the order of SelectList; values points at
// the record's slots. Slots without a database column keep their content.
void TSqlDataSet::ReadBack(QSqlQuery &query, QVariant *values) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        values[m_columns[i].Slot] = m_columns[i].Field->Normalized(query.value(int(i)));
}

// Stands in for RETURNING where the database lacks it. The row is sought by the record's new
// values, so a changed key is found under its new value. If no row matches, the error leaves
// InternalPost before its commit and the change is rolled back.
void TSqlDataSet::Reselect(TRecordBuffer &record) const
{
    QVariantList values;
    const QString condition = RecordCondition(record, values);
    QSqlQuery query = m_connection.Run(QStringLiteral("SELECT ") + SelectList() + QStringLiteral(" FROM ") +
                                           m_connection.QuoteTable(m_table) + QStringLiteral(" WHERE ") + condition,
                                       values, true);
    if (!query.next())
        throw EDatabaseError(RecordChanged);
    ReadBack(query, record.Values.data());
}

// --- writing

void TSqlDataSet::InternalPost(TRecordBuffer &record, const TRecordBuffer *original)
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("数据集是只读的，不能修改"));
    const bool returning = m_connection.SupportsReturning();
    const QString table = m_connection.QuoteTable(m_table);
    QStringList names;
    QVariantList values;
    QString statement;
    // With an original record this is an update, without one an insert.
    if (original) {
        for (const TColumn &column : m_columns) {
            const QVariant &value = record.Values[size_t(column.Slot)];
            // Only changed columns are written, so an update by key leaves alone what another user
            // stored in the others.
            if (value == original->Values[size_t(column.Slot)])
                continue;
            names << m_connection.QuoteField(column.Name) + QStringLiteral(" = ?");
            values << value;
        }
        // Nothing differs from the original, so no statement is sent.
        if (names.isEmpty())
            return;
        // Uses the original values, so a changed key still finds its row. Changing id 5 to 6 gives
        // SET "id" = ? WHERE "id" = ? with 6 and 5 bound: the SET values are in the list already,
        // and the condition's follow.
        const QString condition = RecordCondition(*original, values);
        statement = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + names.join(QStringLiteral(", ")) +
                    QStringLiteral(" WHERE ") + condition;
    } else {
        QStringList marks;
        for (const TColumn &column : m_columns) {
            const QVariant &value = record.Values[size_t(column.Slot)];
            if (!value.isValid())
                continue; // the database's default
            names << m_connection.QuoteField(column.Name);
            marks << QStringLiteral("?");
            values << value;
        }
        // An empty column list is not valid SQL, so a record with no value set needs this form.
        if (names.isEmpty())
            statement = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
        else
            statement = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                        names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + u')';
    }
    if (returning)
        statement += QStringLiteral(" RETURNING ") + SelectList();

    // A change that does not touch exactly one row is undone whole, and the
    // record takes what was stored only once the change is kept.
    TSqlTransaction change(m_connection);
    // Works on a copy, so that an error on the way leaves the caller's record as it was.
    TRecordBuffer stored = record;
    {
        // The inner block ends the query's life before Commit, as the transaction requires.
        QSqlQuery query = m_connection.Run(statement, values, true);
        if (returning) {
            int rows = 0;
            // Reads to the end to count the rows, though only the first is taken over. In a table
            // without a key two identical rows give 2, and the update is undone.
            while (query.next()) {
                if (++rows == 1)
                    ReadBack(query, stored.Values.data());
            }
            if (rows != 1)
                throw EDatabaseError(RecordChanged);
        } else {
            if (original && query.numRowsAffected() != 1)
                throw EDatabaseError(RecordChanged);
            // A single key left unset was assigned by the database; Reselect needs it to find the
            // new row. For a composite key with an unset part nothing is filled in, and
            // RecordCondition raises an error.
            if (!original && m_keySlots.size() == 1 && !stored.Values[size_t(m_keySlots[0])].isValid())
                stored.Values[size_t(m_keySlots[0])] = query.lastInsertId();
        }
    }
    // Without a key a new record keeps what it was given: the defaults the
    // database filled in cannot name it.
    if (!returning && (!m_keySlots.empty() || original))
        Reselect(stored);
    change.Commit();
    record = std::move(stored);
}

void TSqlDataSet::InternalDelete(const TRecordBuffer &record)
{
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("数据集是只读的，不能修改"));
    QVariantList values;
    const QString condition = RecordCondition(record, values);
    TSqlTransaction change(m_connection);
    {
        QSqlQuery query = m_connection.Run(QStringLiteral("DELETE FROM ") + m_connection.QuoteTable(m_table) +
                                               QStringLiteral(" WHERE ") + condition,
                                           values, true);
        // 0 means the row is gone or, without a key, that one of its values has changed; more than
        // 1 means identical rows without a key. Throwing skips the commit, so the transaction's
        // destructor restores what was deleted.
        if (query.numRowsAffected() != 1)
            throw EDatabaseError(RecordChanged);
    }
    // Reached only with exactly one row deleted, and after the block above has released the query.
    change.Commit();
}
