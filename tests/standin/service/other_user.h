#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

// Another user for root's tests: "nobody", which a fresh Debian has. A forked child, or the
// child of a program started, becomes that user whole: its own groups in place of root's
// (setgroups), then its group, then the user, each step checked, so that nothing of root's
// stays with it.
class t_other_user
{
public:
    // Looked up once, before any child is forked.
    static const t_other_user &nobody()
    {
        static const t_other_user user("nobody");
        return user;
    }

    bool exists() const { return m_exists; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // In a child between fork and exec: no allocation. False when a step failed; the child
    // then ends without doing anything as root.
    bool become() const
    {
        return m_exists && ::setgroups(m_groups.size(), m_groups.data()) == 0 && ::setgid(m_gid) == 0
               && ::setuid(m_uid) == 0 && ::getegid() == m_gid && ::geteuid() == m_uid;
    }

private:
    explicit t_other_user(const char *name)
    {
        const passwd *entry = ::getpwnam(name);
        if (!entry)
            return;
        m_uid = entry->pw_uid;
        m_gid = entry->pw_gid;
        int count = 16;
        m_groups.resize(std::size_t(count));
        if (::getgrouplist(name, m_gid, m_groups.data(), &count) < 0) {
            m_groups.resize(std::size_t(count));
            ::getgrouplist(name, m_gid, m_groups.data(), &count);
        }
        m_groups.resize(std::size_t(count));
        m_exists = true;
    }

    bool m_exists = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::vector<gid_t> m_groups;
};
