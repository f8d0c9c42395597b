#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlDatabase;
class QSqlQuery;
class QSqlRecord;
class Settings;

// Where the report data lives. SQLite is the embedded default: a database
// file named in the settings. Any other Qt SQL driver works by its
// connection settings (a department's server runs PostgreSQL: driver
// "QPSQL", host, port, database and user). The password is never kept in the
// settings; it is handed to the connection for its lifetime (or left to the
// driver's own means, such as PostgreSQL's password file).
struct TConnectionSettings
{
    QString Driver = QStringLiteral("QSQLITE");
    // SQLite: the database file; other drivers: the database's name.
    QString DatabaseName;
    // A host name, or for PostgreSQL the folder of its Unix socket.
    QString HostName;
    int Port = -1;
    QString UserName;
    // The driver's connect options ("key=value;...").
    QString ConnectOptions;

    // Values "DatabaseDriver", "DatabaseName", "DatabaseHost",
    // "DatabasePort", "DatabaseUser", "DatabaseOptions". Without a named
    // file, SQLite uses "reports.sqlite" in the program's data folder.
    static TConnectionSettings Read(const Settings &settings);
    void Write(Settings &settings) const;
};

// One open connection of Qt SQL, under a name of its own. Statements run with
// their values bound to placeholders; names of tables and fields reach SQL
// only after they were found in the database's catalogue, and always quoted
// whole: a name that contains quotes, brackets or dots (a schema the program
// does not control) stays one name.
class TSqlConnection
{
public:
    explicit TSqlConnection(const TConnectionSettings &settings);
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    const TConnectionSettings &GetSettings() const { return m_settings; }
    // Kept in memory only, for the next Open.
    void SetPassword(const QString &password) { m_password = password; }
    // Raises EDatabaseError with the driver's text when the database cannot be
    // opened (a missing driver among the reasons).
    void Open();
    void Close();
    bool IsOpen() const;
    QSqlDatabase Database() const;
    QString DriverName() const { return m_settings.Driver; }

    // Runs one statement that the program itself wrote (never text from
    // outside) with values for its "?" placeholders; EDatabaseError.
    void Execute(const QString &statement, const QVariantList &values = {});
    // A prepared and executed query; EDatabaseError.
    QSqlQuery Run(const QString &statement, const QVariantList &values, bool forwardOnly) const;

    // The catalogue's spelling of a table (names compare without regard to
    // case when the catalogue has only one such table); empty when there is
    // none.
    QString TableName(const QString &name) const;
    // A name from the catalogue, quoted for statements between the driver's
    // quote characters, those inside it doubled. The driver's own
    // escapeIdentifier is not enough: it leaves a name that already starts or
    // ends with a quote, or holds brackets, as it is. A PostgreSQL table
    // outside the public schema comes from the catalogue as "schema.table"
    // and is quoted as the two names.
    QString QuoteTable(const QString &catalogueName) const;
    QString QuoteField(const QString &catalogueName) const;
    // The columns of a table as a statement's result sees them (names and
    // value types), read without naming the table anywhere but in a quoted
    // statement; EDatabaseError.
    QSqlRecord TableShape(const QString &catalogueTable) const;
    // The table's primary key fields in key order; empty when it has none.
    QStringList PrimaryKey(const QString &catalogueTable) const;
    // INSERT and UPDATE statements can hand back the stored row.
    bool SupportsReturning() const;

private:
    friend class TSqlTransaction;

    TConnectionSettings m_settings;
    QString m_password;
    QString m_connectionName;
    mutable int m_returning = -1; // -1: not yet asked
};

// One change of the database, kept whole or not at all: begun on
// construction, rolled back on destruction unless committed (a driver
// without transactions runs the change as it comes); EDatabaseError.
class TSqlTransaction
{
public:
    explicit TSqlTransaction(const TSqlConnection &connection);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction &) = delete;
    TSqlTransaction &operator=(const TSqlTransaction &) = delete;

    // The change's queries must be gone first (SQLite refuses to commit
    // while a statement is still stepping).
    void Commit();

private:
    const TSqlConnection &m_connection;
    bool m_open = false;
};
