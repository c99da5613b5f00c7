#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

// Command templates of the programmers: the arguments of a tool with placeholders, such as
//   -C$(PROGRAMMER_PATH)/avrdude.conf -p$(_BOARD_build_mcu) -P$(COM_PORT) -Uflash:w:$(FILENAME):i
// The catalogue's field values are filled into the text first; the text is then split into
// arguments, and only then are the port, the programmer path and the file name filled in,
// inside each argument. A value can therefore never add, remove or split an argument.

namespace placeholder {
inline constexpr QLatin1String com_port("$(COM_PORT)");
inline constexpr QLatin1String programmer_path("$(PROGRAMMER_PATH)");
inline constexpr QLatin1String file_name("$(FILENAME)");
inline constexpr QLatin1String mspdebug_lib("$(MSPDEBUG_LIB)");
} // namespace placeholder

// What fills the placeholders; one without a value stays in the argument as it stands.
struct t_command_values
{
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
// keep blanks inside one) and fills the values into each argument (every occurrence, exact case,
// in one pass, so a value is never searched for placeholders itself). A port value that is not
// a valid port name raises t_error.
QStringList fill_command_template(const QString &text, const t_command_values &values);

// A command line for the eye: the program and its arguments separated by blanks, each one that
// is empty or holds a blank or a quote written in double quotes (with \" for a quote).
QString command_display_text(const QString &program, const QStringList &arguments);
