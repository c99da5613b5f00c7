// Command templates: split into arguments first, filled afterwards, so that no value can add
// or split an argument.
#include "project/command_template.h"

#include "tables/quorbix_error.h"

#include <gtest/gtest.h>

namespace {

// The template holds all three value placeholders. The tests below fill it fully, partly, or
// refuse it for its port.
const QString avrdude_template = QStringLiteral(
    "-C$(PROGRAMMER_PATH)/avrdude.conf -v -patmega328p -carduino -P$(COM_PORT) -b115200 -D -Uflash:w:$(FILENAME):i");
// The quoted part stays one argument even though it holds a blank. $(MSPDEBUG_LIB) is replaced
// only when the values ask for it.
const QString mspdebug_template = QStringLiteral("$(MSPDEBUG_LIB) --allow-fw-update \"prog $(FILENAME)\"");

} // namespace

TEST(CommandTemplate, ValuesFillArgumentsButNeverAddOne)
{
    t_command_values all;
    all.com_port = QStringLiteral("/dev/ttyACM0");
    all.programmer_path = QStringLiteral("/opt/my tools/programmers/avrdude");
    all.file_name = QStringLiteral("/home/a b/cache/blink.project");

    t_command_values quote_in_file;
    quote_in_file.file_name = QStringLiteral("/tmp/x\" -e \"y");

    t_command_values placeholder_in_value;
    // The programmer path itself holds a placeholder's text, to show values are not filled a
    // second time.
    placeholder_in_value.programmer_path = QStringLiteral("/p/$(FILENAME)");
    placeholder_in_value.file_name = QStringLiteral("/f.hex");

    t_command_values only_file;
    only_file.file_name = QStringLiteral("/f.hex");

    // Holds the same file as only_file, and also asks for mspdebug's driver.
    t_command_values mspdebug = only_file;
    mspdebug.mspdebug_lib = true;

    t_command_values bare_port;
    // A port given without /dev/ is passed on as it stands.
    bare_port.com_port = QStringLiteral("ttyACM1");

    struct t_case
    {
        const char *name;
        QString text;
        t_command_values values;
        QStringList arguments;
    };
    // Splitting comes before filling. A blank or a quote inside a value therefore stays inside its
    // argument. A filled value is never searched again, so "/p/$(FILENAME)" stays literal in
    // "-C/p/$(FILENAME)/x".
    const t_case cases[] = {
        {"blanks in the folder and the file stay inside their arguments", avrdude_template, all,
         QStringList{"-C/opt/my tools/programmers/avrdude/avrdude.conf", "-v", "-patmega328p", "-carduino",
               "-P/dev/ttyACM0", "-b115200", "-D", "-Uflash:w:/home/a b/cache/blink.project:i"}},
        {"a quote in a value is a plain character", mspdebug_template, quote_in_file,
         QStringList{"$(MSPDEBUG_LIB)", "--allow-fw-update", "prog /tmp/x\" -e \"y"}},
        {"a value is not searched for placeholders", QStringLiteral("-C$(PROGRAMMER_PATH)/x $(FILENAME)"),
         placeholder_in_value, QStringList{"-C/p/$(FILENAME)/x", "/f.hex"}},
        {"a placeholder without a value stays", avrdude_template, only_file,
         QStringList{"-C$(PROGRAMMER_PATH)/avrdude.conf", "-v", "-patmega328p", "-carduino", "-P$(COM_PORT)",
               "-b115200", "-D", "-Uflash:w:/f.hex:i"}},
        {"every occurrence, exact case", QStringLiteral("$(FILENAME):$(FILENAME) $(filename)"), only_file,
         QStringList{"/f.hex:/f.hex", "$(filename)"}},
        {"mspdebug's driver is an argument of its own", mspdebug_template, mspdebug,
         QStringList{"tilib", "--allow-fw-update", "prog /f.hex"}},
        {"a bare port", QStringLiteral("--port=$(COM_PORT)"), bare_port, QStringList{"--port=ttyACM1"}},
    };
    for (const t_case &c : cases)
        EXPECT_EQ(fill_command_template(c.text, c.values), c.arguments) << c.name;
}

TEST(CommandTemplate, AFieldValueFillsItsArgumentWholeOnEveryRoad)
{
    // The board's values as a hostile catalogue might give them.
    const auto fields = [](const QString &argument) {
        // The board's values, with blanks, a newline and an empty text, replace their placeholders
        // inside one argument.
        return QString(argument)
            .replace(QLatin1String("$(_BOARD_build_mcu)"), QLatin1String("m328p -l /home/u/victim.rc"))
            .replace(QLatin1String("$(_BOARD_upload_protocol)"), QLatin1String("arduino\n-t"))
            .replace(QLatin1String("$(_BOARD_empty)"), QString());
    };
    const QString text = QStringLiteral("-p$(_BOARD_build_mcu) -c $(_BOARD_upload_protocol) \"$(_BOARD_empty)\" -P$(COM_PORT)");
    // Each value stays in its own argument. The quoted empty placeholder gives an empty argument
    // rather than none.
    const QStringList arguments{"-pm328p -l /home/u/victim.rc", "-c", "arduino\n-t", "", "-P/dev/ttyACM0"};

    // Filled where the tool's arguments are made.
    t_command_values values;
    values.fill_fields = fields;
    values.com_port = QStringLiteral("/dev/ttyACM0");
    EXPECT_EQ(fill_command_template(text, values), arguments);

    // Filled and handed on as a template (the template tools, the bootloader library), then
    // parted again where the tool's arguments are made.
    t_command_values port_only;
    port_only.com_port = values.com_port;
    // The template text handed on must keep each value grouped, so that splitting it again gives
    // the same five arguments.
    EXPECT_EQ(fill_command_template(fill_each_argument(text, fields), port_only), arguments);

    // A value with a double quote, which no template text can carry, is refused by its argument.
    try {
        fill_each_argument(QStringLiteral("-v -p$(_BOARD_build_mcu)"), [](const QString &argument) {
            return QString(argument).replace(QLatin1String("$(_BOARD_build_mcu)"), QLatin1String("m328p\" -l \"x"));
        });
        ADD_FAILURE() << "a quote was handed on";
    } catch (const t_error &error) {
        EXPECT_EQ(error.text(), QStringLiteral("The programmer's command line holds a double quote in \"-pm328p\" -l \"x\"."));
    }
}

TEST(CommandTemplate, APortThatIsNoPortNameIsRefusedWhereItFillsTheCommand)
{
    // A blank, a leading dash, an empty name, a semicolon and an absolute path outside the device
    // names are each refused, and the message quotes the port.
    for (const char16_t *port : {u"tty ACM0", u"-oProxyCommand=x", u"", u"ttyS0;reboot", u"/etc/passwd"}) {
        t_command_values values;
        values.com_port = QString::fromUtf16(port);
        try {
            fill_command_template(avrdude_template, values);
            ADD_FAILURE() << "accepted " << values.com_port->toStdString();
        } catch (const t_error &error) {
            EXPECT_EQ(error.text(), QStringLiteral("Invalid COM port name: \"%1\"").arg(*values.com_port));
        }
        // The port is only checked when the template uses $(COM_PORT).
        EXPECT_NO_THROW(fill_command_template(QStringLiteral("-cusbasp -Uflash:w:x:i"), values))
            << "a template without a port does not look at it";
    }
}

TEST(CommandTemplate, TheDisplayTextQuotesWhatHoldsBlanksOrQuotes)
{
    // An argument with a blank, an empty argument, or one with a quote is shown in quotes, with
    // the inner quote escaped by a backslash. Plain arguments are shown bare.
    EXPECT_EQ(command_display_text(QStringLiteral("/usr/bin/avrdude"),
                                   QStringList{"-v", "-Uflash:w:/a b.hex:i", "", "q\"x"}),
              QStringLiteral("/usr/bin/avrdude -v \"-Uflash:w:/a b.hex:i\" \"\" \"q\\\"x\""));
    // The program's path is quoted by the same rule when it holds a blank.
    EXPECT_EQ(command_display_text(QStringLiteral("/opt/my tools/bossac"), QStringList()),
              QStringLiteral("\"/opt/my tools/bossac\""));
}
