#pragma once

#include <QString>

// The absolute path of a project file named relative to the work folder (separators "\" or
// "/"). Refused, with a reason, when the name is empty, absolute, has a drive, or climbs out
// of the folder with "..". The path starts with "/", so a name like "-x.c" can never be read
// as an option.
bool resolve_project_file(const QString &work_folder, const QString &name, QString &path, QString &relative,
                          QString &error);
