#include "session_guard.h"

#include "wire_values.h"

namespace standin {

std::optional<t_member_view> member_of_session(const t_session_directory &directory, const t_wire_node *session)
{
    const QString id = text_field(session, "name");
    if (id.isEmpty())
        return std::nullopt;
    return directory.member_for_session(id);
}

void set_session_error(t_wire_node &session, int number, const QString &message)
{
    put_field(session, "t_soap_session", t_wire_node::int32("error_number", number));
    put_text(session, "t_soap_session", "error_message", message);
}

void clear_session_error(t_wire_node &session)
{
    set_session_error(session, session_error::none, QString());
}

} // namespace standin
