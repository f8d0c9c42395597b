#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <fcntl.h>

#include "platform/Exception.h"

// A file's content replaced whole or not at all.
//
// The new content goes to a temporary file in the target's folder, which
// takes the target's place (the place of a link's target, when the name is a
// symbolic link) only once every step succeeded: each write (short and
// interrupted writes go on), the flush to the disk, the size the file has
// there, the close, the rename. A disk that fills up may accept writes into
// its cache and refuse them only at the flush, so nothing counts as written
// before it. On any failure the temporary file goes, the target stays as it
// was (or absent) and EFileSaveError says why. The new file keeps the old
// one's permissions, or gets a new file's. A file that the user may not write
// is not replaced, even in a folder where the rename would succeed
// ("没有写入的权限"). The temporary file is ".NAME.XXXXXXXX.tmp" beside the
// target, marked as a live save from its creation to its rename (see
// LiveSaveMarkOffset); a save removes such files that a killed save of the
// same target left behind, those whose mark it can take, and never one that
// another save under way holds. Where the file system has no locks (NFS
// without its lock service) a save goes on unmarked, and removes no file it
// cannot prove is left over.

// The mark of a live save: a write lock that its temporary file's open file
// (not the process: no other descriptor's close drops it) holds on this one
// byte, far beyond any size a template or workbook reaches. A share that
// makes locks mandatory (SMB mounted by Linux, which does so even for flock)
// then blocks no reading or writing of the content, through any descriptor.
constexpr qint64 LiveSaveMarkOffset = qint64(1) << 62;

// The message names the cause ("磁盘空间不足，文件没有保存。"); callers that
// show it name the file.
class EFileSaveError : public EWriteError
{
public:
    // Not an errno value: the temporary file was removed while the save
    // wrote it, by another program saving the same file.
    static constexpr int TakenByAnotherSave = -1;

    // error: the errno value of the step that failed, 0 when none is known,
    // or TakenByAnotherSave.
    EFileSaveError(const QString &fileName, int error);

    const QString &FileName() const { return m_fileName; }
    int Error() const { return m_error; }
    // The cause in words for the user ("磁盘空间不足", ...).
    QString Reason() const;

private:
    static QString ReasonText(int error);

    QString m_fileName;
    int m_error;
};

// Throws EFileSaveError.
void SaveFileWhole(const QString &fileName, const QByteArray &bytes);

// For content that a library writes to a path of its own: write fills the
// temporary file at tempPath (the file exists, empty) and throws on failures
// of its own; then the flush, a check that the file is not empty, and the
// rename follow as above. Exceptions from write pass out after the temporary
// file was removed.
void SaveFileThrough(const QString &fileName, const std::function<void(const QString &tempPath)> &write);

// For tests that cannot fill a real disk: while a fault is set, every step
// asks it first, and an errno value it answers makes that step fail with that
// error, as a full disk makes it fail. A write step is asked once for each
// piece of at most a mebibyte that it writes.
enum class TFileSaveStep { Create, Write, Sync, Close, Rename };
using TFileSaveFault = std::function<int(TFileSaveStep step)>;
void SetFileSaveFault(TFileSaveFault fault);

// The system calls a save makes on its files, for tests that play a file
// system this machine has not got (a share whose locks are mandatory, NFS
// without its lock service). Each answers as the call does: -1 with errno
// set on failure. A member left empty is the system's own call.
struct TFileSaveCalls
{
    // open(2)
    std::function<int(const char *path, int flags, mode_t mode)> Open;
    // fcntl(2) with F_OFD_SETLK
    std::function<int(int fd, struct flock &range)> Lock;
};
void SetFileSaveCalls(TFileSaveCalls calls);

// A descriptor of its own on a file a save is writing (flags as open(2)
// takes them): for content that a library wrote there and that is read back
// before the rename. -1 with errno set when it cannot be opened.
int OpenFileBeingSaved(const QString &path, int flags);
