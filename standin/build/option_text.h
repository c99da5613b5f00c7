#pragma once

#include "standin/catalogue/toolchain.h"

#include <QList>
#include <QString>
#include <QStringList>

// Option texts of build options and catalogue templates become argument lists here, never
// a shell command line.

// Splits an option text at blanks; a part in double quotes stays one argument (quotes removed).
QStringList split_option_text(const QString &text);

// Fills "$(_BOARD_<name>)" with the board's field values (names in any letter case, in row
// order), then "$(_DEVICE_<name>)" with the device's.
QString fill_field_values(QString text, const QList<t_field_value> &board_fields,
                          const QList<t_field_value> &device_fields);

// The arguments of an option text from a request, with field values filled into each
// argument. Options that would make the compiler run another program, read arguments from a
// file or write somewhere else than it is told (-o, -B, -wrapper, -fplugin, -specs, @file,
// -Xlinker, linker -o/--plugin) are refused: false, with the option named in the error.
bool request_arguments(const QString &text, const t_toolchain &toolchain, QStringList &arguments, QString &error);
