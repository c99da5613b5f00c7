// What one client address can hold of the stand-in's request budget, over real loopback
// sockets: whatever it announces and then does not send, or sends a byte at a time, on a few
// connections or on as many as an address may open, and again after it reconnects, it holds no
// more than its share, and a member's save from another address is answered meanwhile.
#include "eventually.h"
#include "raw_client.h"
#include "service_fixture.h"

#include "standin/request_budget.h"
#include "standin/wire_node.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString password = QStringLiteral("Secret_pw_1");
const t_soap_group_account_info no_group;
// Longer than any test runs: what the stranger holds it keeps until it goes.
constexpr int no_time_out_ms = 600000;
constexpr std::int32_t largest_request = 32 * 1024 * 1024;
const char *const stranger_address = "127.0.0.2";

// A stranger's requests: how many connections announce a request of which length, how much
// of its body each sends at once, and whether it then trickles a byte at a time on each.
struct t_stranger
{
    const char *what;
    std::vector<std::int32_t> lengths;
    std::size_t body_sent;
    bool trickles = false;
};

// A byte on every connection every 100 ms, from when it is made until it goes (at most ten
// minutes): each request keeps coming, however slowly.
class t_trickle
{
public:
    explicit t_trickle(const std::vector<std::unique_ptr<t_raw_client>> &connections)
        : m_thread([this, &connections] {
            std::unique_lock lock(m_mutex);
            for (int round = 0; round < 6000; ++round) {
                if (m_stop.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stopping; }))
                    return;
                for (const auto &connection : connections)
                    connection->send("x");
            }
        })
    {
    }

    ~t_trickle()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }

    t_trickle(const t_trickle &) = delete;
    t_trickle &operator=(const t_trickle &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

TEST(StandinRequestBudget, AMembersSaveIsAnsweredWhileOneAddressSendsLittleOrNothingOfWhatItAnnounced)
{
    StandinServiceFixture server(false, [](standin::t_standin_options &options) {
        options.limits.idle_ms = no_time_out_ms;
        options.limits.request_ms = no_time_out_ms;
        options.limits.request_stall_ms = no_time_out_ms;
    });
    ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
    t_soap_project_file_message message;
    message.name = server.login(QStringLiteral("bob"), password);
    ASSERT_FALSE(message.name.isEmpty());
    t_soap_project_header header;
    header.name = QStringLiteral("\\p.project");
    t_soap_source source;
    source.name = QStringLiteral("main.c");
    source.text = QString(200 * 1024, QLatin1Char('x'));

    const standin::t_byte_budget &budget = server.service->server().processor().request_budget();
    const std::string party = standin::t_request_hold::party_of(stranger_address);
    const std::size_t largest_room = 2 * std::size_t(largest_request) + standin::uncounted_tree_bytes;
    const t_stranger strangers[] = {
        {"three requests announced in 12 bytes", {largest_request, largest_request, 16357785}, 0},
        {"every connection an address may open, part way through its body",
         std::vector<std::int32_t>(16, largest_request), 64 * 1024},
        {"every connection an address may open, a byte at a time", std::vector<std::int32_t>(16, largest_request), 0,
         true},
        // The first again, as the stranger reconnects.
        {"the three again after reconnecting", {largest_request, largest_request, 16357785}, 0},
    };
    for (const t_stranger &stranger : strangers) {
        SCOPED_TRACE(stranger.what);
        std::vector<std::unique_ptr<t_raw_client>> connections;
        for (const std::int32_t length : stranger.lengths) {
            std::string bytes;
            standin::append_int32(bytes, length);
            bytes.append(stranger.body_sent, 'x');
            connections.push_back(std::make_unique<t_raw_client>(server.service->port(), stranger_address));
            ASSERT_TRUE(connections.back()->send(bytes));
        }
        // Its requests are all taken in: they hold at least their address's share, and unless
        // every one holds its room, some wait for it.
        std::size_t rooms = 0;
        for (const std::int32_t length : stranger.lengths)
            rooms += 2 * std::size_t(length) + standin::uncounted_tree_bytes;
        ASSERT_TRUE(eventually([&] {
            const std::size_t held = budget.held_by(party);
            return held >= budget.share_bytes() && (held == rooms || budget.waiting() > 0);
        })) << budget.held_by(party) << " held, " << budget.waiting() << " waiting";
        std::unique_ptr<t_trickle> trickle =
            stranger.trickles ? std::make_unique<t_trickle>(connections) : nullptr;

        // The stranger's requests would hold their room for ten minutes: a save that waited for
        // them would pass the minute its client waits, which a busy machine still meets.
        const auto client = create_nuvel_service(QStringLiteral("127.0.0.1"), server.service->port(), true, 60000,
                                                 server.feedback);
        try {
            ASSERT_TRUE(client->exec_save_file(message, header, source, no_group))
                << message.error_message.toStdString();
        } catch (const std::exception &error) {
            FAIL() << "the save was not answered: " << error.what();
        }
        for (const auto &connection : connections)
            EXPECT_TRUE(connection->unanswered()) << "the stranger's requests are still open";
        EXPECT_LE(budget.held_by(party), budget.share_bytes() + largest_room);

        // Its room goes with its connections.
        trickle.reset();
        connections.clear();
        ASSERT_TRUE(eventually([&] { return budget.held_bytes() == 0 && budget.waiting() == 0; }))
            << budget.held_bytes() << " held, " << budget.waiting() << " waiting";
    }
}
