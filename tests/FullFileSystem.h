#pragma once

// A folder whose file system runs full when a test says so.
//
// Where the process may mount (it has the rights to make a mount namespace
// of its own), the folder is a small tmpfs mounted in a namespace that only
// this thread sees, and Fill() writes a file that takes the last free byte:
// every later write fails as on a full disk. Elsewhere the folder is an
// ordinary temporary one and Fill() sets the save routine's fault, which
// fails writes and the flush with ENOSPC from then on.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/FileSave.h"

class TFullFileSystem
{
public:
    // room: the bytes the file system holds before it is filled.
    explicit TFullFileSystem(qint64 room = 1 << 20)
    {
        m_real = EnterOwnMountNamespace() &&
                 ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         QByteArray("size=" + QByteArray::number(room)).constData()) == 0;
    }
    ~TFullFileSystem()
    {
        SetFileSaveFault({});
        if (m_real)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TFullFileSystem(const TFullFileSystem &) = delete;
    TFullFileSystem &operator=(const TFullFileSystem &) = delete;

    // A real full disk, not the save routine's fault.
    bool Real() const { return m_real; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

    // From now on nothing more fits.
    void Fill()
    {
        if (!m_real) {
            SetFileSaveFault([](TFileSaveStep step) {
                return step == TFileSaveStep::Write || step == TFileSaveStep::Sync ? ENOSPC : 0;
            });
            return;
        }
        const int fd = ::open(QFile::encodeName(FilePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const QByteArray block(4096, 'x');
        for (qint64 piece = 65536; fd >= 0 && piece > 0; piece /= 2) {
            while (::write(fd, block.constData(), size_t(qMin<qint64>(piece, block.size()))) > 0) {
            }
        }
        if (fd >= 0)
            ::close(fd);
    }

    // The names in the folder but the filler's.
    QStringList Entries() const
    {
        QStringList names = QDir(Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    // Once per process: this thread moves into a mount namespace of its own
    // whose mounts do not reach the machine's.
    static bool EnterOwnMountNamespace()
    {
        static const bool entered =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }

    QTemporaryDir m_dir;
    bool m_real = false;
};
