#pragma once

#include <QString>
#include <QStringList>

// The options a member's build options may hold, as a table of option shapes: defines and
// undefines of plain names, include and library folders inside the project, library names,
// optimisation, debugging, warning, language-standard, machine and feature switches whose
// values are plain words, a few linker switches after -Wl, and a handful of plain switches.
// Anything else, and any value that names a path outside the project or a file to write, is
// refused. Options an administrator set in the catalogue are not checked here.
//
// Answers false with "The option "<option>" is not allowed on this server" for the first
// argument that fits no shape. An option whose value comes as the next argument ("-D NAME",
// "-x c") takes that argument with it.
bool check_member_options(const QStringList &arguments, QString &error);
