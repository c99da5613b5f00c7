#include "eventually.h"
#include "heap_watch.h"
#include "raw_client.h"

#include "standin/http_message.h"
#include "standin/request_processor.h"
#include "standin/standin_server.h"
#include "standin/tcp_frame.h"
#include "standin/wire_node.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace standin;

namespace {

bool ping_answered(t_raw_client &client)
{
    std::string reply;
    return client.send(request_frame(request_message("exec_ping", ""))) && client.read_frame(reply);
}

std::unique_ptr<t_standin_server> started(const t_connection_limits &limits)
{
    t_standin_options options;
    options.port = 0;
    options.limits = limits;
    auto server = std::make_unique<t_standin_server>(options);
    std::string error;
    EXPECT_TRUE(server->start(error)) << error;
    return server;
}

// A server with the limits of its own but for the time a request may take and the time it may
// stop coming.
std::unique_ptr<t_standin_server> started_with_request_times(int request_ms, int request_stall_ms)
{
    t_connection_limits limits;
    limits.request_ms = request_ms;
    limits.request_stall_ms = request_stall_ms;
    return started(limits);
}

bool any_violation_contains(t_standin_server &server, const std::string &text)
{
    for (const std::string &violation : server.processor().violations()) {
        if (violation.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A request whose message is a few bytes per node but whose tree takes a node record each:
// the root holds one list of `count` nodes of type code 20 with names of `name_bytes`.
std::string amplifying_message(std::int32_t count, std::size_t name_bytes = 0)
{
    std::string bytes;
    append_int32(bytes, 30);
    append_text(bytes, "ROOT");
    bytes += '\0';
    append_int32(bytes, 1);
    append_int32(bytes, 31);
    append_text(bytes, "items");
    append_int32(bytes, count);
    for (std::int32_t i = 0; i < count; ++i) {
        append_int32(bytes, 20);
        append_text(bytes, std::string(name_bytes, 'x'));
    }
    bytes += '\0';
    return bytes;
}

// A login whose name takes `name_bytes`: a request of about that size that passes the shape
// check.
std::string login_frame(std::size_t name_bytes)
{
    return request_frame(request_message("exec_login", text_node("a_name", std::string(name_bytes, 'n'))
                                                           + text_node("a_password", "pw")
                                                           + text_node("a_session_id", "")
                                                           + int32_node("a_client_version", 1)
                                                           + int32_node("a_port_number", 0)));
}

// The fault string of a reply; empty for a reply that is no fault.
std::string fault_string(const std::string &reply)
{
    t_wire_node root;
    std::string error;
    if (!decode_message(reply, root, error))
        return "undecodable reply: " + error;
    const t_wire_node *fault = root.child("Body") ? root.child("Body")->child("Fault") : nullptr;
    return fault ? fault->text_field("faultstring") : std::string();
}

// Sends the frame and reads the reply's fault string; "no reply" when none came.
std::string sent_fault(t_raw_client &client, const std::string &frame)
{
    std::string reply;
    if (!client.send(frame) || !client.read_frame(reply))
        return "no reply";
    return fault_string(reply);
}

constexpr std::size_t megabyte = 1024 * 1024;

} // namespace

TEST(StandinConnectionLimit, IdleConnectionsFromOneAddressLeaveRoomForEveryOther)
{
    // The server's own limits: 64 connections, a share of them per address, 30 s of idling.
    const auto server = started(t_connection_limits());
    std::vector<std::unique_ptr<t_raw_client>> idle;
    for (int i = 0; i < 64; ++i)
        idle.push_back(std::make_unique<t_raw_client>(server->port()));
    // Another machine (another loopback address) is served while all 64 still idle.
    t_raw_client other(server->port(), "127.0.0.2");
    EXPECT_TRUE(ping_answered(other));
    // Beyond its share an address is closed at once.
    EXPECT_TRUE(idle.back()->closed_by_server());
}

TEST(StandinConnectionLimit, IdleAndSlowConnectionsAreClosedAtTheirLimits)
{
    t_connection_limits limits;
    limits.idle_ms = 200;
    limits.request_ms = 400;
    const auto server = started(limits);

    t_raw_client idle(server->port());
    EXPECT_TRUE(idle.closed_by_server());

    // A request that comes a byte every 100 ms: every byte within the idle limit, the whole
    // request not within the request limit.
    t_raw_client dripping(server->port());
    const std::string frame = request_frame(request_message("exec_ping", ""));
    for (std::size_t i = 0; i < 10; ++i) {
        if (!dripping.send(frame.substr(i, 1)))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(dripping.closed_by_server());
    EXPECT_TRUE(any_violation_contains(*server, "request not complete within 400 ms"));

    // A client that keeps talking is served on its connection longer than the idle limit.
    t_raw_client talking(server->port());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(ping_answered(talking));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
}

TEST(StandinRequestLimit, OversizedAndAmplifyingRequestsAreRefused)
{
    const auto server = started(t_connection_limits());

    // Longer than any request the client sends: refused on its length alone.
    t_raw_client oversized(server->port());
    std::string length;
    append_int32(length, 32 * 1024 * 1024 + 1);
    ASSERT_TRUE(oversized.send(length));
    EXPECT_TRUE(oversized.closed_by_server());
    EXPECT_TRUE(any_violation_contains(*server, "frame: length 33554433 refused"));

    // 4 MB of 8-byte nodes would make a tree many times that size: refused with a fault
    // before the tree is built.
    t_raw_client amplifying(server->port());
    ASSERT_TRUE(amplifying.send(request_frame(amplifying_message(512 * 1024))));
    std::string reply;
    ASSERT_TRUE(amplifying.read_frame(reply));
    t_wire_node root;
    std::string error;
    ASSERT_TRUE(decode_message(reply, root, error)) << error;
    const t_wire_node *fault = root.child("Body") ? root.child("Body")->child("Fault") : nullptr;
    ASSERT_NE(fault, nullptr);
    EXPECT_NE(fault->text_field("faultstring").find("malformed request: message: decoding needs more than"),
              std::string::npos)
        << fault->text_field("faultstring");
    // The connection goes on serving.
    EXPECT_TRUE(ping_answered(amplifying));
}

TEST(StandinRequestLimit, ARequestThatBreaksTheShapeAtEveryItemStaysWithinItsBudget)
{
    // 40,000 items of 23 bytes, each breaking the shape twice (its name and its type code): a
    // line of text for every break would take more than the tree.
    constexpr std::int32_t count = 40000;
    std::string message;
    for (const char *scope : {"ROOT", "Body", "INuvel", "exec_pull_images"}) {
        append_int32(message, 30);
        append_text(message, scope);
        message += '\0';
        append_int32(message, 1);
    }
    append_int32(message, 31);
    append_text(message, "a_array_content");
    append_int32(message, count);
    for (std::int32_t i = 0; i < count; ++i) {
        append_int32(message, 20);
        append_text(message, std::string(15, 'x'));
    }
    message += std::string(4, '\0');

    t_request_processor processor;
    const HeapWatch heap;
    const t_processed_request processed = processor.process(message);
    const std::size_t growth = std::size_t(heap.peak_growth());

    t_wire_node root;
    std::string error;
    ASSERT_TRUE(decode_message(processed.reply, root, error)) << error;
    const t_wire_node *fault = root.child("Body") ? root.child("Body")->child("Fault") : nullptr;
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(fault->text_field("faultstring"),
              "malformed request: exec_pull_images/a_session: missing, found \"a_array_content\" in its place");
    EXPECT_EQ(processor.violations().size(), 100u) << "the first hundred breaks are kept";
    if (HeapWatch::counting()) {
        EXPECT_LT(growth, decode_budget_bytes(message.size(), default_decode_budget_factor)) << growth;
    }
}

TEST(StandinConnectionLimit, RefusesConnectionsOverTheLimitAndFreesSlotsOfClosedOnes)
{
    t_standin_options options;
    options.port = 0;
    options.limits.max_connections = 2;
    t_standin_server server(options);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    auto first = std::make_unique<t_raw_client>(server.port());
    t_raw_client second(server.port());
    ASSERT_TRUE(ping_answered(*first));
    ASSERT_TRUE(ping_answered(second));

    t_raw_client over_limit(server.port());
    EXPECT_TRUE(over_limit.closed_by_server());

    // A slot is free again once the server has noticed the closed connection; it notices on
    // its own time, so a few fresh attempts are allowed.
    first.reset();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        t_raw_client next(server.port());
        served = ping_answered(next);
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(ping_answered(second));
    server.stop();
    EXPECT_TRUE(second.closed_by_server());
}

TEST(StandinRequestBudget, ManyLargeRequestsAtOnceShareItAndAreEachAnswered)
{
    t_connection_limits limits;
    limits.request_budget_bytes = 24 * megabyte;
    const auto server = started(limits);
    const std::string frame = login_frame(4 * megabyte);
    constexpr int clients = 12;

    // Each request holds its 4 MB and room for a tree as large: two at a time, the rest wait
    // (from three addresses, so that it is the budget and not an address's share of it that
    // keeps them waiting).
    const HeapWatch heap;
    std::vector<std::string> faults(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            const char *const addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
            t_raw_client client(server->port(), addresses[i % 3]);
            faults[i] = sent_fault(client, frame);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const std::size_t growth = std::size_t(heap.peak_growth());

    for (int i = 0; i < clients; ++i)
        EXPECT_EQ(faults[i], "") << "client " << i;
    const t_byte_budget &budget = server->processor().request_budget();
    EXPECT_EQ(budget.held_bytes(), 0u);
    EXPECT_GT(budget.peak_bytes(), 8 * megabyte) << "the requests were counted";
    EXPECT_LE(budget.peak_bytes(), limits.request_budget_bytes);
    // What the server took besides the budget: its connections' buffers and the replies.
    if (HeapWatch::counting()) {
        EXPECT_LT(growth, limits.request_budget_bytes + 8 * megabyte) << growth;
    }
}

TEST(StandinRequestBudget, ARequestWithoutRoomWaitsForItAndIsRefusedWithItsReasonAtItsDeadline)
{
    t_connection_limits limits;
    limits.request_budget_bytes = 20 * megabyte;
    // Time enough for any request here to arrive on a busy machine; the one that waits is
    // refused once it is up.
    limits.request_ms = 3000;
    const auto server = started(limits);
    const std::string busy = "The server is busy: requests of 20 MB are being read. Try again in a moment.";

    // A login of 6 MB whose call runs until the test lets it end holds 12 MB of the 20 meanwhile.
    t_operation_dispatcher &dispatcher = server->dispatcher();
    const t_operation_handler login = dispatcher.handler("exec_login");
    std::promise<void> entered;
    std::future<void> call_entered = entered.get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    dispatcher.set_handler("exec_login", [&entered, &first, login, released](const t_call &call) {
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        return login(call);
    });
    // Its reply is read once the call may end: the client's reads are limited in time.
    t_raw_client holding(server->port());
    std::thread holder([&] { EXPECT_TRUE(holding.send(login_frame(6 * megabyte))); });
    // However the checks end, the held call ends and the server stops (which ends a send it
    // does not read) before what they use goes.
    const auto check = [&] {
        ASSERT_EQ(call_entered.wait_for(std::chrono::minutes(2)), std::future_status::ready)
            << "the server did not begin the held call within two minutes";
        EXPECT_GE(server->processor().request_budget().held_bytes(), 12 * megabyte);

        // Another of 6 MB from another address waits for room until its request time is up,
        // then is refused with the reason and its connection ends.
        t_raw_client waiting(server->port(), "127.0.0.2");
        EXPECT_EQ(sent_fault(waiting, login_frame(6 * megabyte)), busy);
        EXPECT_TRUE(waiting.closed_by_server());
        // One larger than the budget could ever take is refused at once.
        t_raw_client too_large(server->port(), "127.0.0.3");
        EXPECT_EQ(sent_fault(too_large, login_frame(10 * megabyte)), busy);
        // A tree that grows past what is left is refused as it grows (2.3 MB of nodes whose
        // tree takes 12, within the message's own decoding budget); short calls go on meanwhile.
        t_raw_client amplifying(server->port(), "127.0.0.4");
        EXPECT_EQ(sent_fault(amplifying, request_frame(amplifying_message(100 * 1000, 15))), busy);
        EXPECT_TRUE(ping_answered(amplifying));

        release.set_value();
        holder.join();
        std::string held_reply;
        ASSERT_TRUE(holding.read_frame(held_reply));
        EXPECT_EQ(fault_string(held_reply), "");
        // With the room back, a request as large as the refused one is served.
        t_raw_client later(server->port());
        EXPECT_EQ(sent_fault(later, login_frame(6 * megabyte)), "");
        EXPECT_EQ(server->processor().request_budget().held_bytes(), 0u);
    };
    check();
    if (holder.joinable()) {
        release.set_value();
        server->stop();
        holder.join();
    }
}

TEST(StandinRequestBudget, RequestsThatStopComingAreDroppedAndTheirRoomGoesOn)
{
    // No request here ends at its time: each stops coming and must be dropped for that.
    const auto server = started_with_request_times(600000, 300);
    const t_byte_budget &budget = server->processor().request_budget();
    const std::string stranger = t_request_hold::party_of("127.0.0.2");

    // One address announces four requests, 12 bytes for the first three and 100 KB of an 8 MB
    // body for the last, and sends nothing more: its first requests take their address's share
    // of the room, the others wait for it.
    const struct
    {
        std::int32_t length;
        std::size_t body_sent;
    } requests[] = {{32 * 1024 * 1024, 0}, {32 * 1024 * 1024, 0}, {16357785, 0}, {8 * 1024 * 1024, 100 * 1024}};
    std::vector<std::unique_ptr<t_raw_client>> clients;
    for (const auto &request : requests) {
        std::string bytes;
        append_int32(bytes, request.length);
        bytes.append(request.body_sent, 'x');
        clients.push_back(std::make_unique<t_raw_client>(server->port(), "127.0.0.2"));
        ASSERT_TRUE(clients.back()->send(bytes));
    }
    // Each is dropped once it has had its room and sent nothing for the stall limit; the
    // waiting ones then have theirs.
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_TRUE(clients[i]->closed_by_server()) << "request " << i;
    int stalled = 0;
    for (const std::string &violation : server->processor().violations())
        stalled += violation == "request stalled: no byte for 300 ms; closed";
    EXPECT_EQ(stalled, 4);
    EXPECT_EQ(budget.held_bytes(), 0u);
    EXPECT_GE(budget.peak_bytes(), budget.share_bytes()) << "the requests held their room";
    EXPECT_LE(budget.peak_bytes(), budget.share_bytes() + 2 * 32 * megabyte + 512 * 1024)
        << "one address held at most its share and one request more";
    EXPECT_EQ(budget.held_by(stranger), 0u);
}

TEST(StandinRequestBudget, ARequestWaitingForRoomIsGivenUpWhenItsClientGoes)
{
    const auto server = started_with_request_times(600000, 600000);
    const t_byte_budget &budget = server->processor().request_budget();
    const std::string stranger = t_request_hold::party_of("127.0.0.2");
    const auto announce = [&] {
        auto client = std::make_unique<t_raw_client>(server->port(), "127.0.0.2");
        std::string length;
        append_int32(length, 32 * 1024 * 1024);
        EXPECT_TRUE(client->send(length));
        return client;
    };

    // The first request holds its address's share; two more wait for it, then their client
    // goes: they hold nothing and wait no more, while the first keeps its room.
    const auto holding = announce();
    ASSERT_TRUE(eventually([&] { return budget.held_by(stranger) >= budget.share_bytes(); }));
    const std::size_t held = budget.held_by(stranger);
    std::vector<std::unique_ptr<t_raw_client>> waiting;
    waiting.push_back(announce());
    waiting.push_back(announce());
    ASSERT_TRUE(eventually([&] { return budget.waiting() == 2; })) << budget.waiting();
    waiting.clear();
    EXPECT_TRUE(eventually([&] { return budget.waiting() == 0; })) << budget.waiting();
    EXPECT_EQ(budget.held_by(stranger), held);
    EXPECT_TRUE(holding->unanswered());
}

TEST(StandinRequestBudget, AnHttpBodyWithoutRoomIsAnsweredWithItsReason)
{
    t_standin_options options;
    options.port = 0;
    options.http = true;
    options.limits.request_budget_bytes = 4 * megabyte;
    t_standin_server server(options);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    // A body of 3 MB takes room for 6: more than the whole budget.
    t_raw_client client(server.port());
    const std::string body = request_message("exec_login", text_node("a_name", std::string(3 * megabyte, 'n')));
    ASSERT_TRUE(client.send(http_post(service_http_target(), body)));
    std::string status;
    std::string reason;
    ASSERT_TRUE(client.read_http(status, reason));
    EXPECT_EQ(status, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(reason, "The server is busy: requests of 4 MB are being read. Try again in a moment.");
    // The body is taken and dropped; once the last of it is in, the server closes.
    EXPECT_TRUE(client.closed_by_server());
}
