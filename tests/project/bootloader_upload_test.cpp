// The upload through the bootloader library (our libbootloaders.so, loaded by absolute path)
// with the stand-in's catalogue and a fake avrdude, and Save Hex.
#include "fake_upload_host.h"
#include "linked_port.h"
#include "port_cases.h"
#include "standin_catalogue.h"
#include "stk500_board.h"

#include "project/bootloader_library.h"
#include "project/command_template.h"
#include "project/create_programmer.h"
#include "project/programmer_software.h"
#include "project/save_output.h"
#include "project/upload_class.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"
#include "tables/utility_routines.h"

#include "fake_tool.h"
#include "left_behind.h"
#include "fake_ui_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Each test gets a new temporary folder, fake window services, a newly loaded catalogue and a fake
// upload host, all built again for every test, so changes a test makes to the catalogue's rows or
// programmers stay within that test.
class BootloaderUpload : public ::testing::Test
{
protected:
    // SetUp runs after the members are built, so the temporary folder and the catalogue already
    // exist when the host is pointed at paths inside that folder and at the catalogue.
    void SetUp() override
    {
        // If the catalogue did not load, the test stops here, before any step dereferences it.
        ASSERT_NE(m_catalogue, nullptr);
        // Set again for every test because one test points the loader at a file that does not
        // exist.
        bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
        m_host.tools = path(QStringLiteral("tools dir"));
        m_host.upload_file = path(QStringLiteral("upload file.bin"));
        m_host.installed = m_catalogue.get();
    }

    // Every file a test makes lands in the temporary folder, which goes away with the fixture.
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // The fake avrdude is written here, and the EEPROM test checks that the upload reports this
    // same folder as the programmer's folder.
    QString avrdude_folder() const { return m_host.tools + QStringLiteral("/programmers/avrdude"); }

    // A target of the board with a program and an EEPROM output, and an ELF image when asked.
    std::unique_ptr<t_soap_target> target(const QString &board, const QString &port, bool with_elf = false) const
    {
        auto made = std::make_unique<t_soap_target>();
        made->object_field_board->key = board;
        made->object_field_compiler->key = QStringLiteral("AVR_GCC");
        made->upload_port = port;
        // An output's content is its bytes as comma-separated decimal numbers: "1,2,3" reaches the
        // upload file as the bytes 01 02 03, and Save Hex writes "58,48,48,10" as ":00" and a
        // newline. The program output is item 0 and the EEPROM output is item 1, and the tests
        // take or replace items by those positions.
        std::vector<std::pair<t_soap_output_memory, QString>> outputs{{om_program, QStringLiteral("58,48,48,10")},
                                                     {om_eeprom, QStringLiteral("1,2,3")}};
        // The ELF output is appended last, so items 0 and 1 stay the program and the EEPROM
        // outputs.
        if (with_elf)
            outputs.emplace_back(om_elf, QStringLiteral("127,69,76,70"));
        for (const auto &[memory, content] : outputs) {
            t_soap_target_output_content &output = made->array_target_output_content->append();
            output.output_memory = memory;
            output.content = content;
        }
        return made;
    }

    // A reference into this fixture's catalogue, so a test can rewrite the EEPROM row's flags, and
    // the next upload uses the new flags.
    t_programmer_flags &eeprom_row() const
    {
        const auto *wiring =
            static_cast<const t_programmer *>(m_catalogue->programmers()->find_key(QStringLiteral("WIRING_KEY")));
        return *wiring->settings()->find_by_memory_type(om_eeprom, nullptr);
    }

    // The members are built in this order, so the folder exists before m_log's initializer calls
    // path().
    QTemporaryDir m_dir;
    FakeUiServices m_ui;
    std::unique_ptr<t_installed_data> m_catalogue = load_standin_catalogue();
    FakeUploadHost m_host;
    // The logging tool writes its arguments here. Tests delete the file between cases, so whether
    // it exists shows whether a tool ran.
    const QString m_log = path(QStringLiteral("arguments.log"));
};

} // namespace

TEST_F(BootloaderUpload, AnEepromUploadReachesTheBoardsProgrammerThroughTheLibrary)
{
    // The fake tool logs its arguments, writes a line to stderr and exits with 3. The upload's
    // result and its "Exit code: 3" line therefore come from the tool itself.
    const QString avrdude =
        write_logging_tool(avrdude_folder(), QStringLiteral("avrdude"), m_log, "echo 'avrdude done' >&2\nexit 3");
    std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), QStringLiteral("ttyACM0"));

    // upload_memory returns the tool's exit code, so a nonzero code from the tool means a failed
    // upload.
    EXPECT_EQ(upload_memory(m_host, *uno, QStringLiteral("EEPROM")), 3);

    // The port "ttyACM0" reaches the tool as -P/dev/ttyACM0. $(PROGRAMMER_PATH) becomes the
    // avrdude folder, and $(FILENAME) becomes the host's upload file.
    const QStringList arguments{"-C" + avrdude_folder() + "/avrdude.conf", "-v", "-patmega328p", "-carduino",
                                "-P/dev/ttyACM0", "-b115200", "-D", "-Ueeprom:w:" + m_host.upload_file + ":i"};
    EXPECT_EQ(logged_arguments(m_log), arguments);
    EXPECT_EQ(file_bytes(m_host.upload_file), QByteArray("\x01\x02\x03"));
    // The task and the item open and the host turns busy before the command is shown. The exit
    // code 3 leads to "failed", and the task ends before the host stops being busy.
    EXPECT_EQ(m_host.events,
              (QStringList{"task: Uploading Memory : Uno , EEPROM (1)", "item: Uno (1)", "busy", "continue",
                           "section: " + command_display_text(avrdude, arguments), "line: avrdude done",
                           "line: Exit code: 3", "failed", "end task", "not busy"}));
    // A failing exit code alone opens no window.
    EXPECT_TRUE(m_ui.calls.empty());

    // What went to the library: the template with the board's values, the programmer's folder.
    t_upload_class upload(m_host);
    // Running t_upload_class directly exposes what it handed to the library, which upload_memory
    // does not return.
    EXPECT_EQ(upload.run(*uno, QStringLiteral("EEPROM")), 3);
    // The board's values are already in the template, while $(PROGRAMMER_PATH), $(COM_PORT) and
    // $(FILENAME) are still placeholders at this point.
    const QString filled = QStringLiteral("-C$(PROGRAMMER_PATH)/avrdude.conf -v -patmega328p -carduino -P$(COM_PORT) "
                                          "-b115200 -D -Ueeprom:w:$(FILENAME):i");
    EXPECT_EQ(upload.command_template(), filled);
    EXPECT_EQ(upload.programmer_folder(), avrdude_folder());
    // The command line is the executable in the programmer's folder, one blank, then the template
    // as it is.
    EXPECT_EQ(upload.command_line(), avrdude_folder() + QStringLiteral("/avrdude ") + filled);
}

TEST_F(BootloaderUpload, EveryShippedBoardUploadsEveryMemoryItsProgrammerListsAndRefusesTheOthers)
{
    // The board's port is the lasting name of a virtual serial port: the library's tool gets
    // the device it leads to.
    const t_linked_port port;
    // Without a pseudo-terminal there is no port to give, so the test stops here instead of
    // failing on every board.
    ASSERT_FALSE(port.device().isEmpty()) << "no pseudo-terminal or no /dev/shm here";
    int uploads = 0;
    // Every board in the catalogue is paired with every memory name, and each pair runs one upload
    // through its own programmer.
    for (int b = 0; b < m_catalogue->boards()->count(); ++b) {
        const auto *board = static_cast<const t_board *>(m_catalogue->boards()->item(b));
        const t_programmer *own = board->programmer();
        ASSERT_NE(own, nullptr);
        // An empty executable name marks a program that runs on this PC rather than in the
        // library, so no fake tool is written for it.
        const QString executable = create_programmer(own->key())->get_exe_name();
        const QString folder = m_host.tools + QStringLiteral("/programmers/") + own->exe_path();
        if (!executable.isEmpty())
            write_logging_tool(folder, executable, m_log);
        for (const QString &memory : t_programmer_flags::memory_names()) {
            SCOPED_TRACE((board->key() + " with " + own->key() + ", " + memory).toStdString());
            // The recorders are reset and the log and upload file deleted, so each pair's checks
            // see only what its own upload did.
            m_ui.clear();
            m_host.events.clear();
            QFile::remove(m_log);
            QFile::remove(m_host.upload_file);
            // The memory's number is its position in memory_names(). A null row means the
            // programmer has no command for that memory on this board's architecture.
            const t_programmer_flags *row = own->settings()->find_by_memory_type(
                t_programmer_flags::memory_names().indexOf(memory), board->architecture());
            // The ELF output is included, so a memory named after it finds an output rather than
            // failing for want of one.
            std::unique_ptr<t_soap_target> built = target(board->key(), port.link(), true);

            t_upload_class upload(m_host);
            m_host.continuing = true; // as the upload's task sets it
            const int result = upload.run(*built, memory);

            if (!row) {
                // No command for the memory: nothing runs, the upload fails and says why.
                EXPECT_EQ(result, -1);
                EXPECT_EQ(m_ui.texts(QStringLiteral("information")),
                          QStringList{QStringLiteral("Programmer settings could not be located")});
                EXPECT_EQ(m_host.filtered(QStringLiteral("section: ")),
                          QStringList{QStringLiteral("Programmer settings could not be located")});
                EXPECT_FALSE(QFile::exists(m_log));
                EXPECT_FALSE(QFile::exists(m_host.upload_file));
                continue;
            }
            // "$(_" begins a board-field placeholder. One left in the template means a field of
            // the board had no value.
            EXPECT_FALSE(upload.command_template().contains(QLatin1String("$(_")))
                << "every field value filled: " << upload.command_template().toStdString();
            if (executable.isEmpty()) {
                // A program for this PC is no tool the library runs.
                EXPECT_EQ(result, -4);
                EXPECT_FALSE(QFile::exists(m_log));
                continue;
            }
            // Only uploads that reached the fake tool are counted.
            ++uploads;
            EXPECT_EQ(result, 0) << m_host.events.join('\n').toStdString();
            const QStringList arguments = logged_arguments(m_log);
            const QString joined = arguments.join(QLatin1Char(' '));
            EXPECT_FALSE(arguments.isEmpty());
            // Neither a whole placeholder nor the tail of a half-replaced one may reach the tool.
            EXPECT_FALSE(joined.contains(QLatin1String("$(")) || joined.contains(QLatin1String("(_")))
                << "a placeholder is left: " << joined.toStdString();
            EXPECT_TRUE(joined.contains(m_host.upload_file));
            // The device shows up in the arguments exactly when the row's flags use the port
            // placeholder, so a row without it is given no port.
            EXPECT_EQ(joined.contains(port.device()), row->flags().contains(placeholder::com_port));
            // Only the device the link leads to is passed on, never the link's own name, and
            // upload.port() reports that device.
            EXPECT_FALSE(joined.contains(port.link()));
            EXPECT_EQ(upload.port(), port.device());
            EXPECT_TRUE(m_ui.calls.empty());
        }
    }
    // With a floor of nine, a catalogue change that turns uploads into refusals or PC-side
    // programs fails here.
    EXPECT_GE(uploads, 9) << "the AVR boards' program and EEPROM, the Due's, the Maple's, the LaunchPad's two";
}

TEST_F(BootloaderUpload, TheBreadboardsDevicePartReachesTheRealAvrdudeAndTheBoard)
{
    // This test needs a real avrdude on the PATH; without one it is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("avrdude")).isEmpty())
        GTEST_SKIP() << "avrdude is not installed (scripts/install-deps.sh installs it)";
    // The breadboard's ATmega328P programmed through an Arduino as ISP, whose templates name the
    // part by the device's field value, at the other end of a pseudo-terminal.
    t_stk500_board board;
    // The emulated board must have its pseudo-terminal open before its port_path() is put into the
    // target.
    ASSERT_TRUE(board.is_open());
    // Only this fixture's catalogue is changed: the breadboard board is given the Arduino as ISP
    // programmer.
    auto *breadboard = static_cast<t_board *>(m_catalogue->boards()->find_key(QStringLiteral("BREADBOARD_328P")));
    breadboard->set_programmer(
        static_cast<t_programmer *>(m_catalogue->programmers()->find_key(QStringLiteral("arduino_isp_key"))));
    std::unique_ptr<t_soap_target> built = target(QStringLiteral("BREADBOARD_328P"), board.port_path());
    // Three bytes at address 0 as Intel hex.
    QStringList hex;
    // Each character of the hex text becomes its decimal value, which is the same comma-separated
    // form the outputs use, so the EEPROM output now holds Intel hex text.
    for (const char byte : QByteArray(":03000000010203F7\n:00000001FF\n"))
        hex.append(QString::number(int(byte)));
    // Item 1 is the EEPROM output, and it is replaced by the hex record.
    built->array_target_output_content->get_item(1).content = hex.join(QLatin1Char(','));

    EXPECT_EQ(upload_memory(m_host, *built, QStringLiteral("EEPROM")), 0) << m_host.events.join('\n').toStdString();

    const QStringList sections = m_host.filtered(QStringLiteral("section: "));
    // One section means the upload showed exactly one command.
    ASSERT_EQ(sections.size(), 1);
    // The part name in this command comes from the device's field value, and the port is the
    // emulated board's terminal.
    EXPECT_TRUE(sections.first().contains(QStringLiteral(" -pm328p -cstk500v1 -P") + board.port_path() + " -b19200 "))
        << sections.first().toStdString();
    // The board's EEPROM starts with the three data bytes of the hex record, so the bytes crossed
    // the port.
    EXPECT_EQ(board.eeprom().left(3), QByteArray("\x01\x02\x03"));
    EXPECT_TRUE(m_ui.calls.empty());
}

TEST_F(BootloaderUpload, NothingIsCalledWithoutAPortAnOutputOrTheLibrary)
{
    // The tool is in place, so any run that was wrongly allowed would leave the log behind.
    write_logging_tool(avrdude_folder(), QStringLiteral("avrdude"), m_log);
    // One refusal case: the target's port, the memory asked for, EEPROM flags that replace the
    // catalogue's, whether to remove the EEPROM output, and the single information text expected.
    struct t_case
    {
        const char *name;
        QString port;
        QString memory;
        QString flags; // of the EEPROM row; empty: as in the catalogue
        bool drop_eeprom;
        QString message;
    };
    // Each case must be refused before any tool runs. The second case shows that the bare word
    // COM_PORT, without $( ), still counts as needing a port.
    const t_case cases[] = {
        {"no port for a template that needs one", QString(), QStringLiteral("EEPROM"), QString(), false,
         QStringLiteral("Please select a COM port before uploading.")},
        {"the bare text COM_PORT needs a port too", QString(), QStringLiteral("EEPROM"),
         QStringLiteral("-P COM_PORT -Ueeprom:w:$(FILENAME):i"), false,
         QStringLiteral("Please select a COM port before uploading.")},
        {"no output of the memory", QStringLiteral("ttyACM0"), QStringLiteral("EEPROM"), QString(), true,
         QStringLiteral("The target has no EEPROM output to upload.")},
        {"a memory name in other letter case is no memory", QStringLiteral("ttyACM0"), QStringLiteral("eeprom"), QString(),
         false, QStringLiteral("The target has no PROGRAM output to upload.")},
    };
    // Saved so that each case can start from the catalogue's flags and the row can be restored
    // afterwards.
    const QString catalogue_flags = eeprom_row().flags();
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.clear();
        m_host.events.clear();
        eeprom_row().set_flags(c.flags.isEmpty() ? catalogue_flags : c.flags);
        std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), c.port);
        // Removing item 1 drops the EEPROM output and keeps the program output.
        if (c.drop_eeprom)
            uno->array_target_output_content->take_item(1);

        // Every refusal returns -1, and the host ends no longer busy.
        EXPECT_EQ(upload_memory(m_host, *uno, c.memory), -1);
        EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{c.message});
        EXPECT_FALSE(QFile::exists(m_log));
        EXPECT_EQ(m_host.events.last(), QStringLiteral("not busy"));
    }
    eeprom_row().set_flags(catalogue_flags);

    // A board the catalogue lacks: the lookup's error in the exception window.
    m_ui.clear();
    // The board lookup fails for an unknown key. That error goes to the exception window once, and
    // the upload still ends with the host not busy.
    std::unique_ptr<t_soap_target> stray = target(QStringLiteral("NO_SUCH_BOARD"), QStringLiteral("ttyACM0"));
    EXPECT_EQ(upload_memory(m_host, *stray, QStringLiteral("EEPROM")), -1);
    EXPECT_EQ(m_ui.count(QStringLiteral("exception")), 1);
    EXPECT_EQ(m_host.events.last(), QStringLiteral("not busy"));

    // No library where the program looks for it.
    m_ui.clear();
    // A path inside the temporary folder that does not exist. The next test's SetUp points the
    // loader back at the real library.
    bootloader_library::set_file(path(QStringLiteral("missing/libbootloaders.so")));
    std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), QStringLiteral("ttyACM0"));
    EXPECT_EQ(upload_memory(m_host, *uno, QStringLiteral("EEPROM")), -1);
    // The error text puts a carriage return and a line feed between the message and the path.
    EXPECT_EQ(m_ui.texts(QStringLiteral("error")),
              QStringList{"Could not load library : \r\n" + path(QStringLiteral("missing/libbootloaders.so"))});
    EXPECT_FALSE(QFile::exists(m_log));
}

TEST_F(BootloaderUpload, AnOutputIsPresentByItsMemoryName)
{
    std::unique_ptr<t_soap_target> both = target(QStringLiteral("UNO_LIKE"), QString());
    std::unique_ptr<t_soap_target> program_only = target(QStringLiteral("UNO_LIKE"), QString());
    program_only->array_target_output_content->take_item(1);
    EXPECT_TRUE(has_output_memory(*both, QStringLiteral("EEPROM")));
    // "Program" in mixed case still finds the program output.
    EXPECT_TRUE(has_output_memory(*both, QStringLiteral("Program")));
    EXPECT_TRUE(has_output_memory(*program_only, QStringLiteral("PROGRAM")));
    EXPECT_FALSE(has_output_memory(*program_only, QStringLiteral("EEPROM")));
    EXPECT_FALSE(has_output_memory(*program_only, QStringLiteral("ELF"))) << "any other name asks for EEPROM";
}

TEST_F(BootloaderUpload, SaveHexProposesAPlainFileNameWhateverTheServerNamedThings)
{
    // Each case holds a document name and an extension as the server might send them, and the name
    // Save Hex should propose.
    const struct
    {
        const char *document;
        const char *extension;
        const char *proposed;
    } cases[] = {
        {"blink.project", "elf", "blink.elf"},
        {"blink.project", ".hex", "blink.hex"},
        {"..\\..\\.bashrc.project", "elf", ".bashrc.elf"},
        {"../../evil.project", ".elf", "evil.elf"},
        {"blink.project", "/../../../.profile", "blink"},
        {"blink.project", ".\\..\\x", "blink"},
        {"blink.project", "..", "blink"},
        {"..", "elf", "program.elf"},
        {"a/..", "", "program"},
        {"", ":elf", "program"},
    };
    // The cases show how a name is proposed. Folder parts separated by either slash are dropped.
    // The extension's leading dot is optional, and an extension holding path parts, "..", or a
    // colon is left off. A document that reduces to nothing becomes "program", so "a/.." with an
    // empty extension gives "program".
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.document) + " + " + c.extension);
        const QString proposed = proposed_output_name(QString::fromUtf8(c.document), QString::fromUtf8(c.extension));
        EXPECT_EQ(proposed, QString::fromUtf8(c.proposed));
        // Whatever the inputs, the proposal must also pass the plain-file-name check used
        // elsewhere.
        EXPECT_TRUE(is_plain_file_name(proposed));
    }

    // Through the dialog, with the catalogue's extension.
    m_host.key.document = QStringLiteral("..\\..\\blink.project");
    auto *compiler = static_cast<t_compiler *>(m_catalogue->compilers()->find_key(QStringLiteral("AVR_GCC")));
    ASSERT_NE(compiler, nullptr);
    // The compiler's extension is made of path parts, so the dialog proposes "blink" without it.
    compiler->set_elf_ext(QStringLiteral("/../../x"));
    std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), QString());
    // No answer is queued, so the fake dialog cancels and nothing is saved.
    EXPECT_FALSE(save_output_with_dialog(m_host, *uno)) << "cancelled";
    EXPECT_EQ(m_ui.texts(QStringLiteral("save_file")), QStringList{"blink|elf"});
}

TEST_F(BootloaderUpload, SaveHexWritesTheProgramOutput)
{
    std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), QString());
    const QString saved = path(QStringLiteral("saved.elf"));

    // Through the save dialog, which proposes the project's name with the compiler's extension.
    m_ui.save_file_answers = {saved};
    EXPECT_TRUE(save_output_with_dialog(m_host, *uno));
    EXPECT_EQ(m_ui.texts(QStringLiteral("save_file")), QStringList{"blink.elf|elf"});
    EXPECT_EQ(file_bytes(saved), QByteArray(":00\n"));

    m_ui.clear();
    QFile::remove(saved);
    // The queue is now empty, so the dialog cancels and the earlier file is not written again.
    EXPECT_FALSE(save_output_with_dialog(m_host, *uno)) << "cancelled";
    EXPECT_FALSE(QFile::exists(saved));

    // With no such compiler, the lookup's error shows once and the dialog never opens. The one
    // recorded save_file call is the cancelled one before this.
    uno->object_field_compiler->key = QStringLiteral("NO_SUCH_COMPILER");
    EXPECT_FALSE(save_output_with_dialog(m_host, *uno));
    EXPECT_EQ(m_ui.count(QStringLiteral("exception")), 1);
    EXPECT_EQ(m_ui.count(QStringLiteral("save_file")), 1) << "no dialog without the compiler";

    // The failures.
    m_ui.clear();
    // The folder does not exist, so the file cannot be opened.
    EXPECT_FALSE(save_output_locally(*uno, path(QStringLiteral("no folder/saved.elf"))));
    // "x" is no number, so the bytes cannot be read and no file is left behind.
    uno->array_target_output_content->get_item(0).content = QStringLiteral("1,x");
    EXPECT_FALSE(save_output_locally(*uno, saved));
    EXPECT_FALSE(QFile::exists(saved));
    // With the program output removed, the save fails with its own text instead of "Cannot save".
    uno->array_target_output_content->take_item(0);
    EXPECT_FALSE(save_output_locally(*uno, saved));
    const QString cannot_save = QStringLiteral("Cannot save the program locally.\r\nTry executing Ctrl+C in the terminal window?");
    EXPECT_EQ(m_ui.texts(QStringLiteral("error")),
              (QStringList{cannot_save, cannot_save, QStringLiteral("could not locate required output type")}));
}

TEST_F(BootloaderUpload, StopEndsTheLibrarysToolAtOnceAndTheUploadFails)
{
    // The tool tells its process id and waits for good; the window works on meanwhile, and a
    // Stop that comes through it (clearing the continue flag) ends the tool.
    write_tool_script(avrdude_folder(), QStringLiteral("avrdude"), read_own_pid + "\necho $pid\nexec sleep 300");
    std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), QStringLiteral("ttyACM0"));
    int tool = 0;
    // The timer fires only while the upload keeps the event loop running as it waits for the tool.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        const QStringList lines = m_host.filtered(QStringLiteral("line: "));
        // It acts once, after the tool's first line, which is its process id, has arrived.
        if (tool != 0 || lines.isEmpty())
            return;
        tool = lines.first().toInt();
        // Clearing the continue flag is what a Stop does.
        m_host.set_continue(false);
    });
    stop.start(10);
    QElapsedTimer clock;
    clock.start();

    EXPECT_EQ(upload_memory(m_host, *uno, QStringLiteral("EEPROM")), -1);

    // Far below the tool's 300-second sleep, so the tool was ended rather than waited out.
    EXPECT_LT(clock.elapsed(), 20000);
    ASSERT_GT(tool, 0);
    // Signal 0 only checks whether the process exists, so the call fails once the tool is gone.
    EXPECT_NE(::kill(tool, 0), 0) << "the tool is gone";
    // A tool ended by Stop is reported with exit code -1.
    EXPECT_EQ(m_host.filtered(QStringLiteral("line: ")).last(), QStringLiteral("Exit code: -1"));
    EXPECT_EQ(m_host.events.mid(m_host.events.size() - 3), (QStringList{"failed", "end task", "not busy"}));
}

TEST_F(BootloaderUpload, APortOfTheSystemsOwnTerminalsNeverReachesTheLibrarysTool)
{
    write_logging_tool(avrdude_folder(), QStringLiteral("avrdude"), m_log);
    const t_port_cases ports;
    // Without any port cases on this system, the test is skipped with the reason port cases gives.
    if (ports.cases().empty())
        GTEST_SKIP() << ports.missing();
    for (const t_port_cases::t_case &port : ports.cases()) {
        SCOPED_TRACE(port.name.toStdString());
        m_ui.clear();
        m_host.events.clear();
        QFile::remove(m_log);
        std::unique_ptr<t_soap_target> uno = target(QStringLiteral("UNO_LIKE"), port.name);
        const int result = upload_memory(m_host, *uno, QStringLiteral("EEPROM"));
        // A name that is no serial port is refused with the same text in a window and under the
        // upload's item, and the tool never runs.
        if (port.state == t_port_state::not_a_serial_port) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{not_a_serial_port_text(port.name)});
            EXPECT_EQ(m_host.filtered(QStringLiteral("section: ")), QStringList{not_a_serial_port_text(port.name)})
                << "under the upload's item too";
            EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(QFile::exists(m_log)) << "the tool ran";
            if (port.state == t_port_state::serial_port) {
                // The tool gets the checked device's canonical path, so a link named as the port
                // is resolved before it reaches the tool.
                EXPECT_TRUE(logged_arguments(m_log).contains("-P" + QFileInfo(port.name).canonicalFilePath()))
                    << "the tool is given the device that was checked, its links followed";
            }
        }
    }
}
