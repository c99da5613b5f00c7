// The upload through a programmer tool, as the targets panel's Run starts it: the stand-in's
// real catalogue (boards, field values, programmers and their templates), fake tools that log
// their arguments in a tools folder with a blank in its name, and the serial touches watched.
#include "fake_upload_host.h"
#include "linked_port.h"
#include "port_cases.h"
#include "standin_catalogue.h"

#include "project/command_template.h"
#include "project/create_programmer.h"
#include "project/programmer_software.h"
#include "project/programmer_upload.h"
#include "project/settings_tools.h"
#include "project/template_tools.h"

#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"

#include "fake_tool.h"
#include "fake_ui_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <typeinfo>

namespace {

// ":00" and a line feed.
const QString program_bytes = QStringLiteral("58,48,48,10");
const QString eeprom_bytes = QStringLiteral("1,2,3");
const QString elf_bytes = QStringLiteral("127,69,76,70");

// Waits for a program started on its own to leave the file it makes when it is done.
bool wait_for_file(const QString &path)
{
    // The clock bounds the wait to about ten seconds, polling every 20 ms; the last check runs
    // after the loop, so a file that appears just at the deadline still counts as made.
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < 10000)
        QThread::msleep(20);
    return QFile::exists(path);
}

// The tool's last command: make the file.
QByteArray then_make(const QString &path)
{
    // Builds a shell command that opens the path for writing and closes it again, which creates
    // the file; the single quotes keep a path with blanks in it one word.
    return ": > '" + path.toUtf8() + '\'';
}

// Each test gets a fresh temporary folder, a freshly loaded catalogue, and an upload bound to a
// host that records its events, so changes a test makes to catalogue rows or fields last only
// until that test ends.
class ProgrammerUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_catalogue is filled by its member initializer before SetUp runs; asserting here stops
        // the test before anything dereferences a catalogue that failed to load.
        ASSERT_NE(m_catalogue, nullptr);
        // The tools folder name contains a blank, so any command that splits a path on blanks
        // would break the tool lookup and the logged arguments.
        m_host.tools = path(QStringLiteral("tools dir"));
        // Tools that write the upload file are given this name with its suffix made ".hex", which
        // upload_hex() rebuilds; the folder is made below because nothing else creates it.
        m_host.upload_file = path(QStringLiteral("upload dir/output.bin"));
        // The host reads the catalogue through a raw pointer; m_catalogue is declared before
        // m_host and m_upload, so it outlives both.
        m_host.installed = m_catalogue.get();
        QDir().mkpath(path(QStringLiteral("upload dir")));
        // All three serial touches are replaced by recorders that open no device: the 1200-baud
        // touch, the DTR touch carrying a text, and the reopen after the tool. Each records a
        // label and returns done, so the upload goes on as if the port answered.
        m_upload.set_serial_touches(t_serial_touches{
            [this](const QString &device) { return touched(QStringLiteral("1200 ") + device); },
            [this](const QString &device, const QByteArray &text) {
                // The DTR label carries the sent text, so the dfu-util case records "dtr
                // /dev/ttyACM0 5YWC before".
                return touched(QStringLiteral("dtr %1 %2").arg(device, QString::fromLatin1(text)));
            },
            [this](const QString &device) { return touched(QStringLiteral("reopen ") + device); }});
    }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // The cache file depends on the host's tools folder and project key;
    // WhatTheUserOrTheServerNamesStaysInsideItsArgument changes the key and checks where it then
    // lands.
    QString cache_file() const { return cache_file_path(m_host); }
    QString upload_hex() const { return path(QStringLiteral("upload dir/output.hex")); }

    // The folder of a catalogue programmer: tools, "programmers" and its exe_path.
    QString folder_of(const char *programmer_key) const
    {
        return m_host.tools + QStringLiteral("/programmers/") + programmer(programmer_key).exe_path();
    }

    t_programmer &programmer(const char *key) const
    {
        // The list returns its base item type, so the cast relies on the key naming a programmer.
        // The reference is the catalogue's own object, so set_exe_path on it affects every later
        // upload in the same test.
        return *static_cast<t_programmer *>(m_catalogue->programmers()->find_key(QString::fromLatin1(key)));
    }
    t_board &board(const char *key) const
    {
        // Only keys present in the catalogue are passed here; the unknown board key reaches the
        // upload through target(), which stores the key without looking it up.
        return *static_cast<t_board *>(m_catalogue->boards()->find_key(QString::fromLatin1(key)));
    }
    const t_programmer_flags &row(const char *programmer_key, int memory, const char *board_key) const
    {
        // Rows are picked by memory type and the board's architecture, so one programmer can give
        // different command templates on different architectures.
        const t_programmer_flags *found =
            programmer(programmer_key).settings()->find_by_memory_type(memory, board(board_key).architecture());
        // EXPECT rather than ASSERT, because the function must return a reference; the message
        // names the programmer and memory of the missing row.
        EXPECT_NE(found, nullptr) << programmer_key << " has no row " << memory;
        return *found;
    }
    void set_field(const char *board_key, const char *field, const QString &value) const
    {
        t_list_board_field_data *values = board(board_key).field_values();
        // A field's value is stored as the list item's name; the board lives in the catalogue, so
        // the change persists into later uploads and previews of the same test.
        static_cast<t_list_able *>(values->find_key(QString::fromLatin1(field)))->set_name(value);
    }

    // A built target of the board with the three outputs.
    std::unique_ptr<t_soap_target> target(const char *board_key, const QString &port = QString()) const
    {
        // Marked as built with all three outputs, as a target the Run command would upload; tests
        // that need missing or bad content change the outputs afterwards.
        auto made = std::make_unique<t_soap_target>();
        // Only the board key is stored; the upload looks the board up itself, which is how an
        // unknown key reaches the refusal "The target board could not be located".
        made->object_field_board->key = QString::fromLatin1(board_key);
        // The port may be empty, which makes a template with a port ask for one; a bare name such
        // as ttyACM0, which the tools receive as /dev/ttyACM0; or a full path, passed on as it is.
        made->upload_port = port;
        made->is_built_ok = true;
        // Appended in the order program, EEPROM, ELF; NothingRunsOnAStaleOrMissingFile relies on
        // index 0 being the program and index 1 the EEPROM.
        for (const auto &[memory, content] : {std::pair{om_program, program_bytes}, std::pair{om_eeprom, eeprom_bytes},
                                              std::pair{om_elf, elf_bytes}}) {
            t_soap_target_output_content &output = made->array_target_output_content->append();
            output.output_memory = memory;
            output.content = content;
        }
        return made;
    }

    void upload(t_soap_target &target, const char *programmer_key, int memory)
    {
        // The row is looked up with the target's own board key, so the programmer row always
        // matches the architecture of the board being uploaded.
        m_upload.upload_with_programmer(target, programmer(programmer_key),
                                        row(programmer_key, memory, target.object_field_board->key.toLatin1().constData()));
    }

    // Presses Stop once the running tool has written the line, after a look at the upload.
    void stop_after_line(const QString &line, const std::function<void()> &look = {})
    {
        // Parenting to m_timers deletes every poll timer with the fixture; each call adds one more
        // timer.
        auto *poll = new QTimer(&m_timers);
        // The timer can only fire while upload_with_programmer has not yet returned because the
        // upload keeps processing events while the tool runs; the lambda then presses Stop from
        // inside that wait.
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, line, look] {
            // The host records every output line of the tool as an event with the "line: " prefix.
            if (!m_host.events.contains(QStringLiteral("line: ") + line))
                return;
            // Stopping the poll first keeps Stop from being pressed twice if the line is still
            // present on the next tick.
            poll->stop();
            if (look)
                look();
            // After Stop the tool's end is reported as "Exit code: -1", which
            // StopEndsTheRunningTool checks.
            m_upload.stop_execution();
        });
        poll->start(10);
    }

    // The serial touches, each noted with whether the tool had run yet.
    t_touch_result touched(const QString &what)
    {
        // The logging script writes m_log when it runs, so a touch labelled "before" came before
        // the tool and one labelled "after" came later; tests remove m_log before each upload for
        // this to hold.
        m_touches.append(what + (QFile::exists(m_log) ? QStringLiteral(" after") : QStringLiteral(" before")));
        // Every recorded touch reports success, so no upload is ever refused here because a port
        // did not answer.
        return t_touch_result::done;
    }

    QTemporaryDir m_dir;
    // Collects the messages, beeps, confirmations and exceptions the upload raises; tests read
    // them through texts(), count() and calls, and confirm_answers scripts the replies.
    FakeUiServices m_ui;
    // Loaded at construction, before SetUp and before m_host and m_upload, which are declared
    // after it.
    std::unique_ptr<t_installed_data> m_catalogue = load_standin_catalogue();
    FakeUploadHost m_host;
    // Bound to m_host at construction; m_host is declared first, so it exists when the upload
    // takes it.
    t_programmer_upload m_upload{m_host};
    // path() reads m_dir, which is declared first and so is already made when this initializer
    // runs.
    const QString m_log = path(QStringLiteral("arguments.log"));
    QStringList m_touches;
    // Owner of the poll timers made by stop_after_line.
    QObject m_timers;
};

} // namespace

// The factory's keys are matched exactly: each of the sixteen gives one concrete type and
// executable name, and the two console keys give an empty name because the uploaded program runs
// itself.
TEST(ProgrammerTools, TheFactoryKnowsSixteenKeysExactly)
{
    struct t_case
    {
        const char *key;
        const std::type_info &type;
        const char *executable;
    };
    const t_case cases[] = {
        {"WIRING_KEY", typeid(t_programmer_dude), "avrdude"},
        {"CHIPKIT_KEY", typeid(t_programmer_dude), "avrdude"},
        {"BOSSAC_KEY", typeid(t_programmer_bossac), "bossac"},
        {"ARDUINO_INTEL_X86", typeid(t_programmer_galileo), "bash"},
        {"DFUTIL_KEY", typeid(t_programmer_dfutil), "dfu-util"},
        {"MSPDEBUG_KEY", typeid(t_programmer_mspdebug_tilib), "mspdebug"},
        {"WINBATCH_KEY", typeid(t_programmer_winbatch), "winbatch.sh"},
        {"IDE_CONSOLE_KEY", typeid(t_programmer_exec_ide_console), ""},
        {"IDE_LINUX_CONSOLE_KEY", typeid(t_programmer_exec_linux_ide_console), ""},
        {"atprogram_avrispmk2_key", typeid(t_programmer_atprogram_avrispmk2), "atprogram"},
        {"arduino_isp_key", typeid(t_programmer_arduino_isp), "avrdude"},
        {"avrispmk2_key", typeid(t_programmer_avrispmk2), "avrdude"},
        {"avrisp_key", typeid(t_programmer_avrisp), "avrdude"},
        {"parallel_programmer_key", typeid(t_programmer_parallel_programmer), "avrdude"},
        {"usb_asp_key", typeid(t_programmer_usb_asp), "avrdude"},
        {"usb_tiny_isp_key", typeid(t_programmer_usb_tiny_isp), "avrdude"},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.key);
        const std::unique_ptr<t_programmer_software> tool = create_programmer(QString::fromLatin1(c.key));
        ASSERT_NE(tool, nullptr);
        const t_programmer_software &made = *tool;
        // typeid on the dereferenced object yields its dynamic type, so a subclass or base of the
        // expected type fails the check.
        EXPECT_TRUE(typeid(made) == c.type) << typeid(made).name();
        EXPECT_EQ(tool->get_exe_name(), QString::fromLatin1(c.executable));
    }
    const std::unique_ptr<t_programmer_software> made = create_programmer(QStringLiteral("DFUTIL_KEY"));
    const auto *dfutil = dynamic_cast<const t_programmer_dfutil *>(made.get());
    ASSERT_NE(dfutil, nullptr);
    // This text is what the DTR touch sends for dfu-util, as the "dtr /dev/ttyACM0 5YWC before"
    // touch in the next test shows.
    EXPECT_EQ(dfutil->reset_text(), QByteArray("5YWC"));

    // A case change, an empty key, a leading blank or a tool's own name all give no programmer.
    for (const char *key : {"USB_ASP_KEY", "wiring_key", "", " WIRING_KEY", "avrdude"})
        EXPECT_EQ(create_programmer(QString::fromLatin1(key)), nullptr) << key;
}

// For each programmer, board and memory, the tool must receive exactly the listed arguments, the
// port must be touched exactly as listed, and the output must land in the file the command names.
TEST_F(ProgrammerUpload, EachToolRunsWithExactlyItsArgumentsAndTouches)
{
    struct t_case
    {
        const char *programmer;
        const char *board;
        int memory;
        QString port;
        QString executable;
        // {folder} is the programmer's folder, {cache} the project's cache file, {upload} the
        // client's upload file made ".hex".
        QStringList arguments;
        QStringList touches;
    };
    const QString avrdude = QStringLiteral("avrdude");
    // Tools that reset the board over serial touch it at 1200 baud before the tool runs and reopen
    // the port after it, hence the "before" and "after" labels.
    const QStringList serial_touch{QStringLiteral("1200 /dev/ttyACM0 before"), QStringLiteral("reopen /dev/ttyACM0 after")};
    // A bare port such as ttyACM0 becomes /dev/ttyACM0 while /dev/ttyUSB1 passes unchanged;
    // dfu-util touches the port only when one is set; mspdebug adds --allow-fw-update for the
    // program but not for the ELF; the settings tools write {upload}, the template tools {cache}.
    const t_case cases[] = {
        {"WIRING_KEY", "UNO_LIKE", om_program, "ttyACM0", avrdude,
         {"-C{folder}/avrdude.conf", "-v", "-patmega328p", "-carduino", "-P/dev/ttyACM0", "-b115200", "-D",
          "-Uflash:w:{cache}:i"},
         serial_touch},
        {"WIRING_KEY", "NANO_LIKE", om_eeprom, "/dev/ttyUSB1", avrdude,
         {"-C{folder}/avrdude.conf", "-v", "-patmega328p", "-carduino", "-P/dev/ttyUSB1", "-b57600", "-D",
          "-Ueeprom:w:{cache}:i"},
         {"1200 /dev/ttyUSB1 before", "reopen /dev/ttyUSB1 after"}},
        {"BOSSAC_KEY", "DUE_LIKE", om_program, "ttyACM0", "bossac",
         {"-i", "-d", "--port=/dev/ttyACM0", "--usb-port=false", "-e", "-w", "-v", "-b", "{cache}", "-R"}, serial_touch},
        {"DFUTIL_KEY", "MAPLE_LIKE", om_program, "ttyACM0", "dfu-util",
         {"-d", "1eaf:0003", "-a", "1", "-D", "{cache}", "-R"}, {"dtr /dev/ttyACM0 5YWC before"}},
        {"DFUTIL_KEY", "MAPLE_LIKE", om_program, "", "dfu-util", {"-d", "1eaf:0003", "-a", "1", "-D", "{cache}", "-R"}, {}},
        {"MSPDEBUG_KEY", "LAUNCHPAD_G2", om_program, "", "mspdebug", {"tilib", "--allow-fw-update", "prog {cache}"}, {}},
        {"MSPDEBUG_KEY", "LAUNCHPAD_G2", om_elf, "", "mspdebug", {"tilib", "prog {cache}"}, {}},
        {"ARDUINO_INTEL_X86", "PC_HOST", om_program, "ttyS0", "bash", {"{folder}/upload.sh", "{cache}", "/dev/ttyS0"}, {}},
        {"usb_asp_key", "BREADBOARD_328P", om_program, "", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cusbasp", "-Uflash:w:{upload}:i"}, {}},
        {"usb_asp_key", "BREADBOARD_328P", om_eeprom, "", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cusbasp", "-Ueeprom:w:{upload}:i"}, {}},
        {"arduino_isp_key", "BREADBOARD_328P", om_program, "ttyACM0", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cstk500v1", "-P/dev/ttyACM0", "-b19200", "-Uflash:w:{upload}:i"}, {}},
        {"avrispmk2_key", "BREADBOARD_328P", om_program, "", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cavrispmkII", "-Pusb", "-Uflash:w:{upload}:i"}, {}},
        {"avrisp_key", "BREADBOARD_328P", om_program, "ttyUSB0", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cavrisp", "-P/dev/ttyUSB0", "-Uflash:w:{upload}:i"}, {}},
        {"parallel_programmer_key", "BREADBOARD_328P", om_program, "", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cbsd", "-Uflash:w:{upload}:i"}, {}},
        {"usb_tiny_isp_key", "BREADBOARD_328P", om_program, "", avrdude,
         {"-C{folder}/avrdude.conf", "-pm328p", "-cusbtiny", "-Uflash:w:{upload}:i"}, {}},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(std::string(c.programmer) + " on " + c.board + ", memory " + std::to_string(c.memory));
        const QString folder = folder_of(c.programmer);
        // The script logs its arguments to m_log and prints "uploaded"; the returned path is the
        // one the displayed command line must start with.
        const QString tool = write_logging_tool(folder, c.executable, m_log, "echo uploaded");
        // The empty upload.sh is needed only by the bash case, whose template names it and which
        // checks it exists; writing it for every case keeps the loop uniform.
        write_tool_script(folder, QStringLiteral("upload.sh"), QByteArray());
        // The shell tool is given its script with links resolved, unlike the plain folder in
        // avrdude's -C option, so both forms are needed.
        const QString canonical_folder = QFileInfo(folder).canonicalFilePath();
        // The fixture is shared by every case of the loop, so logs, files, touches, events and
        // messages are cleared before each upload.
        QFile::remove(m_log);
        QFile::remove(cache_file());
        QFile::remove(upload_hex());
        m_touches.clear();
        m_host.events.clear();
        m_ui.clear();

        std::unique_ptr<t_soap_target> built = target(c.board, c.port);
        upload(*built, c.programmer, c.memory);

        QStringList expected;
        // Taken by value, so the replacements work on a copy and leave the case table intact.
        for (QString argument : c.arguments) {
            // This replacement must come before the general {folder} one; otherwise the script's
            // folder would be replaced with the path whose links are not resolved.
            argument.replace(QLatin1String("{folder}/upload.sh"), canonical_folder + QStringLiteral("/upload.sh"));
            argument.replace(QLatin1String("{folder}"), folder);
            argument.replace(QLatin1String("{cache}"), cache_file());
            argument.replace(QLatin1String("{upload}"), upload_hex());
            expected.append(argument);
        }
        EXPECT_EQ(logged_arguments(m_log), expected);
        EXPECT_EQ(m_touches, c.touches);
        // Whether the tool writes the upload file is read from the case's own template, since only
        // the settings tools name {upload}.
        const bool to_upload_file = c.arguments.join(QLatin1Char(' ')).contains(QLatin1String("{upload}"));
        // Indexed directly by c.memory, so the entries follow the order in which target() lists
        // program, EEPROM and ELF output.
        const QByteArray written[] = {":00\n", "\x01\x02\x03", "\x7f" "ELF"};
        EXPECT_EQ(file_bytes(to_upload_file ? upload_hex() : cache_file()), written[c.memory]);
        // Exactly one section is recorded: the command line as shown to the user, built from the
        // tool path and the same arguments the tool received.
        EXPECT_EQ(m_host.filtered(QStringLiteral("section: ")), QStringList{command_display_text(tool, expected)});
        EXPECT_EQ(m_host.filtered(QStringLiteral("line: ")), (QStringList{"uploaded", "Exit code: 0"}));
        // The streamed message reads calls.front(), which is only evaluated when the expectation
        // fails, that is when calls is not empty.
        EXPECT_TRUE(m_ui.calls.empty()) << m_ui.calls.front().kind.toStdString() << ": "
                                        << m_ui.calls.front().text.toStdString();
    }
}

TEST_F(ProgrammerUpload, EveryShippedBoardUploadsEveryMemoryOfEachProgrammerItsArchitectureLists)
{
    // The board's port is the lasting name of a virtual serial port; every tool, and every
    // serial touch, gets the device it leads to.
    const t_linked_port port;
    ASSERT_FALSE(port.device().isEmpty()) << "no pseudo-terminal or no /dev/shm here";
    // Every tool's last command makes this file, which is waited for because some tools, like the
    // batch script, are started on their own and not waited for.
    const QString done = path(QStringLiteral("done"));
    int uploads = 0;
    for (int b = 0; b < m_catalogue->boards()->count(); ++b) {
        const auto *board = static_cast<const t_board *>(m_catalogue->boards()->item(b));
        ASSERT_NE(board->architecture(), nullptr) << board->key().toStdString();
        const t_list_programmer *programmers = board->architecture()->programmers();
        for (int p = 0; p < programmers->count(); ++p) {
            const auto *shipped = static_cast<const t_programmer *>(programmers->item(p));
            const std::unique_ptr<t_programmer_software> tool = create_programmer(shipped->key());
            ASSERT_NE(tool, nullptr) << shipped->key().toStdString();
            // A program for this PC runs itself, with no arguments of a template.
            if (tool->get_exe_name().isEmpty())
                continue;
            for (int r = 0; r < shipped->settings()->count(); ++r) {
                const auto *listed = static_cast<const t_programmer_flags *>(shipped->settings()->item(r));
                // Only rows for the board's own architecture are uploaded; rows of other
                // architectures belong to other boards.
                if (listed->environment() != board->architecture())
                    continue;
                // The row is looked up again by memory type, the way upload() does, so if two rows
                // share a memory type, the one the lookup returns is the one uploaded.
                const t_programmer_flags &settings_row =
                    *shipped->settings()->find_by_memory_type(listed->memory_type(), board->architecture());
                SCOPED_TRACE((board->key() + " with " + shipped->key() + ", " + settings_row.name()).toStdString());
                const QString folder = m_host.tools + QStringLiteral("/programmers/") + shipped->exe_path();
                // Written before every upload, since the tool name and folder change with each
                // programmer.
                write_logging_tool(folder, tool->get_exe_name(), m_log, then_make(done));
                write_tool_script(folder, QStringLiteral("upload.sh"), QByteArray());
                QFile::remove(m_log);
                QFile::remove(done);
                m_touches.clear();
                m_host.events.clear();
                m_ui.clear();

                std::unique_ptr<t_soap_target> built = target(board->key().toLatin1().constData(), port.link());
                m_upload.upload_with_programmer(*built, *shipped, settings_row);
                ++uploads;

                // Waits up to about ten seconds; the recorded events are printed when the tool
                // never finishes.
                ASSERT_TRUE(wait_for_file(done)) << "the tool ran: " << m_host.events.join('\n').toStdString();
                const QStringList arguments = logged_arguments(m_log);
                const QString joined = arguments.join(QLatin1Char(' '));
                EXPECT_FALSE(arguments.isEmpty());
                // "$(" and "(_" are the marks of a placeholder, so either one in an argument means
                // a placeholder was left unfilled.
                EXPECT_FALSE(joined.contains(QLatin1String("$(")) || joined.contains(QLatin1String("(_")))
                    << "a placeholder is left: " << joined.toStdString();
                // The device appears in the arguments exactly when the row's template has the port
                // placeholder, and never otherwise.
                EXPECT_EQ(joined.contains(port.device()), settings_row.flags().contains(placeholder::com_port));
                EXPECT_FALSE(joined.contains(port.link()));
                for (const QString &touch : std::as_const(m_touches))
                    EXPECT_TRUE(touch.contains(QLatin1Char(' ') + port.device() + QLatin1Char(' '))) << touch.toStdString();
                EXPECT_TRUE(m_host.events.contains(QStringLiteral("ok")));
                EXPECT_TRUE(m_ui.texts(QStringLiteral("information")).isEmpty())
                    << m_ui.texts(QStringLiteral("information")).join('\n').toStdString();
            }
        }
    }
    // Guards against the loops quietly doing little: at least forty board, programmer and row
    // combinations must have uploaded.
    EXPECT_GE(uploads, 40) << "every board of the catalogue, with every programmer of its architecture";
}

TEST_F(ProgrammerUpload, ACommandLineWithoutTheUploadFileRunsNoToolAndFails)
{
    // A row the server left empty, or one that writes nothing: the tool would end with 0.
    for (const char *flags : {"", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cusbasp -e"}) {
        SCOPED_TRACE(flags);
        m_ui.clear();
        m_host.events.clear();
        write_logging_tool(folder_of("usb_asp_key"), QStringLiteral("avrdude"), m_log);
        // The row is the catalogue's own, so setting its flags changes it for the rest of this
        // test.
        const_cast<t_programmer_flags &>(row("usb_asp_key", om_eeprom, "BREADBOARD_328P")).set_flags(QString::fromLatin1(flags));
        std::unique_ptr<t_soap_target> built = target("BREADBOARD_328P");
        upload(*built, "usb_asp_key", om_eeprom);

        // The refusal names upload_hex() because usb_asp is a tool that writes the upload file,
        // not the cache file.
        const QString refusal =
            "The programmer's command line does not name the upload file \"" + upload_hex() + "\", so the tool would upload nothing.";
        EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{refusal});
        EXPECT_TRUE(m_host.events.contains(QStringLiteral("section: ") + refusal));
        EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
        ASSERT_GE(m_host.events.size(), 3);
        // The last three events are "failed", "end task" and "not busy", as the full event lists
        // in other tests show.
        EXPECT_EQ(m_host.events.at(m_host.events.size() - 3), QStringLiteral("failed"));
    }
}

TEST_F(ProgrammerUpload, DebiansBossacTakesTheDuesCommandLineAndLooksForTheBoardOnItsPort)
{
    // The test runs the real bossac, so it is skipped where none is installed.
    if (QStandardPaths::findExecutable(QStringLiteral("bossac")).isEmpty())
        GTEST_SKIP() << "bossac is not installed (scripts/install-deps.sh ide installs bossa-cli)";
    // A port where no board answers: a pseudo-terminal whose other side stays silent, named as
    // it is and by a lasting link to it. bossac looks for the board on the device either way.
    const t_linked_port port;
    ASSERT_FALSE(port.device().isEmpty()) << "no pseudo-terminal or no /dev/shm here";
    // The real touches are used so the pseudo-terminal is actually opened and touched.
    m_upload.set_serial_touches(real_serial_touches());
    // Given either the device or its link, bossac must report the device, which shows the link was
    // resolved before the tool ran.
    for (const QString &named : {port.device(), port.link()}) {
        SCOPED_TRACE(named.toStdString());
        m_host.events.clear();
        std::unique_ptr<t_soap_target> due = target("DUE_LIKE", named);
        upload(*due, "BOSSAC_KEY", om_program);

        const QStringList lines = m_host.filtered(QStringLiteral("line: "));
        EXPECT_TRUE(lines.contains("No device found on " + port.device())) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("Exit code: 1"));
        ASSERT_GE(m_host.events.size(), 3);
        EXPECT_EQ(m_host.events.at(m_host.events.size() - 3), QStringLiteral("failed"));
    }
}

TEST_F(ProgrammerUpload, TheBoardValueFillsTheTextThePortAndFileFillTheirArguments)
{
    // The catalogue's row and board value as in the example every programmer page gives.
    const_cast<t_programmer_flags &>(row("WIRING_KEY", om_program, "UNO_LIKE"))
        .set_flags(QStringLiteral("-p $(_BOARD_build_mcu) -P $(COM_PORT) -U flash:w:$(FILENAME):i"));
    // Fills the _BOARD_build_mcu placeholder; the catalogue's own value gives -patmega328p in the
    // other tests.
    set_field("UNO_LIKE", "build_mcu", QStringLiteral("m328p"));
    const QString tool = write_logging_tool(folder_of("WIRING_KEY"), QStringLiteral("avrdude"), m_log);

    std::unique_ptr<t_soap_target> built = target("UNO_LIKE", QStringLiteral("ttyACM0"));
    upload(*built, "WIRING_KEY", om_program);

    const QStringList arguments{"-p", "m328p", "-P", "/dev/ttyACM0", "-U", "flash:w:" + cache_file() + ":i"};
    EXPECT_EQ(logged_arguments(m_log), arguments);
    // The full sequence: busy, the task opened with the target's name, its item, the section with
    // the command, the tool's exit line, "ok", then the task closed and busy cleared.
    EXPECT_EQ(m_host.events, (QStringList{"busy", "task: Uploading Target : Uno (1)", "item: Uno (1)", "continue",
                                          "section: " + command_display_text(tool, arguments), "line: Exit code: 0",
                                          "ok", "end task", "not busy"}));
    // Once upload returns nothing runs and no programmer object is kept.
    EXPECT_FALSE(m_upload.is_executing());
    EXPECT_EQ(m_upload.running_programmer(), nullptr);

    // The next upload of the project writes the same file.
    QFile::remove(m_log);
    // Uploading the same target again reuses the same cache file, so the arguments match exactly.
    upload(*built, "WIRING_KEY", om_program);
    EXPECT_EQ(logged_arguments(m_log), arguments);
}

TEST_F(ProgrammerUpload, WhatTheUserOrTheServerNamesStaysInsideItsArgument)
{
    const_cast<t_programmer_flags &>(row("WIRING_KEY", om_program, "UNO_LIKE"))
        .set_flags(QStringLiteral("-p $(_BOARD_build_mcu) -P $(COM_PORT) -U flash:w:$(FILENAME):i"));
    write_logging_tool(folder_of("WIRING_KEY"), QStringLiteral("avrdude"), m_log);

    // Ports that are no port names: refused before anything is written or run.
    for (const QString &port : {QStringLiteral("tty ACM0"), QStringLiteral("-oProxyCommand=x"), QStringLiteral("../x")}) {
        SCOPED_TRACE(port.toStdString());
        m_ui.clear();
        std::unique_ptr<t_soap_target> built = target("UNO_LIKE", port);
        upload(*built, "WIRING_KEY", om_program);
        EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{"Invalid COM port name: \"" + port + '"'});
        EXPECT_FALSE(QFile::exists(m_log));
        EXPECT_FALSE(QFile::exists(cache_file()));
        EXPECT_TRUE(m_touches.isEmpty());
    }

    // A document and folder name from the server with blanks, separators and dots: one file
    // name of its own in one argument, in a folder of the project's own.
    m_host.key.folder = QStringLiteral("\\alice\\my projects");
    m_host.key.document = QStringLiteral("../my blink:1.project");
    std::unique_ptr<t_soap_target> built = target("UNO_LIKE", QStringLiteral("ttyACM0"));
    upload(*built, "WIRING_KEY", om_program);
    const QString file = cache_file();
    // "../my blink:1.project" becomes one name: the leading dot is encoded as %2E, "/" as %2F, the
    // blank as %20 and ":" as %3A, while the inner dot stays, so the name can neither climb
    // folders nor start with a dot.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("%2E.%2Fmy%20blink%3A1.project"));
    // The folder's backslashes become path separators under the tools folder's project cache, the
    // leading one giving no empty component.
    EXPECT_TRUE(file.startsWith(m_host.tools + QStringLiteral("/local_project_cache/127.0.0.1_55544/alice/")));
    // value(5) is the sixth argument, the one after "-U", which must be the whole encoded file
    // name in one piece.
    EXPECT_EQ(logged_arguments(m_log).value(5), "flash:w:" + file + ":i");
    EXPECT_EQ(file_bytes(file), QByteArray(":00\n"));

    // A board value fills its argument whole, blanks and all: what it would add to the command
    // stays inside the part's name, which avrdude is then not given.
    m_ui.clear();
    QFile::remove(m_log);
    // A blank in a board value stays inside its argument; the check then refuses "-p" with a value
    // that is not a name rather than running the tool.
    set_field("UNO_LIKE", "build_mcu", QStringLiteral("m328p -F"));
    upload(*built, "WIRING_KEY", om_program);
    EXPECT_EQ(m_ui.texts(QStringLiteral("information")),
              QStringList{"The programmer's command line gives \"-p\" the value \"m328p -F\", which is not a name."});
    EXPECT_FALSE(QFile::exists(m_log));
}

TEST_F(ProgrammerUpload, ANewPortIsAskedForWhenTheTemplateNeedsOne)
{
    write_logging_tool(folder_of("WIRING_KEY"), QStringLiteral("avrdude"), m_log);
    std::unique_ptr<t_soap_target> built = target("UNO_LIKE");

    // port_chosen is still empty, so the port choice is treated as cancelled: only "select port"
    // is recorded, it beeps once, and nothing runs.
    upload(*built, "WIRING_KEY", om_program); // the choice cancelled
    EXPECT_EQ(m_host.events, QStringList{"select port"});
    EXPECT_EQ(m_ui.count(QStringLiteral("beep")), 1);
    EXPECT_FALSE(QFile::exists(m_log));

    m_host.port_chosen = QStringLiteral("ttyACM3");
    upload(*built, "WIRING_KEY", om_program);
    // The chosen port is stored in the target, so later uploads of that target reuse it without
    // asking.
    EXPECT_EQ(built->upload_port, QStringLiteral("ttyACM3"));
    EXPECT_TRUE(logged_arguments(m_log).contains(QStringLiteral("-P/dev/ttyACM3")));

    // A template without a port uploads without one.
    m_host.events.clear();
    // The usb_asp template has no port placeholder, so the breadboard target uploads without a
    // port being asked for.
    write_logging_tool(folder_of("usb_asp_key"), QStringLiteral("avrdude"), m_log);
    std::unique_ptr<t_soap_target> breadboard = target("BREADBOARD_328P");
    upload(*breadboard, "usb_asp_key", om_program);
    EXPECT_FALSE(m_host.events.contains(QStringLiteral("select port")));
    EXPECT_TRUE(m_host.events.contains(QStringLiteral("line: Exit code: 0")));
}

TEST_F(ProgrammerUpload, NothingRunsOnAStaleOrMissingFile)
{
    const QString tool_folder = folder_of("WIRING_KEY");
    write_logging_tool(tool_folder, QStringLiteral("avrdude"), m_log);
    struct t_case
    {
        const char *name;
        int memory;
        QString content; // of the program output; empty: as built
        bool drop_eeprom;
        QString message;
    };
    const t_case cases[] = {
        {"no output of the memory", om_eeprom, QString(), true, QStringLiteral("The target has no EEPROM output to upload.")},
        {"an empty output", om_program, QStringLiteral(" "), false, QStringLiteral("There is no content to upload.")},
        {"an output that is no byte list", om_program, QStringLiteral("1,x"), false,
         QStringLiteral("The content is not a list of byte values: 'x' is not a valid integer value")},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.clear();
        m_host.events.clear();
        // A stale file with known content is put at the cache path, so any write before the
        // refusal would show.
        QDir().mkpath(cache_folder(m_host));
        QFile old(cache_file());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        std::unique_ptr<t_soap_target> built = target("UNO_LIKE", QStringLiteral("ttyACM0"));
        // Index 0 is the program output and index 1 the EEPROM output, in the order target()
        // appends them.
        if (!c.content.isEmpty())
            built->array_target_output_content->get_item(0).content = c.content;
        if (c.drop_eeprom)
            built->array_target_output_content->take_item(1);

        upload(*built, "WIRING_KEY", c.memory);

        EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{c.message});
        EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
        // The stale bytes survive, so content is checked before the cache file is written.
        EXPECT_EQ(file_bytes(cache_file()), QByteArray("old"));
        // Even a refusal ends with busy cleared.
        EXPECT_EQ(m_host.events.last(), QStringLiteral("not busy"));
    }

    // A file that cannot be written: the write's own reason.
    m_ui.clear();
    QFile::remove(cache_file());
    // A folder at the cache file's path makes the write fail; the message starts with "Cannot
    // write" and the path, followed by the write's own reason.
    QDir().mkpath(cache_file());
    std::unique_ptr<t_soap_target> built = target("UNO_LIKE", QStringLiteral("ttyACM0"));
    upload(*built, "WIRING_KEY", om_program);
    ASSERT_EQ(m_ui.count(QStringLiteral("information")), 1);
    EXPECT_TRUE(m_ui.texts(QStringLiteral("information")).first().startsWith("Cannot write " + cache_file()));
    EXPECT_FALSE(QFile::exists(m_log));
}

TEST_F(ProgrammerUpload, RefusalsBeforeTheToolIsMade)
{
    std::unique_ptr<t_soap_target> built = target("UNO_LIKE", QStringLiteral("ttyACM0"));

    // A tool that is neither in the programmer's folder nor on PATH.
    {
        // For this block PATH leads only to an empty folder, so avrdude is found neither in the
        // programmer's folder nor on the PATH.
        const t_path_guard path_guard(path(QStringLiteral("empty")));
        upload(*built, "WIRING_KEY", om_program);
    }
    EXPECT_EQ(m_ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("The upload tool \"avrdude\" is neither in \"%1\" nor on the PATH.")
                              .arg(folder_of("WIRING_KEY"))});
    // The tool is looked for before the cache file is written, so nothing is written for a tool
    // that cannot run.
    EXPECT_FALSE(QFile::exists(cache_file())) << "nothing written for a tool that cannot run";
    EXPECT_EQ(m_host.events.last(), QStringLiteral("not busy"));

    // A board that is not in the catalogue.
    m_ui.clear();
    m_host.events.clear();
    // The unknown board is refused with a beep before any task opens, so no host event is
    // recorded.
    std::unique_ptr<t_soap_target> stray = target("NO_SUCH_BOARD", QStringLiteral("ttyACM0"));
    m_upload.upload_with_programmer(*stray, programmer("WIRING_KEY"), row("WIRING_KEY", om_program, "UNO_LIKE"));
    EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{"The target board could not be located"});
    EXPECT_EQ(m_ui.count(QStringLiteral("beep")), 1);
    EXPECT_TRUE(m_host.events.isEmpty()) << "no task began";

    // A programmer folder from the catalogue that climbs out of the tools folder.
    m_ui.clear();
    // The exe_path climbs out of the programmers folder; avrdude is written at programmers/avrdude
    // so that without the folder check a tool would be found and run.
    programmer("WIRING_KEY").set_exe_path(QStringLiteral("avrdude/../../../bin"));
    write_logging_tool(m_host.tools + QStringLiteral("/programmers/avrdude"), QStringLiteral("avrdude"), m_log);
    upload(*built, "WIRING_KEY", om_program);
    EXPECT_EQ(m_ui.texts(QStringLiteral("information")),
              QStringList{"The programmer's folder \"avrdude/../../../bin\" must lie inside the \"programmers\" folder "
                          "of the tools folder."});
    EXPECT_FALSE(QFile::exists(m_log));

    // A programmer whose key names no tool: the task opens and closes, nothing runs.
    m_host.events.clear();
    // A lowercase key the factory does not know; the row is borrowed from usb_asp because this
    // programmer has none.
    t_programmer unknown;
    unknown.set_key(QStringLiteral("wiring_key"));
    m_upload.upload_with_programmer(*built, unknown, row("usb_asp_key", om_program, "UNO_LIKE"));
    // The unknown key is reported as a line inside the opened task, which then fails and closes.
    EXPECT_EQ(m_host.events, (QStringList{"busy", "task: Uploading Target : Uno (1)", "item: Uno (1)", "continue",
                                          "line: No programmer tool for the key \"wiring_key\".", "failed", "end task",
                                          "not busy"}));
}

TEST_F(ProgrammerUpload, AToolWhosePortIsNoSerialPortRunsNothingAndNoByteReachesThePort)
{
    // The real touches, on a file a project record names as the port: a file in /dev/shm,
    // where every user may make one.
    m_upload.set_serial_touches(real_serial_touches());
    // QTemporaryDir replaces the X's with a unique suffix and removes the folder when the test
    // ends.
    QTemporaryDir shm_dir(QStringLiteral("/dev/shm/qbx-port-XXXXXX"));
    ASSERT_TRUE(shm_dir.isValid());
    // A plain file named like a serial device, which the real touches must reject without writing
    // to it.
    const QString port = shm_dir.filePath(QStringLiteral("ttyACM0"));
    {
        QFile made(port);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // Three programmers whose uploads touch the serial port before running.
    const char *const tools[][2] = {{"WIRING_KEY", "UNO_LIKE"}, {"BOSSAC_KEY", "DUE_LIKE"}, {"DFUTIL_KEY", "MAPLE_LIKE"}};
    for (const auto &[key, board] : tools) {
        SCOPED_TRACE(key);
        m_ui.clear();
        m_host.events.clear();
        write_logging_tool(folder_of(key), create_programmer(QString::fromLatin1(key))->get_exe_name(), m_log);
        std::unique_ptr<t_soap_target> built = target(board, port);
        upload(*built, key, om_program);

        EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{"Not a serial port name : " + port});
        EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
        // The file is still empty, so no touch wrote a byte to it.
        EXPECT_EQ(QFileInfo(port).size(), 0);
        ASSERT_GE(m_host.events.size(), 3);
        EXPECT_EQ(m_host.events.at(m_host.events.size() - 3), QStringLiteral("failed"));
    }
}

TEST_F(ProgrammerUpload, APortOfTheSystemsOwnTerminalsRunsNoTool)
{
    write_logging_tool(folder_of("WIRING_KEY"), QStringLiteral("avrdude"), m_log);
    // Collects the system's own terminal devices with their expected states; where none can be
    // found the test is skipped with the reason.
    const t_port_cases ports;
    if (ports.cases().empty())
        GTEST_SKIP() << ports.missing();
    for (const t_port_cases::t_case &port : ports.cases()) {
        SCOPED_TRACE(port.name.toStdString());
        m_ui.clear();
        m_touches.clear();
        m_host.events.clear();
        QFile::remove(m_log);
        std::unique_ptr<t_soap_target> built = target("UNO_LIKE", port.name);
        upload(*built, "WIRING_KEY", om_program);
        // A terminal that is no serial port is refused both as a message and as a section under
        // the upload's item, before any touch or tool run.
        if (port.state == t_port_state::not_a_serial_port) {
            EXPECT_EQ(m_ui.texts(QStringLiteral("information")), QStringList{not_a_serial_port_text(port.name)});
            EXPECT_EQ(m_host.filtered(QStringLiteral("section: ")), QStringList{not_a_serial_port_text(port.name)})
                << "under the upload's item too";
            EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
            EXPECT_TRUE(m_touches.isEmpty());
        } else {
            EXPECT_TRUE(m_ui.texts(QStringLiteral("information")).isEmpty());
            EXPECT_TRUE(QFile::exists(m_log)) << "the tool ran";
            // For a real serial port the tool gets the device's canonical path, so a link cannot
            // make the tool open something other than what was checked.
            if (port.state == t_port_state::serial_port) {
                EXPECT_TRUE(logged_arguments(m_log).contains("-P" + QFileInfo(port.name).canonicalFilePath()))
                    << "the tool is given the device that was checked, its links followed";
            }
        }
    }
}

TEST_F(ProgrammerUpload, StopEndsTheRunningTool)
{
    // The script prints "started" and then sleeps, so Stop arrives while the tool is running.
    write_tool_script(folder_of("WIRING_KEY"), QStringLiteral("avrdude"), "echo started\nsleep 30");
    std::unique_ptr<t_soap_target> built = target("UNO_LIKE", QStringLiteral("ttyACM0"));
    bool was_executing = false;
    bool had_tool = false;
    // The look runs at the moment "started" appears, capturing whether the upload and the host
    // counted as busy and a programmer was held.
    stop_after_line(QStringLiteral("started"), [&] {
        was_executing = m_upload.is_executing() && m_host.busy;
        had_tool = m_upload.running_programmer() != nullptr;
    });
    upload(*built, "WIRING_KEY", om_program);

    EXPECT_TRUE(was_executing);
    EXPECT_TRUE(had_tool);
    EXPECT_EQ(m_host.filtered(QStringLiteral("line: ")), (QStringList{"started", "Exit code: -1"}));
    EXPECT_FALSE(m_upload.is_executing());
    EXPECT_EQ(m_upload.running_programmer(), nullptr);
    EXPECT_FALSE(m_host.busy);
    // The port is reopened after Stop too; the label is "before" because this script never writes
    // m_log.
    EXPECT_EQ(m_touches.last(), QStringLiteral("reopen /dev/ttyACM0 before")) << "the port is opened once more";

    // Nothing runs: Stop beeps.
    m_ui.clear();
    // With nothing running, Stop only beeps.
    m_upload.stop_execution();
    EXPECT_EQ(m_ui.count(QStringLiteral("beep")), 1);
}

TEST_F(ProgrammerUpload, AProgramForThisPcRunsFromAFolderOfTheUsersOwn)
{
    // The program prints the number of arguments it got and exits with 2, so the expected output
    // shows it got none and the upload fails.
    const QString program = QStringLiteral("#!/bin/sh\necho \"hello from the PC $#\"\nexit 2\n");
    QStringList bytes;
    // The script is turned into the comma-separated decimal byte list that target outputs use; it
    // is plain ASCII, so no byte is negative.
    for (const char byte : program.toUtf8())
        bytes.append(QString::number(int(byte)));
    for (const char *key : {"IDE_CONSOLE_KEY", "IDE_LINUX_CONSOLE_KEY"}) {
        SCOPED_TRACE(key);
        m_host.events.clear();
        QFile::remove(cache_file());
        std::unique_ptr<t_soap_target> built = target("PC_HOST");
        built->array_target_output_content->get_item(0).content = bytes.join(QLatin1Char(','));
        upload(*built, key, om_program);

        // The section shows the cache file itself with no arguments, and exit code 2 makes the
        // upload fail.
        EXPECT_EQ(m_host.events, (QStringList{"busy", "task: Uploading Target : This PC (1)", "item: This PC (1)",
                                              "continue", "section: " + command_display_text(cache_file(), {}),
                                              "line: hello from the PC 0", "line: Exit code: 2", "failed", "end task",
                                              "not busy"}));
        // Both the written program and its folder must have mode 0700, readable, writable and
        // executable by the owner only.
        for (const QString &written : {cache_file(), cache_folder(m_host)}) {
            struct stat status
            {};
            ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0700u) << written.toStdString();
        }
        EXPECT_TRUE(m_ui.calls.empty());
    }

    // A cache folder others may write to: the program is not written there, nor run.
    QFile::remove(cache_file());
    // Giving the group write access to the cache folder makes the upload refuse both to write the
    // program and to run it.
    ASSERT_EQ(::chmod(QFile::encodeName(cache_folder(m_host)).constData(), 0770), 0);
    std::unique_ptr<t_soap_target> built = target("PC_HOST");
    upload(*built, "IDE_CONSOLE_KEY", om_program);
    EXPECT_EQ(m_ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("The folder %1 must be a folder of your own that no one else may write to.")
                              .arg(cache_folder(m_host))});
    EXPECT_FALSE(QFile::exists(cache_file()));
}

TEST_F(ProgrammerUpload, TheAtprogramToolErasesOnlyWhenTheUserAgrees)
{
    // Every run appends its arguments and a "|".
    write_tool_script(folder_of("atprogram_avrispmk2_key"), QStringLiteral("atprogram"),
                      "printf '%s\\0' \"$@\" '|' >> '" + m_log.toUtf8() + "'\nexit 1");
    std::unique_ptr<t_soap_target> built = target("BREADBOARD_328P", QStringLiteral("ttyACM0"));

    // Declining the erase question runs nothing, not even the program step.
    m_ui.confirm_answers = {false};
    upload(*built, "atprogram_avrispmk2_key", om_program);
    EXPECT_EQ(m_ui.texts(QStringLiteral("confirm")), QStringList{"Warning: Completely erase chip - including any bootloader?"});
    EXPECT_FALSE(QFile::exists(m_log));

    m_ui.confirm_answers = {true};
    upload(*built, "atprogram_avrispmk2_key", om_program);
    // Both runs are logged although the erase exits with 1, so a failed erase still leads to the
    // program step, which gets upload_hex() and --verify.
    EXPECT_EQ(logged_arguments(m_log),
              (QStringList{"-t", "avrispmk2", "-d", "atmega328p", "-i", "isp", "chiperase", "|", "-t", "avrispmk2", "-d",
                           "atmega328p", "-i", "isp", "program", "-f", upload_hex(), "--verify", "|"}));
    EXPECT_EQ(file_bytes(upload_hex()), QByteArray(":00\n"));

    // Stop during the erase: the chip is not programmed afterwards.
    QFile::remove(m_log);
    // This script sleeps only when it is asked to erase, so Stop lands during the erase step.
    write_tool_script(folder_of("atprogram_avrispmk2_key"), QStringLiteral("atprogram"),
                      "printf '%s\\0' \"$@\" '|' >> '" + m_log.toUtf8() +
                          "'\ncase \"$*\" in *chiperase*) echo erasing; sleep 30;; esac");
    stop_after_line(QStringLiteral("erasing"));
    m_ui.confirm_answers = {true};
    upload(*built, "atprogram_avrispmk2_key", om_program);
    EXPECT_EQ(logged_arguments(m_log).last(), QStringLiteral("|"));
    // A single "|" shows the program step never started after Stop.
    EXPECT_EQ(logged_arguments(m_log).count(QStringLiteral("|")), 1) << "only the erase ran";
    EXPECT_EQ(m_host.filtered(QStringLiteral("line: ")).last(), QStringLiteral("Exit code: -1"));
}

TEST_F(ProgrammerUpload, TheBatchAndShellToolsRunOnlyScriptsOfTheProgrammersFolder)
{
    // The batch script, started on its own and not waited for.
    const QString done = path(QStringLiteral("done"));
    // The batch script is started on its own, so its end is awaited through the file its last
    // command makes.
    write_logging_tool(folder_of("WINBATCH_KEY"), QStringLiteral("winbatch.sh"), m_log, then_make(done));
    std::unique_ptr<t_soap_target> uno = target("UNO_LIKE", QStringLiteral("ttyACM0"));
    upload(*uno, "WINBATCH_KEY", om_program);
    ASSERT_TRUE(wait_for_file(done));
    // The batch script gets the cache file and the port's device, in that order.
    EXPECT_EQ(logged_arguments(m_log), (QStringList{cache_file(), "/dev/ttyACM0"}));
    // A script started on its own has no pipes to read, so no command line section is recorded.
    EXPECT_TRUE(m_host.filtered(QStringLiteral("section: ")).isEmpty()) << "no pipes, no command line";

    // One from PATH is not taken.
    QFile::remove(m_log);
    // The script is removed from the programmer's folder and a copy is put on PATH, which must not
    // be taken.
    QFile::remove(folder_of("WINBATCH_KEY") + QStringLiteral("/winbatch.sh"));
    const QString bin = path(QStringLiteral("bin"));
    write_logging_tool(bin, QStringLiteral("winbatch.sh"), m_log);
    {
        const t_path_guard path_guard(bin);
        upload(*uno, "WINBATCH_KEY", om_program);
    }
    EXPECT_EQ(m_ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("The batch script \"winbatch.sh\" is not in \"%1\".").arg(folder_of("WINBATCH_KEY"))});

    // bash gets a script of the folder first, never an option or a script elsewhere.
    m_ui.clear();
    write_logging_tool(folder_of("ARDUINO_INTEL_X86"), QStringLiteral("bash"), m_log);
    write_tool_script(path(QStringLiteral("elsewhere")), QStringLiteral("upload.sh"), QByteArray());
    t_programmer_flags &shell_row = const_cast<t_programmer_flags &>(row("ARDUINO_INTEL_X86", om_program, "PC_HOST"));
    std::unique_ptr<t_soap_target> pc = target("PC_HOST");
    // An option for bash, a script climbing out of the folder, a missing script and an empty
    // template are each refused with one message, and bash never runs.
    for (const QString &text : {QStringLiteral("-c \"echo $(FILENAME)\""), QStringLiteral("$(PROGRAMMER_PATH)/../../../elsewhere/upload.sh"),
                                QStringLiteral("$(PROGRAMMER_PATH)/missing.sh"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        m_ui.clear();
        shell_row.set_flags(text);
        upload(*pc, "ARDUINO_INTEL_X86", om_program);
        ASSERT_EQ(m_ui.count(QStringLiteral("information")), 1);
        EXPECT_TRUE(m_ui.texts(QStringLiteral("information")).first().startsWith(
            QStringLiteral("The shell tool runs only a script of the programmer's folder")));
        EXPECT_FALSE(QFile::exists(m_log));
    }
}

TEST_F(ProgrammerUpload, ToolsRunInTheProgrammersFolder)
{
    const QString where = path(QStringLiteral("where"));
    const char *const tools[][4] = {{"WIRING_KEY", "UNO_LIKE", "avrdude", "ttyACM0"},
                                    {"usb_asp_key", "BREADBOARD_328P", "avrdude", ""},
                                    {"DFUTIL_KEY", "MAPLE_LIKE", "dfu-util", ""},
                                    {"WINBATCH_KEY", "UNO_LIKE", "winbatch.sh", "ttyACM0"}};
    for (const auto &[key, board, executable, port] : tools) {
        SCOPED_TRACE(key);
        QFile::remove(where);
        // The working folder is written to a temporary name and then moved, so wait_for_file sees
        // the file only once it is complete.
        write_tool_script(folder_of(key), QString::fromLatin1(executable), "pwd -P > '" + where.toUtf8() + "'.made\nmv '"
                                                                                + where.toUtf8() + "'.made '" + where.toUtf8() + '\'');
        std::unique_ptr<t_soap_target> built = target(board, QString::fromLatin1(port));
        upload(*built, key, om_program);
        ASSERT_TRUE(wait_for_file(where)) << "the batch script runs on its own";
        // Compared with the canonical folder because pwd -P resolves links.
        EXPECT_EQ(file_bytes(where).trimmed(), QFileInfo(folder_of(key)).canonicalFilePath().toUtf8());
    }
}

TEST_F(ProgrammerUpload, AProgrammersFolderThatCannotBeMadeEndsAsAFailedStart)
{
    // The programmers' folder is a file, so no programmer's folder can be made under it; the
    // avrdude on PATH must not run in another folder instead.
    const t_path_guard path_guard(path(QStringLiteral("bin")));
    write_logging_tool(path(QStringLiteral("bin")), QStringLiteral("avrdude"), m_log);
    // The tools folder is made and then "programmers" is made a plain file inside it, so no
    // programmer folder can be created.
    QDir().mkpath(m_host.tools);
    QFile file(m_host.tools + QStringLiteral("/programmers"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A template tool and a settings tool.
    const char *const tools[][3] = {{"WIRING_KEY", "UNO_LIKE", "ttyACM0"}, {"usb_asp_key", "BREADBOARD_328P", ""}};
    for (const auto &[key, board, port] : tools) {
        SCOPED_TRACE(key);
        m_host.events.clear();
        std::unique_ptr<t_soap_target> built = target(board, QString::fromLatin1(port));
        upload(*built, key, om_program);
        const QStringList lines = m_host.filtered(QStringLiteral("line: "));
        // Exactly one line, an "Execute Error", for both the template tool and the settings tool;
        // the avrdude on PATH never runs in another folder.
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Execute Error: "))) << lines.first().toStdString();
        EXPECT_TRUE(m_host.events.contains(QStringLiteral("failed")));
        EXPECT_FALSE(QFile::exists(m_log)) << "no tool ran";
    }
}

TEST_F(ProgrammerUpload, ThePreviewShowsTheCommandTheToolWouldRun)
{
    const QString avrdude = write_logging_tool(folder_of("WIRING_KEY"), QStringLiteral("avrdude"), m_log);
    std::unique_ptr<t_soap_target> uno = target("UNO_LIKE", QStringLiteral("ttyACM0"));
    std::unique_ptr<t_soap_target> no_port = target("UNO_LIKE");
    std::unique_ptr<t_soap_target> breadboard = target("BREADBOARD_328P");
    std::unique_ptr<t_soap_target> launchpad = target("LAUNCHPAD_G2");
    std::unique_ptr<t_soap_target> pc = target("PC_HOST");
    std::unique_ptr<t_soap_target> stray = target("NO_SUCH_BOARD");
    const QString folder = folder_of("WIRING_KEY");
    // Previews use the same row lookup as upload(), so preview and upload work from the same
    // template.
    const auto preview = [this](const t_soap_target &built, const char *key, int memory) {
        return m_upload.get_programmer_command(built, programmer(key),
                                               row(key, memory, built.object_field_board->key.toLatin1().constData()));
    };

    EXPECT_EQ(preview(*uno, "WIRING_KEY", om_program),
              command_display_text(avrdude, {"-C" + folder + "/avrdude.conf", "-v", "-patmega328p", "-carduino",
                                             "-P/dev/ttyACM0", "-b115200", "-D", "-Uflash:w:" + cache_file() + ":i"}));
    // With no port chosen yet, the preview shows the port placeholder itself rather than asking
    // for a port.
    EXPECT_TRUE(preview(*no_port, "WIRING_KEY", om_program).contains(QLatin1String(" -P$(COM_PORT) ")))
        << "a port still to be chosen shows as its placeholder";
    set_field("UNO_LIKE", "build_mcu", QStringLiteral("m328p -F"));
    // The preview quotes a value with a blank as one argument, the same value the upload refuses
    // in WhatTheUserOrTheServerNamesStaysInsideItsArgument.
    EXPECT_TRUE(preview(*uno, "WIRING_KEY", om_program).contains(QLatin1String(" \"-pm328p -F\" ")))
        << "a board value with a blank, one argument as the tool would be given it";
    // The catalogue's value is put back, since the field persists for the previews that follow.
    set_field("UNO_LIKE", "build_mcu", QStringLiteral("atmega328p"));
    EXPECT_EQ(preview(*breadboard, "usb_asp_key", om_eeprom),
              command_display_text(avrdude, {"-C" + folder + "/avrdude.conf", "-pm328p", "-cusbasp",
                                             "-Ueeprom:w:" + upload_hex() + ":i"}))
        << "the file the settings tool writes";
    EXPECT_TRUE(preview(*launchpad, "MSPDEBUG_KEY", om_program).contains(QLatin1String(" tilib --allow-fw-update ")));
    EXPECT_EQ(preview(*pc, "IDE_CONSOLE_KEY", om_program), command_display_text(cache_file(), {}));
    // An unknown board and a key with no tool both give an empty preview.
    EXPECT_EQ(m_upload.get_programmer_command(*stray, programmer("WIRING_KEY"), row("WIRING_KEY", om_program, "UNO_LIKE")),
              QString());

    t_programmer unknown;
    unknown.set_key(QStringLiteral("NO_TOOL"));
    EXPECT_EQ(m_upload.get_programmer_command(*uno, unknown, row("WIRING_KEY", om_program, "UNO_LIKE")), QString());
}

TEST_F(ProgrammerUpload, TheSimulatorStartsOnItsOwn)
{
    const QString started = path(QStringLiteral("simulator started"));
    // The simulator is looked for directly in the tools folder, not under programmers.
    write_tool_script(m_host.tools, QStringLiteral("quorbix_simulator"), then_make(started));
    m_upload.start_simulator();
    EXPECT_TRUE(wait_for_file(started));
    // The simulator is started and not waited for, so the host only goes busy and back.
    EXPECT_EQ(m_host.events, (QStringList{"busy", "not busy"}));
    EXPECT_TRUE(m_ui.calls.empty());

    // With the simulator gone, starting it raises one exception naming its path and the reason.
    QFile::remove(m_host.tools + QStringLiteral("/quorbix_simulator"));
    m_upload.start_simulator();
    ASSERT_EQ(m_ui.count(QStringLiteral("exception")), 1);
    EXPECT_TRUE(m_ui.texts(QStringLiteral("exception"))
                    .first()
                    .startsWith(QStringLiteral("Cannot start the simulator %1/quorbix_simulator: ").arg(m_host.tools)));
}
