#pragma once

#include <QString>

// A new project's title becomes a folder and a file on the server: not empty, a letter or an
// underscore first, then only letters, digits and underscores.
bool is_valid_project_title(const QString &title);

// What the user is told when a title breaks that rule.
QString project_title_rule_text();
