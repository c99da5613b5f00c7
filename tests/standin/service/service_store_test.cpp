// What the stand-in keeps in its data folder's database: the schema and its settings, one
// connection per thread, writers that wait for each other without holding up logins, the catalogue with its data counter
// across restarts, an earlier server's state file taken over once, every acknowledged change of
// many clients at once, and projects that cannot be opened.
#include "test_time_outs.h"
#include "service_fixture.h"

#include "standin/accounts/store_state.h"
#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace {

const QString password = QStringLiteral("Secret_pw_1");
// This default-constructed group account is passed wherever a call takes a group, for calls that
// work in the member's own space.
const t_soap_group_account_info no_group;

// Reads the NAME column of the row whose BOARD_SUMMARY_KEY equals key in board_summary.xml. It
// goes directly through the service's catalogue, not the proxy, so it shows what the server itself
// holds.
QString board_name(standin::t_standin_service &service, const QString &key)
{
    return service.catalogue()
        .find_row(QStringLiteral("board_summary.xml"), QStringLiteral("BOARD_SUMMARY_KEY"), key)
        .value(QStringLiteral("NAME"));
}

// Sends a board with the given key and name and a fixed device key as an update. The single rename
// and the concurrent renames below both use it.
bool rename_board(INuvel &proxy, t_soap_session &session, const QString &key, const QString &name)
{
    t_soap_board board;
    board.key = key;
    board.name = name;
    board.device_key = QStringLiteral("ATMEGA328P");
    return proxy.exec_update_board(session, board, ra_update);
}

QString pragma(QSqlDatabase &db, const char *name)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA ") + QLatin1String(name)) && query.next() ? query.value(0).toString()
                                                                                     : QStringLiteral("(failed)");
}

// The server's database opened beside the server, as a second process would.
struct t_database_beside
{
    // Opens the database file at the server's path for this data folder, as a second process
    // would. A failed open is recorded in opened and reported, but the test goes on.
    explicit t_database_beside(const QString &data_folder)
        : database(standin::standin_database_path(data_folder))
    {
        QString error;
        opened = database.open(error);
        EXPECT_TRUE(opened) << error.toStdString();
    }

    standin::t_standin_database database;
    bool opened = false;
};

} // namespace

TEST(StandinStore, TheDatabaseRunsInWalWithForeignKeysAndItsSchemaVersion)
{
    StandinServiceFixture server;
    t_database_beside beside(server.data_folder());
    QString error;
    QSqlDatabase db = beside.database.connection(error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    // These settings are read through a separate connection, so they must be properties of the
    // file or be applied on every connection. They are not left over from the server's own
    // session.
    EXPECT_EQ(pragma(db, "journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(pragma(db, "foreign_keys"), QStringLiteral("1"));
    EXPECT_EQ(pragma(db, "user_version"), QString::number(standin::t_standin_database::schema_version));
    // A non-zero SQLite busy timeout makes a writer wait for a lock instead of failing at once,
    // which the writer tests below rely on.
    EXPECT_NE(pragma(db, "busy_timeout"), QStringLiteral("0"));
    QSqlQuery orphan(db);
    // The library row names an owner, 'nobody', that is not a member, so the foreign key must
    // refuse the insert.
    EXPECT_FALSE(orphan.exec(QStringLiteral("INSERT INTO library VALUES ('k', 'nobody', 'n', '', '', '', 0, 0, 0, 0)")))
        << "a library must belong to a member";

    // A file of a newer server is refused, not changed.
    ASSERT_TRUE(orphan.exec(QStringLiteral("PRAGMA user_version = 99")));
    // Releases the statement before the fixture's service is destroyed, so no open query stays on
    // the file.
    orphan.finish();
    // Drops the fixture's service, so the newer-version check runs in a fresh service on the same
    // data folder.
    server.service.reset();
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = server.data_folder().toStdString();
    standin::t_standin_service newer(options);
    std::string start_error;
    // The stored user_version of 99 is above the server's schema version, so start must fail with
    // an error naming a newer server.
    EXPECT_FALSE(newer.start(start_error));
    EXPECT_NE(start_error.find("newer server"), std::string::npos) << start_error;
}

TEST(StandinStore, EveryThreadHasItsOwnConnectionClosedWithTheThread)
{
    QTemporaryDir folder;
    t_database_beside beside(folder.path());
    QString error;
    // The name of the connection this thread gets, kept to compare with the worker thread's
    // connection and with a second request on this thread.
    const QString main_name = beside.database.connection(error).connectionName();
    QString thread_name;
    bool open_in_thread = false;
    std::thread([&] {
        QString thread_error;
        QSqlDatabase db = beside.database.connection(thread_error);
        thread_name = db.connectionName();
        // Foreign keys are checked on the thread's own connection to show that each new connection
        // gets the same settings, not only the first.
        open_in_thread = db.isOpen() && pragma(db, "foreign_keys") == QStringLiteral("1");
    }).join();
    EXPECT_TRUE(open_in_thread);
    EXPECT_NE(thread_name, main_name);
    // After join, the worker's connection name must no longer be registered with Qt, while the
    // main thread's connection stays.
    EXPECT_FALSE(QSqlDatabase::contains(thread_name)) << "closed when its thread ended";
    EXPECT_TRUE(QSqlDatabase::contains(main_name));
    EXPECT_EQ(beside.database.connection(error).connectionName(), main_name) << "made once per thread";
}

TEST(StandinStore, AWriterWaitsForAnotherInsteadOfFailing)
{
    QTemporaryDir folder;
    t_database_beside first(folder.path());
    // Both handles live in one process but have separate connections, so the file lock between
    // them works as it would between two processes.
    t_database_beside second(folder.path()); // another process's handle on the same file
    std::atomic<bool> holding{false};
    bool first_written = false;
    bool second_written = false;
    QString second_error;
    std::thread holder([&] {
        QString error;
        first_written = first.database.write(
            [&](QSqlDatabase &db, QString &write_error) {
                QSqlQuery query(db);
                const bool ok = standin::run_sql(query, QStringLiteral("INSERT INTO setting VALUES ('first', 1)"), {},
                                                 write_error);
                // The flag is raised inside the first write, after its insert, so the second
                // writer starts while the first still holds the database. The 300 ms sleep keeps
                // it held long enough for the second writer to meet the lock.
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the other writer arrives meanwhile
                return ok;
            },
            error);
    });
    // Spins until the first writer is inside its write, so the second write cannot start before
    // the lock is held.
    while (!holding)
        std::this_thread::yield();
    second_written = second.database.write(
        [&](QSqlDatabase &db, QString &write_error) {
            QSqlQuery query(db);
            return standin::run_sql(query, QStringLiteral("INSERT INTO setting VALUES ('second', 2)"), {}, write_error);
        },
        second_error);
    holder.join();
    EXPECT_TRUE(first_written);
    // The second write must succeed after waiting, not fail because the database was busy.
    EXPECT_TRUE(second_written) << second_error.toStdString();
    QString error;
    QSqlDatabase db = second.database.connection(error);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM setting WHERE name IN ('first', 'second')")));
    ASSERT_TRUE(query.next());
    // Both rows are read through the second handle, so neither write was lost.
    EXPECT_EQ(query.value(0).toInt(), 2);
}

TEST(StandinStore, LoginsGoOnWhileAChangeWaitsForTheDatabase)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
    const QString alice = server.login(QStringLiteral("alice"), password);
    t_database_beside beside(server.data_folder()); // another writer of the file
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    std::atomic<bool> changed{false};
    // This write changes nothing. It only holds the database until released is set, standing in
    // for another writer that keeps the lock.
    std::thread holder([&] {
        QString error;
        beside.database.write(
            [&](QSqlDatabase &, QString &) {
                holding = true;
                while (!released)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return true;
            },
            error);
    });
    while (!holding)
        std::this_thread::yield();
    bool change_stored = false;
    // The library registration runs in its own thread because it is expected to block on the held
    // database until release.
    std::thread change([&] {
        t_soap_project_message session;
        session.name = alice;
        t_soap_system_library library;
        library.name = QStringLiteral("waiting");
        library.header_filename = QStringLiteral("lib.h");
        library.filename = QStringLiteral("lib\\lib.project");
        change_stored = server.proxy()->exec_register_library(session, library);
        changed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the change reaches the database's lock
    // Bob's login runs while the registration is still waiting. The database is released only
    // after this call returns, so the login must not need the lock the change is waiting for.
    const QString bob = server.login(QStringLiteral("bob"), password);
    // The flag is read right after the login. If it is already true, the change finished before
    // the login did.
    const bool changed_before_the_login = changed;
    released = true;
    holder.join();
    change.join();
    EXPECT_FALSE(bob.isEmpty());
    EXPECT_FALSE(changed_before_the_login) << "the login waited for the change";
    // After release the waiting change goes through, so waiting did not cost the change.
    EXPECT_TRUE(change_stored) << "the change is stored once the other writer is done";
}

TEST(StandinStore, CatalogueEditsAndTheDataCounterSurviveARestartAndNeverGoDown)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password)); // the administrator
    t_soap_session admin;
    admin.name = server.login(QStringLiteral("alice"), password);
    // The data counter must rise with a catalogue edit. For example, if it reads N before the
    // rename, it must read more than N after.
    const int before = server.service->catalogue().data_counter();
    ASSERT_TRUE(rename_board(*server.proxy(), admin, QStringLiteral("NANO_LIKE"), QStringLiteral("Kept board")))
        << admin.error_message.toStdString();
    const int edited = server.service->catalogue().data_counter();
    EXPECT_GT(edited, before);

    // The fixture asks for counter 1 on start, yet the stored counter must win. Ping's version
    // string must then parse to the counter reached by the edit.
    server.restart(); // starts with the first data counter 1
    EXPECT_EQ(board_name(*server.service, QStringLiteral("NANO_LIKE")), QStringLiteral("Kept board"));
    QString name;
    QString guid;
    QString version;
    ASSERT_TRUE(server.proxy()->exec_ping(name, guid, version));
    EXPECT_EQ(version.toInt(), edited);

    // A start asking for a higher counter raises it, and it stays raised.
    server.service.reset();
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = server.data_folder().toStdString();
    {
        // The second constructor argument asks for the counter to start at edited + 10, above the
        // stored value, so it must be raised. The braces destroy this service before the fixture
        // starts again on the same folder.
        standin::t_standin_service raised(options, edited + 10);
        std::string error;
        ASSERT_TRUE(raised.start(error)) << error;
        EXPECT_EQ(raised.catalogue().data_counter(), edited + 10);
    }
    // Restarting with the fixture's low request must keep edited + 10, so the counter never goes
    // down.
    server.start();
    EXPECT_EQ(server.service->catalogue().data_counter(), edited + 10);
    EXPECT_EQ(board_name(*server.service, QStringLiteral("NANO_LIKE")), QStringLiteral("Kept board"));
}

TEST(StandinStore, AnEarlierStateFileIsTakenOverOnceAndKeptAsABackup)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    standin::t_store_state earlier;
    standin::t_member_record member;
    member.key = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    member.folder = QStringLiteral("0a1b");
    member.name = QStringLiteral("olduser");
    member.email_address = QStringLiteral("old@example.org");
    // The hash uses 1000 iterations, the same count set on each service below, so the stored hash
    // and the login use the same work factor.
    member.password = standin::t_password_hash::make(password, 1000);
    earlier.add_member(member);
    earlier.libraries.append({QStringLiteral("{lib}"), member.key, QStringLiteral("oldlib"), QString(),
                              QStringLiteral("old.h"), QStringLiteral("old\\old.project"), false, true, false});
    // A group that leaves its owner out of its members, as an earlier server let it.
    earlier.groups.append({QStringLiteral("{group}"), QStringLiteral("team"), member.key, {}});
    // Folders the earlier server kept for the member: three of the member's own and the server's
    // build folders, which are not counted.
    for (const char *folder : {"a/b", "c/.build/uno/obj"})
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/members/0a1b/") + QLatin1String(folder)));
    // Writes the given state as JSON to accounts.json in the data folder. A failed ASSERT here
    // returns only from this lambda.
    const auto write_state = [&](const standin::t_store_state &state) {
        QFile file(data + QStringLiteral("/accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(standin::state_to_json(state));
    };
    write_state(earlier);

    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data.toStdString();
    options.folders_per_member = 4;
    t_recording_feedback feedback;
    // Each run builds a service on the same data folder, starts it and hands a proxy on its port
    // to check. The service is destroyed when the lambda returns, so the next run reopens the
    // folder from what was stored.
    const auto run = [&](const std::function<void(INuvel &, std::uint16_t)> &check) {
        standin::t_standin_service service(options);
        service.password_iterations = 1000;
        std::string error;
        ASSERT_TRUE(service.start(error)) << error;
        check(*create_nuvel_service(QStringLiteral("127.0.0.1"), service.port(), true, generous_service_time_out_ms, feedback),
              service.port());
    };
    run([&](INuvel &proxy, std::uint16_t port) {
        EXPECT_EQ(proxy.exec_login(QStringLiteral("olduser"), password, QString(), 7, port)->message_number, 0);
        t_soap_session nobody;
        t_soap_array_system_library libraries;
        // An empty session is used, so the migrated library must be listed as public.
        ASSERT_TRUE(proxy.exec_get_public_array_system_library(nobody, libraries));
        ASSERT_EQ(libraries.length(), 1);
        EXPECT_EQ(libraries.get_item(0).name, QStringLiteral("oldlib"));

        t_soap_session session;
        session.name = proxy.exec_login(QStringLiteral("olduser"), password, QString(), 7, port)->session_id;
        t_soap_root_groups groups;
        ASSERT_TRUE(proxy.exec_get_array_user_groups(session, groups)) << session.error_message.toStdString();
        ASSERT_EQ(groups.array_group->length(), 1);
        const t_soap_array_group_member &members = *groups.array_group->get_item(0).array_group_member;
        // The earlier file left the owner out of the group's members, so the takeover must have
        // added the owner as the only member.
        ASSERT_EQ(members.length(), 1) << "the owner is one of the group's members";
        EXPECT_EQ(members.get_item(0).name, QStringLiteral("olduser"));

        EXPECT_TRUE(proxy.exec_create_nuvel_folder(session, QStringLiteral("\\d"), no_group))
            << session.error_message.toStdString();
        // The fourth folder, \d, fits the limit of 4, so this fifth one must be refused with the
        // limit named in the message.
        EXPECT_FALSE(proxy.exec_create_nuvel_folder(session, QStringLiteral("\\e"), no_group));
        EXPECT_EQ(session.error_message, QStringLiteral("You have the most folders a member may: 4."));
    });
    // After the first run the state file must be gone and kept under the .imported name.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/accounts.json")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/accounts.json.imported")));

    // A state file that appears again is not read over what the database holds.
    standin::t_store_state other;
    // The same member is written again, with a different password, to find out which source the
    // next start believes.
    member.password = standin::t_password_hash::make(QStringLiteral("Other_pw_2"), 1000);
    other.add_member(member);
    write_state(other);
    run([&](INuvel &proxy, std::uint16_t port) {
        EXPECT_EQ(proxy.exec_login(QStringLiteral("olduser"), password, QString(), 7, port)->message_number, 0);
        // The original password must still log in, while the file's password must get 5 instead of
        // 0. This shows the reappeared file was not read over the database.
        EXPECT_EQ(proxy.exec_login(QStringLiteral("olduser"), QStringLiteral("Other_pw_2"), QString(), 7, port)
                      ->message_number,
                  5);
    });
}

TEST(StandinStore, EightClientsOfMixedChangesLoseNone)
{
    StandinServiceFixture server(false, [](standin::t_standin_options &options) {
        // Every client registers from the same address, 8 × 40 in the rounds plus 9 in setup, so
        // the per-minute limit is raised far above that.
        options.registrations_per_minute = 100000;
    });
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password)); // the administrator
    t_soap_session admin;
    admin.name = server.login(QStringLiteral("alice"), password);

    // Rounds cycle through five kinds of change by i % 5, so 200 rounds give 40 of each kind per
    // client.
    constexpr int clients = 8;
    constexpr int rounds = 200;
    // Each thread touches only its own record, records[c], so the records need no lock. The main
    // thread reads them only after every thread has joined.
    struct t_client_record
    {
        QString session;
        QString project;
        QString library_key;
        QString board_key;
        QStringList registered;
        std::map<QString, QString> files; // last acknowledged text of each file
        QString library_description;
        QString board;
        int failures = 0;
    };
    std::vector<t_client_record> records(clients);
    for (int c = 0; c < clients; ++c) {
        t_client_record &r = records[c];
        const QString name = QStringLiteral("member%1").arg(c);
        ASSERT_TRUE(server.register_member(name, password));
        t_soap_session session;
        session.name = r.session = server.login(name, password);
        // Each client gets its own project, a library registered on that project and a board
        // created by the administrator. The keys the calls fill in are kept for the changes in the
        // rounds.
        r.project = server.proxy()->exec_create_project_from_template(session, no_group, QStringLiteral("p"),
                                                                       QStringLiteral("p"), QStringLiteral("C_AVR_BLINK"));
        ASSERT_FALSE(r.project.isEmpty()) << session.error_message.toStdString();
        t_soap_project_message message;
        message.name = r.session;
        t_soap_system_library library;
        library.name = QStringLiteral("lib%1").arg(c);
        library.header_filename = QStringLiteral("lib.h");
        library.filename = r.project;
        ASSERT_TRUE(server.proxy()->exec_register_library(message, library));
        r.library_key = library.key;
        t_soap_board board;
        board.device_key = QStringLiteral("ATMEGA328P");
        ASSERT_TRUE(server.proxy()->exec_update_board(admin, board, ra_create)) << admin.error_message.toStdString();
        r.board_key = board.key;
    }

    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            t_client_record &r = records[c];
            t_recording_feedback feedback;
            // Each call builds a new proxy with this thread's feedback, so no proxy is shared
            // between threads.
            const auto proxy = [&] {
                return create_nuvel_service(QStringLiteral("127.0.0.1"), server.service->port(), true, generous_service_time_out_ms, feedback);
            };
            for (int i = 0; i < rounds; ++i) {
                try {
                    switch (i % 5) {
                    case 0: {
                        t_soap_member member;
                        // The name m<c>x<i> is unique across clients and rounds, so no
                        // registration is refused as a duplicate.
                        fill_member_registration(member, QStringLiteral("m%1x%2").arg(c).arg(i), password);
                        QString text;
                        if (proxy()->exec_register_member(member, text))
                            r.registered.append(member.name);
                        else
                            ++r.failures;
                        break;
                    }
                    case 1: {
                        auto reply = proxy()->exec_login(QStringLiteral("member%1").arg(c), password, QString(), 7, 0);
                        if (!reply || reply->message_number != 0)
                            ++r.failures;
                        break;
                    }
                    case 2: {
                        t_soap_project_file_message message;
                        message.name = r.session;
                        t_soap_project_header header;
                        header.name = r.project;
                        t_soap_source source;
                        // i % 7 reuses seven file names, so files are overwritten across rounds.
                        // For example, round 37 saves f2.c again after round 2 did, since 37 % 5 =
                        // 2 and 37 % 7 = 2. The map keeps only the last acknowledged text.
                        source.name = QStringLiteral("f%1.c").arg(i % 7);
                        source.text = QStringLiteral("/* client %1 round %2 */\n").arg(c).arg(i);
                        if (proxy()->exec_save_file(message, header, source, no_group))
                            r.files[source.name] = source.text;
                        else
                            ++r.failures;
                        break;
                    }
                    case 3: {
                        t_soap_session session;
                        session.name = r.session;
                        t_soap_system_library library;
                        library.key = r.library_key;
                        library.name = QStringLiteral("lib%1").arg(c);
                        library.description = QStringLiteral("round %1").arg(i);
                        if (proxy()->exec_edit_library(session, library))
                            r.library_description = library.description;
                        else
                            ++r.failures;
                        break;
                    }
                    // When i % 5 is 4, the client renames its own board with the administrator's
                    // session.
                    default: {
                        t_soap_session session;
                        session.name = admin.name;
                        const QString name = QStringLiteral("board %1 round %2").arg(c).arg(i);
                        if (rename_board(*proxy(), session, r.board_key, name))
                            r.board = name;
                        else
                            ++r.failures;
                    }
                    }
                } catch (const std::exception &) {
                    // An exception counts as a failure instead of ending the thread, so the
                    // remaining rounds still run.
                    ++r.failures;
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // The counter is read after all threads have joined. It must be the same after the restart, so
    // no change to it was held only in memory.
    const int counter = server.service->catalogue().data_counter();

    server.restart();
    EXPECT_EQ(server.service->catalogue().data_counter(), counter);
    t_soap_session session;
    for (int c = 0; c < clients; ++c) {
        SCOPED_TRACE(c);
        const t_client_record &r = records[c];
        EXPECT_EQ(r.failures, 0);
        // One registration every five rounds gives rounds / 5 = 40 names, each of which must exist
        // after the restart.
        EXPECT_EQ(r.registered.size(), rounds / 5);
        for (const QString &name : r.registered)
            EXPECT_TRUE(server.proxy()->exec_username_exists(name)) << name.toStdString();
        session.name = server.login(QStringLiteral("member%1").arg(c), password);
        for (const auto &[file, text] : r.files) {
            t_soap_project_file_message message;
            message.name = session.name;
            t_soap_project_header header;
            header.name = r.project;
            t_soap_source source;
            source.name = file;
            // Each file must read back the text of its last acknowledged save, so a later save
            // acknowledged to one round was not overwritten by an earlier one.
            EXPECT_EQ(server.proxy()->exec_read_file(message, header, source, no_group), text);
        }
        t_soap_array_system_library libraries;
        ASSERT_TRUE(server.proxy()->exec_get_user_array_system_library(session, libraries, no_group));
        // The member registered exactly one library, so exactly one must be listed, carrying the
        // last acknowledged description.
        ASSERT_EQ(libraries.length(), 1);
        EXPECT_EQ(libraries.get_item(0).description, r.library_description);
        EXPECT_EQ(board_name(*server.service, r.board_key), r.board);
    }
}

TEST(StandinStore, AProjectThatCannotBeOpenedIsAnsweredWithItsErrorNumber)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    t_soap_session session;
    session.name = server.login(QStringLiteral("alice"), password);
    const QString document = server.proxy()->exec_create_project_from_template(
        session, no_group, QStringLiteral("blink"), QStringLiteral("blink"), QStringLiteral("C_AVR_BLINK"));
    ASSERT_FALSE(document.isEmpty());
    // Only alice is registered, so the first folder under members is hers.
    const QString member_folder = QDir(server.data_folder() + QStringLiteral("/members"))
                                      .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                                      .value(0)
                                      .absoluteFilePath();
    QFile damaged(member_folder + QStringLiteral("/blink/damaged.project"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The text is not a valid project, to give the third case a file that exists but cannot be
    // read.
    damaged.write("{ this is not a project");
    damaged.close();

    const struct
    {
        const char *document;
        int error_number;
    } cases[] = {
        {"\\blink\\blink.project", 0},
        {"\\blink\\gone.project", 10},
        {"\\blink\\damaged.project", 11},
    };
    // The valid, missing and damaged projects expect error numbers 0, 10 and 11. The call itself
    // returns true in every case, so the error travels in the session's error number, not the
    // return value.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document);
        t_soap_project_base project;
        project.project_header->name = QString::fromLatin1(c.document);
        EXPECT_TRUE(server.proxy()->exec_open_project(session, project, no_group));
        EXPECT_EQ(session.error_number, c.error_number) << session.error_message.toStdString();
    }
}

TEST(StandinStore, TheServersBuildFoldersAreNotAMembersFolders)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    t_soap_session session;
    session.name = server.login(QStringLiteral("alice"), password);
    ASSERT_FALSE(server.proxy()
                     ->exec_create_project_from_template(session, no_group, QStringLiteral("blink"),
                                                         QStringLiteral("blink"), QStringLiteral("C_AVR_BLINK"))
                     .isEmpty());
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\blink\\docs"), no_group));
    const QString member_folder = QDir(server.data_folder() + QStringLiteral("/members"))
                                      .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                                      .value(0)
                                      .absoluteFilePath();
    // The build folder is made directly on disk, beside the docs folder the service created.
    ASSERT_TRUE(QDir().mkpath(member_folder + QStringLiteral("/blink/.build/UNO_LIKE/obj")));

    auto folders = server.proxy()->exec_get_array_nuvel_folder(session, QStringLiteral("\\blink"), no_group);
    ASSERT_NE(folders, nullptr);
    // Listing \blink must show only docs, so the server's .build folder is not reported as one of
    // the member's folders.
    ASSERT_EQ(folders->length(), 1);
    EXPECT_EQ(folders->get_item(0).name, QStringLiteral("docs"));
}
