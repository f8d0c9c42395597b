#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own: cupsd in a temporary folder with its
// own configuration, spool, cache and logs, listening on a free port of
// 127.0.0.1, with this process (and the tools it runs) pointed at it. Its
// queues print into files. Stopped, and the process pointed back, when the
// object goes.
class TCupsScheduler
{
public:
    TCupsScheduler();
    ~TCupsScheduler();
    TCupsScheduler(const TCupsScheduler &) = delete;
    TCupsScheduler &operator=(const TCupsScheduler &) = delete;

    // Empty when running; else why not.
    const QString &Failure() const { return m_failure; }
    // True when the scheduler or its tools are not installed at all.
    bool Missing() const { return m_missing; }
    QString Server() const;

    // A queue whose device is the file Output(name), its printer described
    // by a PPD file; accepting jobs, and the default when asked. False (with
    // Failure) when the scheduler refused.
    bool AddQueue(const QString &name, const QString &ppd, bool makeDefault);
    bool RemoveQueue(const QString &name);
    // The queue stays listed but takes no more jobs.
    bool Reject(const QString &name);
    QString Output(const QString &name) const;

    // The queue's jobs, oldest first.
    QList<int> Jobs(const QString &queue) const;
    // Waits (a minute at most) until every job of the queue has ended;
    // true when they all completed.
    bool WaitForJobs(const QString &queue) const;
    // A job attribute as the scheduler keeps it ("media-source",
    // "media-col", "sides"), in IPP's text form; empty when absent.
    QString JobAttribute(int job, const char *name) const;

private:
    bool Tool(const QString &tool, const QStringList &arguments);

    QTemporaryDir m_folder;
    QProcess m_cupsd;
    int m_port = 0;
    QString m_failure;
    bool m_missing = false;
    bool m_pointed = false;
    QByteArray m_previousServer;
};

// Points this process at a port where no scheduler listens: the machine as
// one without CUPS. Points it back when the object goes.
class TNoCupsScheduler
{
public:
    TNoCupsScheduler();
    ~TNoCupsScheduler();
    TNoCupsScheduler(const TNoCupsScheduler &) = delete;
    TNoCupsScheduler &operator=(const TNoCupsScheduler &) = delete;

private:
    QByteArray m_previousServer;
};
