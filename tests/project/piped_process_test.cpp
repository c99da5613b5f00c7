// The piped child process, against fake tools written as shell scripts: the line rules, the
// exit status, a failed start, the time limit, no line lost after the child's end, and
// everything the child started ending with the run, whatever it did to leave and however the run
// ends -- also when the process that runs it is killed. A contained program may see process ids
// of a PID namespace of its own in $$ and $!, so the tools read theirs from /proc/self/stat,
// which shows them as the test sees them.
#include "project/piped_process.h"
#include "tables/contained_process.h"

#include "fake_tool.h"
#include "heap_watch.h"
#include "left_behind.h"
#include "qt_printers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>
#include <unistd.h>

namespace {

const QString exit_zero = QStringLiteral("Exit code: 0");
const QString exit_failed = QStringLiteral("Exit code: -1");

// The processes of a process group that have not ended (a zombie has ended; whoever reaps it
// does not matter here).
QList<int> live_members(int group)
{
    QList<int> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // state, parent, process group
        if (fields.size() > 2 && fields.at(2).toInt() == group && fields.at(0) != "Z")
            members.append(entry.toInt());
    }
    return members;
}

// Waits until every child this thread started has ended: the reaper of a run, or the program
// of a run that is not contained.
void wait_for_own_children_to_end()
{
    QFile children(QStringLiteral("/proc/thread-self/children"));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    for (const QByteArray &child : children.readAll().split(' ')) {
        if (!child.trimmed().isEmpty()) {
            EXPECT_FALSE(still_alive(seen_process(child.toInt()), 60000)) << "child " << child.toInt();
        }
    }
}

class PipedProcess : public ::testing::Test
{
protected:
    QString tool(const QString &name, const QByteArray &body) { return write_tool_script(m_dir.path(), name, body); }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Runs with a line callback; the lines it got.
    QStringList run_lines(const QString &program, const QStringList &arguments = QStringList())
    {
        QStringList lines;
        m_process.set_on_line([&lines](const QString &line) { lines.append(line); });
        m_process.execute_piped(program, arguments);
        return lines;
    }

    // Shell lines that start a program the way `escape` says; the program writes its process
    // id into `pid_file` and sleeps; the lines go on once the id is written.
    QByteArray start_left_behind(t_escape escape, const QString &pid_file)
    {
        return ::start_left_behind(write_left_behind_sleeper(folder()), escape, pid_file);
    }

    TPipedProcess m_process;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PipedProcess, OutputBecomesLines)
{
    struct t_case
    {
        const char *name;
        QByteArray output; // printf format
        QStringList lines;
    };
    const t_case cases[] = {
        {"a carriage return before a line feed is dropped", "a\\r\\nb\\n", {"a", "b"}},
        {"a last line without a line feed is passed on", "a\\nlast", {"a", "last"}},
        {"an empty line stays", "a\\n\\nb\\n", {"a", "", "b"}},
        {"UTF-8", "\\303\\244rger\\n", {QStringLiteral("\u00e4rger")}},
        {"an invalid byte becomes a replacement character", "x\\377y\\n", {QStringLiteral("x\ufffdy")}},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = tool(QStringLiteral("out"), "printf '" + c.output + "'");
        EXPECT_EQ(run_lines(program), c.lines + QStringList{exit_zero});
        EXPECT_TRUE(m_process.output_lines().isEmpty()) << "with a line callback the lists stay empty";

        m_process.set_on_line(nullptr);
        m_process.execute_piped(program, QStringList());
        EXPECT_EQ(m_process.output_lines(), c.lines);
    }
}

TEST_F(PipedProcess, ALongOutputArrivesWholeAndInOrder)
{
    // Lines cross the blocks in which the pipes are read.
    const QStringList lines = run_lines(QStringLiteral("seq"), {QStringLiteral("1"), QStringLiteral("20000")});
    ASSERT_EQ(lines.size(), 20001);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(lines.at(i), QString::number(i + 1));
}

TEST_F(PipedProcess, AProgramLeftBehindThatKeepsWritingDoesNotHoldTheRun)
{
    const QStringList lines = run_lines(tool(QStringLiteral("spams"), "yes spam &\necho done"));
    EXPECT_EQ(m_process.exit_code(), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("done")));
    EXPECT_EQ(lines.last(), exit_zero);
}

TEST_F(PipedProcess, AnIdleCallbackMayRunTheEventLoop)
{
    m_process.set_on_idle([] { QCoreApplication::processEvents(); });
    EXPECT_EQ(run_lines(tool(QStringLiteral("events"), "echo one; sleep 0.2; echo two; exit 4")),
              (QStringList{"one", "two", QStringLiteral("Exit code: 4")}));
    EXPECT_EQ(m_process.exit_code(), 4);
}

TEST_F(PipedProcess, TheListsKeepTheStreamsApartAndTheExitStatusIsTheChilds)
{
    struct t_case
    {
        QByteArray end;
        int exit_code;
    };
    const t_case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", -1}};
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.end.toStdString());
        m_process.execute_piped(tool(QStringLiteral("streams"), "echo o1; echo e1 >&2; echo o2\n" + c.end),
                                QStringList());
        EXPECT_EQ(m_process.output_lines(), (QStringList{"o1", "o2"}));
        EXPECT_EQ(m_process.error_lines(), QStringList{"e1"});
        EXPECT_EQ(m_process.exit_code(), c.exit_code);
    }
    m_process.execute_piped(path(QStringLiteral("missing")), QStringList());
    EXPECT_TRUE(m_process.output_lines().isEmpty()) << "every run starts with empty lists";
}

TEST_F(PipedProcess, StandardOutputOfAPollComesFirstAndPartLinesOfTheStreamsStayApart)
{
    bool first_poll = true;
    m_process.set_on_idle([&first_poll] {
        if (first_poll)
            QThread::msleep(300); // both streams have written by the first read
        first_poll = false;
    });
    EXPECT_EQ(run_lines(tool(QStringLiteral("both"), "printf 'err\\n' >&2; printf 'out\\n'")),
              (QStringList{"out", "err", exit_zero}));

    m_process.set_on_idle(nullptr);
    EXPECT_EQ(run_lines(tool(QStringLiteral("parts"), "printf 'a'; printf 'e\\n' >&2; sleep 0.3; printf 'b\\n'")),
              (QStringList{"e", "ab", exit_zero}));
}

TEST_F(PipedProcess, ArgumentsArriveAsTheyStandAndStandardInputIsEmpty)
{
    const QString log = path(QStringLiteral("arguments.log"));
    // cat ends at once on an empty standard input; an open one would keep it to the time limit.
    const QString program = write_logging_tool(folder(), QStringLiteral("logger"), log, "cat; echo fine");
    const QStringList arguments{"a b", "", "-x", "$(HOME)", "quote\"d", "*", QStringLiteral("\u00fcn\u00ef")};
    QString command;
    m_process.set_on_command([&command](const QString &text) { command = text; });
    m_process.set_time_limit_seconds(30);
    EXPECT_EQ(run_lines(program, arguments), (QStringList{"fine", exit_zero}));
    EXPECT_EQ(logged_arguments(log), arguments);
    EXPECT_EQ(command, program + QStringLiteral(" \"a b\" \"\" -x $(HOME) \"quote\\\"d\" * \u00fcn\u00ef"));
}

TEST_F(PipedProcess, AProgramThatCannotStartGivesAnExecuteError)
{
    tool(QStringLiteral("not_executable"), "exit 0");
    QFile::setPermissions(path(QStringLiteral("not_executable")), QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &program : {path(QStringLiteral("missing")), path(QStringLiteral("not_executable"))}) {
        SCOPED_TRACE(program.toStdString());
        const QStringList lines = run_lines(program);
        EXPECT_EQ(m_process.exit_code(), -1);
        ASSERT_EQ(m_process.error_lines().size(), 1);
        EXPECT_TRUE(m_process.error_lines().first().startsWith(QStringLiteral("Execute Error: ")))
            << m_process.error_lines().first().toStdString();
        EXPECT_EQ(lines, m_process.error_lines()) << "the line callback gets the error, and no time-out";
    }
}

TEST_F(PipedProcess, TheTimeLimitEndsTheChildUnlessSwitchedOff)
{
    m_process.set_time_limit_seconds(0);
    const QStringList lines = run_lines(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("!! TIMEOUT SECONDS : "))) << lines.first().toStdString();
    EXPECT_GE(lines.first().mid(21).toInt(), 1);
    EXPECT_EQ(lines.last(), exit_failed);
    EXPECT_EQ(m_process.exit_code(), -1);

    m_process.set_no_timeout(true);
    EXPECT_EQ(run_lines(tool(QStringLiteral("slow"), "sleep 1.5; echo done")), (QStringList{"done", exit_zero}));
}

TEST_F(PipedProcess, EndingTheChildEndsEverythingItStarted)
{
    enum class t_end { cancel_from_idle, time_limit };
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        for (const t_end end : {t_end::cancel_from_idle, t_end::time_limit}) {
            SCOPED_TRACE(end == t_end::cancel_from_idle ? "cancel from the idle callback" : "time limit");
            int group = 0;
            int members_while_running = 0;
            QStringList lines;
            m_process.set_on_line([&](const QString &line) {
                lines.append(line);
                if (line.startsWith(QStringLiteral("group ")))
                    group = line.mid(6).toInt();
            });
            m_process.set_on_idle([&] {
                if (group == 0 || members_while_running != 0)
                    return;
                members_while_running = int(live_members(group).size());
                EXPECT_NE(::getpgrp(), group) << "the tool runs in a group of its own";
                if (end == t_end::cancel_from_idle)
                    m_process.terminate();
            });
            m_process.set_time_limit_seconds(end == t_end::time_limit ? 0 : 30);
            m_process.execute_piped(
                tool(QStringLiteral("leaves_a_child"), "sleep 300 &\n" + read_own_pid + "\necho group $pid\nsleep 30"),
                QStringList());

            ASSERT_NE(group, 0);
            EXPECT_GE(members_while_running, 2) << "the shell and what it started";
            EXPECT_TRUE(live_members(group).isEmpty()) << "nothing of the group survives";
            EXPECT_EQ(m_process.exit_code(), -1);
            EXPECT_EQ(lines.last(), exit_failed);
            EXPECT_FALSE(m_process.is_running());
        }
    }
}

TEST_F(PipedProcess, WhatAChildLeftBehindEndsWithItsRunWhateverTheEnd)
{
    struct t_case
    {
        const char *name;
        const char *end;
        int exit_code;
    };
    const t_case cases[] = {
        {"a normal end", "exit 0", 0},
        {"a failure", "exit 5", 5},
        {"a crash", "kill -KILL $$", -1},
    };
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            const QString pid_file = path(QStringLiteral("left_behind.pid"));
            QFile::remove(pid_file);
            run_lines(tool(QStringLiteral("ends"), start_left_behind(t_escape::in_the_group, pid_file) + c.end));
            const t_seen_process left_behind = written_pid(pid_file);
            ASSERT_GT(left_behind.pid, 0);
            EXPECT_EQ(m_process.exit_code(), c.exit_code);
            EXPECT_FALSE(still_alive(left_behind)) << "the background child outlived the run";
        }
    }
}

TEST_F(PipedProcess, WhatAProgramStartedToLeaveTheRunEndsWithItWhateverTheEnd)
{
    enum class t_end { own, terminate, time_limit };
    const struct
    {
        t_end end;
        const char *name;
    } ends[] = {{t_end::own, "the tool's own end"},
                {t_end::terminate, "terminate from the idle callback"},
                {t_end::time_limit, "the time limit"}};
    const QString pid_file = path(QStringLiteral("escaped.pid"));
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        for (const t_escape_case &escape : escape_cases) {
            SCOPED_TRACE(escape.name);
            for (const auto &end : ends) {
                SCOPED_TRACE(end.name);
                QFile::remove(pid_file);
                bool ready = false;
                m_process.set_on_line([&ready](const QString &line) { ready = ready || line == QStringLiteral("ready"); });
                // Once the program has left: Stop, or a time limit that is over at once.
                m_process.set_time_limit_seconds(60);
                m_process.set_on_idle([&] {
                    if (ready && end.end == t_end::terminate)
                        m_process.terminate();
                    if (ready && end.end == t_end::time_limit)
                        m_process.set_time_limit_seconds(0);
                });
                m_process.execute_piped(tool(QStringLiteral("escapes"), start_left_behind(escape.escape, pid_file) +
                                                                            "echo ready\n" +
                                                                            (end.end == t_end::own ? "exit 0" : "sleep 60")),
                                        QStringList());
                const t_seen_process escaped = written_pid(pid_file);
                ASSERT_GT(escaped.pid, 0);
                EXPECT_TRUE(ready);
                EXPECT_EQ(m_process.exit_code(), end.end == t_end::own ? 0 : -1);
                EXPECT_FALSE(still_alive(escaped)) << "it outlived the run";
                kill_if_alive(escaped);
            }
        }
    }
}

TEST_F(PipedProcess, AKilledParentTakesItsChildAndEverythingItStartedAlong)
{
    // The runner runs a tool through the piped process and prints its lines, as the IDE runs
    // one; the tool starts a program each way of leaving, tells that it is ready and waits. The
    // runner is killed as a crashing IDE would be, or ended as the end of a session ends it.
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        for (const int signal_number : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(signal_number == SIGKILL ? "SIGKILL" : "SIGTERM");
            QStringList pid_files;
            QByteArray script;
            for (const t_escape_case &escape : escape_cases) {
                pid_files.append(path(QStringLiteral("left_behind_%1.pid").arg(pid_files.size())));
                script += start_left_behind(escape.escape, pid_files.last());
            }
            pid_files.append(path(QStringLiteral("tool.pid")));
            script += read_own_pid + "\necho $pid > " + pid_files.last().toUtf8() + "\necho ready\nexec sleep 300";
            for (const QString &file : pid_files)
                QFile::remove(file);

            QProcess runner;
            runner.start(QStringLiteral(PIPED_PROCESS_RUNNER), {tool(QStringLiteral("killed_with_its_runner"), script)});
            ASSERT_TRUE(runner.waitForStarted());
            QByteArray output;
            while (!output.contains("ready\n") && runner.waitForReadyRead(10000))
                output += runner.readAllStandardOutput();
            ASSERT_TRUE(output.contains("ready\n")) << output.toStdString();
            QList<t_seen_process> pids;
            for (const QString &file : pid_files) {
                pids.append(written_pid(file));
                ASSERT_TRUE(still_alive(pids.last(), 0)) << file.toStdString();
            }

            ::kill(pid_t(runner.processId()), signal_number);
            ASSERT_TRUE(runner.waitForFinished());
            for (int i = 0; i < pids.size(); ++i) {
                EXPECT_FALSE(still_alive(pids.at(i)))
                    << (i < escape_case_count ? escape_cases[i].name : "the tool") << " outlived its killed runner";
            }
            for (const t_seen_process &pid : pids)
                kill_if_alive(pid);
        }
    }
}

class PipedProcessInMode : public PipedProcess, public ::testing::WithParamInterface<t_mode_case>
{};

INSTANTIATE_TEST_SUITE_P(Modes, PipedProcessInMode, ::testing::ValuesIn(mode_cases), mode_test_name);

TEST_P(PipedProcessInMode, AProgramThatKillsOrStopsItsReaperLeavesNothingBehind)
{
    // The program leaves one program behind after a setsid and one after a double fork, tells
    // its own id, and then kills or stops its parent -- the reaper's process that supervises it,
    // unless that is the first of a PID namespace, which no signal from inside reaches -- and
    // says it is ready; then the run is stopped, unless it has ended by then.
    const QString unavailable = mode_unavailable(GetParam());
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const t_mode_guard guard(GetParam());
    for (const char *signal_name : {"KILL", "STOP"}) {
        SCOPED_TRACE(signal_name);
        QStringList pid_files;
        QByteArray script;
        for (const t_escape escape : {t_escape::setsid, t_escape::double_fork}) {
            pid_files.append(path(QStringLiteral("left_behind_%1.pid").arg(pid_files.size())));
            script += start_left_behind(escape, pid_files.last());
        }
        pid_files.append(path(QStringLiteral("program.pid")));
        script += read_own_pid + "\necho $pid > " + pid_files.last().toUtf8() + "\nkill -" + signal_name +
                  " $PPID\necho ready\nexec sleep 300";
        for (const QString &file : pid_files)
            QFile::remove(file);

        bool ready = false;
        m_process.set_on_line([&ready](const QString &line) { ready = ready || line == QStringLiteral("ready"); });
        m_process.set_on_idle([&] {
            if (ready)
                m_process.terminate();
        });
        m_process.set_no_timeout(true);
        m_process.execute_piped(tool(QStringLiteral("kills_its_reaper"), script), QStringList());
        EXPECT_EQ(m_process.exit_code(), -1);
        for (const QString &file : pid_files) {
            const t_seen_process left = written_pid(file);
            ASSERT_GT(left.pid, 0) << file.toStdString();
            EXPECT_FALSE(still_alive(left)) << file.toStdString() << " outlived the run";
            kill_if_alive(left);
        }
    }
}

TEST_F(PipedProcess, WithoutItsReaperARunEndsItsProcessGroupAndTheLogIsToldOnce)
{
    const t_missing_reaper missing;

    const QString notice = t_contained_process::take_containment_notice();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Runs are not contained here ("))) << notice.toStdString();
    EXPECT_TRUE(t_contained_process::take_containment_notice().isEmpty()) << "once";

    const QString pid_file = path(QStringLiteral("left_behind.pid"));
    const QStringList lines =
        run_lines(tool(QStringLiteral("uncontained"), start_left_behind(t_escape::in_the_group, pid_file) +
                                                           "echo done\nexit 3"));
    EXPECT_EQ(lines, (QStringList{"done", QStringLiteral("Exit code: 3")}));
    const t_seen_process left_behind = written_pid(pid_file);
    ASSERT_GT(left_behind.pid, 0);
    EXPECT_FALSE(still_alive(left_behind)) << "the tool's process group ends with the run";
    kill_if_alive(left_behind);
}

TEST_F(PipedProcess, AToolThatWritesALotAndEndsAtOnceLosesNoLine)
{
    // The tool tells its process id, writes thousands of lines and ends. Its first line is
    // taken only once the run has ended, and every line after it slowly, as a window that shows
    // each line it gets does on a loaded machine: all that the tool wrote still comes, in order.
    // A tool that made its pipe larger first leaves more in it than a pipe holds at its start.
    struct t_case
    {
        const char *what;
        QByteArray writes; // shell lines that write the numbers from 1 to `count`, a line each
        int count;
        bool slowly;
    };
    const t_case cases[] = {
        {"into a pipe of its first size", "seq 1 2500", 2500, true},
        {"into a pipe it made larger",
         "exec perl -e 'fcntl(STDOUT, 1031, 1 << 20) or die \"F_SETPIPE_SZ: $!\"; print \"$_\\n\" for 1 .. 60000'",
         60000, false},
    };
    for (const bool contained : {true, false}) {
        SCOPED_TRACE(contained ? "contained" : "not contained");
        std::optional<t_missing_reaper> missing;
        if (!contained)
            missing.emplace();
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.what);
            int tool_pid = 0;
            QStringList lines;
            m_process.set_on_line([&](const QString &line) {
                if (tool_pid == 0) {
                    tool_pid = line.toInt();
                    EXPECT_FALSE(still_alive(seen_process(tool_pid), 60000));
                    wait_for_own_children_to_end();
                } else if (c.slowly) {
                    QThread::msleep(1);
                }
                lines.append(line);
            });
            m_process.execute_piped(tool(QStringLiteral("talkative"), read_own_pid + "\necho $pid\n" + c.writes),
                                    QStringList());
            ASSERT_GT(tool_pid, 0);
            ASSERT_EQ(lines.size(), c.count + 2) << lines.mid(lines.size() - 3).join(' ').toStdString();
            for (int i = 1; i <= c.count; ++i)
                ASSERT_EQ(lines.at(i), QString::number(i));
            EXPECT_EQ(lines.last(), exit_zero);
        }
    }
}

TEST_F(PipedProcess, ALongLineComesInPiecesThatEndBetweenCharacters)
{
    // 200 KB of one line, then a short one; the second of the same with a character of two
    // bytes, so that a cut at the piece size would fall inside one.
    const struct
    {
        const char *what;
        QString character;
    } cases[] = {{"one-byte characters", QStringLiteral("a")}, {"two-byte characters", QStringLiteral("\u00e4")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString long_line = c.character.repeated(200 * 1024 / int(c.character.toUtf8().size()));
        const QString program =
            tool(QStringLiteral("long_line"), "head -c " + QByteArray::number(long_line.size())
                                                  + " /dev/zero | tr '\\0' '\\1' | sed 's/\\x01/" + c.character.toUtf8()
                                                  + "/g'; echo; echo short");
        const QStringList lines = run_lines(program);
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"short", exit_zero}));
        const QStringList pieces = lines.mid(0, lines.size() - 2);
        EXPECT_GT(pieces.size(), 3);
        for (const QString &piece : pieces) {
            EXPECT_LE(piece.toUtf8().size(), TPipedProcess::max_line_bytes);
            EXPECT_FALSE(piece.contains(QChar::ReplacementCharacter));
        }
        EXPECT_EQ(pieces.join(QString()), long_line);
    }
}

TEST_F(PipedProcess, TheOutputOfARunIsBoundedAndTheChildRunsOn)
{
    // Output that never ends a line, and a flood of empty lines: each far beyond what a run
    // keeps. The child still runs to its end; its exit status is its own.
    const struct
    {
        const char *what;
        QByteArray script;
    } cases[] = {
        {"12 MB without a line feed", "head -c 12582912 /dev/zero | tr '\\0' x; echo done >&2"},
        {"300,000 empty lines", "yes '' | head -n 300000; echo done >&2"},
    };
    const QString cut = QStringLiteral("!! OUTPUT CUT : more than 8 MB; the rest of the output is dropped");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = tool(QStringLiteral("flood"), c.script);
        qint64 bytes = 0;
        int lines = 0;
        QStringList notices;
        m_process.set_on_line([&](const QString &line) {
            ++lines;
            bytes += line.toUtf8().size() + TPipedProcess::line_overhead_bytes;
            if (line.startsWith(QStringLiteral("!! ")) || line.startsWith(QStringLiteral("Exit code")))
                notices.append(line);
        });
        const HeapWatch heap;
        m_process.execute_piped(program, QStringList());
        const qint64 growth = heap.peak_growth();
        EXPECT_EQ(notices, (QStringList{cut, exit_zero}));
        EXPECT_LE(bytes, TPipedProcess::max_run_output_bytes + 2 * 128);
        EXPECT_EQ(m_process.exit_code(), 0);
        if (HeapWatch::counting()) {
            EXPECT_LT(growth, 4 * 1024 * 1024) << growth;
        }

        // Without a line callback the lists keep as much, and say where they were cut.
        m_process.set_on_line(nullptr);
        m_process.execute_piped(program, QStringList());
        qint64 kept = 0;
        for (const QString &line : m_process.output_lines())
            kept += line.toUtf8().size();
        EXPECT_LE(kept, TPipedProcess::max_run_output_bytes);
        EXPECT_EQ(m_process.error_lines(), QStringList{cut}) << "the child's own \"done\" came after the cut";
    }
}
