#pragma once

#include <QString>

#include <optional>

namespace standin {

// Who a session belongs to, as the handlers of other operations need it.
struct t_member_view
{
    QString member_key;
    QString user_name;
    bool is_admin = false;
};

// The server's live sessions and the members' projects, as seen by handlers outside the
// account store (catalogue edits, compiles and links). Thread-safe.
class t_session_directory
{
public:
    virtual ~t_session_directory() = default;

    // The member a session id belongs to; none for an unknown or ended session.
    virtual std::optional<t_member_view> member_for_session(const QString &session_id) const = 0;

    // The absolute folder on disk of the member's project whose header key is given (the key
    // the open and save operations hand out); empty when the member has no such project.
    virtual QString project_folder(const t_member_view &member, const QString &project_key) const = 0;
};

} // namespace standin
