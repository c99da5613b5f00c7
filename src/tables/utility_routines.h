#pragma once

#include <QString>

// Input checks and path conversions shared by the account forms, the folder tree, the open
// project and the editors.

// A non-empty text that starts with an ASCII letter or "_" followed by ASCII letters, digits
// or "_".
bool is_identifier(const QString &text);

bool is_valid_password(const QString &user_name, const QString &password);
// The fewest characters a newly chosen password may have. Logging in takes any password, so
// accounts made before the rule keep working.
inline constexpr int minimum_password_length = 8;
// A password a user may choose now: is_valid_password and at least minimum_password_length
// characters long.
bool is_valid_new_password(const QString &user_name, const QString &password);
bool is_valid_email(const QString &text);
bool is_valid_username(const QString &text);
// A server-side document name: "blink.c", "main.Cpp"; not "Blink.c", "a.b.c", "1st.c", "blink.".
bool is_valid_dotted_name(const QString &text);
bool is_basic_source_file(const QString &file_name);
// One element of a path as a server may name a file or folder: not empty, not "." or "..", and
// without "\", "/", ":" or NUL, so that joined to a folder it stays in that folder.
bool is_plain_file_name(const QString &name);

QString to_forward_slashes(const QString &path);

// The path of `relative_path` seen from the folder of `base_file_path`, joined with "\".
// Leading ".." parts go up from that folder. A path that would climb above the base's top
// folder gives the empty text.
QString resolve_relative_path(const QString &base_file_path, const QString &relative_path);
