/*
 * Keeps one Qt SQL connection registered under its own name and runs bound statements, catalogue
 * lookups and transactions through it. No QSqlDatabase is held as a member: the methods fetch a
 * handle by name when they need one, so none is left over when the destructor removes the
 * registration. Open must come before Run, Execute and the catalogue reads. A table name normally
 * travels from TableName through QuoteTable into a statement, and failures surface as
 * EDatabaseError. TSqlTransaction works on the same named connection, so statements sent through
 * Run fall inside it.
 */
#include "services/dataset/SqlConnection.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringList>
#include <QVersionNumber>

#include <atomic>

#include "platform/data/DataSet.h"
#include "platform/Settings.h"

namespace {

// Incremented before use, so the names run "vorlix-1", "vorlix-2" and so on. Qt's registry is
// global to the process, and a repeated name would replace another object's connection; being
// atomic, the counter gives distinct names across threads too.
std::atomic<int> ConnectionCounter{0};

// Prefers the database's own message; an error raised in the driver alone may carry none, and then
// Qt's combined text is used.
QString ErrorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.text().trimmed() : database;
}

// The driver's quote characters as it puts them round a plain name ("a",
// `a`, [a]), the closing one doubled inside.
QString QuoteWhole(const QSqlDriver *driver, const QString &name, QSqlDriver::IdentifierType type)
{
    // Double quotes stay in force when there is no driver or when the probe below does not come
    // back as exactly one character on each side of the name.
    QChar open = u'"';
    QChar close = u'"';
    const QString probe = driver ? driver->escapeIdentifier(QStringLiteral("a"), type) : QString();
    if (probe.size() == 3 && probe[1] == u'a') {
        open = probe[0];
        close = probe[2];
    }
    QString inner = name;
    // Only the closing character can end the name early, so only it is doubled: with brackets x]y
    // becomes [x]]y], with double quotes x"y becomes "x""y".
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

} // namespace

TConnectionSettings TConnectionSettings::Read(const Settings &settings)
{
    TConnectionSettings result;
    result.Driver = settings.ReadString(QStringLiteral("DatabaseDriver"), result.Driver);
    result.DatabaseName = settings.ReadString(QStringLiteral("DatabaseName"));
    result.HostName = settings.ReadString(QStringLiteral("DatabaseHost"));
    result.Port = settings.ReadInteger(QStringLiteral("DatabasePort"), -1);
    result.UserName = settings.ReadString(QStringLiteral("DatabaseUser"));
    result.ConnectOptions = settings.ReadString(QStringLiteral("DatabaseOptions"));
    // Only SQLite gets a default file; for another driver an empty database name is passed on as
    // it is.
    if (result.DatabaseName.isEmpty() && result.Driver == QLatin1String("QSQLITE")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        result.DatabaseName = QDir(folder).filePath(QStringLiteral("reports.sqlite"));
    }
    return result;
}

// The password is left out. A default SQLite path that Read filled in is written like a chosen
// one, so later reads find it as a named file.
void TConnectionSettings::Write(Settings &settings) const
{
    settings.WriteString(QStringLiteral("DatabaseDriver"), Driver);
    settings.WriteString(QStringLiteral("DatabaseName"), DatabaseName);
    settings.WriteString(QStringLiteral("DatabaseHost"), HostName);
    settings.WriteInteger(QStringLiteral("DatabasePort"), Port);
    settings.WriteString(QStringLiteral("DatabaseUser"), UserName);
    settings.WriteString(QStringLiteral("DatabaseOptions"), ConnectOptions);
}

// Only takes the settings and a name; nothing is registered with Qt before Open.
TSqlConnection::TSqlConnection(const TConnectionSettings &settings)
    : m_settings(settings), m_connectionName(QStringLiteral("vorlix-%1").arg(++ConnectionCounter))
{
}

TSqlConnection::~TSqlConnection()
{
    Close();
    // The database object must be gone before its connection is removed.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void TSqlConnection::Open()
{
    if (IsOpen())
        return;
    if (!QSqlDatabase::isDriverAvailable(m_settings.Driver))
        throw EDatabaseError(QStringLiteral("没有安装数据库驱动程序 %1").arg(m_settings.Driver));
    // Close leaves the name registered, so a second Open finds it here and does not add it again.
    // The false argument keeps database() from opening it before the settings below are applied.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(m_settings.Driver, m_connectionName);
    db.setDatabaseName(m_settings.DatabaseName);
    db.setHostName(m_settings.HostName);
    db.setPort(m_settings.Port);
    db.setUserName(m_settings.UserName);
    db.setPassword(m_password);
    db.setConnectOptions(m_settings.ConnectOptions);
    if (!db.open())
        throw EDatabaseError(ErrorText(db.lastError()));
    // Forgets the answer of SupportsReturning, which may have been given while the database was
    // closed.
    m_returning = -1;
    if (m_settings.Driver == QLatin1String("QSQLITE")) {
        // Foreign keys are off in SQLite unless asked for per connection.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
}

// The registration survives, so Open can follow. The local handle is gone on return, which the
// destructor relies on before it removes the connection.
void TSqlConnection::Close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}

bool TSqlConnection::IsOpen() const
{
    // Passing false makes this a pure question; by default database() would open a closed
    // connection.
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TSqlConnection::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// Values are bound by position, so their order must be that of the placeholders. The query comes
// back before its first row: callers must call next() before reading, and drop it before a commit.
QSqlQuery TSqlConnection::Run(const QString &statement, const QVariantList &values, bool forwardOnly) const
{
    if (!IsOpen())
        throw EDatabaseError(QStringLiteral("数据库没有打开"));
    QSqlQuery query(Database());
    // Has to be set before the statement executes; forward-only results spare the driver from
    // caching rows for going back.
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(statement))
        throw EDatabaseError(ErrorText(query.lastError()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw EDatabaseError(ErrorText(query.lastError()));
    return query;
}

void TSqlConnection::Execute(const QString &statement, const QVariantList &values)
{
    if (!values.isEmpty()) {
        Run(statement, values, true);
        return;
    }
    // Statements without values run as they are: some databases prepare
    // only queries, not definitions.
    if (!IsOpen())
        throw EDatabaseError(QStringLiteral("数据库没有打开"));
    QSqlQuery query(Database());
    if (!query.exec(statement))
        throw EDatabaseError(ErrorText(query.lastError()));
}

QString TSqlConnection::TableName(const QString &name) const
{
    if (!IsOpen() || name.isEmpty())
        return QString();
    // Views count as tables here, so a data set can name one too.
    const QStringList tables = Database().tables(QSql::Tables) + Database().tables(QSql::Views);
    if (tables.contains(name))
        return name;
    // An exact match has already won. With "Orders" and "ORDERS" in the catalogue, "Orders" is
    // found above, while "orders" matches both and gives an empty name.
    QString found;
    for (const QString &table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!found.isEmpty())
            return QString(); // two spellings: the caller must name one exactly
        found = table;
    }
    return found;
}

QString TSqlConnection::QuoteTable(const QString &catalogueName) const
{
    if (m_settings.Driver == QLatin1String("QPSQL")) {
        // Splits at the first dot: sales.orders becomes "sales"."orders". Quoted as a whole it
        // would name a single table with a dot in its name.
        const qsizetype dot = catalogueName.indexOf(u'.');
        if (dot > 0)
            return QuoteWhole(Database().driver(), catalogueName.left(dot), QSqlDriver::TableName) + u'.' +
                   QuoteWhole(Database().driver(), catalogueName.mid(dot + 1), QSqlDriver::TableName);
    }
    return QuoteWhole(Database().driver(), catalogueName, QSqlDriver::TableName);
}

QString TSqlConnection::QuoteField(const QString &catalogueName) const
{
    return QuoteWhole(Database().driver(), catalogueName, QSqlDriver::FieldName);
}

QSqlRecord TSqlConnection::TableShape(const QString &catalogueTable) const
{
    // The condition is never true, so the result carries columns but no rows.
    QSqlRecord shape =
        Run(QStringLiteral("SELECT * FROM ") + QuoteTable(catalogueTable) + QStringLiteral(" WHERE 1 = 0"), {}, true)
            .record();
    if (m_settings.Driver == QLatin1String("QSQLITE")) {
        // Qt's SQLite driver takes the quotes out of the names of a result's
        // columns; the catalogue has them as they are.
        QSqlQuery names = Run(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {catalogueTable},
                              true);
        for (int i = 0; i < shape.count() && names.next(); ++i) {
            QSqlField field = shape.field(i);
            field.setName(names.value(0).toString());
            shape.replace(i, field);
        }
    }
    return shape;
}

QStringList TSqlConnection::PrimaryKey(const QString &catalogueTable) const
{
    QStringList keys;
    // Qt's own catalogue reads put the table's name into their statements
    // as it is; ours bind it.
    if (m_settings.Driver == QLatin1String("QSQLITE")) {
        QSqlQuery query = Run(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
                              {catalogueTable}, true);
        while (query.next())
            keys << query.value(0).toString();
    } else if (m_settings.Driver == QLatin1String("QPSQL")) {
        // The quoted name is bound as a value and to_regclass resolves it; an unknown table yields
        // null and so no rows. Sorting by array_position keeps the key's order, not the table's.
        QSqlQuery query = Run(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON "
                                             "a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
                                             "WHERE i.indrelid = to_regclass(?) AND i.indisprimary "
                                             "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
                              {QuoteTable(catalogueTable)}, true);
        while (query.next())
            keys << query.value(0).toString();
    } else {
        const QSqlIndex primary = Database().primaryIndex(catalogueTable);
        for (int i = 0; i < primary.count(); ++i)
            keys << primary.fieldName(i);
    }
    return keys;
}

bool TSqlConnection::SupportsReturning() const
{
    if (m_returning >= 0)
        return m_returning == 1;
    // Set first, so that a failed version query or an unlisted driver counts as no support and is
    // not asked again until the next Open.
    m_returning = 0;
    if (m_settings.Driver == QLatin1String("QPSQL")) {
        m_returning = 1;
    } else if (m_settings.Driver == QLatin1String("QSQLITE") && IsOpen()) {
        // RETURNING came with SQLite 3.35.
        QSqlQuery version(Database());
        if (version.exec(QStringLiteral("SELECT sqlite_version()")) && version.next()) {
            const QVersionNumber number = QVersionNumber::fromString(version.value(0).toString());
            // Compared as numbers, part by part: 3.9 is below 3.35, although as text it would sort
            // after it.
            m_returning = number >= QVersionNumber(3, 35) ? 1 : 0;
        }
    }
    return m_returning == 1;
}

TSqlTransaction::TSqlTransaction(const TSqlConnection &connection) : m_connection(connection)
{
    if (!connection.IsOpen())
        throw EDatabaseError(QStringLiteral("数据库没有打开"));
    QSqlDatabase db = connection.Database();
    // m_open stays false here, which turns both Commit and the destructor into no-ops.
    if (!db.driver()->hasFeature(QSqlDriver::Transactions))
        return;
    if (!db.transaction())
        throw EDatabaseError(ErrorText(db.lastError()));
    m_open = true;
}

TSqlTransaction::~TSqlTransaction()
{
    if (m_open)
        m_connection.Database().rollback();
}

void TSqlTransaction::Commit()
{
    if (!m_open)
        return;
    QSqlDatabase db = m_connection.Database();
    if (!db.commit()) {
        // The text is taken before the rollback, which may replace the last error. m_open is
        // cleared before throwing so that the destructor does not roll back a second time.
        const QString text = ErrorText(db.lastError());
        db.rollback();
        m_open = false;
        throw EDatabaseError(text);
    }
    m_open = false;
}
