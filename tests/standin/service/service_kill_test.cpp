// The standalone stand-in killed outright in the middle of a stream of changes: after a restart
// over the same data folder every change it acknowledged is there and the database is sound.
#include "standin/storage/standin_database.h"

#include "member_registration.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/soap_records.h"
#include "recording_feedback.h"
#include "standin_program.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

namespace {

const QString password = QStringLiteral("Secret_pw_1");

} // namespace

// A writer thread registers libraries and renames a board in turn until the killed server stops
// answering, and the main thread kills the server once 60 changes are acknowledged. The test then
// checks the database directly and, after a restart, checks that every acknowledged change is
// served.
TEST(StandinKilled, EveryAcknowledgedChangeOutlivesSigkill)
{
    QTemporaryDir folder;
    const QString data = folder.path() + QStringLiteral("/data");
    t_recording_feedback feedback;
    QProcess program;
    const std::uint16_t port = start_standin_program(program, data);
    ASSERT_NE(port, 0);
    // Each call makes a fresh proxy, and the port is a parameter because the restarted server
    // listens on a different one.
    const auto proxy = [&](std::uint16_t on) {
        return create_nuvel_service(QStringLiteral("127.0.0.1"), on, true, 30000, feedback);
    };
    t_soap_member alice;
    fill_member_registration(alice, QStringLiteral("alice"), password);
    QString message;
    ASSERT_TRUE(proxy(port)->exec_register_member(alice, message)) << message.toStdString();
    t_soap_session admin;
    admin.name = proxy(port)->exec_login(QStringLiteral("alice"), password, QString(), 7, port)->session_id;

    // Libraries registered and a board renamed in turn, until the server is gone.
    std::atomic<int> acknowledged{0};
    QStringList libraries;
    int last_board_round = -1;
    // Only this thread writes libraries and last_board_round, and the main thread reads them only
    // after join. The loop ends at the first refused call or exception, which is how it notices
    // the kill.
    std::thread writer([&] {
        for (int round = 0;; ++round) {
            try {
                // Even rounds add a library named by the round and odd rounds rename the board, so
                // round 0 gives "lib0" and round 1 gives "round 1".
                if (round % 2 == 0) {
                    t_soap_project_message library_message;
                    library_message.name = admin.name;
                    t_soap_system_library library;
                    library.name = QStringLiteral("lib%1").arg(round);
                    library.header_filename = QStringLiteral("lib.h");
                    library.filename = QStringLiteral("lib\\lib.project");
                    if (!proxy(port)->exec_register_library(library_message, library))
                        return;
                    libraries.append(library.name);
                } else {
                    t_soap_session session;
                    session.name = admin.name;
                    t_soap_board board;
                    board.key = QStringLiteral("NANO_LIKE");
                    board.name = QStringLiteral("round %1").arg(round);
                    board.device_key = QStringLiteral("ATMEGA328P");
                    if (!proxy(port)->exec_update_board(session, board, ra_update))
                        return;
                    last_board_round = round;
                }
                // Counted only once the call returned true, so the count covers acknowledged
                // changes only.
                ++acknowledged;
            } catch (const std::exception &) {
                return;
            }
        }
    });
    // Rounds start with a library and alternate, so 60 acknowledged rounds (0 to 59) hold 30
    // library registrations, which is the bound asserted below.
    while (acknowledged < 60)
        std::this_thread::yield();
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    writer.join();
    program.waitForFinished(30000);
    // A SIGKILL ends the process by a signal, which QProcess reports as a crash.
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    ASSERT_GE(libraries.size(), 30);

    {
        // The file is opened before any restart, so the integrity check sees what the kill left;
        // SQLite answers a sound database with the single row "ok".
        standin::t_standin_database database(standin::standin_database_path(data));
        QString error;
        ASSERT_TRUE(database.open(error)) << error.toStdString();
        QSqlDatabase db = database.connection(error);
        QSqlQuery check(db);
        ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    }

    QProcess again;
    const std::uint16_t port_again = start_standin_program(again, data);
    ASSERT_NE(port_again, 0);
    t_soap_session session;
    session.name = proxy(port_again)->exec_login(QStringLiteral("alice"), password, QString(), 7, port_again)->session_id;
    t_soap_array_system_library kept;
    ASSERT_TRUE(proxy(port_again)->exec_get_user_array_system_library(session, kept, t_soap_group_account_info()));
    QStringList kept_names;
    for (int i = 0; i < kept.length(); ++i)
        kept_names.append(kept.get_item(i).name);
    // Libraries registered but never acknowledged may also be kept, so only containment is
    // checked.
    for (const QString &name : libraries)
        EXPECT_TRUE(kept_names.contains(name)) << name.toStdString();

    // The board carries the last acknowledged name, or one written just before the end whose
    // answer never arrived.
    t_soap_array_db_table_content tables;
    ASSERT_TRUE(proxy(port_again)->exec_pull_system_data(session, tables));
    QString boards;
    for (int i = 0; i < tables.length(); ++i) {
        if (tables.get_item(i).name == QStringLiteral("board_summary.xml"))
            boards = tables.get_item(i).text;
    }
    bool found = false;
    // Board rounds are odd, so the next rename after the last acknowledged one is two rounds on;
    // with 59 acknowledged, "round 61" may have been written without its answer arriving. The
    // quotes keep "round 5" from matching inside "round 59".
    for (int round = last_board_round; round <= last_board_round + 2 && !found; ++round)
        found = boards.contains(QStringLiteral("\"round %1\"").arg(round));
    EXPECT_TRUE(found) << "last acknowledged board name: round " << last_board_round;
    ::kill(static_cast<pid_t>(again.processId()), SIGTERM);
    EXPECT_TRUE(again.waitForFinished(30000));
}
