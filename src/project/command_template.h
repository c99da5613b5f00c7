#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Command templates of the programmers: the arguments of a tool with placeholders, such as
//   -C$(PROGRAMMER_PATH)/avrdude.conf -p$(_BOARD_build_mcu) -P$(COM_PORT) -Uflash:w:$(FILENAME):i
// The text is split into arguments first; only then are the catalogue's field values, and after
// them the port, the programmer path and the file name, filled in inside each argument. A value
// can therefore never add, remove or split an argument, whatever blanks or quotes it holds.

namespace placeholder {
inline constexpr QLatin1String com_port("$(COM_PORT)");
inline constexpr QLatin1String programmer_path("$(PROGRAMMER_PATH)");
inline constexpr QLatin1String file_name("$(FILENAME)");
inline constexpr QLatin1String mspdebug_lib("$(MSPDEBUG_LIB)");
} // namespace placeholder

// What fills the placeholders; one without a value stays in the argument as it stands.
struct t_command_values
{
    // The board's and the device's field values, filled into one argument; none: the template
    // has them filled already (fill_each_argument: the template tools and the bootloader
    // library are handed it so).
    std::function<QString(const QString &argument)> fill_fields;
    // The port as the tool takes it (a device path or a bare name); it must be a valid port
    // name wherever it is filled in.
    std::optional<QString> com_port;
    std::optional<QString> programmer_path;
    std::optional<QString> file_name;
    // "$(MSPDEBUG_LIB)" names mspdebug's driver: it becomes " tilib " in the text before the
    // split, so its blanks only part it from its neighbours.
    bool mspdebug_lib = false;
};

// Splits the template into arguments (split_quoted_arguments: blanks part them, double quotes
// keep blanks inside one), fills the field values into each argument, then the other values
// (every occurrence, exact case, in one pass, so a value is never searched for placeholders
// itself). A port value that is not a valid port name raises t_error.
QStringList fill_command_template(const QString &text, const t_command_values &values);

// A command line for the eye: the program and its arguments separated by blanks, each one that
// is empty or holds a blank or a quote written in double quotes (with \" for a quote).
QString command_display_text(const QString &program, const QStringList &arguments);

// The template with `fill` applied to each of its arguments, as a template text again, which
// fill_command_template parts into exactly those arguments (join_quoted_arguments): so a road
// that hands a template on with the field values filled in keeps every value inside its
// argument. Raises t_error naming the argument when a value put a double quote into it, which
// no template text can carry.
QString fill_each_argument(const QString &command_template, const std::function<QString(const QString &)> &fill);
