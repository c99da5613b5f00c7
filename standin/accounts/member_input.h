#pragma once

#include "account_store.h"

#include <QString>

namespace standin {

// Checks of the texts a member sends, against member_limits. Each answers false with a
// reason for the user; nothing here looks at what the server holds.

// Texts are held to their lengths in characters (code points) and refused with a NUL in them.
// `what` names the text in the reason: "The user name".
bool check_text(const QString &text, qsizetype limit, const QString &what, QString &reason);

bool check_user_name(const QString &name, QString &reason);
// A password the member chooses now (the client's rule: at least minimum_password_length
// letters, digits and "_", beginning with a letter, without the user name) and at most
// member_limits::password_length characters; `confirm` must repeat it.
bool check_new_password(const QString &name, const QString &password, const QString &confirm, QString &reason);
// The lengths of a member's first and last name, description and e-mail address; the
// address's shape is check_email_address.
bool check_member_details(const t_member_fields &fields, QString &reason);
// An address's shape: one "@" after a non-empty local part, a domain with a dot in it, no
// blanks or control characters, at most member_limits::email_length characters.
bool check_email_address(const QString &address, QString &reason);
bool check_group_name(const QString &name, QString &reason);
bool check_library_texts(const t_library_record &library, QString &reason);

} // namespace standin
