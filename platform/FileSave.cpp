#include "platform/FileSave.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileSaveFault &Fault()
{
    static TFileSaveFault fault;
    return fault;
}

// 0 when the step may go on, else the error a test's fault makes it fail with.
int Injected(TFileSaveStep step)
{
    return Fault() ? Fault()(step) : 0;
}

TFileSaveCalls &Calls()
{
    static TFileSaveCalls calls;
    return calls;
}

int Open(const QString &path, int flags, mode_t mode = 0)
{
    const QByteArray name = QFile::encodeName(path);
    return Calls().Open ? Calls().Open(name.constData(), flags, mode) : ::open(name.constData(), flags, mode);
}

// A lock on the byte that marks a live save: an exclusive one for the save
// itself, a shared one for a sweep that tests whether a save holds it. A
// shared lock needs no more than a descriptor open for reading (NFS gives
// an exclusive one only to a writer), and conflicts with a save's all the
// same. 0 when taken, else the errno value.
int LockMark(int fd, short type)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = LiveSaveMarkOffset;
    range.l_len = 1;
    const int locked = Calls().Lock ? Calls().Lock(fd, range) : ::fcntl(fd, F_OFD_SETLK, &range);
    return locked == 0 ? 0 : errno;
}

// The lock is held by another open file: a save's mark, or a sweep testing it.
bool HeldElsewhere(int error)
{
    return error == EAGAIN || error == EACCES;
}

// Pieces written at a time: a write of any size may be cut short, and the
// fault of a test is asked between them.
constexpr qint64 WritePiece = 1 << 20;

// The file a save replaces: a symbolic link keeps pointing where it pointed,
// and its target gets the new content.
QString TargetOf(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.symLinkTarget() : resolved;
}

// The temporary file of a save of the file named name: ".NAME.XXXXXXXX.tmp",
// eight lower-case hexadecimal digits in the middle.
QString TempName(const QString &name, quint32 number)
{
    return QStringLiteral(".%1.%2.tmp").arg(name).arg(number, 8, 16, QLatin1Char('0'));
}

bool IsTempNameOf(const QString &entry, const QString &name)
{
    const QString prefix = u'.' + name + u'.';
    const QString suffix = QStringLiteral(".tmp");
    if (entry.size() != prefix.size() + 8 + suffix.size() || !entry.startsWith(prefix) || !entry.endsWith(suffix))
        return false;
    for (const QChar c : QStringView(entry).mid(prefix.size(), 8)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still names the file open as fd.
bool NamesFile(const QString &path, int fd)
{
    struct stat named = {};
    struct stat open = {};
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           SameFile(named, open);
}

// A save that was killed after its temporary file was complete (at the
// rename) left that file beside the target; the next save of the same
// target removes what our naming gave it. A save under way holds its mark
// from its creation to its rename, and a file whose mark cannot be taken is
// such a save's, or a file of a share without locks, which nothing proves
// left over: it stays. The mark is taken before the name goes, so that no
// save can be holding it then. Nothing else goes: other names, and what is
// no plain file (a folder, a link) under such a name.
void RemoveLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    QDirIterator entries(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (!IsTempNameOf(entries.fileName(), name))
            continue;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat found = {};
        if (::fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && LockMark(fd, F_RDLCK) == 0 && NamesFile(path, fd))
            ::unlink(encoded.constData());
        ::close(fd);
    }
}

// A file that is there and that this user may not write is not replaced:
// renaming over it would succeed wherever the folder is writable, taking the
// file from its owner. EACCES (or the cause the system gives) when it is so.
int RefusedTarget(const QString &target)
{
    const QByteArray path = QFile::encodeName(target);
    struct stat found = {};
    if (::stat(path.constData(), &found) != 0 || !S_ISREG(found.st_mode))
        return 0;
    // The effective user's rights, as the kernel checks them for a write.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

// The temporary file beside the target, made only by us (O_EXCL) and with the
// permissions of a new file (the process's umask applies), marked where the
// file system has locks. Another save's sweep that found it before the mark
// was ours holds it or has removed it already: then it goes, if it is still
// there, and another one is made. Throws EFileSaveError with the cause; a
// file it made and does not return is gone.
int CreateBeside(const QString &fileName, const QString &target, QString &tempName)
{
    const QFileInfo info(target);
    int cause = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = info.dir().filePath(TempName(info.fileName(), QRandomGenerator::global()->generate()));
        if (const int error = Injected(TFileSaveStep::Create))
            throw EFileSaveError(fileName, error);
        const int fd = Open(tempName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw EFileSaveError(fileName, errno);
        }
        // Any other answer than a lock held elsewhere means that none can be
        // had here, and the save goes on without.
        const bool taken = HeldElsewhere(LockMark(fd, F_WRLCK));
        if (NamesFile(tempName, fd)) {
            if (!taken)
                return fd;
            ::unlink(QFile::encodeName(tempName).constData());
        }
        ::close(fd);
        cause = EFileSaveError::TakenByAnotherSave;
    }
    throw EFileSaveError(fileName, cause);
}

// Everything from here to the rename, on a temporary file that is removed
// again on every way out but the rename.
class TTempFile
{
public:
    TTempFile(const QString &fileName) : m_fileName(fileName), m_target(TargetOf(fileName))
    {
        if (const int refused = RefusedTarget(m_target))
            throw EFileSaveError(m_fileName, refused);
        RemoveLeftovers(m_target);
        m_fd = CreateBeside(m_fileName, m_target, m_tempName);
        // The mark is held until the rename is done, past the close that
        // tells of write errors: it lasts while any descriptor of the open
        // file is left.
        m_lock = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (m_lock < 0) {
            const int error = errno;
            ::close(m_fd);
            ::unlink(QFile::encodeName(m_tempName).constData());
            throw EFileSaveError(m_fileName, error);
        }
    }
    ~TTempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Removed while it is still ours: the mark goes with the last
        // descriptor.
        if (!m_renamed && NamesFile(m_tempName, m_lock))
            ::unlink(QFile::encodeName(m_tempName).constData());
        ::close(m_lock);
    }
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;

    const QString &Name() const { return m_tempName; }

    void Write(const char *data, qint64 count)
    {
        while (count > 0) {
            if (const int error = Injected(TFileSaveStep::Write))
                throw EFileSaveError(m_fileName, error);
            const ssize_t written = ::write(m_fd, data, size_t(qMin(count, WritePiece)));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw EFileSaveError(m_fileName, errno);
            }
            // A write that takes nothing makes no progress: the disk is full.
            if (written == 0)
                throw EFileSaveError(m_fileName, ENOSPC);
            data += written;
            count -= written;
        }
    }

    // expected: the size the file must have, -1 when only the writer knows
    // it (then it must not be empty).
    void Commit(qint64 expected)
    {
        // The flush is where a disk that took the writes into its cache
        // reports that it has no room for them.
        int error = Injected(TFileSaveStep::Sync);
        if (!error && ::fsync(m_fd) != 0)
            error = errno;
        if (error)
            throw EFileSaveError(m_fileName, error);
        struct stat written = {};
        if (::fstat(m_fd, &written) != 0)
            throw EFileSaveError(m_fileName, errno);
        if (expected >= 0 ? written.st_size != expected : written.st_size <= 0)
            throw EFileSaveError(m_fileName, ENOSPC);
        KeepPermissions();
        error = Injected(TFileSaveStep::Close);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (!error && closed != 0)
            error = errno;
        if (error)
            throw EFileSaveError(m_fileName, error);
        error = Injected(TFileSaveStep::Rename);
        if (!error && ::rename(QFile::encodeName(m_tempName).constData(), QFile::encodeName(m_target).constData()) != 0)
            error = errno;
        // A temporary file no longer under its name was taken by another
        // program: an older save that removes every such file it finds, or
        // a user. Its folder is still there.
        if (error == ENOENT && QFileInfo(m_target).absoluteDir().exists() && !NamesFile(m_tempName, m_lock))
            error = EFileSaveError::TakenByAnotherSave;
        if (error)
            throw EFileSaveError(m_fileName, error);
        m_renamed = true;
        // The new name in the folder reaches the disk too; a folder that
        // cannot be flushed still holds the complete file.
        const int folder = Open(QFileInfo(m_target).absolutePath(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }

private:
    // The old file's permissions carry over, and its owner where we may
    // give it.
    void KeepPermissions()
    {
        struct stat old = {};
        if (::stat(QFile::encodeName(m_target).constData(), &old) != 0 || !S_ISREG(old.st_mode))
            return;
        ::fchmod(m_fd, old.st_mode & 07777);
        // Only root may hand the file back to another owner; anyone else's
        // save stays theirs.
        [[maybe_unused]] const int owned = ::fchown(m_fd, old.st_uid, old.st_gid);
    }

    QString m_fileName;
    QString m_target;
    QString m_tempName;
    int m_fd = -1;
    int m_lock = -1; // a second descriptor of the temporary file's open file, for its mark
    bool m_renamed = false;
};

} // namespace

EFileSaveError::EFileSaveError(const QString &fileName, int error)
    : EWriteError(QStringLiteral("%1，文件没有保存。").arg(ReasonText(error))), m_fileName(fileName), m_error(error)
{
}

QString EFileSaveError::Reason() const
{
    return ReasonText(m_error);
}

QString EFileSaveError::ReasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case TakenByAnotherSave:
        return QStringLiteral("另一个程序同时在保存这个文件");
    case 0:
        return QStringLiteral("写入时出错");
    default:
        return QStringLiteral("写入时出错（错误号 %1）").arg(error);
    }
}

void SaveFileWhole(const QString &fileName, const QByteArray &bytes)
{
    TTempFile file(fileName);
    file.Write(bytes.constData(), bytes.size());
    file.Commit(bytes.size());
}

void SaveFileThrough(const QString &fileName, const std::function<void(const QString &tempPath)> &write)
{
    TTempFile file(fileName);
    write(file.Name());
    file.Commit(-1);
}

void SetFileSaveFault(TFileSaveFault fault)
{
    Fault() = std::move(fault);
}

void SetFileSaveCalls(TFileSaveCalls calls)
{
    Calls() = std::move(calls);
}

int OpenFileBeingSaved(const QString &path, int flags)
{
    return Open(path, flags);
}
