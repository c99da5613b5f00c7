#pragma once

#include "standin/common/session_directory.h"
#include "standin/wire_node.h"

#include <QString>

#include <optional>

namespace standin {

// Error numbers that the catalogue operations leave in a session record when they refuse a
// request; error_number 0 with an empty error_message means the request was done. The numbers
// and the session text are those of the account operations.
namespace session_error {
inline constexpr int none = 0;
inline constexpr int invalid_session = 2;
inline constexpr int not_permitted = 6;
inline constexpr int refused = 7;
} // namespace session_error

inline const QString invalid_session_text = QStringLiteral("Your session is not valid; please log in again.");
inline const QString not_administrator_text = QStringLiteral("You are not permitted to change the catalogue.");

// The member whose session the record names (its name carries the session id); none for a
// missing record or an unknown or ended session.
std::optional<t_member_view> member_of_session(const t_session_directory &directory, const t_wire_node *session);

// Writes the outcome into a session record that goes back to the client.
void set_session_error(t_wire_node &session, int number, const QString &message);
void clear_session_error(t_wire_node &session);

} // namespace standin
