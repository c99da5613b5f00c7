// Ping round trips over loopback: through the client proxy against the stand-in, straight
// from a raw socket against the stand-in, and a raw echo of the same bytes on a bare socket
// server. The client opens a connection per operation, so BM_ProxyPingAgainstStandin over
// BM_RawEchoOfPingBytesFreshConnection is the whole protocol overhead; the raw runs on one
// kept connection split it into the server's part and the client's part.
#include "protocol/call_feedback.h"
#include "protocol/nuvel_proxy.h"
#include "raw_frames.h"

#include "standin/request_processor.h"
#include "standin/standin_server.h"
#include "standin/tcp_frame.h"
#include "standin/wire_node.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

std::string ping_request_message()
{
    standin::t_wire_node root = standin::t_wire_node::object("ROOT");
    root.add(standin::t_wire_node::object("Body"))
        .add(standin::t_wire_node::object("INuvel"))
        .add(standin::t_wire_node::object("exec_ping"));
    return standin::encode_message(root);
}

standin::t_standin_options bench_options()
{
    standin::t_standin_options options;
    options.port = 0;
    return options;
}

int connect_loopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the benchmark server");
    return fd;
}

// A bare socket server, one connection at a time: reads a frame and writes back the given
// reply frame until the client goes.
class t_echo_server
{
public:
    explicit t_echo_server(std::string reply_frame) : m_reply(std::move(reply_frame))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listen, 16);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~t_echo_server()
    {
        m_stopping = true;
        ::close(connect_loopback(m_port));
        m_thread.join();
        ::close(m_listen);
    }

    std::uint16_t port() const { return m_port; }

private:
    void serve()
    {
        for (;;) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0 || m_stopping) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::string request;
            while (read_frame(fd, request) && send_all(fd, m_reply)) {
            }
            ::close(fd);
        }
    }

    std::string m_reply;
    std::atomic<bool> m_stopping{false};
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

void round_trips(benchmark::State &state, std::uint16_t port)
{
    const std::string request = standin::request_frame(ping_request_message());
    const int fd = connect_loopback(port);
    std::string reply;
    for (auto _ : state) {
        if (!send_all(fd, request) || !read_frame(fd, reply)) {
            state.SkipWithError("connection lost");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
}

// The client opens a connection for every operation; this is the same on a bare socket.
void fresh_connection_round_trips(benchmark::State &state, std::uint16_t port)
{
    const std::string request = standin::request_frame(ping_request_message());
    std::string reply;
    for (auto _ : state) {
        const int fd = connect_loopback(port);
        const bool ok = send_all(fd, request) && read_frame(fd, reply);
        ::close(fd);
        if (!ok) {
            state.SkipWithError("connection lost");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}

class t_silent_feedback final : public t_call_feedback
{
public:
    void beep() override {}
    void show_information(const QString &) override {}
};

std::string ping_reply_frame()
{
    standin::t_request_processor processor;
    return standin::reply_frame(processor.process(ping_request_message()).reply);
}

void BM_RawEchoOfPingBytes(benchmark::State &state)
{
    t_echo_server echo(ping_reply_frame());
    round_trips(state, echo.port());
}
BENCHMARK(BM_RawEchoOfPingBytes)->UseRealTime();

void BM_RawEchoOfPingBytesFreshConnection(benchmark::State &state)
{
    t_echo_server echo(ping_reply_frame());
    fresh_connection_round_trips(state, echo.port());
}
BENCHMARK(BM_RawEchoOfPingBytesFreshConnection)->UseRealTime();

void BM_RawSocketPingAgainstStandin(benchmark::State &state)
{
    standin::t_standin_server server(bench_options());
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    round_trips(state, server.port());
}
BENCHMARK(BM_RawSocketPingAgainstStandin)->UseRealTime();

} // namespace

namespace {

// The whole client road: a fresh proxy per operation, the request written, framed, sent,
// answered by the stand-in, decoded and read.
void BM_ProxyPingAgainstStandin(benchmark::State &state)
{
    standin::t_standin_server server(bench_options());
    std::string error;
    if (!server.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    t_silent_feedback feedback;
    QString name, guid, version;
    for (auto _ : state) {
        auto service = create_nuvel_service(QStringLiteral("127.0.0.1"), server.port(), true, 10000, feedback);
        benchmark::DoNotOptimize(service->exec_ping(name, guid, version));
    }
}
BENCHMARK(BM_ProxyPingAgainstStandin)->UseRealTime();

} // namespace
