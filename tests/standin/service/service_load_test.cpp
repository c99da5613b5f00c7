// Many clients at once: every reply right, nothing lost, and the server still serving after
// clients that misbehave.
#include "test_time_outs.h"
#include "service_fixture.h"

#include <QTcpSocket>

#include <atomic>
#include <thread>
#include <vector>

// Eight threads make 1000 calls each, and every reply is checked against whether the name exists.
// The processor's count proves that all 8000 calls reached it.
TEST(StandinServiceLoad, EightClientsOfAThousandCallsEach)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), QStringLiteral("Secret_pw_1")));
    constexpr int clients = 8;
    constexpr int calls = 1000;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            t_recording_feedback feedback;
            for (int i = 0; i < calls; ++i) {
                // Ask alternately for a name that exists and one that does not.
                const bool known = (i + c) % 2 == 0;
                // Unknown names are unique per thread and call, as in "nobody_3_7".
                const QString name = known ? QStringLiteral("alice") : QStringLiteral("nobody_%1_%2").arg(c).arg(i);
                try {
                    auto proxy = create_nuvel_service(QStringLiteral("127.0.0.1"), server.service->port(), true, generous_service_time_out_ms,
                                                      feedback);
                    if (proxy->exec_username_exists(name) != known)
                        ++wrong;
                } catch (const std::exception &) {
                    // Any exception counts as a failed call, so a dropped connection shows up here
                    // rather than ending the thread.
                    ++failed;
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(server.service->server().processor().request_count("exec_username_exists"), clients * calls);
}

// The server gets a bad frame, a connection that stays open and silent, and a frame cut short by a
// closed socket. A ping afterwards must still be answered.
TEST(StandinServiceLoad, KeepsServingAfterBrokenAndSlowClients)
{
    StandinServiceFixture server;
    {
        QTcpSocket garbage;
        garbage.connectToHost(QStringLiteral("127.0.0.1"), server.service->port());
        ASSERT_TRUE(garbage.waitForConnected(2000));
        garbage.write(QByteArray("\x7f\xff\xff\xff not a frame", 16));
        garbage.waitForBytesWritten(2000);
    }
    // Kept open until the end of the test, so the ping is served while this connection waits
    // unanswered.
    QTcpSocket silent; // connects and says nothing while others are served
    silent.connectToHost(QStringLiteral("127.0.0.1"), server.service->port());
    ASSERT_TRUE(silent.waitForConnected(2000));
    {
        QTcpSocket half;
        half.connectToHost(QStringLiteral("127.0.0.1"), server.service->port());
        ASSERT_TRUE(half.waitForConnected(2000));
        half.write(QByteArray("\x00\x00\x01\x00\x00", 5)); // a frame cut short, then gone
        half.waitForBytesWritten(2000);
    }
    QString name;
    QString guid;
    QString version;
    EXPECT_TRUE(server.proxy()->exec_ping(name, guid, version));
    EXPECT_EQ(name, QStringLiteral("server1"));
    // The ping reports the catalogue's data counter as its version.
    EXPECT_EQ(version.toInt(), server.service->catalogue().data_counter());
}
