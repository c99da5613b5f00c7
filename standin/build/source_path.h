#pragma once

#include <QString>

// Paths inside a project's work folder, as the build steps use them. None of them follows a
// symbolic link inside the member's tree: a link there could lead a build to read, write or
// delete files outside the project.

// The absolute path of a project file named relative to the work folder (separators "\" or
// "/"), and that name cleaned. Refused, with a reason, when the name is empty, absolute, has
// a drive, climbs out of the folder with "..", or is reached through a symbolic link.
bool resolve_project_file(const QString &work_folder, const QString &name, QString &path, QString &relative,
                          QString &error);

// A folder for build products: inside the work folder, reached through no symbolic link,
// and holding none. Refused with a reason otherwise.
bool check_build_folder(const QString &work_folder, const QString &folder, QString &error);

// Removes a folder of build products inside the work folder and everything in it without
// following a link: a link is removed itself, never what it points to. A missing folder is
// removed already. False, with a reason, when the way to it passes a link or something
// cannot be removed.
bool remove_build_products(const QString &work_folder, const QString &folder, QString &error);

// A path inside the work folder as the project names it (relative, "/" separators); a name
// that begins with "-" gets "./" in front so no tool reads it as an option.
QString project_relative(const QString &work_folder, const QString &path);
