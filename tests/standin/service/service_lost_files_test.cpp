// The standalone stand-in while the files of its data folder are taken away or damaged: what it
// acknowledged survives a database or write-ahead log removed, replaced, truncated or written
// over under it (it writes back what it holds, and a restart after SIGKILL serves it all), a
// damaged log at start is kept whole and named, a damaged shared-memory file never stops it,
// and a backup asked of the running server holds every acknowledged change.
#include "standin/common/backup_channel.h"
#include "standin/common/standin_database.h"

#include "private_modes.h"

#include "member_registration.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/soap_records.h"
#include "recording_feedback.h"
#include "standin_program.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString password = QStringLiteral("Secret_pw_1");

// A nuvel_standin program on a data folder and the client's proxy to it.
class t_program
{
public:
    explicit t_program(QString data_folder)
        : m_data(std::move(data_folder))
    {}
    ~t_program() { end(SIGKILL); }

    bool start()
    {
        m_output.clear();
        m_process.setReadChannel(QProcess::StandardOutput);
        m_port = start_standin_program(m_process, m_data);
        m_process.setReadChannel(QProcess::StandardError);
        return m_port != 0;
    }

    // Sends the signal and waits for the end; false when the program did not end by itself.
    bool end(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
        m_process.waitForFinished(60000);
        m_output += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    std::unique_ptr<INuvel> proxy()
    {
        return create_nuvel_service(QStringLiteral("127.0.0.1"), m_port, true, 30000, m_feedback);
    }

    // Empty when registered; the server's message otherwise.
    QString register_member(const QString &name)
    {
        t_soap_member member;
        fill_member_registration(member, name, password);
        QString message;
        return proxy()->exec_register_member(member, message) ? QString() : message;
    }

    // The session; empty when the login is refused.
    QString login(const QString &name)
    {
        const auto reply = proxy()->exec_login(name, password, QString(), 7, m_port);
        return reply && reply->message_number == 0 ? reply->session_id : QString();
    }

    // Empty when registered; the server's message otherwise.
    QString register_library(const QString &session, const QString &name)
    {
        t_soap_project_message message;
        message.name = session;
        t_soap_system_library library;
        library.name = name;
        library.header_filename = QStringLiteral("lib.h");
        library.filename = QStringLiteral("lib\\lib.project");
        return proxy()->exec_register_library(message, library) ? QString() : message.error_message;
    }

    QStringList libraries(const QString &session)
    {
        t_soap_session caller;
        caller.name = session;
        t_soap_array_system_library listed;
        QStringList names;
        if (proxy()->exec_get_user_array_system_library(caller, listed, t_soap_group_account_info())) {
            for (int i = 0; i < listed.length(); ++i)
                names.append(listed.get_item(i).name);
        }
        return names;
    }

    // Waits, up to a generous limit, until the program's error output holds `part` `times`.
    bool wait_for_output(const QString &part, qsizetype times = 1)
    {
        QDeadlineTimer limit(120000);
        while (m_output.count(part) < times && !limit.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(1000);
            m_output += QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return m_output.count(part) >= times;
    }

    const QString &output() const { return m_output; }
    bool is_running() const { return m_process.state() == QProcess::Running; }

private:
    QString m_data;
    QProcess m_process;
    std::uint16_t m_port = 0;
    t_recording_feedback m_feedback;
    QString m_output;
};

QString database_of(const QString &data)
{
    return standin::standin_database_path(data);
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a data folder keeps beside its files: the names set aside as damaged.
QStringList kept_aside(const QString &data)
{
    return QDir(data).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
}

// A folder whose database file holds alice and her library "first" (checkpointed into the
// file by a stop) and whose write-ahead log holds bob and alice's library "second", served by
// `program`; alice's session in `session`.
void serve_changes_in_both_files(t_program &program, const QString &data, QString &session)
{
    ASSERT_TRUE(program.start());
    ASSERT_EQ(program.register_member(QStringLiteral("alice")), QString());
    ASSERT_EQ(program.register_library(program.login(QStringLiteral("alice")), QStringLiteral("first")), QString());
    ASSERT_TRUE(program.end(SIGTERM));
    ASSERT_FALSE(QFile::exists(database_of(data) + QStringLiteral("-wal"))) << "all of it in the database file";
    ASSERT_TRUE(program.start());
    ASSERT_EQ(program.register_member(QStringLiteral("bob")), QString());
    session = program.login(QStringLiteral("alice"));
    ASSERT_EQ(program.register_library(session, QStringLiteral("second")), QString());
}

} // namespace

TEST(StandinFilesLost, WhatWasAcknowledgedSurvivesTheLossOfItsFiles)
{
    enum class t_noticed { by_the_next_change, while_idle, and_what_was_written_back_removed };
    struct t_case
    {
        const char *name;
        const char *file; // beside the database's path
        std::function<void(const QString &path)> damage;
        t_noticed noticed;
    };
    const auto remove = [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); };
    const auto replace = [](const QString &path) {
        ASSERT_TRUE(write_file(path + QStringLiteral(".other"), QByteArray(8192, 'x')));
        ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".other")).constData(),
                           QFile::encodeName(path).constData()),
                  0);
    };
    const auto truncate = [](const QString &path) { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0); };
    const auto write_over = [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(32, '\0'));
    };
    const t_case cases[] = {
        {"the database removed", "", remove, t_noticed::while_idle},
        {"the database removed, and then what was written back", "", remove,
         t_noticed::and_what_was_written_back_removed},
        {"the database replaced", "", replace, t_noticed::by_the_next_change},
        {"the database truncated in place", "", truncate, t_noticed::by_the_next_change},
        {"the database truncated in place, idle", "", truncate, t_noticed::while_idle},
        {"the log removed", "-wal", remove, t_noticed::by_the_next_change},
        {"the log truncated in place", "-wal", truncate, t_noticed::while_idle},
        {"the log written over in place", "-wal", write_over, t_noticed::by_the_next_change},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString data = folder.path() + QStringLiteral("/data");
        t_program program(data);
        QString alice;
        serve_changes_in_both_files(program, data, alice);
        if (HasFatalFailure())
            return;

        c.damage(database_of(data) + QLatin1String(c.file));
        if (c.noticed == t_noticed::by_the_next_change) {
            const QString refusal = program.register_library(alice, QStringLiteral("refused"));
            EXPECT_TRUE(refusal.contains(QStringLiteral("removed or replaced"))) << refusal.toStdString();
        }
        const QString written_back = QStringLiteral("Wrote back what the server holds of the database to ");
        EXPECT_TRUE(program.wait_for_output(written_back + database_of(data))) << program.output().toStdString();
        if (c.noticed == t_noticed::and_what_was_written_back_removed) {
            ASSERT_TRUE(QFile::remove(database_of(data)));
            EXPECT_TRUE(program.wait_for_output(written_back, 2)) << program.output().toStdString();
        }
        EXPECT_TRUE(program.output().contains(QStringLiteral("Noticed that the ")))
            << program.output().toStdString();
        EXPECT_NE(program.register_member(QStringLiteral("carol")), QString()) << "no change is taken";
        EXPECT_EQ(program.libraries(alice), QStringList({"first", "second"})) << "reading goes on";
        program.end(SIGKILL);

        // Whatever was found at the database's path is kept beside it; the restart serves
        // every change acknowledged and none refused, and takes changes again.
        EXPECT_FALSE(kept_aside(data).isEmpty());
        EXPECT_EQ(entries_not_private(data), QStringList()) << "what was written back and set aside as well";
        ASSERT_TRUE(program.start()) << program.output().toStdString();
        const QString again = program.login(QStringLiteral("alice"));
        ASSERT_FALSE(again.isEmpty());
        EXPECT_EQ(program.libraries(again), QStringList({"first", "second"}));
        EXPECT_FALSE(program.login(QStringLiteral("bob")).isEmpty());
        EXPECT_TRUE(program.login(QStringLiteral("carol")).isEmpty());
        EXPECT_EQ(program.register_library(again, QStringLiteral("third")), QString());
    }
}

TEST(StandinFilesLost, ADamagedWriteAheadLogIsKeptWholeAndTheStartSaysSo)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    t_program program(data);
    ASSERT_TRUE(program.start());
    ASSERT_EQ(program.register_member(QStringLiteral("alice")), QString());
    QString session = program.login(QStringLiteral("alice"));
    const QStringList registered = {"lib1", "lib2", "lib3", "lib4", "lib5"};
    for (const QString &name : registered)
        ASSERT_EQ(program.register_library(session, name), QString());
    program.end(SIGKILL);

    // A byte of a frame near the log's end goes bad; the frames after it are still there.
    const QString log_path = database_of(data) + QStringLiteral("-wal");
    QByteArray log = read_file(log_path);
    ASSERT_GT(log.size(), 32);
    const qint64 frame_size = 24 + qFromBigEndian<quint32>(log.constData() + 8);
    const qint64 frames = (log.size() - 32) / frame_size;
    ASSERT_GT(frames, 6);
    const qint64 damaged = frames - 4;
    log[32 + damaged * frame_size + 24 + 100] = char(log[32 + damaged * frame_size + 24 + 100] ^ 0x5a);
    ASSERT_TRUE(write_file(log_path, log));

    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ASSERT_TRUE(program.wait_for_output(QStringLiteral("frame %1 of %2 is damaged").arg(damaged + 1).arg(frames)))
        << program.output().toStdString();
    const QStringList kept = kept_aside(data);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(program.output().contains(QDir(data).filePath(kept.first()))) << program.output().toStdString();
    EXPECT_EQ(read_file(QDir(data).filePath(kept.first())), log) << "the whole log, as it was found";
    EXPECT_EQ(entries_not_private(data), QStringList()) << "the copy kept aside as well";
    session = program.login(QStringLiteral("alice"));
    ASSERT_FALSE(session.isEmpty()) << "the changes before the damage are served";
    const QStringList served = program.libraries(session);
    EXPECT_LT(served.size(), registered.size());
    EXPECT_EQ(served, registered.mid(0, served.size()));
}

TEST(StandinFilesLost, ADamagedSharedMemoryFileNeverStopsTheServer)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    const QString shared_memory = database_of(data) + QStringLiteral("-shm");
    t_program program(data);
    ASSERT_TRUE(program.start());
    ASSERT_EQ(program.register_member(QStringLiteral("alice")), QString());
    const QString session = program.login(QStringLiteral("alice"));
    ASSERT_TRUE(write_file(shared_memory, QByteArray(32768, 'x')));
    ASSERT_EQ(::truncate(QFile::encodeName(shared_memory).constData(), 0), 0);
    EXPECT_EQ(program.register_library(session, QStringLiteral("kept")), QString());
    EXPECT_TRUE(program.end(SIGTERM)) << "ended by itself, not by a signal";

    ASSERT_TRUE(QFile::remove(shared_memory));
    ASSERT_TRUE(QDir().mkdir(shared_memory));
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    EXPECT_EQ(program.libraries(program.login(QStringLiteral("alice"))), QStringList({"kept"}));
    EXPECT_TRUE(program.end(SIGTERM));
}

TEST(StandinFilesLost, ABackupOfTheRunningServerHoldsEveryAcknowledgedChange)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    const QString copy = folder.path() + QStringLiteral("/copy.sqlite");
    struct t_run
    {
        int exit_code = -1;
        QString output;
    };
    const auto backup = [&](const QString &file, const std::function<void()> &in_child = {}) {
        QProcess run;
        if (in_child)
            run.setChildProcessModifier(in_child);
        run.start(QStringLiteral(NUVEL_STANDIN_EXECUTABLE), {QStringLiteral("--backup"), file, QStringLiteral("--data"), data});
        run.waitForFinished(120000);
        return t_run{run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1,
                     QString::fromLocal8Bit(run.readAllStandardOutput() + run.readAllStandardError())};
    };
    t_program program(data);
    ASSERT_TRUE(program.start());
    ASSERT_EQ(program.register_member(QStringLiteral("alice")), QString());
    ASSERT_EQ(program.register_library(program.login(QStringLiteral("alice")), QStringLiteral("kept")), QString());

    const t_run made = backup(copy);
    EXPECT_EQ(made.exit_code, 0) << made.output.toStdString();
    EXPECT_TRUE(made.output.contains(copy)) << made.output.toStdString();
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "it holds the members' password hashes";
    const t_run again = backup(copy);
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_TRUE(again.output.contains(QStringLiteral("exists already"))) << again.output.toStdString();
    if (::geteuid() == 0 && nobody_can_run_the_standin_program()) {
        // Another user cannot reach the socket in the server's private folder; where the
        // folder and the socket were opened to others by hand, the server refuses that user
        // before it reads what it sent.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const auto stranger = [&] {
            return backup(QStringLiteral("/tmp/standin-stranger-%1.sqlite").arg(::getpid()), [] {
                if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                    ::_exit(99);
            });
        };
        const t_run unreached = stranger();
        EXPECT_EQ(unreached.exit_code, 1);
        EXPECT_TRUE(unreached.output.contains(QStringLiteral("cannot reach the server of the data folder")))
            << unreached.output.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(standin::backup_socket_path(data)).constData(), 0666), 0);
        const t_run refused = stranger();
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_TRUE(refused.output.contains(QStringLiteral("only the user the server runs as, and root")))
            << refused.output.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    }
    program.end(SIGKILL);
    const t_run stopped = backup(folder.path() + QStringLiteral("/none.sqlite"));
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_TRUE(stopped.output.contains(QStringLiteral("No server runs on the data folder"))) << stopped.output.toStdString();

    // The copy with a copy of members/ makes a data folder that serves it all.
    const QString restored = folder.path() + QStringLiteral("/restored");
    ASSERT_TRUE(QDir().mkpath(restored + QStringLiteral("/members")));
    ASSERT_TRUE(QFile::copy(copy, database_of(restored)));
    for (const QString &member : QDir(data + QStringLiteral("/members")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ASSERT_TRUE(QDir().mkpath(restored + QStringLiteral("/members/") + member));
    t_program served(restored);
    ASSERT_TRUE(served.start()) << served.output().toStdString();
    EXPECT_EQ(served.libraries(served.login(QStringLiteral("alice"))), QStringList({"kept"}));
}
