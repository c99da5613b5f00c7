// Uploads of the open project against the stand-in on loopback: a program built for this PC
// run through the project with its output in the project window; an AVR program handed to
// avrdude (a fake one in the tools folder) from the project's own cache, its EEPROM through the
// bootloader library, its program saved locally; Stop during a tool; no upload or build
// starting while the project is busy with the other; and nothing a program started outliving
// its run.
#include "project_road.h"

#include "project/bootloader_library.h"
#include "project/piped_process.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"
#include "server/klient_class.h"
#include "server/root_account_class.h"

#include "fake_tool.h"
#include "heap_watch.h"
#include "left_behind.h"
#include "target_outputs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace {

const QString busy_text =
    QStringLiteral("The project is busy - wait until the running step ends, or press \"escape key\" to stop it.");

// The one port name no test machine has: the serial touches find no device and the tool runs
// all the same.
const QString absent_port = QStringLiteral("ttyQBXTEST0");

class UploadRoad : public ProjectRoad
{
protected:
    void SetUp() override
    {
        ProjectRoad::SetUp();
        client.path_execute = home.path() + QStringLiteral("/tools");
        client.upload_filename = home.path() + QStringLiteral("/output.bin");
    }

    // A project made from the template with a target for the board, built on the server; none
    // when a step failed.
    t_soap_target *built(const QString &project_template, const QString &title, const QString &board)
    {
        window = new_project(project_template, title);
        if (!window) {
            ADD_FAILURE() << ui.texts("error").join('\n').toStdString();
            return nullptr;
        }
        project = &window->project();
        t_soap_target &target = add_target(*project, board);
        if (!project->build_target(target)) {
            ADD_FAILURE() << window->texts("show_target_result").join('\n').toStdString();
            return nullptr;
        }
        window->calls.clear();
        ui.clear();
        return &target;
    }

    // A project for this PC whose main.c is `source`, built on the server; none when a step
    // failed.
    t_soap_target *built_from_source(const QString &title, const QString &source)
    {
        window = new_project(QStringLiteral("C_PC_HELLO"), title);
        if (!window) {
            ADD_FAILURE() << ui.texts("error").join('\n').toStdString();
            return nullptr;
        }
        project = &window->project();
        t_soap_target &target = add_target(*project, QStringLiteral("PC_HOST"));
        t_soap_source &main_file = file_named(*project, QStringLiteral("main.c"));
        project->open_file_page(main_file);
        main_file.text = source;
        main_file.is_modified = true;
        if (!project->build_target(target)) {
            ADD_FAILURE() << window->texts("show_target_result").join('\n').toStdString();
            return nullptr;
        }
        window->calls.clear();
        return &target;
    }

    const t_programmer &programmer(const QString &key)
    {
        const auto *found = static_cast<const t_programmer *>(catalogue().programmers()->find_key(key));
        if (!found)
            throw std::runtime_error("no programmer " + key.toStdString());
        return *found;
    }

    // The programmer's row for the memory and the target board's architecture.
    const t_programmer_flags &row(const QString &key, int memory, const t_soap_target &target)
    {
        const auto *board = static_cast<const t_board *>(catalogue().boards()->find_key(target.object_field_board->key));
        const t_programmer_flags *found =
            board ? programmer(key).settings()->find_by_memory_type(memory, board->architecture()) : nullptr;
        if (!found)
            throw std::runtime_error("no settings row of " + key.toStdString());
        return *found;
    }

    void upload(t_soap_target &target, const QString &programmer_key)
    {
        project->upload_with_programmer(target, programmer(programmer_key), row(programmer_key, om_program, target));
    }

    QString avrdude_folder() const { return client.path_execute + QStringLiteral("/programmers/avrdude"); }
    QString arguments_log() const { return home.path() + QStringLiteral("/arguments.log"); }

    FakeProjectWindow *window = nullptr;
    t_project_client *project = nullptr;
};

class AvrUploadRoad : public UploadRoad
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("avr-gcc")).isEmpty())
            GTEST_SKIP() << "avr-gcc is not installed (scripts/install-deps.sh installs gcc-avr and avr-libc)";
        UploadRoad::SetUp();
        blink = built(QStringLiteral("C_AVR_BLINK"), QStringLiteral("blink"), QStringLiteral("UNO_LIKE"));
        ASSERT_NE(blink, nullptr);
        blink->upload_port = absent_port;
    }

    // avrdude's arguments for the memory ("flash", "eeprom") written from the file.
    QStringList avrdude_arguments(const QString &memory, const QString &file) const
    {
        return {QStringLiteral("-C") + avrdude_folder() + QStringLiteral("/avrdude.conf"),
                QStringLiteral("-v"),
                QStringLiteral("-patmega328p"),
                QStringLiteral("-carduino"),
                QStringLiteral("-P/dev/") + absent_port,
                QStringLiteral("-b115200"),
                QStringLiteral("-D"),
                QStringLiteral("-U") + memory + QStringLiteral(":w:") + file + QStringLiteral(":i")};
    }

    t_soap_target *blink = nullptr;
};

} // namespace

TEST_F(UploadRoad, AProgramBuiltForThisPcRunsThroughTheProjectAndPrintsInItsWindow)
{
    t_soap_target *hello = built(QStringLiteral("C_PC_HELLO"), QStringLiteral("hello"), QStringLiteral("PC_HOST"));
    ASSERT_NE(hello, nullptr);

    upload(*hello, QStringLiteral("IDE_CONSOLE_KEY"));

    EXPECT_EQ(window->texts("add_output_line"), (QStringList{"Hello from the build server", "Exit code: 0"}));
    EXPECT_EQ(window->journal({"task_begin", "task_end"}),
              (QStringList{"task_begin Uploading Target : This PC|1", "task_end"}));
    EXPECT_FALSE(project->is_busy());
    EXPECT_FALSE(project->is_executing());
    EXPECT_EQ(project->running_programmer(), nullptr);
    EXPECT_TRUE(ui.calls.empty()) << ui.texts("information").join('\n').toStdString();

    // The program was written into the project's own place in the cache: this server, this
    // account, this folder, this document.
    const t_project_cache_key key = project->cache_key();
    EXPECT_EQ(key.server, server->address_port());
    EXPECT_EQ(key.account, "alice");
    EXPECT_EQ(key.document, "hello.project");
    EXPECT_EQ(key.folder, project->owner_document()->get_directory()->location());
    EXPECT_TRUE(project->get_cache_file_path().startsWith(client.path_execute + "/local_project_cache/"));
    EXPECT_EQ(file_bytes(project->get_cache_file_path()), output_of(*hello, om_program));
}

TEST_F(AvrUploadRoad, TheProgramReachesAvrdudeFromTheCacheAndTheEepromTheBootloaderLibrary)
{
    write_logging_tool(avrdude_folder(), QStringLiteral("avrdude"), arguments_log(),
                       "echo 'avrdude: 1 bytes of flash written'");

    // Run in the targets panel: the program through the programmer tool.
    upload(*blink, QStringLiteral("WIRING_KEY"));
    const QString cache_file = project->get_cache_file_path();
    EXPECT_EQ(logged_arguments(arguments_log()), avrdude_arguments(QStringLiteral("flash"), cache_file));
    EXPECT_TRUE(file_bytes(cache_file).startsWith(':')) << "the Intel hex the server made";
    EXPECT_EQ(file_bytes(cache_file), output_of(*blink, om_program));
    const QStringList sections = window->texts("begin_output_section");
    ASSERT_EQ(sections.size(), 1);
    EXPECT_TRUE(sections.front().contains(avrdude_folder() + "/avrdude")) << sections.front().toStdString();
    EXPECT_TRUE(window->texts("add_output_line").contains("avrdude: 1 bytes of flash written"));
    EXPECT_TRUE(ui.calls.empty()) << ui.texts("information").join('\n').toStdString();

    // Upload "EEPROM": through the bootloader library, which writes the client's upload file.
    bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
    QFile::remove(arguments_log());
    window->calls.clear();
    ASSERT_TRUE(project->has_output_memory(*blink, QStringLiteral("EEPROM")));
    EXPECT_EQ(project->upload_memory(*blink, QStringLiteral("EEPROM")), 0);
    EXPECT_EQ(logged_arguments(arguments_log()), avrdude_arguments(QStringLiteral("eeprom"), client.upload_filename));
    EXPECT_EQ(file_bytes(client.upload_filename), output_of(*blink, om_eeprom));
    const QStringList tasks = window->texts("task_begin");
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_TRUE(tasks.front().startsWith("Uploading Memory : ")) << tasks.front().toStdString();
    EXPECT_TRUE(tasks.front().endsWith(" , EEPROM|1")) << tasks.front().toStdString();
    EXPECT_FALSE(project->is_busy());

    // Save Hex: the program output where the user chose.
    const QString saved = home.path() + QStringLiteral("/blink.hex");
    ui.save_file_answers.push_back(saved);
    EXPECT_TRUE(project->save_hex(*blink));
    EXPECT_EQ(file_bytes(saved), output_of(*blink, om_program));
    EXPECT_TRUE(ui.texts("error").isEmpty()) << ui.texts("error").join('\n').toStdString();
}

TEST_F(AvrUploadRoad, StopEndsARunningToolAndNoBuildStartsWhileItRuns)
{
    // A tool that takes its time; Stop ends it long before.
    write_tool_script(avrdude_folder(), QStringLiteral("avrdude"),
                      "i=0; while [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
    bool executing_meanwhile = false;
    bool build_meanwhile = true;
    // Window messages are processed while the tool runs: the user presses Build, then Esc.
    QTimer::singleShot(0, [&] {
        executing_meanwhile = project->is_executing();
        build_meanwhile = project->build_target(*blink);
        project->set_do_continue(false);
        project->stop_execution();
    });
    upload(*blink, QStringLiteral("WIRING_KEY"));

    EXPECT_TRUE(executing_meanwhile);
    EXPECT_FALSE(build_meanwhile);
    EXPECT_EQ(ui.texts("information"), QStringList{busy_text});
    EXPECT_EQ(window->count("subtask_begin"), 1) << "the upload's item only: the build never started";
    EXPECT_TRUE(blink->is_built_ok);
    const QStringList lines = window->texts("add_output_line");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "Exit code: -1") << "the tool was ended, not left to finish";
    EXPECT_FALSE(project->is_executing());
    EXPECT_FALSE(project->is_busy());
    EXPECT_EQ(window->journal({"task_begin", "task_end"}),
              (QStringList{"task_begin Uploading Target : " + blink->object_field_board->name + "|1", "task_end"}));
}

TEST_F(UploadRoad, WithoutTheReaperTheFirstRunSaysSoInTheLogAndEveryRunStillRuns)
{
    t_soap_target *hello = built(QStringLiteral("C_PC_HELLO"), QStringLiteral("hello"), QStringLiteral("PC_HOST"));
    ASSERT_NE(hello, nullptr);
    const t_missing_reaper missing;
    log.clear();

    upload(*hello, QStringLiteral("IDE_CONSOLE_KEY"));
    upload(*hello, QStringLiteral("IDE_CONSOLE_KEY"));

    EXPECT_EQ(window->texts("add_output_line"), (QStringList{"Hello from the build server", "Exit code: 0",
                                                             "Hello from the build server", "Exit code: 0"}));
    EXPECT_EQ(log.filter(QStringLiteral("Runs are not contained here (/nonexistent/quorbix_reaper ")).size(), 1)
        << log.join('\n').toStdString();
}

TEST_F(UploadRoad, NoUploadStartsWhileABuildRuns)
{
    t_soap_target *hello = built(QStringLiteral("C_PC_HELLO"), QStringLiteral("hello"), QStringLiteral("PC_HOST"));
    ASSERT_NE(hello, nullptr);
    const t_programmer &console = programmer(QStringLiteral("IDE_CONSOLE_KEY"));
    const t_programmer_flags &console_row = row(QStringLiteral("IDE_CONSOLE_KEY"), om_program, *hello);
    bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
    int memory_result = 0;
    bool pressed = false;
    // The output panel processes window messages after each listing: Run, Upload "EEPROM" and
    // the simulator pressed then.
    window->after_listing = [&](t_soap_target &target) {
        if (std::exchange(pressed, true))
            return;
        project->upload_with_programmer(target, console, console_row);
        memory_result = project->upload_memory(target, QStringLiteral("EEPROM"));
        project->start_simulator();
    };

    EXPECT_TRUE(project->build_target(*hello));

    EXPECT_EQ(ui.texts("information"), (QStringList{busy_text, busy_text, busy_text}));
    EXPECT_EQ(memory_result, -1);
    EXPECT_TRUE(window->texts("add_output_line").isEmpty()) << "the program did not run";
    EXPECT_EQ(window->count("begin_output_section"), 0);
    EXPECT_FALSE(QFile::exists(project->get_cache_file_path()));
    EXPECT_TRUE(hello->is_built_ok);
    EXPECT_FALSE(project->is_busy());
}

namespace {

// A program for this PC that writes without end and never ends a line.
const QString flooding_program = QStringLiteral("#include <stdio.h>\n"
                                                "#include <string.h>\n"
                                                "int main(void)\n"
                                                "{\n"
                                                "    static char chunk[4096];\n"
                                                "    memset(chunk, 'x', sizeof chunk);\n"
                                                "    for (;;)\n"
                                                "        fwrite(chunk, 1, sizeof chunk, stdout);\n"
                                                "}\n");

} // namespace

TEST_F(UploadRoad, AProgramForThisPcThatFloodsItsOutputStaysBoundedAndStops)
{
    t_soap_target *flood = built_from_source(QStringLiteral("flood"), flooding_program);
    ASSERT_NE(flood, nullptr);

    // The user presses Stop once the output was cut (or, should it never be, after a while).
    const QString cut = QStringLiteral("!! OUTPUT CUT : more than 8 MB; the rest of the output is dropped");
    QElapsedTimer running;
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (window->texts("add_output_line").contains(cut) || running.elapsed() > 60000)
            project->stop_execution();
    });
    running.start();
    stop.start(50);
    const HeapWatch heap;
    upload(*flood, QStringLiteral("IDE_CONSOLE_KEY"));
    const qint64 growth = heap.peak_growth();
    stop.stop();

    const QStringList lines = window->texts("add_output_line");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.count(cut), 1);
    EXPECT_EQ(lines.back(), "Exit code: -1") << "Stop ended the program";
    qint64 shown = 0;
    for (const QString &line : lines.mid(0, lines.indexOf(cut))) {
        EXPECT_LE(line.size(), TPipedProcess::max_line_bytes);
        EXPECT_EQ(line, QString(line.size(), QLatin1Char('x')));
        shown += line.size() + TPipedProcess::line_overhead_bytes;
    }
    EXPECT_LE(shown, TPipedProcess::max_run_output_bytes);
    EXPECT_FALSE(project->is_executing());
    EXPECT_EQ(project->running_programmer(), nullptr);
    if (HeapWatch::counting()) {
        EXPECT_LT(growth, 96 * 1024 * 1024) << growth;
    }
}

namespace {

// A program for this PC that leaves a grandchild behind in a session of its own, as a daemon
// does: the grandchild writes its process id (as the system sees it) into the file and sleeps,
// the program says so once the file is there and ends.
QString program_leaving_a_daemon(const QString &pid_file)
{
    return QStringLiteral("#include <stdio.h>\n"
                          "#include <stdlib.h>\n"
                          "#include <unistd.h>\n"
                          "static const char *file = \"%1\";\n"
                          "int main(void)\n"
                          "{\n"
                          "    if (fork() == 0) {\n"
                          "        setsid();\n"
                          "        if (fork() == 0) {\n"
                          "            char line[64] = {0};\n"
                          "            FILE *self = fopen(\"/proc/self/stat\", \"r\");\n"
                          "            if (!self || !fgets(line, sizeof line, self))\n"
                          "                return 1;\n"
                          "            FILE *out = fopen(\"%1.new\", \"w\");\n"
                          "            fprintf(out, \"%d\\n\", atoi(line));\n"
                          "            fclose(out);\n"
                          "            rename(\"%1.new\", file);\n"
                          "            sleep(300);\n"
                          "        }\n"
                          "        return 0;\n"
                          "    }\n"
                          "    while (access(file, F_OK) != 0)\n"
                          "        usleep(10000);\n"
                          "    puts(\"left a daemon behind\");\n"
                          "    return 0;\n"
                          "}\n")
        .arg(pid_file);
}

} // namespace

TEST_F(UploadRoad, WhatAProgramForThisPcLeftBehindEndsWithItsRun)
{
    const QString pid_file = home.path() + QStringLiteral("/daemon.pid");
    t_soap_target *daemon_leaver = built_from_source(QStringLiteral("daemon"), program_leaving_a_daemon(pid_file));
    ASSERT_NE(daemon_leaver, nullptr);

    upload(*daemon_leaver, QStringLiteral("IDE_CONSOLE_KEY"));

    EXPECT_EQ(window->texts("add_output_line"), (QStringList{"left a daemon behind", "Exit code: 0"}));
    const t_seen_process daemon = written_pid(pid_file);
    ASSERT_GT(daemon.pid, 0);
    EXPECT_FALSE(still_alive(daemon)) << "the program's daemon outlived its run";
    kill_if_alive(daemon);
}
