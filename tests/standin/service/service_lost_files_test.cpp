// The standalone stand-in while the files of its data folder are taken away or damaged: what it
// acknowledged survives a database or write-ahead log removed, replaced, truncated or written
// over under it (it writes back what it holds, beside the database or, where nothing new can be
// written there, into the database file it has open, and a restart after SIGKILL or SIGTERM
// serves it all), a SIGTERM that cannot write back says so and fails, a data folder moved
// while the server runs is served where it went and a second server at its old name is left
// alone, a damaged log at start is kept whole and named, a damaged shared-memory file never
// stops it, and a backup asked of the running server holds every acknowledged change.
#include "standin/storage/backup_channel.h"
#include "standin/storage/standin_database.h"
#include "standin/service/standin_service.h"

#include "private_modes.h"

#include "copy_folder.h"
#include "member_registration.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/soap_records.h"
#include "recording_feedback.h"
#include "standin_program.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString password = QStringLiteral("Secret_pw_1");

// What a client asks of a server on a loopback port.
class t_client
{
public:
    explicit t_client(std::uint16_t port)
        : m_port(port)
    {}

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

private:
    std::uint16_t m_port = 0;
    t_recording_feedback m_feedback;
};

// A nuvel_standin program on a data folder and a client of it.
class t_program
{
public:
    explicit t_program(QString data_folder, QString executable = QStringLiteral(NUVEL_STANDIN_EXECUTABLE),
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
        : m_data(std::move(data_folder))
        , m_executable(std::move(executable))
    {
        m_process.setProcessEnvironment(environment);
    }
    ~t_program() { end(SIGKILL); }

    // Runs in the program's process before it starts, from the next start on.
    void set_in_child(std::function<void()> in_child) { m_process.setChildProcessModifier(std::move(in_child)); }

    bool start()
    {
        m_output.clear();
        m_process.setReadChannel(QProcess::StandardOutput);
        m_port = start_standin_program(m_process, m_data, m_executable);
        m_process.setReadChannel(QProcess::StandardError);
        m_client = std::make_unique<t_client>(m_port);
        return m_port != 0;
    }

    // Sends the signal and waits for the end; false when the program did not end by itself
    // with 0.
    bool end(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
        m_process.waitForFinished(120000);
        m_output += QString::fromLocal8Bit(m_process.readAllStandardError());
        m_exit_code = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        return m_exit_code == 0;
    }
    // The exit code of the last end; -1 when it ended by a signal.
    int exit_code() const { return m_exit_code; }

    QString register_member(const QString &name) { return m_client->register_member(name); }
    QString login(const QString &name) { return m_client->login(name); }
    QString register_library(const QString &session, const QString &name)
    {
        return m_client->register_library(session, name);
    }
    QStringList libraries(const QString &session) { return m_client->libraries(session); }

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
    QString m_executable;
    QProcess m_process;
    std::uint16_t m_port = 0;
    std::unique_ptr<t_client> m_client = std::make_unique<t_client>(0);
    QString m_output;
    int m_exit_code = -1;
};

QString database_of(const QString &data)
{
    return standin::standin_database_path(data);
}

QString log_of(const QString &data)
{
    return database_of(data) + QStringLiteral("-wal");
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

// Runs `changes` against an in-process server on `data` that hashes passwords cheaply; the
// reason when it does not start or `changes` fails.
QString serve_in_process(const QString &data, const std::function<QString(t_client &)> &changes)
{
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data.toStdString();
    options.log = [](const std::string &) {};
    standin::t_standin_service service(options);
    service.password_iterations = 1000;
    std::string error;
    if (!service.start(error))
        return QString::fromStdString(error);
    t_client client(service.port());
    return changes(client);
}

// A data folder whose database file holds alice and her library "first" (checkpointed into the
// file by a stop) and whose write-ahead log holds bob and alice's library "second": made once
// per test program, copied into `data`.
void copy_changes_in_both_files(const QString &data)
{
    static QTemporaryDir made;
    static const QString failure = [] {
        const QString serving = made.path() + QStringLiteral("/serving");
        const QString kept = made.path() + QStringLiteral("/kept");
        const QString first = serve_in_process(serving, [](t_client &client) {
            if (const QString refused = client.register_member(QStringLiteral("alice")); !refused.isEmpty())
                return refused;
            return client.register_library(client.login(QStringLiteral("alice")), QStringLiteral("first"));
        });
        if (!first.isEmpty())
            return first;
        if (QFile::exists(log_of(serving)))
            return QStringLiteral("the stop left a log beside the database");
        return serve_in_process(serving, [&](t_client &client) {
            if (const QString refused = client.register_member(QStringLiteral("bob")); !refused.isEmpty())
                return refused;
            if (const QString refused = client.register_library(client.login(QStringLiteral("alice")),
                                                                QStringLiteral("second"));
                !refused.isEmpty())
                return refused;
            // The files as the running server left them: its log holds the last changes.
            return copy_folder(serving, kept) ? QString() : QStringLiteral("cannot copy the data folder");
        });
    }();
    ASSERT_EQ(failure, QString());
    ASSERT_TRUE(copy_folder(made.path() + QStringLiteral("/kept"), data));
    ASSERT_GT(QFileInfo(log_of(data)).size(), 32) << "the log holds changes";
}

// Starts `program` on a copy of those changes; alice's session in `session`.
void serve_changes_in_both_files(t_program &program, const QString &data, QString &session)
{
    copy_changes_in_both_files(data);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    session = program.login(QStringLiteral("alice"));
    ASSERT_FALSE(session.isEmpty());
}

// After a stop: the restart serves every change acknowledged (those of the data served, and
// the libraries `acknowledged` after them) and none refused, and takes changes again.
void expect_every_acknowledged_change_served(t_program &program, const QStringList &acknowledged = {})
{
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    const QString again = program.login(QStringLiteral("alice"));
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(program.libraries(again), QStringList({"first", "second"}) + acknowledged);
    EXPECT_FALSE(program.login(QStringLiteral("bob")).isEmpty());
    EXPECT_TRUE(program.login(QStringLiteral("carol")).isEmpty());
    EXPECT_EQ(program.register_library(again, QStringLiteral("third")), QString());
}

// Whether the last transaction of the data folder's write-ahead log leaves the database with
// pages past the end of its file: writing the log into the file makes it grow.
bool log_reaches_past_the_database(const QString &data)
{
    const QByteArray log = read_file(log_of(data));
    if (log.size() < 32)
        return false;
    const qint64 page_size = qFromBigEndian<quint32>(log.constData() + 8);
    const quint64 salts = qFromBigEndian<quint64>(log.constData() + 16);
    qint64 pages = 0;
    for (qint64 frame = 32; frame + 24 + page_size <= log.size(); frame += 24 + page_size) {
        if (qFromBigEndian<quint64>(log.constData() + frame + 8) != salts)
            break;
        if (const quint32 after_commit = qFromBigEndian<quint32>(log.constData() + frame + 4); after_commit != 0)
            pages = after_commit;
    }
    return pages * page_size > QFileInfo(database_of(data)).size();
}

// Registers alice's libraries "grown 1", "grown 2" ... until the log reaches past the database
// (as a server that takes changes for a while before a checkpoint makes it); their names.
QStringList grow_the_log_past_the_database(t_program &program, const QString &alice, const QString &data)
{
    QStringList grown;
    while (!log_reaches_past_the_database(data) && grown.size() < 150) {
        grown.append(QStringLiteral("grown %1").arg(grown.size() + 1));
        EXPECT_EQ(program.register_library(alice, grown.last()), QString());
    }
    EXPECT_TRUE(log_reaches_past_the_database(data));
    return grown;
}

const QString written_back = QStringLiteral("Wrote back what the server holds of the database to ");
const QString written_in_place =
    QStringLiteral("Wrote what the server holds of the database into the database file ");

// The folder "standin.sqlite.writing" a write-back beside the database is written to first.
QString writing_of(const QString &data)
{
    return database_of(data) + QStringLiteral(".writing");
}

// Root's process without the capabilities that let it write where a folder's modes forbid.
void without_overriding_modes()
{
    if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0
        || ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
        ::_exit(97);
}

// A small file system of its own in `folder`, unmounted with this object.
class t_small_disk
{
public:
    explicit t_small_disk(const QString &folder)
    {
        const QString point = folder + QStringLiteral("/disk");
        if (!QDir().mkpath(point)
            || ::mount("tmpfs", QFile::encodeName(point).constData(), "tmpfs", 0, "size=4m,mode=0700") != 0) {
            m_skip = QStringLiteral("a full disk needs a small file system of its own, and mounting one was refused (%1)")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = point;
    }
    ~t_small_disk()
    {
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }
    t_small_disk(const t_small_disk &) = delete;
    t_small_disk &operator=(const t_small_disk &) = delete;

    // Where it is mounted; empty with the reason in skip() when it could not be.
    const QString &path() const { return m_mounted; }
    const QString &skip() const { return m_skip; }

private:
    QString m_mounted;
    QString m_skip;
};

// Fills the file system that holds `folder` to the last byte it gives.
bool fill(const QString &folder)
{
    const int filler = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (filler < 0)
        return false;
    const QByteArray block(65536, 'f');
    for (qsizetype size = block.size(); size > 0; size /= 2) {
        while (::write(filler, block.constData(), size_t(size)) == size) {
        }
    }
    ::close(filler);
    return errno == ENOSPC;
}


// What the tests of lost files start from: a data folder (on a small disk of its own where one
// is asked for) served by the program, with alice's session, the changes in both of its files.
// The server stops before the disk and the folder go.
class t_served_changes
{
protected:
    struct t_serving
    {
        bool on_small_disk = false;
        QString executable = QStringLiteral(NUVEL_STANDIN_EXECUTABLE);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::function<void()> in_child; // runs in the program's process before it starts
    };

    // Serves those changes; a fatal failure, or the test skipped, when it cannot (served()).
    void serve_changes(const t_serving &serving)
    {
        m_data = m_folder.path() + QStringLiteral("/data");
        if (serving.on_small_disk) {
            m_disk.emplace(m_folder.path());
            if (m_disk->path().isEmpty())
                GTEST_SKIP() << m_disk->skip().toStdString();
            m_data = m_disk->path() + QStringLiteral("/data");
        }
        m_program.emplace(m_data, serving.executable, serving.environment);
        if (serving.in_child)
            m_program->set_in_child(serving.in_child);
        serve_changes_in_both_files(*m_program, m_data, m_alice);
    }
    void serve_changes() { serve_changes(t_serving()); }
    static bool served() { return !::testing::Test::HasFatalFailure() && !::testing::Test::IsSkipped(); }

    QTemporaryDir m_folder;
    std::optional<t_small_disk> m_disk; // after the folder: unmounted before it goes
    QString m_data;
    std::optional<t_program> m_program; // after the disk: stopped before it goes
    QString m_alice;
};

// The loss of a file beside the database's path, and how it comes to the server's notice.
enum class t_noticed { by_the_next_change, while_idle, and_what_was_written_back_removed };
struct t_loss
{
    const char *name;
    const char *file;
    void (*damage)(const QString &path);
    t_noticed noticed;
};

void remove_file(const QString &path)
{
    ASSERT_TRUE(QFile::remove(path));
}

void replace_file(const QString &path)
{
    ASSERT_TRUE(write_file(path + QStringLiteral(".other"), QByteArray(8192, 'x')));
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".other")).constData(), QFile::encodeName(path).constData()),
              0);
}

void truncate_file(const QString &path)
{
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
}

void write_over_file(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(32, '\0'));
}

const t_loss losses[] = {
    {"TheDatabaseRemoved", "", remove_file, t_noticed::while_idle},
    {"TheDatabaseRemovedAndThenWhatWasWrittenBack", "", remove_file, t_noticed::and_what_was_written_back_removed},
    {"TheDatabaseReplaced", "", replace_file, t_noticed::by_the_next_change},
    {"TheDatabaseTruncatedInPlace", "", truncate_file, t_noticed::by_the_next_change},
    {"TheDatabaseTruncatedInPlaceWhileIdle", "", truncate_file, t_noticed::while_idle},
    {"TheLogRemoved", "-wal", remove_file, t_noticed::by_the_next_change},
    {"TheLogTruncatedInPlace", "-wal", truncate_file, t_noticed::while_idle},
    {"TheLogWrittenOverInPlace", "-wal", write_over_file, t_noticed::by_the_next_change},
};

void PrintTo(const t_loss &loss, std::ostream *out)
{
    *out << loss.name;
}

class StandinFileLoss : public ::testing::TestWithParam<t_loss>, protected t_served_changes
{};

} // namespace

TEST_P(StandinFileLoss, WhatWasAcknowledgedSurvives)
{
    const t_loss &loss = GetParam();
    serve_changes();
    if (!served())
        return;
    t_program &program = *m_program;
    const QString &data = m_data;
    const QString &alice = m_alice;

    loss.damage(database_of(data) + QLatin1String(loss.file));
    if (loss.noticed == t_noticed::by_the_next_change) {
        const QString refusal = program.register_library(alice, QStringLiteral("refused"));
        EXPECT_TRUE(refusal.contains(QStringLiteral("removed or replaced"))) << refusal.toStdString();
    }
    EXPECT_TRUE(program.wait_for_output(written_back + database_of(data))) << program.output().toStdString();
    if (loss.noticed == t_noticed::and_what_was_written_back_removed) {
        ASSERT_TRUE(QFile::remove(database_of(data)));
        EXPECT_TRUE(program.wait_for_output(written_back, 2)) << program.output().toStdString();
    }
    EXPECT_TRUE(program.output().contains(QStringLiteral("Noticed that the "))) << program.output().toStdString();
    EXPECT_NE(program.register_member(QStringLiteral("carol")), QString()) << "no change is taken";
    EXPECT_EQ(program.libraries(alice), QStringList({"first", "second"})) << "reading goes on";
    program.end(SIGKILL);

    // Whatever was found at the database's path is kept beside it, as its user's alone.
    EXPECT_FALSE(kept_aside(data).isEmpty());
    EXPECT_EQ(entries_not_private(data), QStringList()) << "what was written back and set aside as well";
    expect_every_acknowledged_change_served(program);
}

INSTANTIATE_TEST_SUITE_P(StandinFilesLost, StandinFileLoss, ::testing::ValuesIn(losses),
                         [](const ::testing::TestParamInfo<t_loss> &info) { return std::string(info.param.name); });

namespace {

// What keeps the server from writing a new file beside its database.
enum class t_blocked { by_a_read_only_folder, by_a_folder_in_the_way, by_a_full_disk };
struct t_blocked_case
{
    const char *name;
    t_blocked blocked;
    int end_signal;
};

const t_blocked_case blocked_cases[] = {
    {"ReadOnlyFolderThenKill", t_blocked::by_a_read_only_folder, SIGKILL},
    {"ReadOnlyFolderThenTerm", t_blocked::by_a_read_only_folder, SIGTERM},
    {"FolderInTheWayThenKill", t_blocked::by_a_folder_in_the_way, SIGKILL},
    {"FolderInTheWayThenTerm", t_blocked::by_a_folder_in_the_way, SIGTERM},
    {"FullDiskThenKill", t_blocked::by_a_full_disk, SIGKILL},
    {"FullDiskThenTerm", t_blocked::by_a_full_disk, SIGTERM},
};

void PrintTo(const t_blocked_case &blocked, std::ostream *out)
{
    *out << blocked.name;
}

class StandinWriteBackBlocked : public ::testing::TestWithParam<t_blocked_case>, protected t_served_changes
{};

class StandinFilesLost : public ::testing::Test, protected t_served_changes
{};

} // namespace

// The log taken away while no new file can be written beside the database. A full disk takes
// no room from the copy the server keeps, a whole database already: given the database's name,
// it is written back, the log reaching past the database's end as it may. Where it can be given
// no name (a read-only folder, something in the way of the new file's name), the server writes
// the log it still has open into the database file it has open. A restart after a kill or a
// stop, with room again, serves every change it acknowledged.
TEST_P(StandinWriteBackBlocked, TheLogIsWrittenBackWithoutRoomForANewFile)
{
    const t_blocked_case &blocked = GetParam();
    if (blocked.blocked == t_blocked::by_a_read_only_folder && ::geteuid() != 0)
        GTEST_SKIP() << "a normal user cannot take the log from a folder its own server cannot write; the folder in "
                        "the way shows the same";
    const bool full_disk = blocked.blocked == t_blocked::by_a_full_disk;
    // Root ignores the folder's modes otherwise.
    serve_changes({.on_small_disk = full_disk,
                   .in_child = blocked.blocked == t_blocked::by_a_read_only_folder ? without_overriding_modes
                                                                                    : std::function<void()>()});
    if (!served())
        return;
    t_program &program = *m_program;
    const QString &data = m_data;
    const QString &alice = m_alice;
    const QStringList grown = full_disk ? grow_the_log_past_the_database(program, alice, data) : QStringList();

    switch (blocked.blocked) {
    case t_blocked::by_a_read_only_folder:
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0500), 0);
        break;
    case t_blocked::by_a_folder_in_the_way:
        ASSERT_TRUE(QDir().mkdir(writing_of(data)));
        break;
    case t_blocked::by_a_full_disk:
        ASSERT_TRUE(fill(QFileInfo(data).absolutePath()));
        break;
    }
    ASSERT_TRUE(QFile::remove(log_of(data)));
    const QString refusal = program.register_library(alice, QStringLiteral("refused"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("removed or replaced"))) << refusal.toStdString();
    EXPECT_TRUE(program.wait_for_output((full_disk ? written_back : written_in_place) + database_of(data)))
        << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(QStringLiteral("Noticed that the write-ahead log")))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(full_disk ? written_in_place : written_back)) << program.output().toStdString();
    EXPECT_NE(program.register_member(QStringLiteral("carol")), QString()) << "no change is taken";
    EXPECT_EQ(program.libraries(alice), QStringList({"first", "second"}) + grown) << "reading goes on";
    const bool ended = program.end(blocked.end_signal);
    if (blocked.end_signal == SIGTERM) {
        EXPECT_TRUE(ended) << "exit code " << program.exit_code() << ": " << program.output().toStdString();
    }

    // With room again.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    QDir(writing_of(data)).removeRecursively();
    for (const QString &filler : QDir(QFileInfo(data).absolutePath()).entryList({QStringLiteral("filler*")}))
        QFile::remove(QFileInfo(data).absolutePath() + QLatin1Char('/') + filler);
    EXPECT_EQ(kept_aside(data).isEmpty(), !full_disk) << "only a new file in its place sets the database aside";
    program.set_in_child({});
    expect_every_acknowledged_change_served(program, grown);
}

// The copy the server keeps to write back from needs as much room as the database: while the
// disk has none, changes are refused with the reason, and once there is room again the copy is
// made and changes are taken.
TEST_F(StandinFilesLost, NoChangeIsTakenWhileTheServerCannotKeepItsCopyOfTheDatabase)
{
    serve_changes({.on_small_disk = true, .in_child = {}});
    if (!served())
        return;
    t_program &program = *m_program;
    const QString &data = m_data;
    QString alice;
    ASSERT_TRUE(program.end(SIGTERM)) << program.output().toStdString();

    // Room for what a start writes, not for a second database.
    const QString filler = m_disk->path() + QStringLiteral("/filler");
    ASSERT_TRUE(fill(m_disk->path()));
    ASSERT_EQ(::truncate(QFile::encodeName(filler).constData(), QFileInfo(filler).size() - QFileInfo(database_of(data)).size() / 2),
              0);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    EXPECT_TRUE(program.wait_for_output(QStringLiteral("Cannot keep a copy of the database ") + database_of(data)))
        << program.output().toStdString();
    alice = program.login(QStringLiteral("alice"));
    const QString refusal = program.register_library(alice, QStringLiteral("refused"));
    EXPECT_TRUE(refusal.contains(QStringLiteral("cannot keep a copy of its database"))) << refusal.toStdString();
    EXPECT_EQ(program.libraries(alice), QStringList({"first", "second"})) << "reading goes on";

    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_TRUE(program.wait_for_output(QStringLiteral("Keeps a copy of the database ") + database_of(data)))
        << program.output().toStdString();
    EXPECT_EQ(program.register_library(alice, QStringLiteral("third")), QString());
    program.end(SIGKILL);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    EXPECT_EQ(program.libraries(program.login(QStringLiteral("alice"))), QStringList({"first", "second", "third"}));
}

INSTANTIATE_TEST_SUITE_P(StandinFilesLost, StandinWriteBackBlocked, ::testing::ValuesIn(blocked_cases),
                         [](const ::testing::TestParamInfo<t_blocked_case> &info) {
                             return std::string(info.param.name);
                         });

// A stop that cannot write back what the server holds says so and ends with 3; a stop once
// there is room again writes it back first and ends with 0, and the restart serves it all.
TEST_F(StandinFilesLost, AStopWritesBackFirstAndFailsWhenItCannot)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    // The database removed while a folder stands where it would be written back.
    const auto lose_without_room = [](t_program &program, const QString &folder) {
        QString alice;
        serve_changes_in_both_files(program, folder, alice);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkdir(writing_of(folder)));
        ASSERT_TRUE(QFile::remove(database_of(folder)));
        EXPECT_NE(program.register_library(alice, QStringLiteral("refused")), QString());
        EXPECT_TRUE(program.wait_for_output(QStringLiteral("Cannot write back what the server holds of the database ")
                                            + database_of(folder)))
            << program.output().toStdString();
    };
    {
        t_program program(data);
        lose_without_room(program, data);
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(program.end(SIGTERM));
        EXPECT_EQ(program.exit_code(), 3);
        EXPECT_TRUE(program.output().contains(QStringLiteral("before it ends"))) << program.output().toStdString();
    }

    const QString second = folder.path() + QStringLiteral("/second");
    t_program program(second);
    lose_without_room(program, second);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir().rmdir(writing_of(second)));
    EXPECT_TRUE(program.end(SIGTERM)) << "exit code " << program.exit_code() << ": " << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(written_back + database_of(second))) << program.output().toStdString();
    expect_every_acknowledged_change_served(program);
}

// A data folder moved while its server runs stays that server's: what it keeps goes where the
// folder went, and a second server started at the old name runs beside it undisturbed.
TEST_F(StandinFilesLost, AFolderMovedWhileItsServerRunsIsServedWhereItWent)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    const QString moved = folder.path() + QStringLiteral("/moved");
    t_program first(data);
    QString alice_first;
    serve_changes_in_both_files(first, data, alice_first);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(::rename(QFile::encodeName(data).constData(), QFile::encodeName(moved).constData()), 0);
    t_program second(data);
    QString alice_second;
    serve_changes_in_both_files(second, data, alice_second);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(first.wait_for_output(QStringLiteral("The data folder \"%1\" was moved to \"%2\"").arg(data, moved)))
        << first.output().toStdString();

    EXPECT_EQ(first.register_library(alice_first, QStringLiteral("at the new name")), QString());
    EXPECT_EQ(first.register_member(QStringLiteral("dave")), QString());
    EXPECT_EQ(second.register_library(alice_second, QStringLiteral("at the old name")), QString());
    EXPECT_EQ(first.register_library(alice_first, QStringLiteral("again")), QString());
    const QStringList first_members = QDir(moved + QStringLiteral("/members")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(first_members.size(), 3) << "dave's folder is where the first server's folder went";
    EXPECT_EQ(QDir(data + QStringLiteral("/members")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_TRUE(first.end(SIGTERM)) << first.output().toStdString();
    EXPECT_TRUE(second.end(SIGTERM)) << second.output().toStdString();
    for (const t_program *program : {&first, &second})
        EXPECT_FALSE(program->output().contains(QStringLiteral("Noticed that"))) << program->output().toStdString();
    EXPECT_TRUE(kept_aside(data).isEmpty());
    EXPECT_TRUE(kept_aside(moved).isEmpty());

    t_program at_new_name(moved);
    ASSERT_TRUE(at_new_name.start()) << at_new_name.output().toStdString();
    EXPECT_EQ(at_new_name.libraries(at_new_name.login(QStringLiteral("alice"))),
              QStringList({"first", "second", "at the new name", "again"}));
    EXPECT_FALSE(at_new_name.login(QStringLiteral("dave")).isEmpty());
    ASSERT_TRUE(second.start()) << second.output().toStdString();
    EXPECT_EQ(second.libraries(second.login(QStringLiteral("alice"))),
              QStringList({"first", "second", "at the old name"}));
    EXPECT_TRUE(second.login(QStringLiteral("dave")).isEmpty());
}

TEST_F(StandinFilesLost, ADamagedWriteAheadLogIsKeptWholeAndTheStartSaysSo)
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

TEST_F(StandinFilesLost, ADamagedSharedMemoryFileNeverStopsTheServer)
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

TEST_F(StandinFilesLost, ABackupOfTheRunningServerHoldsEveryAcknowledgedChange)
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
        // Another user's run asks no server of root's, not even where the folder and the
        // socket were opened to others by hand (the server's own refusal of that user is in
        // service_privacy_test.cpp).
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const QString stranger_copy = QStringLiteral("/tmp/standin-stranger-%1.sqlite").arg(::getpid());
        const t_other_user &nobody = t_other_user::nobody();
        const auto stranger = [&] {
            return backup(stranger_copy, [&nobody] {
                if (!nobody.become())
                    ::_exit(99);
            });
        };
        for (const bool opened : {false, true}) {
            if (opened) {
                ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(standin::backup_socket_path(data)).constData(), 0666), 0);
            }
            const t_run refused = stranger();
            EXPECT_EQ(refused.exit_code, 1);
            EXPECT_TRUE(refused.output.contains(QStringLiteral("belongs to the user root (0), not to you (nobody")))
                << refused.output.toStdString();
            EXPECT_FALSE(QFileInfo::exists(stranger_copy));
        }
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

namespace {

// A file of the database lost while a commit is recorded: after the look at the files before
// the commit and before the one after it, where the test build of the program makes it land.
struct t_loss_in_commit
{
    const char *name;
    const char *loss; // as the test build of the program takes it
    const char *noticed;
    int end_signal;
};

const t_loss_in_commit losses_in_commit[] = {
    {"TheDatabaseRemovedThenTerm", "remove-database", "Noticed that the database ", SIGTERM},
    {"TheDatabaseRemovedThenKill", "remove-database", "Noticed that the database ", SIGKILL},
    {"TheDatabaseReplacedThenTerm", "replace-database", "Noticed that the database ", SIGTERM},
    {"TheLogRemovedThenKill", "remove-log", "Noticed that the write-ahead log ", SIGKILL},
};

void PrintTo(const t_loss_in_commit &loss, std::ostream *out)
{
    *out << loss.name;
}

class StandinLossInCommit : public ::testing::TestWithParam<t_loss_in_commit>, protected t_served_changes
{};

} // namespace

// The loss is noticed before the change is acknowledged: the change is acknowledged only once
// what the server wrote back holds it, no change is taken after it, and a restart after a stop
// or a kill serves every change acknowledged.
TEST_P(StandinLossInCommit, IsNoticedBeforeTheChangeIsAcknowledged)
{
    const t_loss_in_commit &loss = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STANDIN_LOSS_IN_COMMIT"), QLatin1String(loss.loss));
    serve_changes(
        {.executable = QStringLiteral(NUVEL_STANDIN_LOSSY_EXECUTABLE), .environment = environment, .in_child = {}});
    if (!served())
        return;
    t_program &program = *m_program;

    const QString in_commit = program.register_library(m_alice, QStringLiteral("in commit"));
    ASSERT_TRUE(program.wait_for_output(QStringLiteral("in the first commit: done"))) << program.output().toStdString();
    EXPECT_TRUE(program.wait_for_output(QLatin1String(loss.noticed))) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(written_back + database_of(m_data))) << program.output().toStdString();
    EXPECT_EQ(in_commit, QString()) << "what was written back holds it";
    EXPECT_NE(program.register_library(m_alice, QStringLiteral("refused")), QString()) << "no change is taken";
    const bool ended = program.end(loss.end_signal);
    if (loss.end_signal == SIGTERM) {
        EXPECT_TRUE(ended) << "exit code " << program.exit_code() << ": " << program.output().toStdString();
    }

    t_program restarted(m_data);
    expect_every_acknowledged_change_served(restarted, in_commit.isEmpty() ? QStringList({"in commit"}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(StandinFilesLost, StandinLossInCommit, ::testing::ValuesIn(losses_in_commit),
                         [](const ::testing::TestParamInfo<t_loss_in_commit> &info) {
                             return std::string(info.param.name);
                         });

// Where no new file can be written and the log the server would write into the database file
// reaches past its end, with no room for the pages the file grows by, nothing is written into
// it: the database file stays whole, as of the last time the log was written into it, and a
// stop says exactly what is lost and ends with 3.
TEST_F(StandinFilesLost, NothingIsWrittenIntoTheDatabaseWithoutRoomForAllOfIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a normal user cannot take the log from a folder its own server cannot write";
    serve_changes({.on_small_disk = true, .in_child = without_overriding_modes});
    if (!served())
        return;
    t_program &program = *m_program;
    grow_the_log_past_the_database(program, m_alice, m_data);
    const QByteArray database = read_file(database_of(m_data));
    ASSERT_TRUE(fill(m_disk->path()));
    ASSERT_EQ(::chmod(QFile::encodeName(m_data).constData(), 0500), 0);
    ASSERT_TRUE(QFile::remove(log_of(m_data)));

    EXPECT_NE(program.register_library(m_alice, QStringLiteral("refused")), QString());
    EXPECT_TRUE(program.wait_for_output(QStringLiteral("Cannot write back what the server holds of the database ")
                                        + database_of(m_data)))
        << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(QStringLiteral("no room for the "))) << program.output().toStdString();
    EXPECT_FALSE(program.end(SIGTERM));
    EXPECT_EQ(program.exit_code(), 3);
    EXPECT_TRUE(program.output().contains(QStringLiteral("The database file %1 holds every change up to the last time "
                                                         "the server wrote its log into it")
                                              .arg(database_of(m_data))))
        << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(
        QStringLiteral("changes acknowledged after that, which only the lost write-ahead log held, are lost")))
        << program.output().toStdString();
    EXPECT_EQ(read_file(database_of(m_data)), database) << "nothing was written into it";

    // With room again, the database file opens whole and holds what it held (a start refuses
    // it beside the folder of bob, whom it lost).
    ASSERT_EQ(::chmod(QFile::encodeName(m_data).constData(), 0700), 0);
    ASSERT_TRUE(QFile::remove(m_disk->path() + QStringLiteral("/filler")));
    standin::t_standin_database kept(database_of(m_data));
    QString error;
    ASSERT_TRUE(kept.open(error)) << error.toStdString();
    QSqlQuery query(kept.connection(error));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT name FROM library ORDER BY position")));
    QStringList libraries;
    while (query.next())
        libraries.append(query.value(0).toString());
    EXPECT_EQ(libraries, QStringList({"first"}));
}

// A server ended (killed) after its write-back made the new file and before it put it in the
// database's place: the next start takes that file up when it is whole, keeping what stood at
// the database's path beside it, and otherwise says which file holds what and refuses.
TEST_F(StandinFilesLost, AStartTakesUpAWholeFileAnUnfinishedWriteBackLeft)
{
    serve_changes();
    if (!served())
        return;
    ASSERT_TRUE(m_program->end(SIGTERM)) << m_program->output().toStdString();
    ASSERT_FALSE(QFile::exists(log_of(m_data))) << "the stop wrote the log into the database";
    ASSERT_EQ(::rename(QFile::encodeName(database_of(m_data)).constData(), QFile::encodeName(writing_of(m_data)).constData()),
              0);
    ASSERT_TRUE(write_file(database_of(m_data), QByteArray(8192, 'x')));
    const QByteArray whole = read_file(writing_of(m_data));

    const QByteArray cut_short = whole.left(whole.size() / 2);
    ASSERT_TRUE(write_file(writing_of(m_data), cut_short));
    const t_program_refusal refusal = refused_standin_program(m_data);
    EXPECT_EQ(refusal.exit_code, 1);
    EXPECT_TRUE(refusal.message.contains(QStringLiteral("standin.sqlite.writing, the copy of the database a server was "
                                                        "writing back")))
        << refusal.message.toStdString();
    EXPECT_TRUE(refusal.message.contains(QStringLiteral("is not whole"))) << refusal.message.toStdString();
    EXPECT_EQ(read_file(writing_of(m_data)), cut_short) << "left as it was found";

    ASSERT_TRUE(write_file(writing_of(m_data), whole));
    expect_every_acknowledged_change_served(*m_program);
    EXPECT_TRUE(m_program->wait_for_output(QStringLiteral("is now the database"))) << m_program->output().toStdString();
    EXPECT_EQ(kept_aside(m_data).size(), 1) << "what stood at the database's path";
    EXPECT_FALSE(QFile::exists(writing_of(m_data)));
}
