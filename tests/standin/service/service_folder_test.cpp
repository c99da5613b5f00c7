// The stand-in's hold on its data folder: one server on a folder at a time whatever becomes of
// its lock file, a database taken away under a running server, folders and databases it cannot
// trust or write refused at start with a clear message, and an earlier server's state file
// with a fault left as it was.
#include "test_time_outs.h"
#include "service_fixture.h"
#include "standin_program.h"

#include "standin/accounts/account_rows.h"
#include "standin/accounts/store_state.h"
#include "standin/storage/data_folder_lock.h"
#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One password for every member these tests register, log in as, or store a hash of, so a login
// after a restart or in a second program can use the same text.
const QString password = QStringLiteral("Secret_pw_1");

// Options of a service on `data_folder` alone, with port 0 so the system picks a free one; two
// services made from them can contend only for the folder, never for a port.
standin::t_standin_options options_on(const QString &data_folder)
{
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data_folder.toStdString();
    return options;
}

// Sends `signal` and waits up to 30 seconds, so a caller can read the exit code and error output
// after. SIGKILL leaves the program no chance to clean up; SIGTERM asks for an orderly stop.
void end_program(QProcess &program, int signal)
{
    ::kill(static_cast<pid_t>(program.processId()), signal);
    program.waitForFinished(30000);
}

// The service's errors and the fixture's log lines are std::string, so `part` is converted with
// toStdString before the search.
bool contains(const std::string &text, const QString &part)
{
    return text.find(part.toStdString()) != std::string::npos;
}

// A database of the given schema version, closed again; with a member whose folder is
// `member_folder` when one is given.
void make_database(const QString &data_folder, int version, const QString &member_folder = QString())
{
    // The folder may not exist yet: the database file needs it made first.
    ASSERT_TRUE(QDir().mkpath(data_folder));
    // Opened through the server's own class, so the file has the tables and schema version the
    // server writes; only the version is changed after.
    standin::t_standin_database database(standin::standin_database_path(data_folder));
    QString error;
    ASSERT_TRUE(database.open(error)) << error.toStdString();
    // Without `member_folder` the database knows no member, which is what the cases on folders of
    // members compare against.
    if (!member_folder.isEmpty()) {
        standin::t_member_record member;
        member.key = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        member.folder = member_folder;
        member.name = QStringLiteral("olduser");
        member.email_address = QStringLiteral("olduser@example.org");
        // 1000 iterations lies in the range from 1 to 120000 that the state-file cases quote, so
        // this hash is one the server accepts.
        member.password = standin::t_password_hash::make(password, 1000);
        ASSERT_TRUE(database.write([&](QSqlDatabase &db, QString &write_error) {
            return standin::put_member_row(db, member, 0, write_error);
        }, error)) << error.toStdString();
    }
    // The version is set last, through a plain connection, overwriting what open() wrote: -3 or 99
    // then reach the server's start as given, for example as "schema version -3".
    QSqlDatabase db = database.connection(error);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
}

// Replaces the file's content with `bytes`; an empty array leaves a file of no bytes, which stands
// for an empty database in the cases.
void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A write-ahead log as a running server leaves it: changes committed in it, not yet in its
// database.
QByteArray log_with_changes()
{
    // A fresh database in a folder of its own, opened but never closed before its log is read, so
    // the log still holds frames not yet checkpointed.
    QTemporaryDir folder;
    standin::t_standin_database database(standin::standin_database_path(folder.path()));
    QString error;
    // An empty array on failure: the callers then fail on their check of its size.
    if (!database.open(error))
        return QByteArray();
    // Read while `database` is still open: it is destroyed only at return, after this read.
    QFile log(standin::standin_database_path(folder.path()) + QStringLiteral("-wal"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QStringList member_folders(const QString &data_folder)
{
    // Names of the folders under members; a folder that does not exist gives an empty list, which
    // counts as none left behind.
    return QDir(data_folder + QStringLiteral("/members")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// The folder's hold is checked across processes, within one process, and after the holder was
// killed.
TEST(StandinDataFolder, OneServerRunsOnAFolderAtATime)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    QProcess first;
    // The returned port is 0 when the program did not start.
    ASSERT_NE(start_standin_program(first, data), 0);
    // The text every refusal must hold to name who has the folder.
    const QString holder = QStringLiteral("process %1").arg(first.processId());

    // Another program and a server in this process alike are refused, naming the folder and
    // the process that holds it.
    const t_program_refusal second = refused_standin_program(data);
    // Ended by itself with code 1, not by a signal.
    EXPECT_TRUE(second.exited);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_TRUE(second.message.contains(data) && second.message.contains(holder)) << second.message.toStdString();
    std::string error;
    {
        // Scoped so that this refused service is gone before the first program is killed.
        standin::t_standin_service beside(options_on(data));
        EXPECT_FALSE(beside.start(error));
        EXPECT_TRUE(contains(error, data) && contains(error, holder)) << error;
    }

    // A killed server leaves no lock behind.
    end_program(first, SIGKILL);
    // Held by pointer so that it can be dropped in the middle of the test.
    auto after = std::make_unique<standin::t_standin_service>(options_on(data));
    ASSERT_TRUE(after->start(error)) << error;

    // Within one process the hold is the service's own: a second service is refused until the
    // first is gone, and then takes the folder.
    standin::t_standin_service twin(options_on(data));
    EXPECT_FALSE(twin.start(error));
    EXPECT_TRUE(contains(error, QStringLiteral("is in use by another server"))) << error;
    // The refused twin is still alive here; only dropping `after` frees the folder for `again`.
    after.reset();
    standin::t_standin_service again(options_on(data));
    EXPECT_TRUE(again.start(error)) << error;
}

TEST(StandinDataFolder, NoLockFileUndoesTheHoldOnAFolder)
{
    // One way the lock file can be tampered with, and the text the refusal must hold.
    struct t_case
    {
        const char *name;
        // Prepares the folder beside `other`, a file of the user's; what it answers is held
        // until the case is done.
        std::function<std::shared_ptr<void>(const QString &data, const QString &other)> prepare;
        // A part of the program's message, matched with contains.
        QString reason;
    };
    const auto lock_file = [](const QString &data) { return standin::data_folder_lock_path(data); };
    // Makes the lock file a symbolic link to `target`, or to `other` when it is empty. A relative
    // target such as "missing" resolves inside the data folder, which the loop checks was not
    // created.
    const auto link_to = [&](const QString &target) {
        // `target` is captured by value: the returned prepare outlives this call.
        return [&, target](const QString &data, const QString &other) {
            EXPECT_TRUE(QDir().mkpath(data));
            EXPECT_TRUE(QFile::link(target.isEmpty() ? other : target, lock_file(data)));
            return std::shared_ptr<void>();
        };
    };
    const t_case cases[] = {
        {"the lock file removed under a running server",
         [&](const QString &data, const QString &) {
             // The deleter kills the first server and frees it, so it runs until the case is done
             // even when an expectation fails on the way.
             const std::shared_ptr<QProcess> first(new QProcess, [](QProcess *program) {
                 end_program(*program, SIGKILL);
                 delete program;
             });
             EXPECT_NE(start_standin_program(*first, data), 0);
             // The lock file's name is gone while the first server still runs; a second must still
             // be refused.
             EXPECT_TRUE(QFile::remove(lock_file(data)));
             return std::shared_ptr<void>(first);
         },
         QStringLiteral("is in use by another server")},
        {"a BSD lock on the lock file",
         [&](const QString &data, const QString &) {
             EXPECT_TRUE(QDir().mkpath(data));
             // A BSD lock taken here on the lock file's path, created if missing, is held by this
             // test's own descriptor.
             const int descriptor = ::open(QFile::encodeName(lock_file(data)).constData(), O_RDWR | O_CREAT, 0644);
             EXPECT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
             // A null pointer with a deleter: shared_ptr still calls the deleter at its end, which
             // closes the descriptor and frees the lock.
             return std::shared_ptr<void>(nullptr, [descriptor](void *) { ::close(descriptor); });
         },
         QStringLiteral("is in use by another server")},
        {"the lock file a link to another file", link_to(QString()), QStringLiteral("is a symbolic link")},
        {"the lock file a link to no file", link_to(QStringLiteral("missing")),
         QStringLiteral("is a symbolic link")},
        {"the lock file another file's second name",
         [&](const QString &data, const QString &other) {
             EXPECT_TRUE(QDir().mkpath(data));
             // A hard link: the lock file and `other` are one file under two names.
             EXPECT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(lock_file(data)).constData()), 0);
             return std::shared_ptr<void>();
         },
         QStringLiteral("it is also another file")},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so nothing one case left reaches the next.
        QTemporaryDir folder;
        const QString data = folder.path() + QStringLiteral("/data");
        const QString other = folder.path() + QStringLiteral("/other");
        {
            // A file of known content, read again after the refusal to show the program did not
            // write through a link to it.
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's own\n");
        }
        // Kept until the end of the iteration, so the first server or the BSD lock lasts through
        // the refusal below.
        const std::shared_ptr<void> held = c.prepare(data, other);
        const t_program_refusal refusal = refused_standin_program(data);
        EXPECT_TRUE(refusal.exited) << "ended by itself, not by a signal";
        EXPECT_EQ(refusal.exit_code, 1);
        EXPECT_TRUE(refusal.message.contains(data)) << refusal.message.toStdString();
        EXPECT_TRUE(refusal.message.contains(c.reason)) << refusal.message.toStdString();
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the user's own\n")) << "the file behind a link is left as it is";
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/missing"))) << "and none is made";
    }
}

// The database exists at the current schema version; only the right to write it is taken away.
TEST(StandinDataFolder, ADatabaseTheServerCannotWriteIsRefusedAtStart)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    make_database(data, standin::t_standin_database::schema_version);
    const QByteArray database = QFile::encodeName(standin::standin_database_path(data));
    QProcess program;
    if (::geteuid() == 0) {
        // Root writes any file: the server runs as another user, in a folder of that user's,
        // over root's database.
        if (!nobody_can_run_the_standin_program())
            GTEST_SKIP() << "the user nobody cannot run " << NUVEL_STANDIN_EXECUTABLE;
        // The temporary folder is opened to others so that nobody can reach the data folder inside
        // it.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const t_other_user &nobody = t_other_user::nobody();
        // The data folder becomes nobody's, while the database file in it stays root's.
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), nobody.uid(), nobody.gid()), 0);
        run_as_nobody(program);
    } else {
        // Read-only for everyone, so even its owner cannot write it.
        ASSERT_EQ(::chmod(database.constData(), 0444), 0);
    }
    // No port: the program must not start.
    EXPECT_EQ(start_standin_program(program, data), 0);
    // Either it has already ended, or it must end within 30 seconds.
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString message = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(database)) && message.contains(QStringLiteral("cannot be written")))
        << message.toStdString();
}

// A rename under a running server: writes are refused, reads go on, and at the stop what the
// server held is written back.
TEST(StandinDataFolder, ADatabaseTakenAwayUnderTheServerTakesNoChangeAndLosesNone)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    const QString database = standin::standin_database_path(data);
    const QString moved = folder.path() + QStringLiteral("/moved.sqlite");
    t_recording_feedback feedback;
    QProcess program;
    // Kept in a variable: the second program's port is stored in it later.
    std::uint16_t port = start_standin_program(program, data);
    ASSERT_NE(port, 0);
    // A new proxy for each call; `true` is what the fixture passes when it does not use plain
    // http.
    const auto proxy = [&] { return create_nuvel_service(QStringLiteral("127.0.0.1"), port, true, generous_service_time_out_ms, feedback); };
    const auto register_member = [&](const QString &name, QString &message) {
        t_soap_member member;
        fill_member_registration(member, name, password);
        return proxy()->exec_register_member(member, message);
    };
    QString message;
    ASSERT_TRUE(register_member(QStringLiteral("alice"), message)) << message.toStdString();
    // Carries the session in its name, and after a refused call the server's reason in
    // error_message.
    t_soap_project_message session;
    session.name = proxy()->exec_login(QStringLiteral("alice"), password, QString(), 7, port)->session_id;
    const auto register_library = [&](const QString &name) {
        t_soap_system_library library;
        library.name = name;
        library.header_filename = QStringLiteral("lib.h");
        library.filename = QStringLiteral("lib\\lib.project");
        return proxy()->exec_register_library(session, library);
    };
    ASSERT_TRUE(register_library(QStringLiteral("kept")));

    // The rename keeps the file whole under its new name; only the path the server opened changes.
    ASSERT_TRUE(QFile::rename(database, moved));
    // Refused, with its reason in `session`.
    EXPECT_FALSE(register_library(QStringLiteral("refused")));
    EXPECT_TRUE(session.error_message.contains(QStringLiteral("removed or replaced")))
        << session.error_message.toStdString();
    EXPECT_FALSE(register_member(QStringLiteral("bob"), message));
    EXPECT_TRUE(message.contains(QStringLiteral("removed or replaced"))) << message.toStdString();
    // A login only reads, so it is still answered.
    EXPECT_EQ(proxy()->exec_login(QStringLiteral("alice"), password, QString(), 7, port)->message_number, 0)
        << "reading goes on";
    // An orderly stop, so the write back runs; the error output is read once the program has
    // ended.
    end_program(program, SIGTERM);
    const QString log = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot store a change in ") + database)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Wrote back what the server holds of the database to ") + database))
        << log.toStdString();

    // What it held is back in the database's place, the file moved away left as it is: every
    // change that was acknowledged and none that was refused.
    EXPECT_TRUE(QFile::exists(moved));
    // A second program on the same folder reads the database written back at the first one's stop.
    QProcess again;
    port = start_standin_program(again, data);
    ASSERT_NE(port, 0);
    session.name = proxy()->exec_login(QStringLiteral("alice"), password, QString(), 7, port)->session_id;
    t_soap_session libraries_session;
    libraries_session.name = session.name;
    t_soap_array_system_library kept;
    // Exactly one library: the one acknowledged before the rename, and not the one refused after
    // it.
    ASSERT_TRUE(proxy()->exec_get_user_array_system_library(libraries_session, kept, t_soap_group_account_info()));
    ASSERT_EQ(kept.length(), 1);
    EXPECT_EQ(kept.get_item(0).name, QStringLiteral("kept"));
    // Bob's registration was refused, so his login is not answered with 0.
    EXPECT_EQ(proxy()->exec_login(QStringLiteral("bob"), password, QString(), 7, port)->message_number, 5);
    end_program(again, SIGTERM);
}

// The write-ahead log alone moved away under a server in this process, after alice's row was
// committed.
TEST(StandinDataFolder, AWriteAheadLogTakenAwayIsNoticedBeforeTheNextChange)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    const QString log_file = standin::standin_database_path(server.data_folder()) + QStringLiteral("-wal");
    // Moved aside with a rename, while the database itself stays where it was.
    ASSERT_TRUE(QFile::rename(log_file, log_file + QStringLiteral(".moved")));
    t_soap_member bob;
    fill_member_registration(bob, QStringLiteral("bob"), password);
    QString message;
    // The next change gets the same reason as a moved database.
    EXPECT_FALSE(server.proxy()->exec_register_member(bob, message));
    EXPECT_TRUE(message.contains(QStringLiteral("removed or replaced"))) << message.toStdString();
    EXPECT_FALSE(server.login(QStringLiteral("alice"), password).isEmpty()) << "reading goes on";
    // A copy of the lines taken once, so `logged` checks a fixed list while the server may still
    // log.
    const std::vector<std::string> lines = server.log.lines();
    const auto logged = [&lines](const QString &text) {
        return std::any_of(lines.begin(), lines.end(), [&text](const std::string &line) { return contains(line, text); });
    };
    EXPECT_TRUE(logged(QStringLiteral("Cannot store a change in")));
    EXPECT_TRUE(logged(QStringLiteral("Wrote back what the server holds of the database")));

    // The server in this process wrote back what it held as well: started again, it serves it.
    server.restart();
    EXPECT_FALSE(server.login(QStringLiteral("alice"), password).isEmpty());
    // Changes are taken again after the restart.
    EXPECT_TRUE(server.register_member(QStringLiteral("bob"), password));
}

// Each case spoils a fresh data folder before a start; the program must end by itself with code 1,
// naming the folder and the reason.
TEST(StandinDataFolder, AFolderItCannotTrustIsRefusedAtStartWithItsReason)
{
    struct t_case
    {
        const char *name;
        std::function<void(const QString &data)> prepare;
        QString reason;
    };
    // The database path of a data folder, as the server computes it.
    const auto database_of = [](const QString &data) { return standin::standin_database_path(data); };
    const t_case cases[] = {
        {"a negative schema version", [](const QString &data) { make_database(data, -3); },
         QStringLiteral("schema version -3")},
        {"a newer schema version", [](const QString &data) { make_database(data, 99); },
         QStringLiteral("newer server (schema version 99)")},
        {"a file that is not a database",
         [&](const QString &data) {
             ASSERT_TRUE(QDir().mkpath(data));
             // 8192 bytes without a SQLite header.
             write_file(database_of(data), QByteArray(8192, 'x'));
         },
         QStringLiteral("is not a SQLite database")},
        {"a one-byte database beside members' folders",
         [&](const QString &data) {
             // A folder of a member beside a database of a single byte.
             ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0a1b")));
             write_file(database_of(data), QByteArray("x"));
         },
         QStringLiteral("is not a SQLite database")},
        {"a database that asks for a newer writer",
         [&](const QString &data) {
             make_database(data, standin::t_standin_database::schema_version);
             QFile file(database_of(data));
             // Byte 18 of a SQLite header is the file format write version; SQLite knows 1 and 2,
             // and opens a file with a higher value only for reading.
             ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.seek(18));
             file.write("\x03");
         },
         QStringLiteral("asks for a newer writer")},
        {"a database that knows none of the members' folders",
         [&](const QString &data) {
             make_database(data, standin::t_standin_database::schema_version);
             // A member's folder the database holds no row for.
             ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0a1b")));
         },
         QStringLiteral("knows 0 members, but 1 folders of members are in")},
        {"a database that knows fewer members than there are folders",
         [&](const QString &data) {
             // The database knows the member of folder 0a1b only, while a second folder, 0c2d,
             // also exists.
             make_database(data, standin::t_standin_database::schema_version, QStringLiteral("0a1b"));
             ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0a1b")));
             ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0c2d/projects")));
         },
         QStringLiteral("knows 1 members, but 1 folders of members are in")},
        {"a truncated database",
         [&](const QString &data) {
             make_database(data, standin::t_standin_database::schema_version);
             QFile file(database_of(data));
             // Cut to 1000 bytes. An empty reason matches any message, so the case asks only for a
             // refusal that names the folder.
             ASSERT_TRUE(file.resize(1000));
         },
         QString()},
        {"members' folders beside an empty database",
         [&](const QString &data) {
             ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0a1b")));
             // An empty database file next to folders of members is taken as a missing database.
             write_file(database_of(data), QByteArray());
         },
         QStringLiteral("the database of this data folder is missing")},
        {"a write-ahead log without its database",
         [&](const QString &data) {
             ASSERT_TRUE(QDir().mkpath(data));
             // A real log with committed frames, placed where no database exists.
             const QByteArray log = log_with_changes();
            // Larger than a WAL header of 32 bytes and one frame header of 24 bytes, so it holds
            // more than headers.
            ASSERT_GT(log.size(), 32 + 24);
            write_file(database_of(data) + QStringLiteral("-wal"), log);
         },
         QStringLiteral("is missing or empty, but its write-ahead log holds changes")},
        {"members' folders and no database",
         [](const QString &data) { ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0a1b"))); },
         QStringLiteral("the database of this data folder is missing")},
    };
    // Refused programs run one after the other, each case in its own folder.
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString data = folder.path() + QStringLiteral("/data");
        c.prepare(data);
        const t_program_refusal refusal = refused_standin_program(data);
        EXPECT_TRUE(refusal.exited) << "ended by itself, not by a signal";
        EXPECT_EQ(refusal.exit_code, 1);
        EXPECT_TRUE(refusal.message.contains(data)) << refusal.message.toStdString();
        EXPECT_TRUE(refusal.message.contains(c.reason)) << refusal.message.toStdString();
    }
}

// Only a log that holds a committed change stops a start without its database: one of bytes
// that are no log, or of its header and a frame cut short, holds none, whatever its size.
TEST(StandinDataFolder, AWriteAheadLogThatHoldsNoChangeIsNoReasonToRefuseAStart)
{
    // A log from a real database, from which the second case takes its opening bytes.
    const QByteArray log = log_with_changes();
    // Long enough that the cut below takes only a part of it.
    ASSERT_GT(log.size(), 32 + 24 + 512);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"bytes that are no log", QByteArray(32 + 24 + 4096, 'w')},
        {"a header and a frame cut short", log.left(32 + 24 + 512)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString data = folder.path() + QStringLiteral("/data");
        ASSERT_TRUE(QDir().mkpath(data));
        write_file(standin::standin_database_path(data) + QStringLiteral("-wal"), c.bytes);
        QProcess program;
        // The program must start; when it does not, its error output is shown.
        ASSERT_NE(start_standin_program(program, data), 0)
            << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
        end_program(program, SIGTERM);
        // Exit code 0 after SIGTERM: an orderly stop.
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// Two valid members are written to a state file, which each case spoils once. The refused import
// must leave the file, no member folders and no member rows.
TEST(StandinDataFolder, AnEarlierStateFileWithAFaultIsLeftAsItWas)
{
    // One way to spoil the file or its folder, and the text the refusal must hold.
    struct t_case
    {
        const char *name;
        // Spoils the state file's content, or the folder it is taken over into.
        std::function<void(QJsonObject &root, const QString &data)> spoil;
        QString reason;
    };
    // QJsonValue gives copies, so the list and the member are copied out, changed and put back. An
    // undefined value removes the field instead.
    const auto change_member = [](QJsonObject &root, int index, const char *field, const QJsonValue &value) {
        QJsonArray members = root.value(QStringLiteral("members")).toArray();
        QJsonObject member = members.at(index).toObject();
        if (value.isUndefined())
            member.remove(QLatin1String(field));
        else
            member.insert(QLatin1String(field), value);
        members.replace(index, member);
        root.insert(QStringLiteral("members"), members);
    };
    // A field of a member's password hash ("password" or "recovery_password").
    const auto change_hash = [&](QJsonObject &root, const char *hash, const char *field, const QJsonValue &value) {
        // The copy always starts from member 1's "password" object, even for "recovery_password",
        // so a spoilt recovery hash is the password hash with one field changed.
        QJsonObject object = root.value(QStringLiteral("members")).toArray().at(0).toObject().value(
            QStringLiteral("password")).toObject();
        object.insert(QLatin1String(field), value);
        change_member(root, 0, hash, object);
    };
    // Groups or libraries ("groups", "libraries") of the file; each record's fields in order.
    const auto put_records = [](QJsonObject &root, const char *list, const QStringList &fields,
                                const QList<QVariantList> &records) {
        QJsonArray array;
        for (const QVariantList &record : records) {
            QJsonObject object;
            for (qsizetype i = 0; i < fields.size(); ++i)
                object.insert(fields.at(i), QJsonValue::fromVariant(record.at(i)));
            array.append(object);
        }
        root.insert(QLatin1String(list), array);
    };
    // The keys the loop below gives its two members: ++number makes "...0001" and then "...0002".
    const QString olduser = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    const QString second = QStringLiteral("{00000000-0000-0000-0000-000000000002}");
    const auto put_groups = [&](QJsonObject &root, const QList<QVariantList> &groups) {
        put_records(root, "groups", {QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("owner_key"),
                                     QStringLiteral("member_keys")},
                    groups);
    };
    // So many groups or libraries of olduser (each of its own key and name), of a field's value.
    const auto many = [&](int count, const QVariant &last) {
        QList<QVariantList> records;
        for (int i = 0; i < count; ++i)
            records.append({QStringLiteral("{key-%1}").arg(i), QStringLiteral("name%1").arg(i), olduser, last});
        return records;
    };
    const auto put_libraries = [&](QJsonObject &root, const QList<QVariantList> &libraries) {
        put_records(root, "libraries", {QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("owner_key"),
                                        QStringLiteral("is_public")},
                    libraries);
    };
    // The messages show a long name as its first 64 characters and "...": a name of 65 or 1048576
    // characters shows as these 64 characters.
    const QString long_name = QString(64, QLatin1Char('a'));
    const t_case cases[] = {
        {"a folder name too long for the disk",
         [&](QJsonObject &root, const QString &) { change_member(root, 1, "folder", QString(300, QLatin1Char('a'))); },
         QStringLiteral("member 2 (\"second\") has a folder name")},
        {"a member's folder that cannot be made",
         [](QJsonObject &, const QString &data) {
             // A file where the second member's folder would go, so that folder cannot be made.
             QFile blocking(data + QStringLiteral("/members/0c2d"));
             ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
         },
         QStringLiteral("the folder of member \"second\" cannot be made")},
        {"a misspelt list of members",
         [](QJsonObject &root, const QString &) {
             // The list moves to a misspelt key, so the file has no "members" at all.
             root.insert(QStringLiteral("memebrs"), root.take(QStringLiteral("members")));
         },
         QStringLiteral("no list of members")},
        {"a name listed twice",
         [&](QJsonObject &root, const QString &) { change_member(root, 1, "name", QStringLiteral("OldUser")); },
         QStringLiteral("member 2 (\"OldUser\") repeats the name")},
        {"a key listed twice",
         [&](QJsonObject &root, const QString &) {
             // Member 2 gets member 1's key.
             change_member(root, 1, "key", QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
         },
         QStringLiteral("member 2 (\"second\") repeats the key")},
        {"a member without a password",
         [&](QJsonObject &root, const QString &) { change_member(root, 0, "password", QJsonValue::Undefined); },
         QStringLiteral("member 1 (\"olduser\") lacks")},
        // What the service refuses a member is refused in the file as well.
        {"a user name of a megabyte",
         [&](QJsonObject &root, const QString &) { change_member(root, 0, "name", QString(1 << 20, QLatin1Char('a'))); },
         QStringLiteral("member 1 (\"%1...\"): The user name is too long: at most 64 characters.").arg(long_name)},
        {"a user name the service refuses",
         [&](QJsonObject &root, const QString &) { change_member(root, 0, "name", QStringLiteral("old user")); },
         QStringLiteral("member 1 (\"old user\"): Username not valid")},
        {"a description over its length",
         [&](QJsonObject &root, const QString &) { change_member(root, 1, "description", QString(4097, QLatin1Char('d'))); },
         QStringLiteral("member 2 (\"second\"): The description is too long: at most 4096 characters.")},
        {"a NUL in a name",
         [&](QJsonObject &root, const QString &) { change_member(root, 0, "first_name", QStringLiteral("Old") + QChar(0)); },
         QStringLiteral("member 1 (\"olduser\"): The first name cannot contain a NUL character.")},
        {"a password hash of no iterations",
         [&](QJsonObject &root, const QString &) { change_hash(root, "password", "iterations", 0); },
         QStringLiteral("member 1 (\"olduser\") has a password hash this server would not make: 0 iterations, not "
                        "from 1 to 120000")},
        {"a password hash of negative iterations",
         [&](QJsonObject &root, const QString &) { change_hash(root, "password", "iterations", -5); },
         QStringLiteral("-5 iterations, not from 1 to 120000")},
        {"a recovery password that takes a worker for each login",
         [&](QJsonObject &root, const QString &) { change_hash(root, "recovery_password", "iterations", 2147483647); },
         QStringLiteral("member 1 (\"olduser\") has a recovery password hash this server would not make: "
                        "2147483647 iterations")},
        {"a salt that is not base64",
         [&](QJsonObject &root, const QString &) { change_hash(root, "password", "salt", QStringLiteral("not*base64")); },
         QStringLiteral("its salt is not base64")},
        {"a digest of another length",
         [&](QJsonObject &root, const QString &) {
             // 8 bytes, while a digest must be 32.
             change_hash(root, "password", "hash", QString::fromLatin1(QByteArray(8, 'x').toBase64()));
         },
         QStringLiteral("a digest of 8 bytes instead of 32")},
        // Duplicates are refused, not merged; the counts are the service's.
        {"a group key listed twice",
         [&](QJsonObject &root, const QString &) {
             // Both groups carry the key {g}.
             put_groups(root, {{QStringLiteral("{g}"), QStringLiteral("one"), olduser, QStringList{olduser}},
                               {QStringLiteral("{g}"), QStringLiteral("two"), second, QStringList{second}}});
         },
         QStringLiteral("group 2 (\"two\") repeats the key of an earlier group")},
        {"two groups of one owner and name",
         [&](QJsonObject &root, const QString &) {
             // "Team" and "team" of one owner count as the same name.
             put_groups(root, {{QStringLiteral("{g1}"), QStringLiteral("Team"), olduser, QStringList{olduser}},
                               {QStringLiteral("{g2}"), QStringLiteral("team"), olduser, QStringList{second}}});
         },
         QStringLiteral("group 2 (\"team\") repeats the name of another group of its owner")},
        {"a group listing a member twice",
         [&](QJsonObject &root, const QString &) {
             // Member 2 appears twice in a single list.
             put_groups(root, {{QStringLiteral("{g}"), QStringLiteral("pair"), olduser, QStringList{second, second}}});
         },
         QStringLiteral("group 1 (\"pair\") lists a member twice")},
        {"a group of an owner not in the file",
         [&](QJsonObject &root, const QString &) {
             // {nobody} is no member's key in the file.
             put_groups(root, {{QStringLiteral("{g}"), QStringLiteral("lost"), QStringLiteral("{nobody}"), QStringList()}});
         },
         QStringLiteral("group 1 (\"lost\") has an owner who is not a member of the file")},
        {"a group of 51 members",
         [&](QJsonObject &root, const QString &) {
             // 50 times the second member plus the owner: 51 entries.
             put_groups(root, {{QStringLiteral("{g}"), QStringLiteral("crowd"), olduser,
                                QStringList(50, second) << olduser}});
         },
         QStringLiteral("group 1 (\"crowd\") has 51 members with its owner, more than a group may have (50)")},
        {"a group of 50 members that leaves its owner out",
         [&](QJsonObject &root, const QString &) {
             // 50 entries without the owner still count as 51, because the owner is counted
             // anyway.
             put_groups(root, {{QStringLiteral("{g}"), QStringLiteral("crowd"), olduser, QStringList(50, second)}});
         },
         QStringLiteral("group 1 (\"crowd\") has 51 members with its owner, more than a group may have (50)")},
        {"a member in 51 groups",
         [&](QJsonObject &root, const QString &) { put_groups(root, many(51, QStringList{second})); },
         QStringLiteral("member 1 (\"olduser\") owns or belongs to 51 groups, more than a member may (50)")},
        {"a library key listed twice",
         [&](QJsonObject &root, const QString &) {
             // Both libraries carry the key {l}.
             put_libraries(root, {{QStringLiteral("{l}"), QStringLiteral("one"), olduser, false},
                                  {QStringLiteral("{l}"), QStringLiteral("two"), second, false}});
         },
         QStringLiteral("library 2 (\"two\") repeats the key of an earlier library")},
        {"a library name over its length",
         [&](QJsonObject &root, const QString &) {
             // 65 characters, one over the limit.
             put_libraries(root, {{QStringLiteral("{l}"), QString(65, QLatin1Char('a')), olduser, false}});
         },
         QStringLiteral("library 1 (\"%1...\"): The library name is too long: at most 64 characters.").arg(long_name)},
        {"a member with 201 libraries",
         [&](QJsonObject &root, const QString &) { put_libraries(root, many(201, false)); },
         QStringLiteral("member 1 (\"olduser\") has registered 201 libraries, more than a member may (200)")},
        {"2001 public libraries",
         [&](QJsonObject &root, const QString &) {
             // Eleven new owners copied from member 1, each with a key, a name and a folder of its
             // own. The first ten get 200 public libraries each and the last gets 1: 10 × 200 + 1
             // = 2001. No owner passes 200, so only the public count fails.
             QList<QVariantList> libraries;
             QJsonArray members = root.value(QStringLiteral("members")).toArray();
             for (int owner = 0; owner < 11; ++owner) {
                 QJsonObject member = members.at(0).toObject();
                 member.insert(QStringLiteral("key"), QStringLiteral("{owner-%1}").arg(owner));
                 member.insert(QStringLiteral("name"), QStringLiteral("owner%1").arg(owner));
                 member.insert(QStringLiteral("folder"), QStringLiteral("f%1").arg(owner));
                 members.append(member);
                 for (int i = 0; i < (owner < 10 ? 200 : 1); ++i)
                     libraries.append({QStringLiteral("{lib-%1-%2}").arg(owner).arg(i), QStringLiteral("lib"),
                                       QStringLiteral("{owner-%1}").arg(owner), true});
             }
             root.insert(QStringLiteral("members"), members);
             put_libraries(root, libraries);
         },
         QStringLiteral("it lists 2001 public libraries, more than the server lists (2000)")},
    };
    // The members every case starts from: olduser in folder 0a1b and second in folder 0c2d.
    standin::t_store_state earlier;
    int number = 0;
    for (const char *folder : {"0a1b", "0c2d"}) {
        standin::t_member_record member;
        // Only single digits fit this pattern, which suits its two members.
        member.key = QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(++number);
        member.folder = QLatin1String(folder);
        member.name = number == 1 ? QStringLiteral("olduser") : QStringLiteral("second");
        member.email_address = member.name + QStringLiteral("@example.org");
        member.password = standin::t_password_hash::make(password, 1000);
        earlier.add_member(member);
    }
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString data = folder.path() + QStringLiteral("/data");
        // The members folder exists but is empty, so any folder found after the refusal was made
        // by the import.
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members")));
        // Turned into JSON and parsed back, so that each case spoils a fresh copy.
        QJsonObject root = QJsonDocument::fromJson(standin::state_to_json(earlier)).object();
        c.spoil(root, data);
        // The file a start takes over from an earlier server.
        const QString state_file = data + QStringLiteral("/accounts.json");
        {
            QFile file(state_file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(root).toJson());
        }
        const t_program_refusal refusal = refused_standin_program(data);
        EXPECT_TRUE(refusal.exited) << "ended by itself, not by a signal";
        EXPECT_EQ(refusal.exit_code, 1);
        EXPECT_TRUE(refusal.message.contains(state_file)) << refusal.message.toStdString();
        EXPECT_TRUE(refusal.message.contains(c.reason)) << refusal.message.toStdString();
        // The file is kept, and no ".imported" beside it marks it as taken over.
        EXPECT_TRUE(QFile::exists(state_file));
        EXPECT_FALSE(QFile::exists(state_file + QStringLiteral(".imported")));
        EXPECT_EQ(member_folders(data), QStringList()) << "the folders it made are gone again";
        // Opened after the refusal: the member table exists but holds no row, so the import
        // committed nothing.
        standin::t_standin_database database(standin::standin_database_path(data));
        QString error;
        ASSERT_TRUE(database.open(error)) << error.toStdString();
        QSqlDatabase db = database.connection(error);
        QSqlQuery count(db);
        ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM member")) && count.next());
        EXPECT_EQ(count.value(0).toInt(), 0) << "nothing of it was committed";
    }
}
