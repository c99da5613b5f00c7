#pragma once

#include "account_store.h"

#include <QString>

namespace standin {

// Checks of the texts a member sends, against member_limits. Each answers false with a
// reason for the user; nothing here looks at what the server holds.

bool check_user_name(const QString &name, QString &reason);
// The lengths of a member's first and last name, description and e-mail address; the
// address's shape is check_email_address.
bool check_member_details(const t_member_fields &fields, QString &reason);
// An address's shape: one "@" after a non-empty local part, a domain with a dot in it, no
// blanks or control characters, at most member_limits::email_length characters.
bool check_email_address(const QString &address, QString &reason);
bool check_group_name(const QString &name, QString &reason);
bool check_library_texts(const t_library_record &library, QString &reason);

} // namespace standin
