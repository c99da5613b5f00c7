#pragma once

#include "standin/catalogue/toolchain.h"

#include <QList>
#include <QString>
#include <QStringList>

// Option texts of build options and catalogue templates become argument lists here, never
// a shell command line (split with split_quoted_arguments).

// Fills "$(_BOARD_<name>)" with the board's field values (names in any letter case, in row
// order), then "$(_DEVICE_<name>)" with the device's.
QString fill_field_values(QString text, const QList<t_field_value> &board_fields,
                          const QList<t_field_value> &device_fields);

// The arguments of an option text from a member's build options, with field values filled
// into each argument, checked against the option shapes a member may use
// (check_member_options): false, with the refused option named in the error, and nothing
// added.
bool request_arguments(const QString &text, const t_toolchain &toolchain, QStringList &arguments, QString &error);

// One argument per value of a member's list, the option joined to the filled value ("-I" and
// a folder, "-D" and a definition), checked the same way. Blank values are left out.
bool request_value_arguments(const QStringList &values, const QString &option, const t_toolchain &toolchain,
                             QStringList &arguments, QString &error);
