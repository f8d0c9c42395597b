#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "services/dataset/SqlConnection.h"

// A database the tests create for themselves, and the column types its
// dialect needs in the test tables.
struct TTestDatabase
{
    QString Backend; // "SQLite" or "PostgreSQL"
    TConnectionSettings Settings;
    QString SerialKey; // an integer key the database numbers itself
    QString Blob;
};

// A new SQLite database file in `folder`.
TTestDatabase SqliteDatabase(const QTemporaryDir &folder, const QString &name);

// A PostgreSQL server of the test's own: initdb and pg_ctl from Debian's
// package, in a temporary folder, listening only on a Unix socket there. The
// server refuses to run as root, so under root it runs as the "postgres" user
// of the package (else "nobody"). Stopped when the object goes.
class TPostgresServer
{
public:
    TPostgresServer();
    ~TPostgresServer();
    TPostgresServer(const TPostgresServer &) = delete;
    TPostgresServer &operator=(const TPostgresServer &) = delete;

    // Empty when running; else why not (binaries missing, a step failed).
    const QString &Failure() const { return m_failure; }
    // True when the server binaries are not installed at all.
    bool Missing() const { return m_missing; }
    // A new empty database on the server.
    TTestDatabase NewDatabase(const QString &name);

private:
    bool RunTool(const QString &tool, const QStringList &arguments, QString &output);

    QTemporaryDir m_folder;
    QString m_bin;
    QString m_failure;
    bool m_missing = false;
    bool m_started = false;
    int m_uid = -1; // the user the server runs as; -1: this process's
    int m_gid = -1;
};
