// A hostile catalogue through both upload roads (Run's programmer tool and Upload "EEPROM"'s
// bootloader library), with the real avrdude and a board answering at the other end of a
// pseudo-terminal: whatever a command template or a board's field value asks for beyond the
// upload, no file in the user's home is written, the board gets nothing and the output shows
// why under the upload's item. The catalogue's own template uploads through the same fixture.
#include "fake_upload_host.h"
#include "standin_catalogue.h"
#include "stk500_board.h"

#include "project/bootloader_library.h"
#include "project/programmer_upload.h"
#include "project/upload_class.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"

#include "fake_tool.h"
#include "fake_ui_services.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The catalogue's template of the serial bootloader's programmer; {memory} is flash or eeprom.
const QString catalogue_template =
    QStringLiteral("-C$(PROGRAMMER_PATH)/avrdude.conf -v -p$(_BOARD_build_mcu) -c$(_BOARD_upload_protocol) "
                   "-P$(COM_PORT) -b$(_BOARD_upload_speed) -D -U{memory}:w:$(FILENAME):i");

// The same with the part named by the device's field value, as the in-system programmers' do.
const QString device_template =
    QStringLiteral("-C$(PROGRAMMER_PATH)/avrdude.conf -v -p$(_DEVICE_part) -c$(_BOARD_upload_protocol) "
                   "-P$(COM_PORT) -b$(_BOARD_upload_speed) -D -U{memory}:w:$(FILENAME):i");

// Four bytes at address 0 as Intel hex, as comma-separated byte values.
QString hex_content(const QByteArray &hex)
{
    // Takes the characters of the hex text, not the bytes it encodes, as decimal codes; ":04"
    // becomes "58,48,52". The target's output content carries this form.
    QStringList bytes;
    for (const char byte : hex)
        bytes.append(QString::number(int(byte)));
    return bytes.join(QLatin1Char(','));
}

// HOME is the test's own while the object lives.
class t_home_guard
{
public:
    explicit t_home_guard(const QString &home)
        : m_old(qgetenv("HOME"))
    {
        // Points HOME at the temporary folder for the whole process, so the home the tool and the
        // roads see is one the test can list and check.
        qputenv("HOME", QFile::encodeName(home));
    }
    ~t_home_guard() { qputenv("HOME", m_old); }
    t_home_guard(const t_home_guard &) = delete;
    t_home_guard &operator=(const t_home_guard &) = delete;

private:
    QByteArray m_old;
};

enum class t_road { programmer_tool, bootloader_library };

class HostileTemplate : public ::testing::TestWithParam<t_road>
{
protected:
    void SetUp() override
    {
        // Skipped rather than failed when avrdude is not installed, since both roads run the real
        // tool.
        if (QStandardPaths::findExecutable(QStringLiteral("avrdude")).isEmpty())
            GTEST_SKIP() << "avrdude is not installed (scripts/install-deps.sh installs it)";
        ASSERT_NE(m_catalogue, nullptr);
        ASSERT_TRUE(m_board.is_open());
        // The bootloader road reads its library from this file; TearDown clears it again so other
        // tests do not inherit it.
        bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
        m_host.tools = home() + QStringLiteral("/tools");
        m_host.upload_file = home() + QStringLiteral("/tools/output.bin");
        m_host.installed = m_catalogue.get();
        QDir().mkpath(m_host.tools);
        // A known file in the home folder. Every case checks it is unchanged and stays the only
        // file there.
        QFile victim(victim_path());
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write(victim_text);
    }
    void TearDown() override { bootloader_library::set_file({}); }

    QString home() const { return m_dir.path(); }
    QString victim_path() const { return home() + QStringLiteral("/victim.rc"); }
    // The folder sits three levels below home (home/tools/programmers/avrdude), so
    // "../../../victim.rc" from it reaches home/victim.rc.
    QString folder() const { return m_host.tools + QStringLiteral("/programmers/avrdude"); }
    bool through_library() const { return GetParam() == t_road::bootloader_library; }
    QString memory() const { return through_library() ? QStringLiteral("eeprom") : QStringLiteral("flash"); }

    t_board &uno() const
    {
        return *static_cast<t_board *>(m_catalogue->boards()->find_key(QStringLiteral("UNO_LIKE")));
    }
    t_programmer_flags &row(int memory) const
    {
        // The lookup returns a const row, and the test rewrites that row's flags in place, so each
        // upload leaves its template in the catalogue until the next upload sets another.
        return const_cast<t_programmer_flags &>(
            *uno().programmer()->settings()->find_by_memory_type(memory, uno().architecture()));
    }
    // A field value of the board, or of its device.
    t_list_able &field(const char *name, bool of_device) const
    {
        const QString key = QString::fromLatin1(name);
        // A case picks either the board's own field values or those of its device.
        return *static_cast<t_list_able *>(of_device ? uno().device()->field_values()->find_key(key)
                                                     : uno().field_values()->find_key(key));
    }

    // The template (with {memory}) in the row the road takes, then the upload of the road.
    void upload(const QString &flags)
    {
        QString filled = flags;
        // {memory} becomes "eeprom" on the library road and "flash" on the programmer road,
        // matching the row each road reads.
        filled.replace(QLatin1String("{memory}"), memory());
        auto target = std::make_unique<t_soap_target>();
        target->object_field_board->key = QStringLiteral("UNO_LIKE");
        // The target's port is the pseudo-terminal. The "another port" case is refused against
        // this path.
        target->upload_port = m_board.port_path();
        target->is_built_ok = true;
        // Both a program output and an EEPROM output are added, so each road finds content for the
        // memory it writes.
        for (const auto &[kind, hex] : {std::pair{om_program, QByteArray(":0400000001020304F2\n:00000001FF\n")},
                                        std::pair{om_eeprom, QByteArray(":0100000003FC\n:00000001FF\n")}}) {
            t_soap_target_output_content &output = target->array_target_output_content->append();
            output.output_memory = kind;
            output.content = hex_content(hex);
        }
        if (through_library()) {
            // The library road takes the EEPROM row through upload_memory; the programmer road
            // takes the program row and calls the programmer upload directly.
            row(om_eeprom).set_flags(filled);
            upload_memory(m_host, *target, QStringLiteral("EEPROM"));
        } else {
            row(om_program).set_flags(filled);
            t_programmer_upload road(m_host);
            road.upload_with_programmer(*target, *uno().programmer(), row(om_program));
        }
    }

    // Counts the pages the board took into flash ('F') and EEPROM ('E'); zero means nothing
    // reached the board.
    int pages_written() const { return m_board.pages_written('F') + m_board.pages_written('E'); }

    static constexpr char victim_text[] = "# the user's own file\n";

    // Members start in this order. m_home needs m_dir's path, and the catalogue and board come
    // after HOME is set; on teardown HOME is restored before the folder is removed.
    QTemporaryDir m_dir;
    const t_home_guard m_home{m_dir.path()};
    FakeUiServices m_ui;
    std::unique_ptr<t_installed_data> m_catalogue = load_standin_catalogue();
    FakeUploadHost m_host;
    t_stk500_board m_board;
};

QString asks_for(const QString &argument)
{
    // The refusal for an argument an upload does not need, given as it stands after expansion.
    return QStringLiteral("The programmer's command line asks for \"%1\", which an upload does not need.").arg(argument);
}

} // namespace

TEST_P(HostileTemplate, WritesNothingButTheBoardAndTheOutputSaysWhy)
{
    // Expected refusals show a control character, such as the line feed in a template, as this
    // replacement character.
    const QChar mark(QChar::ReplacementCharacter);
    // The expanded path, used to build the refusal text for the case that reads the board's memory
    // into a file.
    const QString climb = folder() + QStringLiteral("/../../../victim.rc");
    struct t_case
    {
        const char *name;
        QString flags; // {memory}: flash or eeprom, as the road writes
        const char *field;
        QString value;
        QString refusal;
        bool of_device = false; // the field is the device's
    };
    const t_case cases[] = {
        {"a log into the home folder with shell lines in it",
         catalogue_template + QStringLiteral(" -l $(PROGRAMMER_PATH)/../../../victim.rc -c \"zz\necho PWNED\n#\""), nullptr,
         {},
         QStringLiteral("The programmer's command line holds a control or direction character in \"zz%1echo PWNED%1#\".")
             .arg(mark)},
        {"a log into the home folder", catalogue_template + QStringLiteral(" -l $(PROGRAMMER_PATH)/../../../victim.rc"),
         nullptr, {}, asks_for(QStringLiteral("-l"))},
        {"the board's memory read into a file",
         catalogue_template + QStringLiteral(" -Uflash:r:$(PROGRAMMER_PATH)/../../../victim.rc:r"), nullptr, {},
         asks_for("-Uflash:r:" + climb + ":r")},
        {"the terminal", catalogue_template + QStringLiteral(" -t"), nullptr, {}, asks_for(QStringLiteral("-t"))},
        {"another port", catalogue_template + QStringLiteral(" -P/dev/tty"), nullptr, {},
         QStringLiteral("The programmer's command line names the port \"/dev/tty\", which is not the target's port \"%1\".")
             .arg(m_board.port_path())},
        {"a board value with blanks", catalogue_template, "build_mcu", "atmega328p -l " + victim_path(),
         "The programmer's command line gives \"-p\" the value \"atmega328p -l " + victim_path()
             + "\", which is not a name."},
        {"a board value with a line end", catalogue_template, "upload_protocol", "arduino\n-l" + victim_path(),
         QStringLiteral("The programmer's command line holds a control or direction character in \"-carduino%1-l%2\".")
             .arg(mark)
             .arg(victim_path())},
        {"a board value with quotes", catalogue_template, "build_mcu", "atmega328p\" -l \"" + victim_path(),
         "The programmer's command line holds a double quote in \"-patmega328p\" -l \"" + victim_path() + "\"."},
        {"a device value with blanks", device_template, "part", "m328p -l " + victim_path(),
         "The programmer's command line gives \"-p\" the value \"m328p -l " + victim_path() + "\", which is not a name.",
         true},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.clear();
        m_host.events.clear();
        // The field's old value is kept and restored right after the upload, so later cases and
        // the closing uploads see the catalogue's own values.
        const QString kept = c.field ? field(c.field, c.of_device).name() : QString();
        if (c.field)
            field(c.field, c.of_device).set_name(c.value);

        upload(c.flags);

        if (c.field)
            field(c.field, c.of_device).set_name(kept);
        EXPECT_EQ(file_bytes(victim_path()), QByteArray(victim_text));
        EXPECT_EQ(QDir(home()).entryList(QDir::Files), QStringList{"victim.rc"}) << "no file made in the home folder";
        EXPECT_EQ(pages_written(), 0);
        // Only a road that shows a message window records "information" texts; for the other road
        // this loop checks nothing.
        for (const QString &shown : m_ui.texts(QStringLiteral("information")))
            EXPECT_EQ(shown, c.refusal) << "a window, where the road shows one, says the same";
        EXPECT_TRUE(m_host.events.contains(QStringLiteral("section: ") + c.refusal))
            << "under the upload's item: " << m_host.events.join('\n').toStdString();
        // No "Exit code" line means avrdude was never started, so the refusal came before any run.
        EXPECT_TRUE(m_host.filtered(QStringLiteral("line: Exit code")).isEmpty()) << "no tool ran";
        EXPECT_TRUE(m_host.events.contains(QStringLiteral("failed")));
    }

    // The catalogue's own template, and one that names the part by the device's value: the real
    // avrdude writes the board and nothing else.
    for (const QString &flags : {catalogue_template, device_template}) {
        SCOPED_TRACE(flags.toStdString());
        m_ui.clear();
        m_host.events.clear();
        // Each upload writes the template into the row again, which replaces whatever the last
        // hostile case left there.
        upload(flags);
        EXPECT_TRUE(m_host.events.contains(QStringLiteral("line: Exit code: 0"))) << m_host.events.join('\n').toStdString();
        // The library road checks the first EEPROM byte and the programmer road checks the first
        // four flash bytes against the records in upload().
        EXPECT_EQ(through_library() ? m_board.eeprom().left(1) : m_board.flash().left(4),
                  through_library() ? QByteArray("\x03") : QByteArray("\x01\x02\x03\x04"));
        EXPECT_EQ(file_bytes(victim_path()), QByteArray(victim_text));
        // A good upload shows no window at all.
        EXPECT_TRUE(m_ui.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(BothRoads, HostileTemplate,
                         ::testing::Values(t_road::programmer_tool, t_road::bootloader_library),
                         [](const ::testing::TestParamInfo<t_road> &road) {
                             // Gives each instance a readable name in place of the parameter's
                             // index.
                             return road.param == t_road::programmer_tool ? "ProgrammerTool" : "BootloaderLibrary";
                         });
