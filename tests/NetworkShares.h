#pragma once

// Network file systems this machine has not got, played through the save's
// own calls (platform/FileSave.h) for the length of a scope.
//
// TMandatoryLockShare: an SMB share mounted by Linux 5.5 or later. Its locks
// are mandatory, flock's included (a lock on the whole file there): while
// another open file holds a lock over bytes of the content, no descriptor
// reads or writes them. Played where a descriptor is opened: the open fails
// with EACCES while such a lock is held, as its first read or write would.
//
// TShareWithoutLocks: an NFS mount without its lock service, where every
// lock fails with ENOLCK (or, by errorNumber, a kernel or file system that
// has no such locks at all).

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileSave.h"

class TMandatoryLockShare
{
public:
    // The bytes a descriptor may read or write: far more than any file of a
    // test holds, far less than where a save keeps its mark.
    static constexpr off_t ContentBytes = off_t(1) << 40;

    TMandatoryLockShare()
    {
        TFileSaveCalls calls;
        calls.Open = [this](const char *path, int flags, mode_t mode) {
            const int fd = ::open(path, flags, mode);
            if (fd < 0 || !ContentLocked(fd))
                return fd;
            ::close(fd);
            ++m_refused;
            errno = EACCES;
            return -1;
        };
        SetFileSaveCalls(std::move(calls));
    }
    ~TMandatoryLockShare() { SetFileSaveCalls({}); }
    TMandatoryLockShare(const TMandatoryLockShare &) = delete;
    TMandatoryLockShare &operator=(const TMandatoryLockShare &) = delete;

    // The descriptors refused so far.
    int Refused() const { return m_refused; }

    // Whether another open file than fd's holds a lock over the content:
    // flock's kind, or a byte-range lock (of a process or of an open file).
    static bool ContentLocked(int fd)
    {
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
            return true;
        ::flock(fd, LOCK_UN);
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = ContentBytes;
        return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    }

private:
    int m_refused = 0;
};

class TShareWithoutLocks
{
public:
    explicit TShareWithoutLocks(int errorNumber = ENOLCK)
    {
        TFileSaveCalls calls;
        calls.Lock = [this, errorNumber](int, struct flock &) {
            ++m_asked;
            errno = errorNumber;
            return -1;
        };
        SetFileSaveCalls(std::move(calls));
    }
    ~TShareWithoutLocks() { SetFileSaveCalls({}); }
    TShareWithoutLocks(const TShareWithoutLocks &) = delete;
    TShareWithoutLocks &operator=(const TShareWithoutLocks &) = delete;

    // The locks asked for so far, each refused.
    int Asked() const { return m_asked; }

private:
    int m_asked = 0;
};
