#pragma once

#include <QString>

// A text a server sent, as a window shows it: the passwords typed for the logged-in accounts
// masked, then every character that would break the line or turn the text around drawn as a
// replacement mark (display_safe_text).
QString shown_server_text(const QString &text);
