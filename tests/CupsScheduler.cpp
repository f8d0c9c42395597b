#include "CupsScheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>

#include "platform/print/CupsQueue.h"

namespace {
constexpr int StartSeconds = 30;
constexpr int JobSeconds = 60;
const QStringList SystemFolders{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};

QString FindProgram(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    return path.isEmpty() ? QStandardPaths::findExecutable(name, SystemFolders) : path;
}

// A port of 127.0.0.1 that nothing listens on now (the system picks it).
int FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// The tools the tests run and libcups in this process follow CUPS_SERVER;
// a default printer named by the user's environment would win over the
// scheduler's.
QByteArray PointAt(const QString &server)
{
    const QByteArray previous = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", server.toUtf8());
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    SetCupsServer(server);
    return previous;
}

void PointBack(const QByteArray &previous)
{
    if (previous.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", previous);
    SetCupsServer(QString::fromUtf8(previous));
}

http_t *Connect(int port)
{
    return httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
}
} // namespace

TCupsScheduler::TCupsScheduler()
{
    const QString cupsd = FindProgram(QStringLiteral("cupsd"));
    if (cupsd.isEmpty() || FindProgram(QStringLiteral("lpadmin")).isEmpty()) {
        m_missing = true;
        m_failure = QStringLiteral("the CUPS scheduler (cupsd, lpadmin) is not installed");
        return;
    }
    m_port = FreePort();
    if (!m_folder.isValid() || m_port == 0) {
        m_failure = QStringLiteral("no temporary folder or no free port");
        return;
    }
    const QString root = m_folder.path();
    for (const char *sub : {"spool", "cache", "state", "log", "tmp", "out"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The filters run as the scheduler's own user: they must reach the folder
    // and write their scratch files.
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ::chmod(QFile::encodeName(root + QStringLiteral("/tmp")).constData(), 01777);
    ::chmod(QFile::encodeName(root + QStringLiteral("/out")).constData(), 0777);
    QFile conf(root + QStringLiteral("/cupsd.conf"));
    QFile files(root + QStringLiteral("/cups-files.conf"));
    if (!conf.open(QIODevice::WriteOnly) || !files.open(QIODevice::WriteOnly)) {
        m_failure = QStringLiteral("cannot write the scheduler's configuration");
        return;
    }
    conf.write(QStringLiteral("Listen 127.0.0.1:%1\n"
                              "LogLevel debug\n"
                              "Browsing No\n"
                              "WebInterface No\n"
                              "DefaultAuthType None\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
                              "</Policy>\n")
                   .arg(m_port)
                   .toUtf8());
    files.write(QStringLiteral("ServerRoot %1\n"
                               "RequestRoot %1/spool\n"
                               "CacheDir %1/cache\n"
                               "StateDir %1/state\n"
                               "TempDir %1/tmp\n"
                               "ErrorLog %1/log/error_log\n"
                               "AccessLog %1/log/access_log\n"
                               "PageLog %1/log/page_log\n"
                               "FileDevice Yes\n")
                    .arg(root)
                    .toUtf8());
    conf.close();
    files.close();
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(
        cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), conf.fileName(), QStringLiteral("-s"), files.fileName()});
    if (!m_cupsd.waitForStarted(StartSeconds * 1000)) {
        m_failure = QStringLiteral("cupsd did not start");
        return;
    }
    m_previousServer = PointAt(Server());
    m_pointed = true;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < StartSeconds * 1000) {
        if (m_cupsd.state() != QProcess::Running) {
            m_failure = QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_cupsd.readAll());
            return;
        }
        if (http_t *http = Connect(m_port)) {
            httpClose(http);
            return;
        }
        QThread::msleep(50);
    }
    m_failure = QStringLiteral("cupsd does not answer on port %1").arg(m_port);
}

TCupsScheduler::~TCupsScheduler()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished();
        }
    }
    if (m_pointed)
        PointBack(m_previousServer);
}

QString TCupsScheduler::Server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString TCupsScheduler::Output(const QString &name) const
{
    return m_folder.filePath(QStringLiteral("out/") + name);
}

bool TCupsScheduler::Tool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(FindProgram(tool), QStringList{QStringLiteral("-h"), Server()} + arguments);
    if (!process.waitForFinished(JobSeconds * 1000)) {
        process.kill();
        process.waitForFinished();
        m_failure = tool + QStringLiteral(" timed out");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_failure = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool TCupsScheduler::AddQueue(const QString &name, const QString &ppd, bool makeDefault)
{
    if (!Tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                          QStringLiteral("file:") + Output(name), QStringLiteral("-P"), ppd}))
        return false;
    return !makeDefault || Tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

bool TCupsScheduler::RemoveQueue(const QString &name)
{
    return Tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

bool TCupsScheduler::Reject(const QString &name)
{
    return Tool(QStringLiteral("cupsreject"), {name});
}

QList<int> TCupsScheduler::Jobs(const QString &queue) const
{
    QList<int> ids;
    http_t *http = Connect(m_port);
    if (!http)
        return ids;
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        ids.append(jobs[i].id);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool TCupsScheduler::WaitForJobs(const QString &queue) const
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < JobSeconds * 1000) {
        http_t *http = Connect(m_port);
        if (!http)
            return false;
        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs2(http, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        bool ended = true, completed = true;
        for (int i = 0; i < count; ++i) {
            ended = ended && jobs[i].state >= IPP_JSTATE_CANCELED;
            completed = completed && jobs[i].state == IPP_JSTATE_COMPLETED;
        }
        cupsFreeJobs(count, jobs);
        httpClose(http);
        if (ended)
            return completed;
        QThread::msleep(100);
    }
    return false;
}

QString TCupsScheduler::JobAttribute(int job, const char *name) const
{
    http_t *http = Connect(m_port);
    if (!http)
        return QString();
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://127.0.0.1:%1/jobs/%2").arg(m_port).arg(job).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t *response = cupsDoRequest(http, request, "/");
    QString value;
    if (ipp_attribute_t *attribute = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
        char text[1024];
        ippAttributeString(attribute, text, sizeof text);
        value = QString::fromUtf8(text);
    }
    ippDelete(response);
    httpClose(http);
    return value;
}

TNoCupsScheduler::TNoCupsScheduler() : m_previousServer(PointAt(QStringLiteral("127.0.0.1:%1").arg(FreePort()))) {}

TNoCupsScheduler::~TNoCupsScheduler()
{
    PointBack(m_previousServer);
}
