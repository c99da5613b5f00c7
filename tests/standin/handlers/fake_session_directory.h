/*
 * Stands in for the session directory with two maps a test fills before use: session ids to member
 * views, and a member key plus project key pair to a folder. Lookups miss quietly, so an unknown
 * session gives no member and an unknown project gives an empty folder. One mutex guards every add
 * and lookup, so they do not race across threads.
 */
#pragma once

#include "standin/common/session_directory.h"

#include <QMap>
#include <QPair>

#include <mutex>

// Sessions and project folders set up by a test.
class t_fake_session_directory final : public standin::t_session_directory
{
public:
    void add_session(const QString &session_id, const standin::t_member_view &member)
    {
        std::lock_guard lock(m_mutex);
        m_sessions.insert(session_id, member);
    }

    void add_project(const QString &member_key, const QString &project_key, const QString &folder)
    {
        std::lock_guard lock(m_mutex);
        m_projects.insert({member_key, project_key}, folder);
    }

    std::optional<standin::t_member_view> member_for_session(const QString &session_id) const override
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_sessions.constFind(session_id);
        if (it == m_sessions.cend())
            return std::nullopt;
        return *it;
    }

    QString project_folder(const standin::t_member_view &member, const QString &project_key) const override
    {
        std::lock_guard lock(m_mutex);
        return m_projects.value({member.member_key, project_key});
    }

private:
    // Mutable so the const lookups can still lock it.
    mutable std::mutex m_mutex;
    QMap<QString, standin::t_member_view> m_sessions;
    QMap<QPair<QString, QString>, QString> m_projects;
};
