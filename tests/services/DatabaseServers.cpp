/*
 * Provides databases for tests: an SQLite file in a temporary folder, or a PostgreSQL server run
 * for the life of one object. The server's constructor finds the programs, creates a data
 * directory and starts the server, stopping at the first failure with a reason in m_failure.
 * NewDatabase needs a server that has started; the destructor stops it. Both kinds come back as
 * the same structure, which also carries the SQL types that differ between them.
 */
#include "DatabaseServers.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/data/DataSet.h"

namespace {
// The server listens on a Unix socket, where the port is just part of the socket's file name.
// Server and clients must agree on it, but another server using the same number elsewhere does not
// clash.
constexpr int Port = 5432;
} // namespace

// Fills in settings without creating the file. The folder has to outlive the use of the result.
TTestDatabase SqliteDatabase(const QTemporaryDir &folder, const QString &name)
{
    TTestDatabase database;
    database.Backend = QStringLiteral("SQLite");
    database.Settings.Driver = QStringLiteral("QSQLITE");
    database.Settings.DatabaseName = folder.filePath(name + QStringLiteral(".sqlite"));
    database.SerialKey = QStringLiteral("INTEGER PRIMARY KEY");
    database.Blob = QStringLiteral("BLOB");
    return database;
}

TPostgresServer::TPostgresServer()
{
    // Debian keeps each major version's server programs apart.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares digits as numbers, so that 15 ranks above 9.6; as plain text, 9.6 would come first.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    // Newest first: the search ends at the first version that has both programs, passing over
    // folders with client tools alone.
    for (const QString &version : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()) {
            m_bin = bin;
            break;
        }
    }
    if (m_bin.isEmpty()) {
        // Kept apart from other failures, so a caller can tell a machine without PostgreSQL from a
        // server that did not start.
        m_missing = true;
        m_failure = QStringLiteral("the PostgreSQL server programs (initdb, pg_ctl) are not installed");
        return;
    }
    if (!m_folder.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    // PostgreSQL refuses to run as root, so another account's ids are noted here for RunTool to
    // switch to.
    if (geteuid() == 0) {
        const passwd *user = getpwnam("postgres");
        if (!user)
            user = getpwnam("nobody");
        if (!user) {
            m_failure = QStringLiteral("running as root without a user to run the server as");
            return;
        }
        m_uid = int(user->pw_uid);
        m_gid = int(user->pw_gid);
        // The temporary folder is open to its owner alone, so the server's user must own it before
        // initdb writes there.
        if (chown(QFile::encodeName(m_folder.path()).constData(), uid_t(m_uid), gid_t(m_gid)) != 0) {
            m_failure = QStringLiteral("cannot hand the temporary folder to the server's user");
            return;
        }
    }
    const QString data = m_folder.filePath(QStringLiteral("data"));
    QString output;
    if (!RunTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                 output)) {
        m_failure = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // Only the socket in the private folder; no TCP port is opened.
    const QString options =
        QStringLiteral("-k %1 -c listen_addresses= -p %2 -F").arg(m_folder.path()).arg(Port);
    // The -w option makes pg_ctl return once the server accepts connections or 60 seconds have
    // passed, well inside RunTool's own limit of 120.
    if (!RunTool(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-l"), m_folder.filePath(QStringLiteral("server.log")),
                  QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options,
                  QStringLiteral("start")},
                 output)) {
        m_failure = QStringLiteral("pg_ctl start failed: ") + output;
        return;
    }
    // Set last, so after any earlier return the destructor has nothing to stop.
    m_started = true;
}

TPostgresServer::~TPostgresServer()
{
    if (!m_started)
        return;
    QString output;
    // Immediate mode skips the orderly shutdown, as the data is thrown away. Waiting matters: the
    // folder member is destroyed after this body, and the server should be gone by then.
    RunTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            output);
}

bool TPostgresServer::RunTool(const QString &tool, const QStringList &arguments, QString &output)
{
    QProcess process;
    // Error messages join the normal output, so the failure text includes them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_bin + u'/' + tool;
    if (m_uid >= 0) {
        process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(m_uid),
                                                             QStringLiteral("--regid=%1").arg(m_gid),
                                                             QStringLiteral("--clear-groups"), program} +
                                                     arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(120000)) {
        // The second wait collects the killed process before the QProcess object is destroyed.
        process.kill();
        process.waitForFinished();
        output = QStringLiteral("timed out");
        return false;
    }
    output = QString::fromLocal8Bit(process.readAll());
    // Both parts are needed, since the exit code means nothing after a crash.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The name goes into the statement unquoted, where PostgreSQL folds it to lower case, but into the
// settings as given, so pass a plain lower-case identifier not used before on this server.
TTestDatabase TPostgresServer::NewDatabase(const QString &name)
{
    TTestDatabase database;
    database.Backend = QStringLiteral("PostgreSQL");
    database.Settings.Driver = QStringLiteral("QPSQL");
    // A host that begins with a slash is taken by the PostgreSQL client library as the socket's
    // directory.
    database.Settings.HostName = m_folder.path();
    database.Settings.Port = Port;
    database.Settings.UserName = QStringLiteral("postgres");
    database.SerialKey = QStringLiteral("SERIAL PRIMARY KEY");
    database.Blob = QStringLiteral("BYTEA");
    {
        // CREATE DATABASE has to be sent from an existing database, and initdb makes one called
        // postgres. The scope ends this connection before the new settings are returned.
        TConnectionSettings admin = database.Settings;
        admin.DatabaseName = QStringLiteral("postgres");
        TSqlConnection connection(admin);
        connection.Open();
        connection.Execute(QStringLiteral("CREATE DATABASE ") + name);
    }
    database.Settings.DatabaseName = name;
    return database;
}
