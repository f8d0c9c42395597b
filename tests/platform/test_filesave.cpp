#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FullFileSystem.h"
#include "NetworkShares.h"
#include "platform/FileSave.h"

namespace {

QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Bytes that no file system compresses away.
QByteArray Noise(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

struct TCleanFault
{
    ~TCleanFault() { SetFileSaveFault({}); }
};

} // namespace

// Whatever step fails, the old file keeps its bytes (or no file appears),
// nothing is left beside it, and the error tells the step's cause.
TEST(FileSave, EveryFailedStepLeavesTheOldFileOrNone)
{
    const struct
    {
        TFileSaveStep Step;
        int Error;
        const char *Reason;
    } cases[] = {
        {TFileSaveStep::Create, EACCES, "没有写入的权限"}, {TFileSaveStep::Write, ENOSPC, "磁盘空间不足"},
        {TFileSaveStep::Sync, ENOSPC, "磁盘空间不足"},     {TFileSaveStep::Sync, EDQUOT, "超出了磁盘配额"},
        {TFileSaveStep::Close, EIO, "磁盘读写出错"},       {TFileSaveStep::Rename, EXDEV, "写入时出错（错误号 18）"},
    };
    TCleanFault clean;
    for (const auto &c : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(c.Step) << " " << c.Error << (existed ? " over a file" : " new"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("报告.vrd"));
            if (existed)
                Put(path, "old content");
            SetFileSaveFault([&](TFileSaveStep step) { return step == c.Step ? c.Error : 0; });
            try {
                SaveFileWhole(path, Noise(3 << 20));
                ADD_FAILURE() << "saved";
            } catch (const EFileSaveError &error) {
                EXPECT_EQ(error.Error(), c.Error);
                EXPECT_EQ(error.Reason(), QString::fromUtf8(c.Reason));
                EXPECT_EQ(error.Message(), QString::fromUtf8(c.Reason) + QStringLiteral("，文件没有保存。"));
                EXPECT_EQ(error.FileName(), path);
            }
            SetFileSaveFault({});
            EXPECT_EQ(Content(path), existed ? QByteArray("old content") : QByteArray("<none>"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existed ? 1 : 0);
        }
    }
}

// A disk that fills up during the save (here for real where a small file
// system can be mounted).
TEST(FileSave, AFullDiskKeepsTheOldFile)
{
    TFullFileSystem disk(256 * 1024);
    RecordProperty("RealFullDisk", disk.Real() ? "yes" : "no");
    const QString path = disk.FilePath(QStringLiteral("report.vrd"));
    const QByteArray old = Noise(40000);
    SaveFileWhole(path, old);
    // Room for the new content's first part only: the rest fails.
    if (disk.Real())
        SaveFileWhole(disk.FilePath(QStringLiteral("other")), Noise(190 * 1024));
    else
        disk.Fill();
    for (const QString &target : {path, disk.FilePath(QStringLiteral("new.vrd"))}) {
        try {
            SaveFileWhole(target, Noise(100 * 1024));
            ADD_FAILURE() << "saved onto a full disk";
        } catch (const EFileSaveError &error) {
            EXPECT_EQ(error.Error(), ENOSPC);
        }
    }
    EXPECT_EQ(Content(path), old);
    EXPECT_FALSE(QFileInfo::exists(disk.FilePath(QStringLiteral("new.vrd"))));
    QStringList left = disk.Entries();
    left.removeAll(QStringLiteral("other"));
    EXPECT_EQ(left, QStringList{QStringLiteral("report.vrd")});
}

TEST(FileSave, ASaveKeepsPermissionsAndLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.vrd"));
    Put(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QString link = dir.filePath(QStringLiteral("link.vrd"));
    ASSERT_TRUE(QFile::link(path, link));

    SaveFileWhole(link, "new content");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Content(path), QByteArray("new content"));
    EXPECT_EQ(QFile::permissions(path) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    // A library writing its own file: what it writes is the content; an
    // empty result or its own error saves nothing.
    SaveFileThrough(path, [](const QString &temp) { Put(temp, "from a library"); });
    EXPECT_EQ(Content(path), QByteArray("from a library"));
    EXPECT_THROW(SaveFileThrough(path, [](const QString &) {}), EFileSaveError);
    EXPECT_THROW(SaveFileThrough(path,
                                 [](const QString &temp) {
                                     Put(temp, "half");
                                     throw EWriteError(QStringLiteral("library error"));
                                 }),
                 EWriteError);
    EXPECT_EQ(Content(path), QByteArray("from a library"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// A save killed at its rename leaves its complete temporary file beside the
// target; the next save of that target removes such files, and only those.
TEST(FileSave, TheNextSaveRemovesTheTemporaryFilesAKilledSaveLeft)
{
    const struct
    {
        const char *Name;
        bool Removed;
    } entries[] = {
        {".报告.vrd.0123abcd.tmp", true},
        {".报告.vrd.ffffffff.tmp", true},
        {".报告.vrd.0123ABCD.tmp", false},   // not the digits a save writes
        {".报告.vrd.0123abc.tmp", false},    // seven of them
        {".报告.vrd.0123abcd.tmp.bak", false},
        {"报告.vrd.0123abcd.tmp", false},    // not hidden
        {".报告.vrd.0123abcd.tmp~", false},
        {".其他.vrd.0123abcd.tmp", false},   // another template's
        {".报告.vrd.vrd.0123abcd.tmp", false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.vrd"));
    Put(path, "old");
    for (const auto &e : entries)
        Put(dir.filePath(QString::fromUtf8(e.Name)), "complete but never renamed");
    // Under the same name, what is no plain file is none of ours.
    const QString folder = dir.filePath(QStringLiteral(".报告.vrd.89abcdef.tmp"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = dir.filePath(QStringLiteral(".报告.vrd.456789ab.tmp"));
    ASSERT_TRUE(QFile::link(dir.filePath(QString::fromUtf8(entries[2].Name)), link));

    SaveFileWhole(path, "new");
    EXPECT_EQ(Content(path), QByteArray("new"));
    for (const auto &e : entries)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromUtf8(e.Name))), !e.Removed) << e.Name;
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A file saved for the first time, and a save through a library, alike.
    const QString fresh = dir.filePath(QStringLiteral("new.xlsx"));
    const QString left = dir.filePath(QStringLiteral(".new.xlsx.00c0ffee.tmp"));
    Put(left, "left behind");
    SaveFileThrough(fresh, [](const QString &temp) { Put(temp, "book"); });
    EXPECT_EQ(Content(fresh), QByteArray("book"));
    EXPECT_FALSE(QFileInfo::exists(left));
}

namespace {

// Another process holding the mark of a live save on a file, as a save under
// way in another instance of the program holds its temporary file, until
// the object goes.
class TLockInAnotherProcess
{
public:
    explicit TLockInAnotherProcess(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only calls that are safe after a fork in a threaded process.
            ::close(ready[0]);
            ::close(m_release[1]);
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock mark = {};
            mark.l_type = F_WRLCK;
            mark.l_whence = SEEK_SET;
            mark.l_start = LiveSaveMarkOffset;
            mark.l_len = 1;
            const char held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &mark) == 0 ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &held, 1);
            char any;
            n = ::read(m_release[0], &any, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char held = 0;
        m_held = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~TLockInAnotherProcess()
    {
        ::close(m_release[1]);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    bool Held() const { return m_held; }

private:
    pid_t m_child = -1;
    int m_release[2] = {-1, -1};
    bool m_held = false;
};

} // namespace

// A temporary file that another save under way holds is no leftover: a
// save beside it leaves it, and removes the unlocked ones.
TEST(FileSave, ATemporaryFileAnotherSaveHoldsSurvives)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.vrd"));
    Put(path, "old");
    const QString held = dir.filePath(QStringLiteral(".报告.vrd.0123abcd.tmp"));
    const QString left = dir.filePath(QStringLiteral(".报告.vrd.89abcdef.tmp"));
    Put(held, "being written by another save");
    Put(left, "left by a killed save");
    {
        TLockInAnotherProcess other(held);
        ASSERT_TRUE(other.Held());
        SaveFileWhole(path, "new");
        EXPECT_EQ(Content(path), QByteArray("new"));
        EXPECT_EQ(Content(held), QByteArray("being written by another save"));
        EXPECT_FALSE(QFileInfo::exists(left));
    }
    // Once the other process is gone, so is its lock: the file is a leftover.
    SaveFileWhole(path, "newer");
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"报告.vrd"});
}

// Saves of one file at once each write their own temporary file and leave
// the file whole: one of their contents, and nothing beside it.
TEST(FileSave, SavesOfOneFileAtOnceAllSucceed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.vrd"));
    const QByteArray contents[] = {Noise(300000), Noise(300001)};
    int failures[2] = {0, 0};
    std::thread savers[2];
    for (int i = 0; i < 2; ++i) {
        savers[i] = std::thread([&, i] {
            for (int round = 0; round < 60; ++round) {
                try {
                    SaveFileWhole(path, contents[i]);
                } catch (const EFileSaveError &) {
                    ++failures[i];
                }
            }
        });
    }
    for (std::thread &saver : savers)
        saver.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    const QByteArray saved = Content(path);
    EXPECT_TRUE(saved == contents[0] || saved == contents[1]);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"报告.vrd"});
}

// A save whose temporary file another program removed while it was written
// (a save of an older version, which removes every such file) says so,
// not that the folder is missing.
TEST(FileSave, ASaveWhoseTemporaryFileWasTakenSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.vrd"));
    Put(path, "old");
    try {
        SaveFileThrough(path, [](const QString &temp) {
            Put(temp, "new");
            QFile::remove(temp);
        });
        ADD_FAILURE() << "saved";
    } catch (const EFileSaveError &error) {
        EXPECT_EQ(error.Reason(), QStringLiteral("另一个程序同时在保存这个文件"));
        EXPECT_EQ(error.Message(), QStringLiteral("另一个程序同时在保存这个文件，文件没有保存。"));
    }
    EXPECT_EQ(Content(path), QByteArray("old"));
    // A folder that is really gone is still told as such.
    const QString gone = dir.filePath(QStringLiteral("gone/报告.vrd"));
    try {
        SaveFileWhole(gone, "new");
        ADD_FAILURE() << "saved";
    } catch (const EFileSaveError &error) {
        EXPECT_EQ(error.Reason(), QStringLiteral("文件夹不存在"));
    }
}

namespace {

QStringList Entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Whether a descriptor of another open file finds a write lock held on the
// byte at offset.
bool LockedAt(const QString &path, off_t offset)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = offset;
    probe.l_len = 1;
    const bool held = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_WRLCK;
    if (fd >= 0)
        ::close(fd);
    return held;
}

QByteArray ReadAll(int fd)
{
    QByteArray bytes;
    char piece[4096];
    for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) > 0;)
        bytes.append(piece, n);
    return bytes;
}

struct TCleanCalls
{
    ~TCleanCalls() { SetFileSaveCalls({}); }
};

} // namespace

// A file system without locks (NFS without its lock service, or one that
// knows no locks of an open file): a save goes on unmarked and leaves
// nothing beside the file, and a failed one reports its own cause. A file
// that a killed save may have left stays: nothing proves that no save is
// writing it.
TEST(FileSave, WhereNoLockCanBeHadASaveGoesOnAndLeavesNothingBehind)
{
    for (const int refusal : {ENOLCK, EINVAL, EOPNOTSUPP}) {
        SCOPED_TRACE(refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("报告.vrd"));
        const QString left = dir.filePath(QStringLiteral(".报告.vrd.0123abcd.tmp"));
        Put(path, "old");
        Put(left, "left by a killed save");
        const QStringList before = Entries(dir);
        TShareWithoutLocks share(refusal);

        SaveFileWhole(path, "new");
        EXPECT_EQ(Content(path), QByteArray("new"));
        SaveFileThrough(path, [](const QString &temp) { Put(temp, "through a library"); });
        EXPECT_EQ(Content(path), QByteArray("through a library"));
        {
            TCleanFault clean;
            SetFileSaveFault([](TFileSaveStep step) { return step == TFileSaveStep::Write ? ENOSPC : 0; });
            try {
                SaveFileWhole(path, Noise(100000));
                ADD_FAILURE() << "saved";
            } catch (const EFileSaveError &error) {
                EXPECT_EQ(error.Error(), ENOSPC);
            }
        }
        // Each save asked for a lock on the leftover and on its own file.
        EXPECT_EQ(share.Asked(), 6);
        EXPECT_EQ(Content(path), QByteArray("through a library"));
        EXPECT_EQ(Content(left), QByteArray("left by a killed save"));
        EXPECT_EQ(Entries(dir), before);
    }
}

// A new temporary file whose mark another save's sweep holds (it found the
// file before the mark was ours and takes it for a leftover), or that such a
// sweep removed already: the save makes another one and leaves none of them
// behind; when it happens every time, it says that another program saves.
TEST(FileSave, ATemporaryFileASweepTookIsReplacedAndNoneIsLeft)
{
    enum class TSweep { HoldsTheMark, RemovedTheFile };
    const struct
    {
        TSweep Sweep;
        int Times;
        bool Saved;
    } cases[] = {
        {TSweep::HoldsTheMark, 3, true},
        {TSweep::RemovedTheFile, 3, true},
        {TSweep::HoldsTheMark, 1000, false},
        {TSweep::RemovedTheFile, 1000, false},
    };
    TCleanCalls clean;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Sweep) << " " << c.Times);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("报告.vrd"));
        Put(path, "old");
        int marks = 0;
        TFileSaveCalls calls;
        calls.Lock = [&](int fd, struct flock &range) {
            if (range.l_type == F_WRLCK && marks++ < c.Times) {
                if (c.Sweep == TSweep::HoldsTheMark) {
                    errno = EAGAIN;
                    return -1;
                }
                char name[PATH_MAX] = {};
                const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
                if (::readlink(link.constData(), name, sizeof name - 1) > 0)
                    ::unlink(name);
            }
            return ::fcntl(fd, F_OFD_SETLK, &range);
        };
        SetFileSaveCalls(calls);
        try {
            SaveFileWhole(path, "new");
            EXPECT_TRUE(c.Saved);
            EXPECT_EQ(marks, c.Times + 1);
        } catch (const EFileSaveError &error) {
            EXPECT_FALSE(c.Saved);
            EXPECT_EQ(error.Error(), EFileSaveError::TakenByAnotherSave);
            EXPECT_EQ(marks, 100);
        }
        SetFileSaveCalls({});
        EXPECT_EQ(Content(path), c.Saved ? QByteArray("new") : QByteArray("old"));
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("报告.vrd")});
    }
}

// On a share whose locks are mandatory, the mark of a save blocks no other
// descriptor of its temporary file: a library writes the file by its name
// and it is read back, each through a descriptor of its own, while the save
// holds its mark.
TEST(FileSave, OnAShareWithMandatoryLocksTheMarkBlocksNoOtherDescriptor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    Put(path, "old");
    TMandatoryLockShare share;
    bool marked = false;
    SaveFileThrough(path, [&](const QString &temp) {
        // The share shuts other descriptors out while a lock covers the
        // content, as flock's lock does there.
        const int holder = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0) << "the save holds a lock on the whole file";
        EXPECT_EQ(OpenFileBeingSaved(temp, O_RDONLY | O_CLOEXEC), -1);
        EXPECT_EQ(errno, EACCES);
        ::close(holder);

        const int writer = OpenFileBeingSaved(temp, O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(writer, 0) << std::strerror(errno);
        EXPECT_EQ(::write(writer, "from a library", 14), 14);
        ::close(writer);
        const int reader = OpenFileBeingSaved(temp, O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        EXPECT_EQ(ReadAll(reader), QByteArray("from a library"));
        ::close(reader);
        // The mark, one byte: a lock that runs on to the last offset goes
        // past the ranges some servers take.
        marked = LockedAt(temp, LiveSaveMarkOffset) && !LockedAt(temp, LiveSaveMarkOffset - 1) &&
                 !LockedAt(temp, LiveSaveMarkOffset + 1);
    });
    EXPECT_TRUE(marked);
    EXPECT_EQ(Content(path), QByteArray("from a library"));
    SaveFileWhole(path, "whole");
    EXPECT_EQ(Content(path), QByteArray("whole"));
    EXPECT_EQ(share.Refused(), 1);
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("book.xlsx")});
}
