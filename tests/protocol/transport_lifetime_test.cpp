#include "protocol/binary_node.h"
#include "protocol/http_transport.h"
#include "protocol/service_errors.h"
#include "protocol/tcp_transport.h"

#include "case_name.h"
#include "failure_text.h"
#include "loopback_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <poll.h>
#include <sys/socket.h>

// What a transport does with its connection once an exchange is over, and how it takes
// replies whose announced sizes are hostile.

namespace {

constexpr int short_time_out_ms = 250;

// True when the client has closed its end within a bounded wait (EOF, or a reset because
// it left reply bytes unread).
bool peer_sees_close(int connection)
{
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, 2000) <= 0)
        return false;
    char byte = 0;
    return ::recv(connection, &byte, 1, 0) <= 0;
}

} // namespace

TEST(tcp_transport, closes_its_connection_after_each_reply)
{
    // The next exchange opens a fresh connection anyway; an idle one kept open would hold a
    // connection (and a serving thread) of the server for as long as the client lives.
    std::atomic<bool> closed{false};
    loopback_peer peer(1, [&](int connection, int) {
        loopback_peer::read_tcp_frame(connection);
        loopback_peer::write_all(connection, loopback_peer::tcp_reply("reply"));
        closed = peer_sees_close(connection);
    });
    TTCPTransport transport(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("INuvel"));
    transport.DefaultTimeOut = short_time_out_ms;
    EXPECT_EQ(transport.exchange("request"), QByteArray("reply"));
    peer.join();
    EXPECT_TRUE(closed);
}

struct refused_http_reply
{
    const char *label;
    const char *response;
};

class http_refused_replies : public testing::TestWithParam<refused_http_reply>
{};

TEST_P(http_refused_replies, fail_as_too_large_and_close_the_connection)
{
    std::atomic<bool> closed{false};
    loopback_peer peer(1, [&](int connection, int) {
        loopback_peer::read_http_request(connection);
        loopback_peer::write_all(connection, GetParam().response);
        closed = peer_sees_close(connection);
    });
    THTTPTransport transport(QStringLiteral("http://127.0.0.1:%1/").arg(peer.port()), short_time_out_ms);
    EXPECT_EQ(failure_text([&] { transport.exchange("request"); }), malformed_reply_text("reply too large"));
    peer.join();
    EXPECT_TRUE(closed);
}

INSTANTIATE_TEST_SUITE_P(
    table, http_refused_replies,
    testing::Values(
        refused_http_reply{"content_length", "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nx"},
        // A chunk size next to the largest 64-bit number, after a first chunk.
        refused_http_reply{"huge_chunk",
                           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n7fffffffffffffff\r\nxx"},
        refused_http_reply{"chunks_adding_up",
                           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n10000000\r\nxx"}),
    named_by(&refused_http_reply::label));
