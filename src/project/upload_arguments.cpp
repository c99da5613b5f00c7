/*
 * Checks a filled-in command line against an allow-list before a programmer tool starts.
 * upload_arguments_refusal first refuses control or direction characters. For a listed tool,
 * t_reading walks the arguments the way that tool parses them, looks each option up in the tool's
 * table and hands every value to value_refusal, which picks a pattern, port, file, configuration
 * or memory-operation check by the option's t_value. The leftover operands go to the tool's
 * operands rule. Every check returns an empty string to allow and a refusal text otherwise; the
 * first refusal ends the walk, and a shared t_check records whether the upload file was named.
 */
#include "upload_arguments.h"

#include "tables/display_text.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace {

// ---- What a refusal says ----

const QLatin1String refusal_start("The programmer's command line ");

QString quoted(const QString &text)
{
    return QLatin1Char('"') + display_safe_text(text) + QLatin1Char('"');
}

QString not_needed(const QString &asked)
{
    return refusal_start + QStringLiteral("asks for %1, which an upload does not need.").arg(quoted(asked));
}

// ---- What a command line is checked against ----

// The bounds, and whether the command line named the upload file where a tool takes a file.
struct t_check
{
    // Held by reference, so a t_check must not outlive the bounds it was made from.
    const t_upload_bounds &bounds;
    // Set by file_refusal on a match for a listed tool, or by the any-argument test in
    // upload_arguments_refusal for any other program.
    bool names_upload_file = false;
};

// ---- Values ----

// What an option's value must be.
enum class t_value {
    none,
    name,             // a part, a programmer, an interface, a serial number: m328p, arduino, isp
    number,           // 115200
    clock,            // avrdude's bit clock: 10, 4.5us, 125kHz
    address,          // 0x2000, 8192
    flag,             // bossac's 0, 1, true, false
    extended,         // avrdude's programmer parameter: attempts=1
    usb_ids,          // dfu-util's vendor and product: 1eaf:0003
    usb_place,        // a USB bus and port or device: 1-1.2, 3:7
    dfuse_address,    // 0x08000000:leave
    port,             // the port the upload checked, only that
    port_or_usb,      // avrdude's: the checked port, or usb for a USB programmer
    upload_file,      // the file the IDE wrote, only that
    configuration,    // a file of the programmer's folder
    memory_operation, // avrdude's -U: the upload file written to (or verified against) a memory
};

// One row per kind whose value is judged by its text alone; port, upload_file, configuration and
// none have no row and are judged elsewhere.
struct t_shape
{
    t_value value;
    const char *pattern;
    const char *what;
};

// Each pattern is anchored, so the whole value must match: the clock "4.5us" matches digits, ".5"
// and the letters "us", while "4.5us;" does not.
const t_shape shapes[] = {
    {t_value::name, "[A-Za-z0-9_][A-Za-z0-9_.-]*", "a name"},
    {t_value::number, "[0-9]+", "a number"},
    {t_value::clock, "[0-9]+(\\.[0-9]+)?[A-Za-z]*", "a clock period or frequency"},
    {t_value::address, "0[xX][0-9A-Fa-f]+|[0-9]+", "an address"},
    {t_value::flag, "0|1|true|false", "a switch's value"},
    {t_value::extended, "[A-Za-z][A-Za-z0-9_]*(=[A-Za-z0-9_.]+)?", "a programmer parameter"},
    {t_value::usb_ids, "[0-9A-Fa-f*]*:[0-9A-Fa-f*]*(,[0-9A-Fa-f*]*:[0-9A-Fa-f*]*)?", "a USB vendor and product id"},
    {t_value::usb_place, "[0-9]+([.:-][0-9]+)*", "a USB device"},
    {t_value::dfuse_address, "(0[xX][0-9A-Fa-f]+)?(:[A-Za-z0-9-]+)*", "a DfuSe address"},
    {t_value::memory_operation, "[A-Za-z0-9_]+:[A-Za-z]:.*", "a memory operation"},
};

QString shape_refusal(const QString &option, t_value kind, const QString &value)
{
    // The shapes' patterns, made once, in the table's order.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> made;
        for (const t_shape &shape : shapes)
            made.emplace_back(QRegularExpression::anchoredPattern(QLatin1String(shape.pattern)));
        return made;
    }();
    for (std::size_t at = 0; at < std::size(shapes); ++at) {
        const t_shape &shape = shapes[at];
        if (shape.value != kind)
            continue;
        // An empty value is refused even where the pattern could match nothing, as the
        // dfuse_address one can; a kind with no row falls through to the empty string and passes.
        if (!value.isEmpty() && patterns[at].match(value).hasMatch())
            return QString();
        return refusal_start + QStringLiteral("gives %1 the value %2, which is not %3.")
                                   .arg(quoted(option), quoted(value), QLatin1String(shape.what));
    }
    return QString();
}

QString port_value_refusal(const QString &value, const t_upload_bounds &bounds, bool usb_allowed)
{
    static const QRegularExpression usb(QRegularExpression::anchoredPattern(QStringLiteral("usb(:[A-Za-z0-9]+)*")));
    // Only the checked device itself passes, or, for avrdude's -P, "usb" or "usb:" followed by
    // letters and digits, such as "usb:1234ab".
    if ((!bounds.port.isEmpty() && value == bounds.port) || (usb_allowed && usb.match(value).hasMatch()))
        return QString();
    if (bounds.port.isEmpty())
        return refusal_start + QStringLiteral("names the port %1, and the target has no port.").arg(quoted(value));
    return refusal_start
        + QStringLiteral("names the port %1, which is not the target's port %2.").arg(quoted(value), quoted(bounds.port));
}

// The comparison is exact text with no path cleaning, so "./out.hex" is refused when the upload
// file is "out.hex"; an empty upload file matches nothing.
QString file_refusal(const QString &value, t_check &check)
{
    const QString &upload_file = check.bounds.upload_file;
    if (!upload_file.isEmpty() && value == upload_file) {
        check.names_upload_file = true;
        return QString();
    }
    return refusal_start
        + QStringLiteral("names the file %1, which is not the upload file %2.").arg(quoted(value), quoted(upload_file));
}

QString configuration_refusal(const QString &value, const t_upload_bounds &bounds)
{
    // avrdude reads a "+file" after its own configuration.
    const QString file = value.startsWith(QLatin1Char('+')) ? value.mid(1) : value;
    // With the folder "/t/prog", "avrdude.conf" becomes "/t/prog/avrdude.conf" and passes,
    // "/etc/avrdude.conf" lies outside and is refused, and an empty folder refuses every
    // configuration.
    const QString folder = QDir::cleanPath(bounds.programmer_folder);
    const QStringList parts = file.split(QLatin1Char('/'));
    // A "." or ".." step is refused outright, wherever cleanPath would bring the path back to.
    const bool steps = parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."));
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(file) ? file : folder + QLatin1Char('/') + file);
    if (!bounds.programmer_folder.isEmpty() && !file.isEmpty() && !steps && path.startsWith(folder + QLatin1Char('/')))
        return QString();
    return refusal_start + QStringLiteral("reads the configuration %1, which is not in the programmer's folder %2.")
                               .arg(quoted(value), quoted(bounds.programmer_folder));
}

// memory:operation:file[:format], or a bare file for "flash:w:file:a". Only the upload file may
// be written to the board or verified against it; reading the board into a file, and values
// given in the command itself (format m), an upload does not need.
QString memory_operation_refusal(const QString &option, const QString &written, const QString &value,
                                 t_check &check)
{
    // Without a colon the value is a bare file name, which must be the upload file itself.
    if (!value.contains(QLatin1Char(':')))
        return file_refusal(value, check);
    if (const QString refused = shape_refusal(option, t_value::memory_operation, value); !refused.isEmpty())
        return refused;
    // The shape check above guarantees a letter and a colon after the first colon. For
    // "flash:w:/tmp/a.hex:i", operation_at is 6, the operation is 'w', file is "/tmp/a.hex:i", and
    // below the format becomes 'i' and the file "/tmp/a.hex".
    const qsizetype operation_at = value.indexOf(QLatin1Char(':')) + 1;
    const QChar operation = value.at(operation_at);
    QString file = value.mid(operation_at + 2);
    QChar format = QLatin1Char('a');
    // A format is split off only when the text ends in a colon and one letter; otherwise the whole
    // rest is the file and the format stays 'a'.
    if (file.size() >= 2 && file.at(file.size() - 2) == QLatin1Char(':') && file.back().isLetter()) {
        format = file.back();
        file.chop(2);
    }
    // A read ('r') or a format outside a, s, i, r, e (such as the immediate 'm') is refused by the
    // option as it was written, for example "-U flash:r:out.hex".
    if ((operation != QLatin1Char('w') && operation != QLatin1Char('v')) || !QStringLiteral("asire").contains(format))
        return not_needed(written);
    return file_refusal(file, check);
}

// written is the option and value as they appeared, used where the whole option is refused; option
// alone names it in shape refusals.
QString value_refusal(const QString &option, const QString &written, t_value kind, const QString &value,
                      t_check &check)
{
    switch (kind) {
    case t_value::port:
        return port_value_refusal(value, check.bounds, false);
    case t_value::port_or_usb:
        return port_value_refusal(value, check.bounds, true);
    case t_value::upload_file:
        return file_refusal(value, check);
    case t_value::configuration:
        return configuration_refusal(value, check.bounds);
    case t_value::memory_operation:
        return memory_operation_refusal(option, written, value, check);
    default:
        return shape_refusal(option, kind, value);
    }
}

// ---- Options and the tools ----

enum class t_takes { nothing, value, optional_value };

// Every name looked up has at least two characters, so an empty name here never matches.
struct t_option
{
    const char *short_name; // "-p"; "" when there is none
    // An optional_value option takes a value only joined to it ("-b1", "--boot=1"); alone it
    // leaves the next argument an operand.
    const char *long_name;  // "--port"; "" when there is none
    t_takes takes;
    t_value value;
};

// What follows the options: none, or what a tool takes there.
using t_operands_rule = QString (*)(const QStringList &operands, t_check &check);

// How a tool reads its options: as getopt does (switches grouped behind one "-", a value
// joined or in the next argument, "--name=value" or "--name value", "--" ends the options,
// operands anywhere), or each option a whole word with its value in the next argument.
enum class t_style { getopt, whole_words };

// The executable is compared with the tool's name exactly as given; a name that is none of these
// leaves the arguments to the script rule.
struct t_tool
{
    const char *executable;
    t_style style;
    std::span<const t_option> options;
    t_operands_rule operands;
};

// Any option not in a tool's table, such as avrdude's "-l" or "-t", is refused as not needed.
constexpr t_option avrdude_options[] = {
    {"-p", "", t_takes::value, t_value::name},
    {"-c", "", t_takes::value, t_value::name},
    {"-P", "", t_takes::value, t_value::port_or_usb},
    {"-b", "", t_takes::value, t_value::number},
    {"-B", "", t_takes::value, t_value::clock},
    {"-i", "", t_takes::value, t_value::number},
    {"-x", "", t_takes::value, t_value::extended},
    {"-C", "", t_takes::value, t_value::configuration},
    {"-U", "", t_takes::value, t_value::memory_operation},
    {"-D", "", t_takes::nothing, t_value::none},
    {"-e", "", t_takes::nothing, t_value::none},
    {"-V", "", t_takes::nothing, t_value::none},
    {"-v", "", t_takes::nothing, t_value::none},
    {"-q", "", t_takes::nothing, t_value::none},
};

constexpr t_option bossac_options[] = {
    {"-p", "--port", t_takes::value, t_value::port},
    {"-e", "--erase", t_takes::nothing, t_value::none},
    {"-a", "--arduino-erase", t_takes::nothing, t_value::none},
    {"-w", "--write", t_takes::nothing, t_value::none},
    {"-v", "--verify", t_takes::nothing, t_value::none},
    {"-o", "--offset", t_takes::value, t_value::address},
    {"-b", "--boot", t_takes::optional_value, t_value::flag},
    {"-U", "--usb-port", t_takes::optional_value, t_value::flag},
    {"-R", "--reset", t_takes::nothing, t_value::none},
    {"-i", "--info", t_takes::nothing, t_value::none},
    {"-d", "--debug", t_takes::nothing, t_value::none},
};

constexpr t_option dfu_util_options[] = {
    {"-d", "--device", t_takes::value, t_value::usb_ids},
    {"-n", "--devnum", t_takes::value, t_value::number},
    {"-p", "--path", t_takes::value, t_value::usb_place},
    {"-S", "--serial", t_takes::value, t_value::name},
    {"-c", "--cfg", t_takes::value, t_value::number},
    {"-i", "--intf", t_takes::value, t_value::number},
    {"-a", "--alt", t_takes::value, t_value::name},
    {"-t", "--transfer-size", t_takes::value, t_value::number},
    {"-s", "--dfuse-address", t_takes::value, t_value::dfuse_address},
    {"-D", "--download", t_takes::value, t_value::upload_file},
    {"-e", "--detach", t_takes::nothing, t_value::none},
    {"-E", "--detach-delay", t_takes::value, t_value::number},
    {"-w", "--wait", t_takes::nothing, t_value::none},
    {"-R", "--reset", t_takes::nothing, t_value::none},
    {"-v", "--verbose", t_takes::nothing, t_value::none},
};

constexpr t_option mspdebug_options[] = {
    {"-d", "", t_takes::value, t_value::port},
    {"-U", "", t_takes::value, t_value::usb_place},
    {"-s", "", t_takes::value, t_value::name},
    {"-v", "", t_takes::value, t_value::number},
    {"-C", "", t_takes::value, t_value::configuration},
    {"-j", "", t_takes::nothing, t_value::none},
    {"-n", "", t_takes::nothing, t_value::none},
    {"-q", "", t_takes::nothing, t_value::none},
    {"", "--force-reset", t_takes::nothing, t_value::none},
    {"", "--allow-fw-update", t_takes::nothing, t_value::none},
    {"", "--fet-force-id", t_takes::value, t_value::name},
    {"", "--fet-skip-close", t_takes::nothing, t_value::none},
    {"", "--long-password", t_takes::nothing, t_value::none},
};

// The options of atprogram and of its program and verify commands.
constexpr t_option atprogram_options[] = {
    {"-t", "--tool", t_takes::value, t_value::name},
    {"-i", "--interface", t_takes::value, t_value::name},
    {"-d", "--device", t_takes::value, t_value::name},
    {"-s", "--serialnumber", t_takes::value, t_value::name},
    {"-cl", "--clock", t_takes::value, t_value::clock},
    {"-v", "--verbose", t_takes::nothing, t_value::none},
    {"-q", "--quiet", t_takes::nothing, t_value::none},
    {"-f", "--file", t_takes::value, t_value::upload_file},
    {"-fl", "--flash", t_takes::nothing, t_value::none},
    {"-ee", "--eeprom", t_takes::nothing, t_value::none},
    {"-c", "--chiperase", t_takes::nothing, t_value::none},
    {"-o", "--offset", t_takes::value, t_value::address},
    {"", "--format", t_takes::value, t_value::name},
    {"", "--verify", t_takes::nothing, t_value::none},
};

QString no_operands(const QStringList &operands, t_check &)
{
    // Any operand is refused, and the first one is named.
    return operands.isEmpty() ? QString() : not_needed(operands.first());
}

// bossac's FILE: the upload file, once.
QString bossac_operands(const QStringList &operands, t_check &check)
{
    // More than one operand names the second; a single operand must be the upload file, and none
    // leaves the file to an option or the final check.
    if (operands.size() > 1)
        return not_needed(operands.at(1));
    return operands.isEmpty() ? QString() : file_refusal(operands.first(), check);
}

// mspdebug's driver, then its commands, each one argument. A file command takes the rest of its
// text, trimmed, as the file name; the command names are taken whole and in small letters only.
QString mspdebug_operands(const QStringList &operands, t_check &check)
{
    static const QStringList drivers{"rf2500",  "olimex",  "olimex-v1", "olimex-iso", "olimex-iso-mk2",
                                     "uif",     "uif-bsl", "flash-bsl", "tilib",      "goodfet",
                                     "pif",     "ezfet",   "load-bsl",  "bus-pirate"};
    static const QStringList whole_commands{"erase", "erase all", "reset"};
    static const QStringList file_commands{"prog", "load", "verify"};
    static const QRegularExpression blank(QStringLiteral("\\s"));
    // The first operand must be a driver; each later operand is one command. For "prog
    // /tmp/a.elf", end is 4, "prog" is a file command and "/tmp/a.elf" must be the upload file;
    // "erase  all" passes after simplified(), while "Prog x" or a bare "prog" with no file is
    // refused.
    if (!operands.isEmpty() && !drivers.contains(operands.first()))
        return not_needed(operands.first());
    for (const QString &command : operands.mid(1)) {
        const QString text = command.trimmed();
        if (whole_commands.contains(text.simplified()))
            continue;
        const qsizetype end = text.indexOf(blank);
        if (end < 0 || !file_commands.contains(text.left(end)))
            return not_needed(command);
        if (const QString refused = file_refusal(text.mid(end).trimmed(), check); !refused.isEmpty())
            return refused;
    }
    return QString();
}

QString atprogram_operands(const QStringList &operands, t_check &)
{
    // Every operand must be one of these words exactly; "read", for instance, is refused.
    static const QStringList commands{"chiperase", "program", "verify"};
    for (const QString &command : operands) {
        if (!commands.contains(command))
            return not_needed(command);
    }
    return QString();
}

const t_tool tools[] = {
    {"avrdude", t_style::getopt, avrdude_options, no_operands},
    {"bossac", t_style::getopt, bossac_options, bossac_operands},
    {"dfu-util", t_style::getopt, dfu_util_options, no_operands},
    {"mspdebug", t_style::getopt, mspdebug_options, mspdebug_operands},
    {"atprogram", t_style::whole_words, atprogram_options, atprogram_operands},
};

// nullptr sends the arguments to the script rule in upload_arguments_refusal.
const t_tool *listed_tool(const QString &executable)
{
    for (const t_tool &tool : tools) {
        if (executable == QLatin1String(tool.executable))
            return &tool;
    }
    return nullptr;
}

// ---- Reading a command line as the tool reads it ----

class t_reading
{
public:
    t_reading(const t_tool &tool, const QStringList &arguments, t_check &check)
        : m_tool(tool)
        , m_arguments(arguments)
        , m_check(check)
    {}

    QString refusal()
    {
        QStringList operands;
        bool options_ended = false;
        // m_at is a member so next_value can step over the value it consumes. A lone "-" or an
        // argument not starting with "-" is an operand, as is everything after "--" in getopt
        // style; in whole-word style "--" is looked up as an option and refused.
        for (m_at = 0; m_at < m_arguments.size(); ++m_at) {
            const QString &argument = m_arguments.at(m_at);
            if (options_ended || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
                operands.append(argument);
                continue;
            }
            QString refused;
            if (m_tool.style == t_style::whole_words)
                refused = read_word(argument);
            else if (argument == QLatin1String("--"))
                options_ended = true;
            else if (argument.startsWith(QLatin1String("--")))
                refused = read_long(argument);
            else
                refused = read_group(argument);
            if (!refused.isEmpty())
                return refused;
        }
        return m_tool.operands(operands, m_check);
    }

private:
    const t_option *find(const QString &name, bool long_name) const
    {
        for (const t_option &option : m_tool.options) {
            // Names match exactly, so in whole-word style "-cl" is the clock and not "-c" followed
            // by "l".
            if (name == QLatin1String(long_name ? option.long_name : option.short_name))
                return &option;
        }
        return nullptr;
    }

    // The value in the next argument, which the tool takes whatever it holds.
    QString next_value(const t_option &option, const QString &name)
    {
        // A value-taking option at the end of the line is refused rather than left with nothing.
        if (m_at + 1 >= m_arguments.size())
            return refusal_start + QStringLiteral("gives %1 no value.").arg(quoted(name));
        ++m_at;
        // The next argument is taken whatever it holds, so "-p -U" gives -p the value "-U", which
        // the name pattern refuses; an option cannot pass as another's value.
        return value_refusal(name, name + QLatin1Char(' ') + m_arguments.at(m_at), option.value, m_arguments.at(m_at),
                             m_check);
    }

    QString read_word(const QString &argument)
    {
        const t_option *option = find(argument, false);
        if (!option)
            option = find(argument, true);
        if (!option)
            return not_needed(argument);
        return option->takes == t_takes::nothing ? QString() : next_value(*option, argument);
    }

    QString read_long(const QString &argument)
    {
        // "--port=/dev/ttyACM0" splits into the name "--port" and the value after "="; a shortened
        // long name is not found and is refused.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        const t_option *option = find(name, true);
        if (!option)
            return not_needed(name);
        if (equals >= 0) {
            // A switch given a value, such as "--erase=1", is refused whole.
            if (option->takes == t_takes::nothing)
                return not_needed(argument);
            return value_refusal(name, argument, option->value, argument.mid(equals + 1), m_check);
        }
        return option->takes == t_takes::value ? next_value(*option, name) : QString();
    }

    // Switches one after the other; an option that takes a value takes the rest of the argument.
    QString read_group(const QString &argument)
    {
        // For avrdude's "-eVP/dev/ttyACM0", -e and -V are switches and -P takes "/dev/ttyACM0",
        // which must be the checked port; a value-taking letter at the end of the group takes the
        // next argument instead.
        for (qsizetype letter = 1; letter < argument.size(); ++letter) {
            const QString name = QLatin1Char('-') + argument.at(letter);
            const t_option *option = find(name, false);
            if (!option)
                return not_needed(name);
            if (option->takes == t_takes::nothing)
                continue;
            const QString rest = argument.mid(letter + 1);
            if (!rest.isEmpty())
                return value_refusal(name, argument, option->value, rest, m_check);
            return option->takes == t_takes::value ? next_value(*option, name) : QString();
        }
        return QString();
    }

    // All three are references, so a t_reading must not outlive the tool, the arguments or the
    // check it was made with.
    const t_tool &m_tool;
    const QStringList &m_arguments;
    t_check &m_check;
    qsizetype m_at = 0;
};

} // namespace

QString upload_arguments_refusal(const QString &executable, const QStringList &arguments,
                                 const t_upload_bounds &bounds)
{
    // Every argument is screened before any tool reading, so the characters are refused for
    // scripts too.
    for (const QString &argument : arguments) {
        if (display_safe_text(argument) != argument)
            return refusal_start + QStringLiteral("holds a control or direction character in %1.").arg(quoted(argument));
    }
    t_check check{bounds};
    if (const t_tool *tool = listed_tool(executable)) {
        if (const QString refused = t_reading(*tool, arguments, check).refusal(); !refused.isEmpty())
            return refused;
    } else {
        // A script is left its arguments; among them it must be handed the upload file.
        check.names_upload_file = std::any_of(arguments.cbegin(), arguments.cend(), [&bounds](const QString &argument) {
            return argument.contains(bounds.upload_file);
        });
    }
    // With no upload file nothing has to be named, as for a chip erase; otherwise a line that
    // never named it is refused even if every argument passed.
    if (bounds.upload_file.isEmpty() || check.names_upload_file)
        return QString();
    return refusal_start + QStringLiteral("does not name the upload file %1, so the tool would upload nothing.")
                               .arg(quoted(bounds.upload_file));
}
