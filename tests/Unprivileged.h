#pragma once

// The rights of an ordinary user for the length of a scope, so that a test
// that runs as root (as the tests do in containers and on the build servers)
// meets the refusals such a user meets. Root takes the effective user and
// group of "nobody" (65534) and no supplementary groups, for the whole
// process, and gets its own back when the scope ends; anyone else is an
// ordinary user already and changes nothing.

#include <QString>

#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

class TUnprivileged
{
public:
    static constexpr uid_t NobodyUser = 65534;
    static constexpr gid_t NobodyGroup = 65534;

    TUnprivileged()
    {
        if (::geteuid() != 0)
            return;
        m_group = ::getegid();
        const int count = ::getgroups(0, nullptr);
        m_groups.resize(size_t(count > 0 ? count : 0));
        if (count > 0 && ::getgroups(count, m_groups.data()) != count)
            m_groups.clear();
        m_changed = true;
        if (::setgroups(0, nullptr) != 0 || ::setegid(NobodyGroup) != 0 || ::seteuid(NobodyUser) != 0) {
            m_failure = QStringLiteral("root cannot become nobody: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            Restore();
        }
    }
    ~TUnprivileged() { Restore(); }
    TUnprivileged(const TUnprivileged &) = delete;
    TUnprivileged &operator=(const TUnprivileged &) = delete;

    // Whether the process now has an ordinary user's rights; else Failure()
    // says why not.
    bool Ordinary() const { return m_failure.isEmpty(); }
    QString Failure() const { return m_failure; }

private:
    void Restore()
    {
        if (!m_changed)
            return;
        m_changed = false;
        // The user first: only root may set the groups back.
        [[maybe_unused]] const int user = ::seteuid(0);
        [[maybe_unused]] const int group = ::setegid(m_group);
        [[maybe_unused]] const int groups = ::setgroups(m_groups.size(), m_groups.data());
    }

    bool m_changed = false;
    gid_t m_group = 0;
    std::vector<gid_t> m_groups;
    QString m_failure;
};
