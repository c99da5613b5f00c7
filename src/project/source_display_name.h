#pragma once

#include <QString>

class t_soap_source;

// How a source file is named on its editor page's tab and in prompts: "*" before the name
// when the file is modified, else the name.
QString source_display_name(const t_soap_source &file);

// The last element of a source file's name, which is a path relative to the project's folder
// with "\" between its parts: "main.qbc" for "src\main.qbc".
QString source_file_part(const QString &name);
