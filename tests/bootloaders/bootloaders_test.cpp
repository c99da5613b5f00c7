// Our bootloader library, loaded and called as the IDE does (by absolute path, through its C
// entry points), against fake tools that log their arguments.
#include "bootloaders.h"
#include "fake_tool.h"
#include "left_behind.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using t_execute2 = int (*)(const char *, const char *, const char *, const char *, const char *, const char *);
using t_text = const char *(*)();
using t_execute = int (*)();
using t_execute2_watched = decltype(&::execute2_watched);

// execute2's own results, as the library's header gives them.
constexpr int tool_failed = -1;
constexpr int bad_request = -2;
constexpr int file_not_written = -3;
constexpr int no_tool = -4;
constexpr int not_supported = -5;

// The board values of a Nano-like board already filled into the serial bootloader's template.
const QByteArray avrdude_template =
    "-C$(PROGRAMMER_PATH)/avrdude.conf -v -patmega328p -carduino -P$(COM_PORT) -b115200 -D -Uflash:w:$(FILENAME):i";

// Each test gets a freshly loaded library, a fresh temporary folder for every file it makes, and
// wrappers that turn Qt strings into the C strings the entry points take. The entry points are
// resolved by name, the way the IDE finds them.
class BootloadersLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, and it reports QLibrary's own
        // reason. Without this check, every later call would go through a null pointer.
        ASSERT_TRUE(m_library.load()) << m_library.errorString().toStdString();
        m_execute2 = reinterpret_cast<t_execute2>(m_library.resolve("execute2"));
        m_get_command = reinterpret_cast<t_text>(m_library.resolve("get_command"));
        m_get_output = reinterpret_cast<t_text>(m_library.resolve("get_output"));
        m_execute = reinterpret_cast<t_execute>(m_library.resolve("execute"));
        // This pointer type comes from the header's declaration through decltype, so it follows
        // any change to that signature. The other four types are spelled out by hand and must be
        // kept in step with the library.
        m_execute2_watched = reinterpret_cast<t_execute2_watched>(m_library.resolve("execute2_watched"));
        // QLibrary::resolve gives null for a symbol the library does not export. Checking all five
        // here means no test can call through a null pointer.
        ASSERT_TRUE(m_execute2 && m_get_command && m_get_output && m_execute && m_execute2_watched);
    }

    // Every file a test makes is named through this helper, so it lies under m_dir and goes away
    // with the fixture.
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    int execute2(const QByteArray &command_template, const QString &folder, const QByteArray &port,
                 const QString &upload_file, const QByteArray &content, const QByteArray &key)
    {
        // Each toUtf8() temporary lives until the end of this full expression, so its pointer
        // stays valid for the whole call and no longer. An empty QString, as in the "no upload
        // file" case, still arrives as a pointer to an empty string, not as null.
        return m_execute2(command_template.constData(), folder.toUtf8().constData(), port.constData(),
                          upload_file.toUtf8().constData(), content.constData(), key.constData());
    }
    int execute2_watched(const QByteArray &command_template, const QString &folder, const QByteArray &port,
                         const QString &upload_file, const QByteArray &content, const QByteArray &key,
                         const bootloaders_watch &watch)
    {
        // The watch is passed by address. Its context pointer and callbacks are used only while
        // this call runs.
        return m_execute2_watched(command_template.constData(), folder.toUtf8().constData(), port.constData(),
                                  upload_file.toUtf8().constData(), content.constData(), key.constData(), &watch);
    }
    // The command and output text are copied into Qt strings at once. These read whatever the
    // latest call through the library left behind.
    QString command() const { return QString::fromUtf8(m_get_command()); }
    QString output() const { return QString::fromUtf8(m_get_output()); }

    // m_dir is declared before the path members, so it is built first and path() can be used in
    // their initializers. Moving it below them would call path() on a QTemporaryDir that does not
    // exist yet.
    QTemporaryDir m_dir;
    // A programmer folder under a tools folder with a blank in its name.
    const QString m_programmer_folder = path(QStringLiteral("tools dir/programmers/avrdude"));
    // The fake tools write their arguments to this log. Tests remove it before each case and test
    // whether it exists to tell whether any tool ran at all.
    const QString m_log = path(QStringLiteral("arguments.log"));
    // The blank in this name, like the one in "tools dir", makes the tests check that a path stays
    // one argument and is quoted in command().
    const QString m_upload_file = path(QStringLiteral("upload file.hex"));
    // These two are protected rather than private because tests call execute directly and pass a
    // watch through execute2_watched.
    t_execute m_execute = nullptr;
    t_execute2_watched m_execute2_watched = nullptr;

private:
    QLibrary m_library{QStringLiteral(BOOTLOADERS_LIBRARY_FILE)};
    t_execute2 m_execute2 = nullptr;
    t_text m_get_command = nullptr;
    t_text m_get_output = nullptr;
};

} // namespace

// The PATH guard points at an empty folder, so the only avrdude the library can find is the fake
// one in the programmer's folder.
TEST_F(BootloadersLibrary, AnAvrUploadRunsAvrdudeFromTheProgrammersFolderAndTellsWhatCameOfIt)
{
    const t_path_guard path_guard(path(QStringLiteral("empty")));
    const QString avrdude = write_logging_tool(m_programmer_folder, QStringLiteral("avrdude"), m_log,
                                               "echo 'avrdude: stk500_recv(): not in sync' >&2\nexit 3");

    // execute2 returns the tool's own exit code, here the 3 the fake ends with. The content is a
    // comma-separated list of byte values, which the library writes into the upload file before
    // the run.
    EXPECT_EQ(execute2(avrdude_template, m_programmer_folder, "ttyACM0", m_upload_file, "58,48,48,10", "WIRING_KEY"), 3);

    // $(PROGRAMMER_PATH) becomes the programmer's folder, and the bare port name ttyACM0 becomes
    // /dev/ttyACM0. Each template word reaches the tool as a single argument, even when it holds a
    // blank after substitution.
    const QStringList arguments{QStringLiteral("-C%1/avrdude.conf").arg(m_programmer_folder),
                                QStringLiteral("-v"),
                                QStringLiteral("-patmega328p"),
                                QStringLiteral("-carduino"),
                                QStringLiteral("-P/dev/ttyACM0"),
                                QStringLiteral("-b115200"),
                                QStringLiteral("-D"),
                                QStringLiteral("-Uflash:w:%1:i").arg(m_upload_file)};
    EXPECT_EQ(logged_arguments(m_log), arguments);
    EXPECT_EQ(file_bytes(m_upload_file), QByteArray(":00\n"));
    // command() quotes the tool's path and each argument that holds a blank, and leaves the other
    // arguments bare.
    EXPECT_EQ(command(), QStringLiteral("\"%1\" \"-C%2/avrdude.conf\" -v -patmega328p -carduino -P/dev/ttyACM0 "
                                        "-b115200 -D \"-Uflash:w:%3:i\"")
                             .arg(avrdude, m_programmer_folder, m_upload_file));
    // The tool's stderr text comes first, then an "Exit code:" line with the code that was
    // returned.
    EXPECT_EQ(output(), QStringLiteral("avrdude: stk500_recv(): not in sync\nExit code: 3"));
}

// The tools are written only into bin, which is on PATH, and never into the programmer's folder.
// So every key here must fall back to PATH, while $(PROGRAMMER_PATH) still expands to the
// programmer's folder.
TEST_F(BootloadersLibrary, EachToolGetsItsArgumentsFromThePathWhenItsFolderLacksIt)
{
    const QString bin = path(QStringLiteral("bin"));
    const t_path_guard path_guard(bin);
    struct t_case
    {
        QByteArray key;
        QString executable;
        QByteArray command_template;
        QByteArray port;
        QStringList arguments;
    };
    const QString file = m_upload_file;
    // The key picks the executable: usb_asp_key runs avrdude, and the other keys name their own
    // tool. A full port path such as /dev/ttyACM1 passes through unchanged. $(MSPDEBUG_LIB)
    // becomes tilib, and a quoted "prog $(FILENAME)" stays one argument. Templates without
    // $(COM_PORT) accept an empty port.
    const t_case cases[] = {
        {"BOSSAC_KEY", QStringLiteral("bossac"), "-i -d --port=$(COM_PORT) -Ufalse -e -w -v -b $(FILENAME) -R",
         "/dev/ttyACM1",
         {"-i", "-d", "--port=/dev/ttyACM1", "-Ufalse", "-e", "-w", "-v", "-b", file, "-R"}},
        {"DFUTIL_KEY", QStringLiteral("dfu-util"), "-d 1eaf:0003 -a 1 -D $(FILENAME) -R", "",
         {"-d", "1eaf:0003", "-a", "1", "-D", file, "-R"}},
        {"MSPDEBUG_KEY", QStringLiteral("mspdebug"), "$(MSPDEBUG_LIB) --allow-fw-update \"prog $(FILENAME)\"", "",
         {"tilib", "--allow-fw-update", QStringLiteral("prog ") + file}},
        {"usb_asp_key", QStringLiteral("avrdude"), "-C$(PROGRAMMER_PATH)/avrdude.conf -patmega328p -cusbasp -U$(FILENAME)",
         "", {QStringLiteral("-C%1/avrdude.conf").arg(m_programmer_folder), "-patmega328p", "-cusbasp", "-U" + file}},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Removing the log first means a log left by an earlier case cannot pass this case's
        // check.
        QFile::remove(m_log);
        write_logging_tool(bin, c.executable, m_log, "echo written");
        // On failure, the library's message is printed next to the wrong status.
        EXPECT_EQ(execute2(c.command_template, m_programmer_folder, c.port, file, "1,2", c.key), 0) << output().toStdString();
        EXPECT_EQ(logged_arguments(m_log), c.arguments);
        EXPECT_EQ(output(), QStringLiteral("written\nExit code: 0"));
    }
}

// The port is given as a symbolic link, and each tool must be handed the pseudo-terminal device
// the link resolves to, not the link's own name.
TEST_F(BootloadersLibrary, EveryToolIsGivenTheDeviceItsPortLeadsTo)
{
    // A virtual serial port behind a lasting name, as /dev/serial/by-id names a board: a link
    // (in /dev/shm, where a test may make one) to a pseudo-terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side of a pseudo-terminal cannot be opened until grantpt and unlockpt have
    // succeeded. Only after that does ptsname name a usable terminal device.
    ASSERT_TRUE(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString pty = QString::fromLocal8Bit(::ptsname(master));
    // The XXXXXX part is replaced with a unique suffix. The folder and the link inside it are
    // removed when shm goes out of scope.
    QTemporaryDir shm(QStringLiteral("/dev/shm/qbx-library-XXXXXX"));
    ASSERT_TRUE(shm.isValid()) << "no /dev/shm here";
    const QString link = shm.filePath(QStringLiteral("usb-Board_0123-if00"));
    ASSERT_TRUE(QFile::link(pty, link));
    const struct
    {
        QByteArray key;
        QString executable;
        QByteArray command_template;
        QStringList arguments;
    } cases[] = {
        {"WIRING_KEY", QStringLiteral("avrdude"), "-patmega328p -carduino -P$(COM_PORT) -Uflash:w:$(FILENAME):i",
         {"-patmega328p", "-carduino", "-P" + pty, "-Uflash:w:" + m_upload_file + ":i"}},
        {"BOSSAC_KEY", QStringLiteral("bossac"), "-i -d --port=$(COM_PORT) -Ufalse -e -w -v -b $(FILENAME) -R",
         {"-i", "-d", "--port=" + pty, "-Ufalse", "-e", "-w", "-v", "-b", m_upload_file, "-R"}},
        {"MSPDEBUG_KEY", QStringLiteral("mspdebug"), "-d $(COM_PORT) flash-bsl \"prog $(FILENAME)\"",
         {"-d", pty, "flash-bsl", "prog " + m_upload_file}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QFile::remove(m_log);
        // The fake sits in the programmer's folder, so the device path is the only thing these
        // cases vary.
        write_logging_tool(m_programmer_folder, c.executable, m_log);
        EXPECT_EQ(execute2(c.command_template, m_programmer_folder, link.toUtf8(), m_upload_file, "1", c.key), 0)
            << output().toStdString();
        EXPECT_EQ(logged_arguments(m_log), c.arguments);
    }
    ::close(master);
}

TEST_F(BootloadersLibrary, TheToolRunsInTheProgrammersFolder)
{
    // The fake prints its physical working directory. canonicalFilePath resolves links just as pwd
    // -P does, so the comparison holds even when the temporary folder is reached through a link.
    write_tool_script(m_programmer_folder, QStringLiteral("avrdude"), "pwd -P");
    EXPECT_EQ(execute2(avrdude_template, m_programmer_folder, "ttyACM0", m_upload_file, "1", "WIRING_KEY"), 0);
    EXPECT_EQ(output(), QFileInfo(m_programmer_folder).canonicalFilePath() + QStringLiteral("\nExit code: 0"));
}

// Every refusal below must happen before anything is written or run. The test checks this through
// the status, the message, an empty command(), no log and no upload file.
TEST_F(BootloadersLibrary, ARefusedUploadWritesNothingAndRunsNothing)
{
    const t_path_guard path_guard(path(QStringLiteral("empty")));
    write_logging_tool(m_programmer_folder, QStringLiteral("avrdude"), m_log);
    struct t_case
    {
        const char *name;
        QByteArray port;
        QString upload_file;
        QByteArray content;
        QByteArray key;
        int status;
        QString output;
    };
    const QString no_folder = path(QStringLiteral("no folder/x.hex"));
    // Keys are case-sensitive, so wiring_key finds no tool even though WIRING_KEY does. A port
    // starting with a dash is refused like one with a blank. /dev/null exists but is no terminal.
    // A blank-only content counts as no content, and a bad entry in the byte list is named in the
    // message.
    const t_case cases[] = {
        {"a port with a blank", "tty ACM0", m_upload_file, "1", "WIRING_KEY", bad_request,
         QStringLiteral("Invalid COM port name: \"tty ACM0\"")},
        {"a port that reads as an option", "-oProxyCommand=x", m_upload_file, "1", "WIRING_KEY", bad_request,
         QStringLiteral("Invalid COM port name: \"-oProxyCommand=x\"")},
        {"no port for a template that needs one", "", m_upload_file, "1", "WIRING_KEY", bad_request,
         QStringLiteral("Invalid COM port name: \"\"")},
        {"a port whose device is no terminal", "/dev/null", m_upload_file, "1", "WIRING_KEY", bad_request,
         QStringLiteral("Not a serial port name : /dev/null")},
        {"a key without a tool", "ttyACM0", m_upload_file, "1", "wiring_key", no_tool,
         QStringLiteral("No upload tool for the programmer \"wiring_key\".")},
        {"a tool that is nowhere", "ttyACM0", m_upload_file, "1", "BOSSAC_KEY", no_tool,
         QStringLiteral("The upload tool \"bossac\" is neither in \"%1\" nor on the PATH.").arg(m_programmer_folder)},
        {"no content", "ttyACM0", m_upload_file, " ", "WIRING_KEY", file_not_written,
         QStringLiteral("There is no content to upload.")},
        {"a content that is not a byte list", "ttyACM0", m_upload_file, "1,x", "WIRING_KEY", file_not_written,
         QStringLiteral("The content is not a list of byte values: 'x' is not a valid integer value")},
        {"no upload file", "ttyACM0", QString(), "1", "WIRING_KEY", file_not_written,
         QStringLiteral("No upload file was named.")},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(execute2(avrdude_template, m_programmer_folder, c.port, c.upload_file, c.content, c.key), c.status);
        EXPECT_EQ(output(), c.output);
        EXPECT_EQ(command(), QString());
        EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
        EXPECT_FALSE(QFile::exists(m_upload_file)) << "nothing was written";
    }

    // A command line that does not name the upload file would run the tool without the upload
    // (avrdude and mspdebug end with 0 when given nothing): refused, whatever the tool.
    write_logging_tool(m_programmer_folder, QStringLiteral("mspdebug"), m_log);
    // The mspdebug fake written just above makes MSPDEBUG_KEY find a tool. That way, the refusal
    // in these cases comes from the missing $(FILENAME) and not from no_tool.
    const struct
    {
        QByteArray key;
        QByteArray command_template;
    } without_file[] = {
        {"usb_asp_key", ""},
        {"WIRING_KEY", "-C$(PROGRAMMER_PATH)/avrdude.conf -patmega328p -carduino -P$(COM_PORT) -e"},
        {"MSPDEBUG_KEY", ""},
        {"MSPDEBUG_KEY", "$(MSPDEBUG_LIB) erase"},
    };
    for (const auto &c : without_file) {
        SCOPED_TRACE(c.key.toStdString() + " with \"" + c.command_template.toStdString() + '"');
        // The port ttyACM0 passes its check, so what is refused is only the command line that
        // lacks the file name. The message names the upload file that would have been left out.
        EXPECT_EQ(execute2(c.command_template, m_programmer_folder, "ttyACM0", m_upload_file, "1", c.key), bad_request);
        EXPECT_EQ(output(), QStringLiteral("The programmer's command line does not name the upload file \"%1\", so the "
                                           "tool would upload nothing.")
                                .arg(m_upload_file));
        EXPECT_EQ(command(), QString());
        EXPECT_FALSE(QFile::exists(m_log)) << "the tool did not run";
        EXPECT_FALSE(QFile::exists(m_upload_file)) << "nothing was written";
    }

    // A file that cannot be written: the reason is the write's own.
    EXPECT_EQ(execute2(avrdude_template, m_programmer_folder, "ttyACM0", no_folder, "1", "WIRING_KEY"),
              file_not_written);
    // The folder "no folder" does not exist, so the write fails. Only the start of the message is
    // fixed, because the rest is the system's reason.
    EXPECT_TRUE(output().startsWith(QStringLiteral("Cannot write ") + no_folder)) << output().toStdString();
    EXPECT_FALSE(QFile::exists(m_log));
}

TEST_F(BootloadersLibrary, AToolThatCannotStartIsReportedAsAFailedRun)
{
    // The programmer folder's avrdude is executable, but its interpreter does not exist.
    write_tool_script(m_programmer_folder, QStringLiteral("avrdude"), QByteArray());
    // Truncating the existing script keeps its execute permission. The file stays runnable, but
    // its first line now names an interpreter that is not there.
    QFile script(QDir(m_programmer_folder).filePath(QStringLiteral("avrdude")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/nonexistent/interpreter\n");
    script.close();
    // The avrdude on PATH would run, but not in a programmer's folder under a file, which
    // cannot be made: it must not run in another folder instead.
    const t_path_guard path_guard(path(QStringLiteral("bin")));
    write_logging_tool(path(QStringLiteral("bin")), QStringLiteral("avrdude"), m_log);
    // Because "a file" is an ordinary file, the unmade folder below it can never be created. The
    // relative template needs no $(PROGRAMMER_PATH), so only the missing folder stands in the way
    // of the avrdude on PATH.
    QFile file(path(QStringLiteral("a file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString unmade_folder = path(QStringLiteral("a file/programmers/avrdude"));
    const QByteArray relative_template = "-Cavrdude.conf -patmega328p -carduino -P$(COM_PORT) -Uflash:w:$(FILENAME):i";

    struct t_case
    {
        const char *name;
        QByteArray command_template;
        QString folder;
    };
    const t_case cases[] = {
        {"an interpreter that does not exist", avrdude_template, m_programmer_folder},
        {"a programmer's folder that cannot be made", relative_template, unmade_folder},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A start failure returns tool_failed, not a refusal. command() is still filled in, since
        // the command was built before the start failed.
        EXPECT_EQ(execute2(c.command_template, c.folder, "ttyACM0", m_upload_file, "1", "WIRING_KEY"), tool_failed);
        EXPECT_TRUE(output().startsWith(QStringLiteral("Execute Error: "))) << output().toStdString();
        EXPECT_FALSE(command().isEmpty());
        EXPECT_FALSE(QFile::exists(m_log)) << "no tool ran";
    }
}

TEST_F(BootloadersLibrary, ExecuteIsThereButUploadsNothing)
{
    // The old entry point still exists, but it only reports not_supported and leaves its reason in
    // get_output.
    EXPECT_EQ(m_execute(), not_supported);
    EXPECT_EQ(output(), QStringLiteral("execute is not supported; uploads go through execute2."));
}

namespace {

// What a watched upload reported, in order: "command" and each line; and how often it polled.
struct t_watched
{
    // The first callback adds "command" whatever text it gets, and the second adds each line.
    QStringList events;
    // The idle answer asks the tool to stop once its first line came.
    bool stop_after_first_line = false;
    int polls = 0;

    bootloaders_watch watch()
    {
        // The lambdas capture nothing, so they convert to the plain function pointers the C struct
        // holds; state travels through the context pointer. Because that pointer is this, a
        // t_watched must outlive the call it watches.
        return bootloaders_watch{
            this,
            [](void *context, const char *) { self(context).events.append(QStringLiteral("command")); },
            [](void *context, const char *line) { self(context).events.append(QString::fromUtf8(line)); },
            [](void *context) {
                t_watched &watched = self(context);
                ++watched.polls;
                // At least two events means "command" and the first line have come. Returning 1
                // from then on asks the library to stop the tool.
                return watched.stop_after_first_line && watched.events.size() >= 2 ? 1 : 0;
            }};
    }

private:
    // This reverses the conversion in watch(): the void pointer is the t_watched that built the
    // struct.
    static t_watched &self(void *context) { return *static_cast<t_watched *>(context); }
};

} // namespace

TEST_F(BootloadersLibrary, AWatchedUploadReportsWhileTheToolRunsAndItsIdleAnswerStopsTheTool)
{
    // The tool tells its process id, then waits for good.
    write_tool_script(m_programmer_folder, QStringLiteral("avrdude"), read_own_pid + "\necho $pid\nexec sleep 300");
    t_watched watched;
    watched.stop_after_first_line = true;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(execute2_watched(avrdude_template, m_programmer_folder, "ttyACM0", m_upload_file, "1", "WIRING_KEY",
                               watched.watch()),
              tool_failed);
    // The tool would sleep for 300 seconds. Finishing within 20 shows the idle answer stopped it,
    // not the tool's own end.
    EXPECT_LT(clock.elapsed(), 20000);
    ASSERT_GE(watched.events.size(), 3);
    EXPECT_EQ(watched.events.first(), QStringLiteral("command"));
    const int tool = watched.events.at(1).toInt();
    ASSERT_GT(tool, 0);
    EXPECT_EQ(watched.events.last(), QStringLiteral("Exit code: -1"));
    // kill with signal 0 sends nothing and only fails when the process cannot be signalled.
    // Failing here is taken to mean the process is gone.
    EXPECT_NE(::kill(tool, 0), 0) << "the tool is gone";
    // The events after "command" are the lines, ending with the exit line; get_output joins those
    // same lines with newlines.
    EXPECT_EQ(output(), watched.events.mid(1).join(QLatin1Char('\n'))) << "get_output tells the same";

    // Without a stop it runs to its end; a refusal reports nothing and leaves it to get_output.
    write_tool_script(m_programmer_folder, QStringLiteral("avrdude"), "echo one; sleep 0.3; echo two");
    t_watched whole;
    EXPECT_EQ(execute2_watched(avrdude_template, m_programmer_folder, "ttyACM0", m_upload_file, "1", "WIRING_KEY",
                               whole.watch()),
              0);
    EXPECT_EQ(whole.events, (QStringList{"command", "one", "two", "Exit code: 0"}));
    // The 0.3 second sleep keeps the tool running between the two echoes, long enough for more
    // than one idle poll.
    EXPECT_GE(whole.polls, 2) << "polled while the tool ran";

    t_watched refused;
    EXPECT_EQ(execute2_watched(avrdude_template, m_programmer_folder, "/dev/null", m_upload_file, "1", "WIRING_KEY",
                               refused.watch()),
              bad_request);
    // The port is refused before any command is built, so no callback runs and the reason is found
    // only through get_output.
    EXPECT_TRUE(refused.events.isEmpty());
    EXPECT_EQ(output(), QStringLiteral("Not a serial port name : /dev/null"));
}
