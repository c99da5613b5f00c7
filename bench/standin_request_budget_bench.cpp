// What one client address can make a member of the stand-in wait for, and the server hold, by
// what it sends of the requests it announces. A member logged in from 127.0.0.1 saves a source
// of 200 KB, each save on a new connection as the IDE makes it, while a stranger at 127.0.0.2
// does its worst on every connection an address may open (16), each announcing a request of
// 32 MB (the first three 32, 32 and 15.6 MB: 12 bytes that held the whole request budget while
// an address had no share of its own). The argument is what the stranger does then:
//   0 nothing: there is no stranger;
//   1 announced: it sends nothing more;
//   2 trickle: a byte a second on each connection;
//   3 reconnecting: it closes its connections and announces them again on new ones, every
//     100 ms;
//   4 filled: it sends all of each body but the last byte, as fast as the server takes it.
// The server runs with its own limits. The time is one save's, from its connection to its
// answer. Counters: max_ms, the longest save; stranger_mb, the most the stranger's requests
// held of the request budget as a save began; rss_mb, how far the process's resident memory
// rose at its peak above what it was before the stranger came (the bytes the stranger sends
// from are made before). Run it from a Release build.
#include "client_request.h"
#include "loopback_process.h"
#include "member_service.h"
#include "raw_frames.h"

#include "standin/common/wire_values.h"
#include "standin/request_budget.h"
#include "standin/wire_node.h"

#include <QTemporaryDir>

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using t_clock = std::chrono::steady_clock;

constexpr std::int32_t largest_request = 32 * 1024 * 1024;
constexpr int stranger_connections = 16;
const char *const member_address = "127.0.0.1";
const char *const stranger_address = "127.0.0.2";

enum t_worst : int { nothing, announced, trickle, reconnecting, filled };

// The whole server with its own limits and one member, logged in.
struct t_member_service
{
    t_member_service()
        : service(service_with_member(folder.path() + QStringLiteral("/data"), QStringLiteral("Secret_pw_1"), session))
    {
    }

    // A save of a 200 KB source of the member's.
    std::string save_frame() const
    {
        return client_request_frame("exec_save_file", [&](standin::t_wire_node &call) {
            standin::set_text_field(*call.child("a_project_file_message"), "name", session);
            standin::set_text_field(*call.child("a_project_header"), "name", QStringLiteral("\\p.project"));
            standin::set_text_field(*call.child("a_source"), "name", QStringLiteral("main.c"));
            call.child("a_source")->set_text_field("text", std::string(200 * 1024, 'x'));
        });
    }

    const standin::t_byte_budget &request_budget() const { return service->server().processor().request_budget(); }

    QTemporaryDir folder;
    QString session;
    std::unique_ptr<standin::t_standin_service> service;
};

// The stranger's connections and what it does with them, from when it comes until it goes.
class t_stranger
{
public:
    // `body`: what it sends of its requests when it fills them, at least all but the last byte of
    // the longest.
    t_stranger(std::uint16_t port, t_worst worst, std::string_view body) : m_port(port), m_body(body)
    {
        if (worst != reconnecting)
            announce();
        if (worst == trickle)
            m_threads.emplace_back([this] { trickle_bytes(); });
        if (worst == reconnecting)
            m_threads.emplace_back([this] { reconnect(); });
        if (worst == filled) {
            for (int i = 0; i < stranger_connections; ++i)
                m_threads.emplace_back([this, fd = m_fds.at(std::size_t(i)), i] {
                    send_all(fd, m_body.substr(0, std::size_t(length_of(i)) - 1));
                });
        }
    }

    ~t_stranger()
    {
        {
            std::lock_guard lock(m_mutex);
            m_going = true;
            // Ends the sends the server does not take.
            for (int fd : m_fds)
                ::shutdown(fd, SHUT_RDWR);
        }
        m_gone.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
        close_all();
    }

    t_stranger(const t_stranger &) = delete;
    t_stranger &operator=(const t_stranger &) = delete;

private:
    static std::int32_t length_of(int connection) { return connection == 2 ? 16357785 : largest_request; }

    // Opens every connection and announces its request.
    void announce()
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < stranger_connections; ++i) {
            std::string length;
            standin::append_int32(length, length_of(i));
            const int fd = connect_from(stranger_address, m_port);
            if (fd < 0 || !send_all(fd, length))
                std::abort();
            m_fds.push_back(fd);
        }
    }

    void close_all()
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }

    // Waits that long; false once the stranger goes.
    bool stays_for(std::chrono::milliseconds time)
    {
        std::unique_lock lock(m_mutex);
        return !m_gone.wait_for(lock, time, [this] { return m_going; });
    }

    void trickle_bytes()
    {
        while (stays_for(std::chrono::seconds(1))) {
            std::lock_guard lock(m_mutex);
            for (int fd : m_fds)
                ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

    void reconnect()
    {
        // A bound on the rounds besides the end of the benchmark: ten minutes of them.
        for (int round = 0; round < 6000; ++round) {
            announce();
            const bool stays = stays_for(std::chrono::milliseconds(100));
            close_all();
            if (!stays)
                return;
        }
    }

    std::uint16_t m_port;
    std::string_view m_body;
    std::mutex m_mutex;
    std::condition_variable m_gone;
    bool m_going = false;
    std::vector<int> m_fds;
    std::vector<std::thread> m_threads;
};

// The save's answer, on a new connection; false when none came or it is a fault.
bool saved(std::uint16_t port, const std::string &frame)
{
    const int fd = connect_from(member_address, port);
    std::string reply;
    const bool answered = fd >= 0 && send_all(fd, frame) && read_frame(fd, reply);
    if (fd >= 0)
        ::close(fd);
    standin::t_wire_node root;
    std::string error;
    return answered && standin::decode_message(reply, root, error) && root.child("Body")
           && !root.child("Body")->child("Fault");
}

void BM_StandinMembersSaveWhileOneAddressDoesItsWorst(benchmark::State &state)
{
    static t_member_service running;
    const std::string frame = running.save_frame();
    const standin::t_byte_budget &budget = running.request_budget();
    const std::string stranger_party = standin::t_request_hold::party_of(stranger_address);
    const auto worst = t_worst(state.range(0));
    static const std::string body(std::size_t(largest_request) - 1, 'x');

    malloc_trim(0);
    reset_peak();
    const double before = status_mb("VmRSS");
    std::unique_ptr<t_stranger> stranger =
        worst == nothing ? nullptr : std::make_unique<t_stranger>(running.service->port(), worst, body);
    // The stranger is at its worst once its requests hold their address's share.
    const auto limit = t_clock::now() + std::chrono::minutes(1);
    while (stranger && budget.held_by(stranger_party) < budget.share_bytes()) {
        if (t_clock::now() > limit) {
            state.SkipWithError("the stranger's requests took no room");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double max_ms = 0;
    double stranger_mb = 0;
    for (auto _ : state) {
        stranger_mb = std::max(stranger_mb, double(budget.held_by(stranger_party)) / (1024 * 1024));
        const auto asked = t_clock::now();
        if (!saved(running.service->port(), frame)) {
            state.SkipWithError("the save was not answered");
            break;
        }
        max_ms = std::max(max_ms, std::chrono::duration<double, std::milli>(t_clock::now() - asked).count());
    }
    state.counters["max_ms"] = max_ms;
    state.counters["stranger_mb"] = stranger_mb;
    state.counters["rss_mb"] = status_mb("VmHWM") - before;
    // What it held goes with it, before the next case begins.
    stranger.reset();
    while (budget.held_bytes() > 0 || budget.waiting() > 0) {
        if (t_clock::now() > limit + std::chrono::minutes(5)) {
            state.SkipWithError("the stranger's requests kept their room");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

BENCHMARK(BM_StandinMembersSaveWhileOneAddressDoesItsWorst)
    ->Arg(nothing)
    ->Arg(announced)
    ->Arg(trickle)
    ->Arg(reconnecting)
    ->Arg(filled)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(500);
