// The in-process server library, loaded and driven as the IDE does: by absolute path, through
// its C entry points, started and stopped twice in one process.
#include "test_time_outs.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/soap_records.h"
#include "recording_feedback.h"
#include "standin_program.h"

#include <QLibrary>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

namespace {

using t_start = int (*)(const char *, const char *, int, int);
using t_text = const char *(*)();
using t_is_running = bool (*)();
using t_void = void (*)();

// Port 0 lets the system pick a free loopback port; the probe closes when it goes out of scope, so
// the server can bind that port.
quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(NuvelLibrary, StartsAndStopsTwiceInOneProcess)
{
    QTemporaryDir data;
    // Set before loading, so the library keeps its data in this test's temporary folder.
    qputenv("NUVEL_LIBRARY_DATA", data.path().toUtf8());
    QLibrary library(QStringLiteral(NUVEL_LIBRARY_FILE));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    // Every C entry point must be exported, including ones this test never calls.
    for (const char *entry : {"start", "stop", "is_running", "text", "hugged_list", "set_terminated_flag",
                              "version_major", "version_minor", "create_stress_accounts", "get_data_counter",
                              "set_data_counter"})
        EXPECT_NE(library.resolve(entry), nullptr) << entry;
    const auto start = reinterpret_cast<t_start>(library.resolve("start"));
    const auto text = reinterpret_cast<t_text>(library.resolve("text"));
    const auto is_running = reinterpret_cast<t_is_running>(library.resolve("is_running"));
    const auto set_terminated_flag = reinterpret_cast<t_void>(library.resolve("set_terminated_flag"));
    const auto stop = reinterpret_cast<t_void>(library.resolve("stop"));
    ASSERT_TRUE(start && text && is_running && set_terminated_flag && stop);

    t_recording_feedback feedback;
    // Two rounds in one loaded library check that a stop leaves it ready for another start.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const quint16 port = free_port();
        // start returns 0 on success; otherwise text() gives the reason, which the failure message
        // shows.
        ASSERT_EQ(start("server1", "127.0.0.1", port, 0), 0) << text();
        EXPECT_TRUE(is_running());
        // A second start while one runs must fail, and text() must then hold something.
        EXPECT_NE(start("server1", "127.0.0.1", port, 0), 0) << "one server at a time";
        EXPECT_STRNE(text(), "");

        QString name;
        QString guid;
        QString version;
        // A client proxy made as the IDE does; the ping's name must be the one passed to start.
        auto proxy = create_nuvel_service(QStringLiteral("127.0.0.1"), port, true, generous_service_time_out_ms, feedback);
        ASSERT_TRUE(proxy->exec_ping(name, guid, version));
        EXPECT_EQ(name, QStringLiteral("server1"));

        // After set_terminated_flag a new login is still answered, but with message number 11 in
        // place of a session.
        set_terminated_flag();
        auto refused = create_nuvel_service(QStringLiteral("127.0.0.1"), port, true, generous_service_time_out_ms, feedback)
                           ->exec_login(QStringLiteral("anyone"), QStringLiteral("pw"), QString(), 7, port);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->message_number, 11) << "a terminating server takes no logins";

        stop();
        EXPECT_FALSE(is_running());
    }
    // Unloading must succeed after both stops.
    EXPECT_TRUE(library.unload());
}

TEST(NuvelLibrary, AFailedStartLeavesItsText)
{
    QTemporaryDir data;
    qputenv("NUVEL_LIBRARY_DATA", data.path().toUtf8());
    QLibrary library(QStringLiteral(NUVEL_LIBRARY_FILE));
    ASSERT_TRUE(library.load());
    const auto start = reinterpret_cast<t_start>(library.resolve("start"));
    const auto text = reinterpret_cast<t_text>(library.resolve("text"));
    // The port stays held by this QTcpServer, so start cannot listen on it and must leave a
    // nonempty text.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    EXPECT_NE(start("server1", "127.0.0.1", taken.serverPort(), 0), 0);
    EXPECT_STRNE(text(), "");
}

TEST(NuvelLibrary, AFolderAStandaloneServerHoldsIsRefusedWithItsText)
{
    QTemporaryDir data;
    qputenv("NUVEL_LIBRARY_DATA", data.path().toUtf8());
    QProcess standalone;
    ASSERT_NE(start_standin_program(standalone, data.path()), 0);
    QLibrary library(QStringLiteral(NUVEL_LIBRARY_FILE));
    ASSERT_TRUE(library.load());
    const auto start = reinterpret_cast<t_start>(library.resolve("start"));
    const auto text = reinterpret_cast<t_text>(library.resolve("text"));
    const auto stop = reinterpret_cast<t_void>(library.resolve("stop"));
    EXPECT_NE(start("server1", "127.0.0.1", free_port(), 0), 0);
    const QString refusal = QString::fromUtf8(text());
    // The refusal must name the folder and the process id of the program holding it.
    EXPECT_TRUE(refusal.contains(data.path()) && refusal.contains(QStringLiteral("process %1").arg(standalone.processId())))
        << refusal.toStdString();

    ::kill(static_cast<pid_t>(standalone.processId()), SIGTERM);
    // Once the standalone program has ended, the same folder must start in the library.
    ASSERT_TRUE(standalone.waitForFinished(30000));
    EXPECT_EQ(start("server1", "127.0.0.1", free_port(), 0), 0) << text();
    stop();
}

TEST(NuvelLibrary, TheDataCounterOutlivesUnloadingAndNeverGoesDown)
{
    QTemporaryDir data;
    qputenv("NUVEL_LIBRARY_DATA", data.path().toUtf8());
    using t_get = int (*)();
    using t_set = void (*)(int);
    // Each step loads the library afresh, runs its use, reads the counter and unloads, so a value
    // seen after a reload can only come from the data folder.
    const auto counter_after = [](const std::function<void(QLibrary &)> &use) {
        QLibrary library(QStringLiteral(NUVEL_LIBRARY_FILE));
        EXPECT_TRUE(library.load()) << library.errorString().toStdString();
        use(library);
        const int counter = reinterpret_cast<t_get>(library.resolve("get_data_counter"))();
        library.unload();
        return counter;
    };
    // Builds a step that asks the library to set the counter to the given value.
    const auto set_to = [](int counter) {
        return [counter](QLibrary &library) { reinterpret_cast<t_set>(library.resolve("set_data_counter"))(counter); };
    };
    const auto nothing = [](QLibrary &) {};
    // A fresh data folder starts the counter at 1.
    EXPECT_EQ(counter_after(nothing), 1);
    EXPECT_EQ(counter_after(set_to(5)), 5);
    EXPECT_EQ(counter_after(nothing), 5) << "kept in the data folder";
    // Asking for a lower value leaves the counter at 5.
    EXPECT_EQ(counter_after(set_to(3)), 5) << "never lowered";
    EXPECT_EQ(counter_after([](QLibrary &library) {
                  const quint16 port = free_port();
                  ASSERT_EQ(reinterpret_cast<t_start>(library.resolve("start"))("server1", "127.0.0.1", port, 0), 0);
                  t_recording_feedback feedback;
                  QString name;
                  QString guid;
                  QString version;
                  ASSERT_TRUE(create_nuvel_service(QStringLiteral("127.0.0.1"), port, true, generous_service_time_out_ms, feedback)
                                  ->exec_ping(name, guid, version));
                  // The running server reports the counter 5 as its ping version; 7, set while it
                  // runs, must still be read after stop and unload.
                  EXPECT_EQ(version, QStringLiteral("5"));
                  reinterpret_cast<t_set>(library.resolve("set_data_counter"))(7);
                  reinterpret_cast<t_void>(library.resolve("stop"))();
              }),
              7);
}
