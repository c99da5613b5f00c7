/*
 * Tests the service client over its TCP and HTTP transports against a loopback_peer that plays the
 * server: the bytes of each request, the reply shapes that are read, and how the call routine
 * repeats, reports and passes on failures. Each test starts a peer with the number of connections
 * it will serve and a handler that gets each connection and its index, makes the call on the test
 * thread, then joins the peer before checking what the handler captured. Reports are counted in
 * t_recording_feedback as beeps and information lines, which tell a repeated time-out from a
 * failure shown once. Later tests bound how long one exchange can last against peers that keep
 * sending, interim responses and trailers.
 */
#include "protocol/binary_formatter.h"
#include "protocol/call_routine.h"
#include "protocol/http_transport.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/service_errors.h"
#include "protocol/tcp_transport.h"

#include "case_name.h"
#include "failure_text.h"
#include "loopback_peer.h"
#include "recording_feedback.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The time-out given to TCP services and HTTP transports here, kept short because silent peers
// make each attempt last this long.
constexpr int short_time_out_ms = 250;

// A complete exec_ping reply with result true, a name and a version; it holds no guid, so a test
// can show that an output missing from the reply keeps its old value.
QByteArray ping_reply()
{
    TBinaryFormatter reply;
    reply.begin_call(QStringLiteral("exec_ping"), QStringLiteral("INuvel"));
    reply.put("result", true);
    reply.put("a_implemented_name", QStringLiteral("stand-in"));
    reply.put("a_data_version", QStringLiteral("42"));
    reply.end_call();
    return reply.save_to_stream();
}

// true selects the TCP transport; the HTTP tests pass false to the same factory.
std::unique_ptr<INuvel> tcp_service(int port, t_call_feedback &feedback)
{
    return create_nuvel_service(QStringLiteral("127.0.0.1"), port, true, short_time_out_ms, feedback);
}

// Waits until the client closes its end, so the client sees no reply at all.
void stay_silent(int connection)
{
    // 1 << 20 bytes is far more than any request here, so the read ends only when the client
    // closes its end.
    loopback_peer::read_exact(connection, 1 << 20);
}

// Reads one length-prefixed text: a 4-byte big-endian count, then that many UTF-8 bytes, and moves
// at past both. With at = 4 and a count of 6 for INuvel, at becomes 14.
QString text_at(const QByteArray &bytes, int &at)
{
    const qint32 count = qFromBigEndian<qint32>(bytes.constData() + at);
    const QString text = QString::fromUtf8(bytes.mid(at + 4, count));
    at += 4 + count;
    return text;
}

} // namespace

// A TCP request frame is a 4-byte total length, three length-prefixed texts, a 4-byte message
// length, then the binary message itself.
TEST(tcp_transport, sends_the_frame_and_reads_the_reply)
{
    QByteArray frame;
    loopback_peer peer(1, [&](int connection, int) {
        frame = loopback_peer::read_tcp_frame(connection);
        loopback_peer::write_all(connection, loopback_peer::tcp_reply(ping_reply()));
    });
    t_recording_feedback feedback;
    const auto service = tcp_service(peer.port(), feedback);
    QString name = QStringLiteral("old");
    QString guid = QStringLiteral("old");
    QString version;
    EXPECT_TRUE(service->exec_ping(name, guid, version));
    peer.join();

    EXPECT_EQ(name, QStringLiteral("stand-in"));
    EXPECT_EQ(guid, QStringLiteral("old")); // not in the reply: left as it was
    EXPECT_EQ(version, QStringLiteral("42"));
    EXPECT_EQ(feedback.beeps, 0);
    EXPECT_TRUE(feedback.information.isEmpty());

    // 38 is the header with these texts: 4 for the total length, 4 + 6 for each of the three
    // texts, and 4 for the message length.
    ASSERT_GE(frame.size(), 38);
    // The total length counts the bytes after its own field.
    EXPECT_EQ(qFromBigEndian<qint32>(frame.constData()), frame.size() - 4);
    int at = 4;
    EXPECT_EQ(text_at(frame, at), QStringLiteral("INuvel"));
    EXPECT_EQ(text_at(frame, at), QStringLiteral("binary"));
    EXPECT_EQ(text_at(frame, at), QStringLiteral("binary"));
    const qint32 message_length = qFromBigEndian<qint32>(frame.constData() + at);
    EXPECT_EQ(message_length, frame.size() - at - 4);
    const std::unique_ptr<t_binary_node> request = decode_binary_message(frame.mid(at + 4));
    const t_binary_node *operation = request->find("Body")->find("INuvel")->find("exec_ping");
    ASSERT_TRUE(operation);
    // exec_ping takes no parameters, so its operation node has no children.
    EXPECT_EQ(operation->count(), 0);
}

TEST(call_routine, refused_connection_is_shown_and_not_repeated)
{
    t_recording_feedback feedback;
    // closed_loopback_port gives a port with no listener, so the connect is refused at once.
    const auto service = tcp_service(closed_loopback_port(), feedback);
    QString a, b, c;
    const QString text = failure_text([&] { service->exec_ping(a, b, c); });
    EXPECT_EQ(text, QStringLiteral("Socket Error # 111\r\nConnection refused."));
    EXPECT_EQ(feedback.beeps, 0);
    // A refused connection is not a time-out: no beeps, no repeat, and one information line
    // holding the failure text.
    EXPECT_EQ(feedback.information, QStringList{QStringLiteral("non timeout error occured ") + text});
}

TEST(call_routine, time_out_is_repeated_once_on_a_fresh_connection)
{
    std::atomic<int> connections{0};
    // The peer serves two connections, the first attempt and its single repeat, and answers
    // neither.
    loopback_peer peer(2, [&](int connection, int) {
        ++connections;
        loopback_peer::read_tcp_frame(connection);
        stay_silent(connection);
    });
    t_recording_feedback feedback;
    const auto service = tcp_service(peer.port(), feedback);
    QString a, b, c;
    EXPECT_EQ(failure_text([&] { service->exec_ping(a, b, c); }), QStringLiteral("Read timed out."));
    peer.join();
    EXPECT_EQ(connections.load(), 2);
    // Each timed-out attempt beeps 6 times, so two attempts come to 12; the next test, with one
    // time-out, counts 6.
    EXPECT_EQ(feedback.beeps, 12);
    EXPECT_TRUE(feedback.information.isEmpty());
}

TEST(call_routine, repeated_request_is_the_same_and_may_succeed)
{
    QByteArray first;
    QByteArray second;
    loopback_peer peer(2, [&](int connection, int index) {
        if (index == 0) {
            first = loopback_peer::read_tcp_frame(connection);
            // Half a reply, then silence: the repeat must not read the rest of it.
            loopback_peer::write_all(connection, loopback_peer::tcp_reply(ping_reply()).left(10));
            // Staying silent after half a reply makes the first attempt end by time-out, the case
            // that is repeated; a close would fail at once, as the closed_inside_reply case below
            // shows.
            stay_silent(connection);
            return;
        }
        second = loopback_peer::read_tcp_frame(connection);
        loopback_peer::write_all(connection, loopback_peer::tcp_reply(ping_reply()));
    });
    t_recording_feedback feedback;
    const auto service = tcp_service(peer.port(), feedback);
    QString name, guid, version;
    EXPECT_TRUE(service->exec_ping(name, guid, version));
    peer.join();
    EXPECT_EQ(name, QStringLiteral("stand-in"));
    EXPECT_EQ(feedback.beeps, 6);
    EXPECT_TRUE(feedback.information.isEmpty());
    EXPECT_FALSE(first.isEmpty());
    // The repeat sends exactly the bytes of the first request.
    EXPECT_EQ(first, second);
}

struct bad_reply_case
{
    const char *label;
    std::function<void(int connection)> serve;
    const char *text;
};

class tcp_bad_reply : public testing::TestWithParam<bad_reply_case>
{};

TEST_P(tcp_bad_reply, is_shown_once_and_passed_on)
{
    // The peer serves one connection, so a repeat would find no server; these failures are shown
    // once and not repeated.
    loopback_peer peer(1, [&](int connection, int) {
        loopback_peer::read_tcp_frame(connection);
        GetParam().serve(connection);
    });
    t_recording_feedback feedback;
    const auto service = tcp_service(peer.port(), feedback);
    QString a, b, c;
    const QString text = failure_text([&] { service->exec_ping(a, b, c); });
    peer.join();
    EXPECT_EQ(text, QLatin1String(GetParam().text));
    EXPECT_EQ(feedback.beeps, 0);
    EXPECT_EQ(feedback.information, QStringList{QStringLiteral("non timeout error occured ") + text});
}

// zero_length sends a frame length of 0; oversized_length sends only the length field, so the
// reply is refused from its announced size alone; garbage frames text the decoder cannot read.
INSTANTIATE_TEST_SUITE_P(
    table, tcp_bad_reply,
    testing::Values(
        bad_reply_case{"closed_before_reply", [](int) {}, "Connection Closed Gracefully."},
        bad_reply_case{"closed_inside_reply",
                       [](int c) { loopback_peer::write_all(c, loopback_peer::tcp_reply(ping_reply()).left(20)); },
                       "Connection Closed Gracefully."},
        bad_reply_case{"zero_length", [](int c) { loopback_peer::write_all(c, QByteArray(4, '\0')); },
                       "Malformed reply: empty reply."},
        bad_reply_case{"oversized_length", [](int c) { loopback_peer::write_all(c, QByteArray::fromHex("7fffffff")); },
                       "Malformed reply: reply too large."},
        bad_reply_case{"garbage", [](int c) { loopback_peer::write_all(c, loopback_peer::tcp_reply("<html>")); },
                       "Malformed reply: unknown type code."}),
    named_by(&bad_reply_case::label));

TEST(call_routine, fault_and_missing_elements_reach_the_caller_without_window)
{
    TBinaryFormatter fault;
    fault.begin_call(QStringLiteral("Fault"), QStringLiteral("Fault"));
    fault.end_call();
    // The fault reply is built as a node tree, ROOT / Body / Fault with faultcode and faultstring,
    // and its text comes out as code : "string".
    auto root = t_binary_node::make_object("ROOT");
    auto &body = root->add(t_binary_node::make_object("Body"));
    auto &node = body.add(t_binary_node::make_object("Fault"));
    node.add(t_binary_node::make_text("faultcode", QStringLiteral("Server")));
    node.add(t_binary_node::make_text("faultstring", QStringLiteral("no such session")));
    const QByteArray fault_reply = encode_binary_node(*root);

    TBinaryFormatter empty;
    empty.begin_call(QStringLiteral("exec_login"), QStringLiteral("INuvel"));
    empty.end_call();
    // A reply to exec_login with no values, so reading the result fails with Scope not found.
    const QByteArray no_result = empty.save_to_stream();

    loopback_peer peer(2, [&](int connection, int index) {
        loopback_peer::read_tcp_frame(connection);
        loopback_peer::write_all(connection, loopback_peer::tcp_reply(index == 0 ? fault_reply : no_result));
    });
    t_recording_feedback feedback;
    const auto first = tcp_service(peer.port(), feedback);
    try {
        first->exec_login(QStringLiteral("u"), QStringLiteral("secret"), QString(), 7, 1);
        FAIL() << "no fault";
    } catch (const EBinaryException &error) {
        EXPECT_EQ(error.text(), QStringLiteral("Server : \"no such session\""));
    }
    const auto second = tcp_service(peer.port(), feedback);
    EXPECT_EQ(failure_text([&] { second->exec_login(QStringLiteral("u"), QStringLiteral("secret"), QString(), 7, 1); }),
              QStringLiteral("Scope not found : \"result\"."));
    peer.join();
    // Neither the fault nor the missing element adds an information line or beeps; both go to the
    // caller only as the exception.
    EXPECT_TRUE(feedback.information.isEmpty());
    EXPECT_EQ(feedback.beeps, 0);
}

TEST(proxy, broken_reply_leaves_the_callers_records_untouched)
{
    // The reply's a_project_base is good, but a_session after it lacks a field.
    t_soap_project_base server_project;
    server_project.array_source->append().name = QStringLiteral("from server");
    TBinaryFormatter reply;
    reply.begin_call(QStringLiteral("exec_open_project"), QStringLiteral("INuvel"));
    reply.put("result", true);
    t_soap_session good_session;
    good_session.name = QStringLiteral("new id");
    reply.put("a_session", &good_session);
    reply.put("a_project_base", &server_project);
    reply.end_call();
    std::unique_ptr<t_binary_node> tree = decode_binary_message(reply.save_to_stream());
    // The path ROOT, Body, INuvel leads to the exec_open_project operation node.
    t_binary_node *operation = tree->child(0)->child(0)->child(0);
    // good is encoded before the edit; broken drops the first child of a_project_base, so reading
    // fails on project_header.
    const QByteArray good = encode_binary_node(*tree);
    operation->find("a_project_base")->take_child(0); // project_header
    const QByteArray broken = encode_binary_node(*tree);

    loopback_peer peer(2, [&](int connection, int index) {
        loopback_peer::read_tcp_frame(connection);
        loopback_peer::write_all(connection, loopback_peer::tcp_reply(index == 0 ? broken : good));
    });
    t_recording_feedback feedback;
    t_soap_session session;
    session.name = QStringLiteral("old id");
    t_soap_project_base project;
    project.array_source->append().name = QStringLiteral("mine");
    const t_soap_group_account_info info;

    const auto first = tcp_service(peer.port(), feedback);
    EXPECT_EQ(failure_text([&] { first->exec_open_project(session, project, info); }),
              QStringLiteral("Scope not found : \"project_header\"."));
    // a_session in the broken reply is complete, yet the caller's session keeps old id: outputs
    // are applied only once the whole reply has been read.
    EXPECT_EQ(session.name, QStringLiteral("old id"));
    ASSERT_EQ(project.array_source->length(), 1);
    EXPECT_EQ(project.array_source->get_item(0).name, QStringLiteral("mine"));

    const auto second = tcp_service(peer.port(), feedback);
    EXPECT_TRUE(second->exec_open_project(session, project, info));
    peer.join();
    EXPECT_EQ(session.name, QStringLiteral("new id"));
    ASSERT_EQ(project.array_source->length(), 1);
    // The good reply replaces the caller's source list rather than adding to it, so the list still
    // has one item.
    EXPECT_EQ(project.array_source->get_item(0).name, QStringLiteral("from server"));
}

TEST(proxy, requests_carry_the_parameters_in_order_and_skip_out_parameters)
{
    QByteArray frame;
    loopback_peer peer(1, [&](int connection, int) {
        frame = loopback_peer::read_tcp_frame(connection);
        loopback_peer::write_all(connection, loopback_peer::tcp_reply(ping_reply()));
    });
    t_recording_feedback feedback;
    const auto service = tcp_service(peer.port(), feedback);
    t_soap_session session;
    QString title;
    // The reply does not fit this operation; only the request matters here.
    failure_text([&] { service->exec_default_project_folder(session, t_soap_group_account_info(), title); });
    peer.join();
    // 38 skips the TCP frame header, as counted in the first TCP test.
    const std::unique_ptr<t_binary_node> request = decode_binary_message(frame.mid(38));
    const t_binary_node *operation = request->child(0)->child(0)->child(0);
    EXPECT_EQ(operation->name(), QByteArray("exec_default_project_folder"));
    ASSERT_EQ(operation->count(), 2);
    EXPECT_EQ(operation->child(0)->name(), QByteArray("a_session"));
    EXPECT_EQ(operation->child(1)->name(), QByteArray("a_group_account_info"));
}

// ---- HTTP ----

struct http_reply_case
{
    const char *label;
    std::function<QByteArray(const QByteArray &body)> response;
};

class http_reply_shapes : public testing::TestWithParam<http_reply_case>
{};

// Each reply shape must give the same ping result, and the request must be a POST with
// Content-Type, Host and a Content-Length that matches its body.
TEST_P(http_reply_shapes, post_request_and_body_are_read)
{
    QByteArray request;
    loopback_peer peer(1, [&](int connection, int) {
        request = loopback_peer::read_http_request(connection);
        loopback_peer::write_all(connection, GetParam().response(ping_reply()));
    });
    t_recording_feedback feedback;
    const auto service = create_nuvel_service(QStringLiteral("127.0.0.1"), peer.port(), false, 1, feedback);
    QString name, guid, version;
    EXPECT_TRUE(service->exec_ping(name, guid, version));
    peer.join();
    EXPECT_EQ(version, QStringLiteral("42"));
    EXPECT_TRUE(feedback.information.isEmpty());

    const qsizetype head_end = request.indexOf("\r\n\r\n");
    ASSERT_GT(head_end, 0);
    const QList<QByteArray> head = request.left(head_end).split('\n');
    EXPECT_EQ(head.at(0).trimmed(), QByteArray("POST /services/INuvel/?format=binary HTTP/1.1"));
    const QByteArray headers = request.left(head_end);
    EXPECT_TRUE(headers.contains("\r\nContent-Type: binary\r\n"));
    EXPECT_TRUE(headers.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(peer.port()) + "\r\n"));
    const QByteArray body = request.mid(head_end + 4);
    EXPECT_TRUE(headers.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"));
    EXPECT_NO_THROW(decode_binary_message(body));
}

// chunked splits the body after 7 bytes and puts an extension on the second chunk size;
// until_close has no length and is read until the peer closes; continue_first puts an interim 100
// before a 500 whose body is still taken as the reply, with a lower-case header name.
INSTANTIATE_TEST_SUITE_P(
    table, http_reply_shapes,
    testing::Values(
        http_reply_case{"content_length",
                        [](const QByteArray &body) {
                            return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                + "\r\nContent-Type: binary\r\n\r\n" + body;
                        }},
        http_reply_case{"chunked",
                        [](const QByteArray &body) {
                            // Chunk sizes are written in hexadecimal, as chunked transfer
                            // requires.
                            const QByteArray a = body.left(7);
                            const QByteArray b = body.mid(7);
                            return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                + QByteArray::number(a.size(), 16) + "\r\n" + a + "\r\n"
                                + QByteArray::number(b.size(), 16) + ";ext=1\r\n" + b + "\r\n0\r\n\r\n";
                        }},
        http_reply_case{"until_close",
                        [](const QByteArray &body) { return "HTTP/1.0 200 OK\r\n\r\n" + body; }},
        http_reply_case{"continue_first",
                        [](const QByteArray &body) {
                            return "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Oops\r\ncontent-length: "
                                + QByteArray::number(body.size()) + "\r\n\r\n" + body;
                        }}),
    named_by(&http_reply_case::label));

TEST(http_transport, failures_are_shown_and_never_repeated)
{
    t_recording_feedback feedback;
    const int closed = closed_loopback_port();
    const auto refused = create_nuvel_service(QStringLiteral("127.0.0.1"), closed, false, 1, feedback);
    QString a, b, c;
    // The URL always carries the /services/INuvel/ path and the binary format query.
    const QString url = QStringLiteral("http://127.0.0.1:%1/services/INuvel/?format=binary").arg(closed);
    EXPECT_EQ(nuvel_http_url(QStringLiteral("127.0.0.1"), closed), url);
    EXPECT_EQ(failure_text([&] { refused->exec_ping(a, b, c); }), QStringLiteral("HTTP Request to %1 failed.").arg(url));

    // An error page is taken as the reply and fails as malformed.
    loopback_peer peer(2, [&](int connection, int index) {
        loopback_peer::read_http_request(connection);
        // Connection 0 gets a 404 page; connection 1 goes to the silent transport below, so each
        // HTTP failure uses one connection and none is repeated.
        if (index == 0) {
            loopback_peer::write_all(connection,
                                     "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n<html/>\r\n");
            return;
        }
        stay_silent(connection);
    });
    const auto not_found = create_nuvel_service(QStringLiteral("127.0.0.1"), peer.port(), false, 1, feedback);
    EXPECT_EQ(failure_text([&] { not_found->exec_ping(a, b, c); }), QStringLiteral("Malformed reply: unknown type code."));

    // A silent server: the HTTP failure text, which is no time-out.
    const QString silent_url = nuvel_http_url(QStringLiteral("127.0.0.1"), peer.port());
    t_recording_feedback silent_feedback;
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_ping"), QStringLiteral("INuvel"));
    formatter.end_call();
    // The transport is built directly and given to proxy_make_call, so the silent case runs with
    // the 250 ms time-out.
    THTTPTransport transport(silent_url, short_time_out_ms);
    EXPECT_EQ(failure_text([&] { proxy_make_call(formatter, transport, silent_feedback); }),
              QStringLiteral("HTTP Request to %1 failed.").arg(silent_url));
    peer.join();

    // No HTTP failure beeps; the first feedback gets one line for the refused call and one for the
    // 404, the silent one gets one.
    EXPECT_EQ(feedback.beeps + silent_feedback.beeps, 0);
    EXPECT_EQ(feedback.information.size(), 2);
    EXPECT_EQ(silent_feedback.information.size(), 1);
    EXPECT_TRUE(feedback.information.at(0).startsWith(QLatin1String("non timeout error occured HTTP Request to ")));
}

TEST(service_binding, time_out_text_and_time_out_rule)
{
    // Time-out text is read as milliseconds; text that is no number gives 90000.
    EXPECT_EQ(tcp_time_out_ms(QStringLiteral("60000")), 60000);
    EXPECT_EQ(tcp_time_out_ms(QStringLiteral("ten seconds")), 90000);
    EXPECT_TRUE(is_time_out_text(QStringLiteral("Socket Error # 110\r\nConnection timed out.")));
    // A text counts as a time-out when it holds timed out in either case; Timeout alone does not.
    EXPECT_TRUE(is_time_out_text(QStringLiteral("Read Timed out.")));
    EXPECT_FALSE(is_time_out_text(QStringLiteral("Timeout")));
    EXPECT_FALSE(is_time_out_text(QStringLiteral("Connection Closed Gracefully.")));
}

TEST(tcp_transport, connecting_is_bounded_by_the_time_out)
{
    // A listener that never accepts, with its queue filled, leaves further connects pending.
    int port = 0;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(listener, 0);
        // Binding port 0 lets the system choose a free port, read back through getsockname.
        socklen_t length = sizeof(address);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    std::vector<int> fillers;
    // Four nonblocking connects, more than a backlog of 0 admits, fill the queue of a listener
    // that never accepts, so the transport's connect stays pending.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<quint16>(port));
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        fillers.push_back(fd);
    }
    TTCPTransport transport(QStringLiteral("127.0.0.1"), port, QStringLiteral("INuvel"));
    transport.DefaultTimeOut = 200;
    const QString text = failure_text([&] { transport.exchange("x"); });
    // The fillers and listener are closed only after the call, so the queue stays full while it
    // runs.
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
    EXPECT_EQ(text, QStringLiteral("Socket Error # 110\r\nConnection timed out."));
    EXPECT_TRUE(is_time_out_text(text));
}

// ---- Bounds on one exchange ----

namespace {

// How long a misbehaving peer goes on, unless the client leaves first.
constexpr int peer_ms = 4000;

// Sends the bytes one at a time, gap_ms apart, until all went, the client left or for_ms
// passed.
void drip(int connection, const QByteArray &bytes, int gap_ms, int for_ms)
{
    // The loop ends at the deadline or on the last byte; a failed send means the client has gone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(for_ms);
    for (qsizetype i = 0; i < bytes.size() && std::chrono::steady_clock::now() < end; ++i) {
        // MSG_NOSIGNAL makes a send to a closed client return an error instead of raising SIGPIPE.
        if (::send(connection, bytes.constData() + i, 1, MSG_NOSIGNAL) != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    }
}

QByteArray continue_lines(int count)
{
    // count interim 100 responses, each ended by its own blank line.
    return QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(count);
}

QByteArray ping_http_response()
{
    const QByteArray body = ping_reply();
    // A complete 200 response carrying the ping reply with its Content-Length.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One exchange over HTTP with the given time-out, through the call routine.
QString http_call_failure(int port, int time_out_ms, t_recording_feedback &feedback)
{
    // An empty exec_ping call made through proxy_make_call; failure_text gives the failure, or <no
    // failure> when the call succeeds, as the bounds test compares.
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_ping"), QStringLiteral("INuvel"));
    formatter.end_call();
    THTTPTransport transport(nuvel_http_url(QStringLiteral("127.0.0.1"), port), time_out_ms);
    return failure_text([&] { proxy_make_call(formatter, transport, feedback); });
}

} // namespace

TEST(transports, a_peer_that_keeps_sending_cannot_hold_a_call_past_its_time_out)
{
    // Each peer keeps a call busy for seconds while every single read is answered well within
    // the time-out of 300 ms.
    constexpr int time_out_ms = 300;
    // tcp chooses the service over the HTTP transport, and beeps is the count expected: 12 for two
    // timed-out TCP attempts, 0 for HTTP, which does not count as a time-out.
    const struct
    {
        const char *what;
        bool tcp;
        std::function<void(int connection)> serve;
        int beeps;
    } cases[] = {
        {"TCP reply a byte at a time", true,
         [](int c) {
             loopback_peer::read_tcp_frame(c);
             // At 50 ms a byte, each single read is answered quickly, so only a bound on the whole
             // exchange can end the call before the peer stops.
             drip(c, loopback_peer::tcp_reply(ping_reply()), 50, peer_ms);
         },
         12},
        {"HTTP body a byte at a time", false,
         [](int c) {
             loopback_peer::read_http_request(c);
             drip(c, ping_http_response(), 50, peer_ms);
         },
         0},
        {"HTTP 100 Continue without end", false,
         [](int c) {
             // Interim responses are sent every 20 ms until the deadline or a failed send, so the
             // final response never begins.
             loopback_peer::read_http_request(c);
             const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(peer_ms);
             while (std::chrono::steady_clock::now() < end
                    && ::send(c, continue_lines(1).constData(), continue_lines(1).size(), MSG_NOSIGNAL) > 0)
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Two connections for TCP, whose time-out is repeated once, one for HTTP.
        loopback_peer peer(c.tcp ? 2 : 1, [&](int connection, int) { c.serve(connection); });
        t_recording_feedback feedback;
        const auto started = std::chrono::steady_clock::now();
        QString text;
        if (c.tcp) {
            QString a, b, v;
            text = failure_text([&] { tcp_service(peer.port(), feedback)->exec_ping(a, b, v); });
        } else {
            // The HTTP case gets time_out_ms of 300; the TCP service uses short_time_out_ms.
            text = http_call_failure(peer.port(), time_out_ms, feedback);
        }
        const auto took = std::chrono::steady_clock::now() - started;
        peer.join();
        // Two attempts over TCP, one over HTTP, each ended at the time-out: far less than the
        // peer would go on.
        EXPECT_LT(took, std::chrono::milliseconds(peer_ms / 2));
        if (c.tcp) {
            EXPECT_EQ(text, QStringLiteral("Read timed out."));
            EXPECT_TRUE(feedback.information.isEmpty());
        } else {
            EXPECT_EQ(text, QStringLiteral("HTTP Request to %1 failed.")
                                .arg(nuvel_http_url(QStringLiteral("127.0.0.1"), peer.port())));
            EXPECT_EQ(feedback.information.size(), 1);
        }
        // The beep count tells a TCP time-out from an HTTP failure.
        EXPECT_EQ(feedback.beeps, c.beeps);
    }
}

TEST(http_transport, interim_responses_and_trailers_are_bounded)
{
    const QByteArray body = ping_reply();
    const QByteArray chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n";
    const struct
    {
        const char *what;
        QByteArray response;
        bool accepted;
    } cases[] = {
        {"a few interim responses", continue_lines(2) + ping_http_response(), true},
        {"a flood of interim responses", continue_lines(50) + ping_http_response(), false},
        {"a few trailers", chunked_head + "X-One: 1\r\nX-Two: 2\r\n\r\n", true},
        {"trailers far longer than a head", chunked_head + QByteArray("X-T: y\r\n").repeated(20000) + "\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        loopback_peer peer(1, [&](int connection, int) {
            loopback_peer::read_http_request(connection);
            loopback_peer::write_all(connection, c.response);
        });
        t_recording_feedback feedback;
        // A 2000 ms time-out keeps time out of the outcome, so each case passes or fails on the
        // limits alone.
        const QString text = http_call_failure(peer.port(), 2000, feedback);
        peer.join();
        EXPECT_EQ(text == QLatin1String("<no failure>"), c.accepted) << text.toStdString();
    }
}
