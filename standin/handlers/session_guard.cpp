/*
 * Finds the member behind a session record through the directory, and writes a request's outcome
 * into the record's error_number and error_message fields.
 */
#include "session_guard.h"

#include "standin/common/wire_values.h"

namespace standin {

std::optional<t_member_view> member_of_session(const t_session_directory &directory, const t_wire_node *session)
{
    const QString id = text_field(session, "name");
    // An empty session id is refused here without asking the directory.
    if (id.isEmpty())
        return std::nullopt;
    return directory.member_for_session(id);
}

void set_session_error(t_wire_node &session, int number, const QString &message)
{
    session.set_int32_field("error_number", number);
    set_text_field(session, "error_message", message);
}

void clear_session_error(t_wire_node &session)
{
    // Zero with an empty message marks the request as done.
    set_session_error(session, session_error::none, QString());
}

} // namespace standin
