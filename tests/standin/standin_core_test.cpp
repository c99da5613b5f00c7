#include "raw_client.h"

#include "standin/operation_dispatch.h"
#include "standin/request_check.h"
#include "standin/standin_options.h"
#include "standin/standin_server.h"
#include "standin/tcp_frame.h"
#include "standin/value_factory.h"
#include "standin/http_message.h"

#include <QByteArray>
#include <QProcess>

#include <csignal>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace standin;

namespace {

// A request for the operation with every sent parameter filled in.
t_wire_node valid_request(const t_operation_def &operation)
{
    // Builds the ROOT, Body, INuvel and operation scopes with one child per level, the nesting
    // call_node depends on.
    t_wire_node root = t_wire_node::object("ROOT");
    // Each add is chained on the result of the previous one, so call ends as the operation node at
    // the bottom of the chain, where the parameters go.
    t_wire_node &call = root.add(t_wire_node::object("Body")).add(t_wire_node::object("INuvel")).add(t_wire_node::object(operation.name));
    // Only parameters whose is_sent holds are written, in definition order; make_value gets the
    // parameter's type and its name for both the node name and its third argument.
    for (const auto &param : operation.params)
        if (param.is_sent())
            call.add(make_value(param.type, param.name, param.name));
    return root;
}

// Indexes without checks, so it is only for trees shaped by valid_request or changed without
// removing a wrapper level.
t_wire_node &call_node(t_wire_node &root) { return root.children[0].children[0].children[0]; }

// A fresh processor per call, so no violations from an earlier request carry over; the reply is
// dropped and only the recorded violations are returned.
std::vector<std::string> violations_of(const std::string &bytes)
{
    t_request_processor processor;
    processor.process(bytes);
    return processor.violations();
}

// Puts a newline after every text so that find on the result can match a fragment of any one
// violation; an empty list gives an empty string.
std::string joined(const std::vector<std::string> &texts)
{
    std::string all;
    for (const auto &text : texts)
        all += text + "\n";
    return all;
}

// The request of exec_username_exists with the user name "abc", as the client writes it.
const std::string username_exists_request = QByteArray::fromHex(
    "0000001e00000004524f4f54000000000100" "00001e00000004426f6479000000000100"
    "00001e00000006494e7576656c000000000100" "00001e0000001465786563"
    "5f757365726e616d655f65786973747300000000010000001100"
    "00000a615f757365726e616d650000000361626300000000").toStdString();

} // namespace

TEST(StandinRequestShape, ClientExampleIsAcceptedAndRoundTrips)
{
    // Pins the message size and the framed size, so a change in the frame header shows here: the
    // frame adds 38 bytes around the 115-byte message.
    ASSERT_EQ(username_exists_request.size(), 115u);
    EXPECT_EQ(request_frame(username_exists_request).size(), 153u);
    // violations_of runs twice, once for the check and once for the failure text, because each
    // call uses and discards its own processor.
    EXPECT_TRUE(violations_of(username_exists_request).empty()) << joined(violations_of(username_exists_request));
    t_wire_node root;
    std::string error;
    ASSERT_TRUE(decode_message(username_exists_request, root, error)) << error;
    // Decoding and re-encoding must give back the exact bytes, so the encoder writes the same
    // layout the client does.
    EXPECT_EQ(encode_message(root), username_exists_request);
}

TEST(StandinRequestShape, EveryOperationAcceptsAFullRequestAndRepliesInShape)
{
    // These counts pin the size of the service catalog; adding an operation, record or list means
    // updating them, and the loop then covers the new operation with no other change.
    ASSERT_EQ(operations().size(), 46u);
    ASSERT_EQ(records().size(), 33u);
    ASSERT_EQ(lists().size(), 20u);
    for (const auto &operation : operations()) {
        SCOPED_TRACE(operation.name);
        t_request_processor processor;
        // Each operation gets its own processor and a request built from its own definition, and
        // SCOPED_TRACE names it on failure.
        const auto processed = processor.process(encode_message(valid_request(operation)));
        EXPECT_TRUE(processor.violations().empty()) << joined(processor.violations());
        EXPECT_EQ(processed.operation, operation.name);

        t_wire_node reply;
        std::string error;
        ASSERT_TRUE(decode_message(processed.reply, reply, error)) << error;
        // child returns null for a name it does not find; Body and INuvel are taken as present,
        // and only the operation scope is checked before use.
        const t_wire_node *scope = reply.child("Body")->child("INuvel")->child(operation.name);
        ASSERT_NE(scope, nullptr);
        std::vector<std::string> reply_problems;
        // The reply scope must hold "result" first, checked against the operation's result type.
        ASSERT_FALSE(scope->children.empty());
        EXPECT_EQ(scope->children[0].name, "result");
        check_value(scope->children[0], operation.result_type, "result", reply_problems);
        // next walks the reply's children in step with the read-back parameters, starting just
        // past the result; each must have the parameter's name and type.
        std::size_t next = 1;
        for (const auto &param : operation.params) {
            if (!param.is_read_back())
                continue;
            ASSERT_LT(next, scope->children.size()) << param.name;
            EXPECT_EQ(scope->children[next].name, param.name);
            check_value(scope->children[next], param.type, param.name, reply_problems);
            ++next;
        }
        // next must end equal to the child count, so a reply with extra trailing nodes fails as
        // well as one that is short.
        EXPECT_EQ(next, scope->children.size());
        EXPECT_TRUE(reply_problems.empty()) << joined(reply_problems);
    }
}

TEST(StandinRequestShape, DeparturesAreRecordedAndAnsweredWithAFault)
{
    // Each case starts from a valid request for its operation, applies change to the operation
    // node, and names a fragment expected in the joined violations.
    struct t_case
    {
        const char *what;
        const char *operation;
        std::function<void(t_wire_node &call)> change;
        const char *expected; // part of the recorded violation; empty: none expected
    };
    // The child indexes in the lambdas follow each operation's parameter order, as the expected
    // texts show: for exec_login, child 3 is a_client_version and the last child is a_port_number.
    const t_case cases[] = {
        {"untouched", "exec_compile_file", [](t_wire_node &) {}, ""},
        {"absent record as nil", "exec_compile_file",
         [](t_wire_node &c) { c.children[1] = t_wire_node::nil_object("a_target"); }, ""},
        {"empty list left out", "exec_link_target", [](t_wire_node &c) { c.children.pop_back(); }, ""},
        {"empty nested list left out", "exec_compile_file",
         [](t_wire_node &c) { auto &t = c.children[1].children; t.erase(t.begin() + 11); }, ""},
        {"integer sent as text", "exec_login",
         [](t_wire_node &c) { c.children[3] = t_wire_node::text("a_client_version", "7"); },
         "exec_login/a_client_version: type code 17, expected 6"},
        {"parameter missing", "exec_login", [](t_wire_node &c) { c.children.pop_back(); },
         "exec_login/a_port_number: missing"},
        {"parameters swapped", "exec_login", [](t_wire_node &c) { std::swap(c.children[0], c.children[1]); },
         "exec_login/a_name: missing, found \"a_password\""},
        {"extra parameter", "exec_username_exists",
         [](t_wire_node &c) { c.add(t_wire_node::text("a_extra", "")); }, "unexpected node \"a_extra\""},
        {"out parameter sent", "exec_ping",
         [](t_wire_node &c) { c.add(t_wire_node::text("a_implemented_name", "")); },
         "unexpected node \"a_implemented_name\""},
        {"record field missing", "exec_logout",
         [](t_wire_node &c) { auto &f = c.children[0].children; f.erase(f.begin() + 7); },
         "exec_logout/a_session/error_number: missing"},
        {"base field after own field", "exec_logout",
         [](t_wire_node &c) { auto &f = c.children[0].children; std::rotate(f.begin(), f.begin() + 1, f.end()); },
         "exec_logout/a_session/key: missing"},
        {"empty list written", "exec_link_target",
         [](t_wire_node &c) { c.children[2].children.clear(); }, "empty list written"},
        {"list item misnamed", "exec_link_target",
         [](t_wire_node &c) { c.children[2].children[0].name = "_item"; }, "item named \"_item\", expected \"item\""},
        {"output line misnamed", "exec_compile_file",
         [](t_wire_node &c) { c.children[1].child("array_execution")->children[0].child("array_std_out")->children[0].name = "item"; },
         "array_std_out[0]: item named \"item\", expected \"_item\""},
        {"boolean byte 2", "exec_build_target",
         [](t_wire_node &c) { c.children[2].raw = std::string(1, '\2'); }, "boolean byte 2"},
        {"enumeration out of range", "exec_update_board",
         [](t_wire_node &c) { c.children[2] = t_wire_node::enumeration("a_record_action", 3); },
         "ordinal 3 outside t_soap_record_action"},
        {"inner value", "exec_logout",
         [](t_wire_node &c) { c.children[0].inner.push_back(t_wire_node::text("INNER_VAL", "")); },
         "a_session: carries an inner value"},
        {"unknown operation", "exec_ping", [](t_wire_node &c) { c.name = "exec_pong"; },
         "unknown operation \"exec_pong\""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        // find_operation is dereferenced without a check, so every case's operation name must
        // exist in the catalog.
        t_wire_node root = valid_request(*find_operation(test.operation));
        test.change(call_node(root));
        t_request_processor processor;
        const auto processed = processor.process(encode_message(root));
        const auto violations = processor.violations();
        // An empty expected text marks a departure the processor tolerates: no violation at all
        // may be recorded, and the reply is not inspected.
        if (*test.expected == '\0') {
            EXPECT_TRUE(violations.empty()) << joined(violations);
            continue;
        }
        // For a real departure the fragment must appear, and the reply must still decode, with a
        // Fault under Body in place of the operation's scope.
        EXPECT_NE(joined(violations).find(test.expected), std::string::npos) << joined(violations);
        t_wire_node reply;
        std::string error;
        ASSERT_TRUE(decode_message(processed.reply, reply, error));
        EXPECT_NE(reply.child("Body")->child("Fault"), nullptr);
    }
}

TEST(StandinRequestShape, WrapperScopesAreChecked)
{
    t_wire_node root = valid_request(*find_operation("exec_ping"));
    // Renames the scope under Body, which must be INuvel.
    root.children[0].children[0].name = "IOther";
    EXPECT_NE(joined(violations_of(encode_message(root))).find("child \"IOther\", expected \"INuvel\""), std::string::npos);
    // Rebuilt from scratch so the rename above does not add a second violation to the next check.
    root = valid_request(*find_operation("exec_ping"));
    // A second child under Body gives it 2 children where 1 is allowed.
    root.children[0].add(t_wire_node::object("Second"));
    EXPECT_NE(joined(violations_of(encode_message(root))).find("Body: 2 children, expected 1"), std::string::npos);
    // Two bytes after a complete root are reported with their count rather than ignored.
    EXPECT_NE(joined(violations_of(encode_message(root) + "xx")).find("2 bytes after the root node"), std::string::npos);
    // Starts from the client's example so that only the flag value departs from a valid request;
    // the appended text node follows the changed flag.
    std::string flag_two = username_exists_request;
    flag_two[flag_two.size() - 1] = '\2'; // ROOT's inner-value flag
    flag_two += text_node("INNER_VAL", "");
    EXPECT_NE(joined(violations_of(flag_two)).find("flag byte other than 0 or 1"), std::string::npos);
}

TEST(StandinDecoding, HostileCountsFailBeforeAllocating)
{
    // Writes the type code and name that begin every node, so each case appends only the part
    // under test.
    auto prefix = [](std::int32_t code, const std::string &name) {
        std::string bytes;
        append_int32(bytes, code);
        append_text(bytes, name);
        return bytes;
    };
    // Seventy nodes of type code 30, each followed by a zero byte and a count of one, so that each
    // opens the next and the chain nests deeper than the decoder allows.
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += prefix(30, "x") + std::string(1, '\0') + std::string("\0\0\0\1", 4);
    const struct
    {
        const char *what;
        std::string bytes;
        // A fragment of the decoder's error; the huge-count cases declare far more than the bytes
        // that follow, and the expected texts show those counts are weighed against what is left.
        const char *expected;
    } cases[] = {
        {"empty", "", "empty message"},
        {"type code 0", prefix(0, "ROOT"), "outside 1 to 31"},
        {"truncated number", prefix(6, "n") + "\0\0", "ends inside a node"},
        {"text longer than the rest", prefix(17, "t") + std::string("\x7f\xff\xff\xff", 4), "ends inside a node"},
        {"negative text length", prefix(17, "t") + std::string("\xff\xff\xff\xff", 4), "negative text length"},
        {"name longer than the rest", std::string("\0\0\0\x1e\x7f\0\0\0", 8), "ends inside a node"},
        {"huge child count", prefix(30, "ROOT") + std::string("\0\x7f\xff\xff\xff", 5), "passes the end of the message"},
        {"negative item count", prefix(31, "a") + std::string("\x80\0\0\0", 4), "negative count"},
        {"huge wide text", prefix(18, "w") + std::string("\x40\0\0\0", 4), "ends inside a text"},
        {"nesting too deep", deep, "nesting deeper than"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        t_wire_node root;
        std::string error;
        // Every case must be refused, and the error must carry the case's own reason; a refusal
        // for some other reason fails the check.
        EXPECT_FALSE(decode_message(test.bytes, root, error));
        EXPECT_NE(error.find(test.expected), std::string::npos) << error;
    }
}

TEST(StandinEncoding, AListEncodedItemByItemGoesOnTheWireAsTheListWould)
{
    // Every record of the service filled in, with nested records and lists, and the shapes
    // that make_value does not make: a nil record, a wide text, a record with an inner value.
    std::vector<t_wire_node> items;
    // One filled value for each record of the service, each named item and holding nested records
    // and lists.
    for (const auto &record : records())
        items.push_back(make_value(record.name, "item", record.name));
    items.push_back(t_wire_node::nil_object("nil"));
    // No factory makes a wide text, so a plain text node gets its four bytes set directly and its
    // code switched to unicode_text.
    t_wire_node wide = t_wire_node::text("wide", std::string("a\0b\0", 4));
    wide.code = wire_code::unicode_text;
    items.push_back(wide);
    t_wire_node with_inner = t_wire_node::object("with_inner");
    with_inner.add(t_wire_node::int32("n", -3));
    // The inner value goes into inner, apart from the record's ordinary children.
    with_inner.inner.push_back(t_wire_node::boolean("inner", true));
    items.push_back(with_inner);

    // The same items go into a plain array node and into t_encoded_array, which the checks below
    // show keeps the list as encoded bytes in raw.
    t_wire_node plain = t_wire_node::array("result");
    t_encoded_array encoding("result", 100);
    for (const t_wire_node &item : items) {
        plain.add(item);
        encoding.add(item);
    }
    // The node handed over keeps the list's name, its raw equals the full encoding of the plain
    // list, and encoded_size agrees with it.
    t_wire_node kept = encoding.take_node();
    EXPECT_EQ(kept.name, "result");
    EXPECT_EQ(kept.raw, encode_message(plain));
    EXPECT_EQ(encoded_size(kept), encoded_size(plain));
    // A second take_node straight away gives an empty list, so taking resets the encoder.
    EXPECT_EQ(encode_message(encoding.take_node()), encode_message(t_wire_node::array("result")))
        << "a list taken starts empty again";
    // Each version of the list is placed as ROOT's only child and the whole tree encoded; the
    // bytes must match, so a parent writes the pre-encoded list exactly as it would the list
    // itself.
    t_wire_node root = t_wire_node::object("ROOT");
    root.add(std::move(kept));
    const std::string bytes = encode_message(root);
    // kept was moved into root, so plain takes the same slot for the comparison.
    root.children[0] = std::move(plain);
    EXPECT_EQ(bytes, encode_message(root));
    t_wire_node decoded;
    std::string error;
    // The bytes decode into a tree with one child per item, and re-encoding reproduces them.
    ASSERT_TRUE(decode_message(bytes, decoded, error)) << error;
    EXPECT_EQ(encode_message(decoded), bytes);
    EXPECT_EQ(decoded.children[0].children.size(), items.size());
}

class StandinServerTest : public ::testing::Test
{
protected:
    void start(bool http)
    {
        t_standin_options options;
        // Port 0 is asked for, and the server's port() must then be non-zero; clients connect
        // through that value.
        options.port = 0;
        options.http = http;
        // These identity values are what later checks look for: the implementation name in ping
        // replies and the tester password in the login cases.
        options.identity.implementation_name = "server1";
        options.identity.data_version = "42";
        options.identity.tester_password = "secret pw";
        server = std::make_unique<t_standin_server>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        ASSERT_NE(server->port(), 0);
    }

    std::string ping_frame() { return request_frame(request_message("exec_ping", "")); }

    // A ping on a fresh connection answers with the implementation name.
    void expect_ping_works()
    {
        // A new connection each time, so this also shows the server still accepts connections
        // after whatever came before.
        t_raw_client client(server->port());
        ASSERT_TRUE(client.send(ping_frame()));
        std::string reply;
        ASSERT_TRUE(client.read_frame(reply));
        EXPECT_NE(reply.find("server1"), std::string::npos);
    }

    std::unique_ptr<t_standin_server> server;
};

TEST_F(StandinServerTest, ServesManyFramesPerConnectionAndConnectionsAtOnce)
{
    start(false);
    t_raw_client first(server->port());
    t_raw_client second(server->port());
    // Alternating two connections five times shows that frames are answered one after another on a
    // kept connection and that neither connection blocks the other.
    for (int i = 0; i < 5; ++i) {
        for (t_raw_client *client : {&first, &second}) {
            ASSERT_TRUE(client->send(ping_frame()));
            std::string reply;
            ASSERT_TRUE(client->read_frame(reply));
            EXPECT_NE(reply.find("a_data_version"), std::string::npos);
        }
    }
    // Ten pings in all, counted by the one processor both connections share.
    EXPECT_EQ(server->processor().request_count("exec_ping"), 10);
    EXPECT_TRUE(server->processor().violations().empty());
}

TEST_F(StandinServerTest, SurvivesBrokenFramesAndDroppedConnections)
{
    start(false);
    // Builds a frame by hand: three header texts, the declared message length, then the message,
    // all behind the body length, so a single field can be made wrong.
    auto frame_with = [](const std::string &target, const std::string &type, const std::string &format,
                         const std::string &message, std::int32_t extra_length = 0) {
        std::string body;
        append_text(body, target);
        append_text(body, type);
        append_text(body, format);
        // extra_length makes the declared message length differ from the bytes that follow; the
        // disagreeing case passes 1.
        append_int32(body, static_cast<std::int32_t>(message.size()) + extra_length);
        body += message;
        std::string frame;
        append_int32(frame, static_cast<std::int32_t>(body.size()));
        return frame + body;
    };
    const std::string ping = request_message("exec_ping", "");
    const struct
    {
        const char *what;
        std::string bytes;
        bool answered; // a fault reply comes back; otherwise the server closes the connection
        const char *expected;
    } cases[] = {
        {"garbage", "GET / HTTP/1.1\r\n\r\n", false, "frame: length"},
        {"frame over 256 MiB", std::string("\x10\0\0\1", 4), false, "frame: length 268435457 refused"},
        {"negative frame length", std::string("\xff\xff\xff\xfe", 4), false, "frame: length -2 refused"},
        {"dropped inside a frame", std::string("\0\0\0\x40", 4) + "short", false, "connection ended inside a frame"},
        {"header texts past the frame", std::string("\0\0\0\x04\0\0\0\x09", 8), true, "header texts run past"},
        {"message length disagrees", frame_with("INuvel", "binary", "binary", ping, 1), true, "message length"},
        {"wrong target", frame_with("IOther", "binary", "binary", ping), true, "frame: target \"IOther\""},
        {"wrong content type", frame_with("INuvel", "soap", "binary", ping), true, "frame: content type \"soap\""},
        {"malformed message", frame_with("INuvel", "binary", "binary", std::string(12, '\0')), true, "type code 0"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        // Clears the processor's records before each case, so the search below looks for this
        // case's reason.
        server->processor().reset_records();
        {
            // The client lives in a block so its connection is closed from the client's side
            // before the follow-up ping.
            t_raw_client client(server->port());
            ASSERT_TRUE(client.send(test.bytes));
            if (test.answered) {
                std::string reply;
                ASSERT_TRUE(client.read_frame(reply));
                EXPECT_NE(reply.find("Fault"), std::string::npos);
            } else if (std::string(test.what) != "dropped inside a frame") {
                EXPECT_TRUE(client.closed_by_server());
            }
        }
        // After each broken input, a fresh connection must still be served.
        expect_ping_works();
        // A dropped connection is noticed by its own thread, which may come after the ping.
        for (int wait = 0; wait < 100 && joined(server->processor().violations()).find(test.expected) == std::string::npos; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(joined(server->processor().violations()).find(test.expected), std::string::npos)
            << joined(server->processor().violations());
    }
}

TEST_F(StandinServerTest, HttpPostsAreServedAndCheckedOnOneConnection)
{
    start(true);
    const std::string ping = request_message("exec_ping", "");
    t_raw_client client(server->port());
    std::string status;
    std::string body;
    for (int i = 0; i < 2; ++i) {
        // Two posts on the same connection must both get 200 and a ping reply.
        ASSERT_TRUE(client.send(http_post("/services/INuvel/?format=binary", ping)));
        ASSERT_TRUE(client.read_http(status, body));
        EXPECT_EQ(status, "HTTP/1.1 200 OK");
        EXPECT_NE(body.find("a_implemented_name"), std::string::npos);
    }
    EXPECT_TRUE(server->processor().violations().empty()) << joined(server->processor().violations());

    // A wrong path and a text/plain content type in one post are each recorded, and the body still
    // carries a fault.
    ASSERT_TRUE(client.send(http_post("/services/IOther/?format=binary", ping, "text/plain")));
    ASSERT_TRUE(client.read_http(status, body));
    EXPECT_NE(body.find("Fault"), std::string::npos);
    const auto violations = joined(server->processor().violations());
    EXPECT_NE(violations.find("http: target \"/services/IOther/?format=binary\""), std::string::npos) << violations;
    EXPECT_NE(violations.find("http: Content-Type \"text/plain\""), std::string::npos) << violations;

    // Exactly as long as the limit, so the server has read all of it when it answers.
    std::string oversized_head = "POST / HTTP/1.1\r\nX: ";
    // Pads the head with 'a' to exactly max_http_head_size bytes.
    oversized_head.append(max_http_head_size - oversized_head.size(), 'a');
    const struct
    {
        std::string request;
        const char *status;
    } refused[] = {
        {"GET /services/INuvel/?format=binary HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"POST /services/INuvel/?format=binary HTTP/1.1\r\nContent-Type: binary\r\n\r\n", "HTTP/1.1 411 Length Required"},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", "HTTP/1.1 411 Length Required"},
        {"POST / HTTP/1.1\r\nContent-Length: 268435457\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
        {"POST / HTTP/1.1\r\nContent-Length: 33554433\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
        // Two lengths that differ: which one the body has cannot be told.
        {"POST /services/INuvel/?format=binary HTTP/1.1\r\nContent-Type: binary\r\nContent-Length: 5\r\n"
         "Content-Length: 6\r\n\r\n123456",
         "HTTP/1.1 400 Bad Request"},
        {oversized_head, "HTTP/1.1 431 Request Header Fields Too Large"},
        {"BROKEN\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    // Each refused request gets its own connection, since the server answers with the status and
    // then closes it.
    for (const auto &test : refused) {
        SCOPED_TRACE(test.status);
        t_raw_client other(server->port());
        ASSERT_TRUE(other.send(test.request));
        ASSERT_TRUE(other.read_http(status, body));
        EXPECT_EQ(status, test.status);
        EXPECT_TRUE(other.closed_by_server());
    }
}

TEST_F(StandinServerTest, LoginKnowsTheTestUserOnly)
{
    start(false);
    const struct
    {
        const char *what;
        std::string name;
        std::string password;
        std::int32_t version;
        std::int32_t message_number;
    } cases[] = {
        {"right password", "tester", "secret pw", 7, 0},
        {"wrong password", "tester", "secret px", 7, 5},
        {"password prefix", "tester", "secret", 7, 5},
        {"other user", "someone", "secret pw", 7, 5},
        {"old client", "tester", "secret pw", 6, 1},
    };
    std::string first_session;
    // The table sets the expected message_number: a matching name and password with version 7 give
    // 0, any credential mismatch gives 5, and version 6 gives 1 even with the right password.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        t_raw_client client(server->port());
        // Every exec_login parameter is sent, in definition order.
        ASSERT_TRUE(client.send(request_frame(request_message(
            "exec_login", text_node("a_name", test.name) + text_node("a_password", test.password)
                              + text_node("a_session_id", "") + int32_node("a_client_version", test.version)
                              + int32_node("a_port_number", 55544)))));
        std::string reply;
        ASSERT_TRUE(client.read_frame(reply));
        t_wire_node root;
        std::string error;
        ASSERT_TRUE(decode_message(reply, root, error)) << error;
        const t_wire_node *login = root.child("Body")->child("INuvel")->child("exec_login")->child("result");
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->child("message_number")->as_int32(), test.message_number);
        const std::string session = login->child("session_id")->as_text();
        // A refused login must leave the session id empty and the member record nil.
        if (test.message_number != 0) {
            EXPECT_TRUE(session.empty());
            EXPECT_TRUE(login->child("member")->nil);
            continue;
        }
        // An accepted login gives a 38-character session id and the tester's member record with
        // the password blanked.
        EXPECT_EQ(session.size(), 38u);
        EXPECT_EQ(login->child("member")->child("name")->as_text(), "tester");
        EXPECT_TRUE(login->child("member")->child("password")->as_text().empty());
        first_session = session;
    }
    EXPECT_FALSE(first_session.empty());
    // Two calls to random_guid must give different values.
    EXPECT_NE(random_guid(), random_guid());
}

TEST_F(StandinServerTest, StopsWhileConnectionsWaitAndHandlersCanBeReplaced)
{
    start(false);
    // A never_answer fault on exec_ping leaves the waiting client's ping unanswered, so stop must
    // end a connection that is still waiting on a reply.
    server->faults().add("exec_ping", t_fault::of(t_fault_kind::never_answer), 0);
    t_raw_client waiting(server->port());
    ASSERT_TRUE(waiting.send(ping_frame()));
    // set_handler returns true for an operation in the catalog; this replacement throws, and the
    // reply must carry the exception's text.
    ASSERT_TRUE(server->dispatcher().set_handler("exec_hug", [](const t_call &) -> t_reply {
        throw std::runtime_error("handler failed");
    }));
    // A name not in the catalog is refused, even with a null handler.
    EXPECT_FALSE(server->dispatcher().set_handler("exec_nothing", nullptr));
    t_raw_client client(server->port());
    ASSERT_TRUE(client.send(request_frame(encode_message(valid_request(*find_operation("exec_hug"))))));
    std::string reply;
    ASSERT_TRUE(client.read_frame(reply));
    EXPECT_NE(reply.find("handler failed"), std::string::npos);
    // After stop the server must report not running and must have closed the waiting connection.
    server->stop();
    EXPECT_FALSE(server->is_running());
    EXPECT_TRUE(waiting.closed_by_server());
}

TEST(StandinOptions, CommandLineIsReadStrictly)
{
    t_standin_options options;
    std::string error;
    // Every option is given once, to check that each one lands in its own field.
    ASSERT_TRUE(parse_standin_options({"--port", "0", "--http", "--implementation", "server9", "--data", "/tmp/x",
                                       "--address", "127.0.0.2", "--data-version", "12", "--administrator", "alice",
                                       "--sandbox", "/opt/bwrap", "--accept-unsandboxed-builds"},
                                      options, error)) << error;
    EXPECT_EQ(options.administrator, "alice");
    EXPECT_EQ(options.sandbox_program, "/opt/bwrap");
    EXPECT_TRUE(options.accept_unsandboxed_builds);
    EXPECT_EQ(options.port, 0);
    EXPECT_TRUE(options.http);
    EXPECT_EQ(options.identity.implementation_name, "server9");
    EXPECT_EQ(options.data_folder, "/tmp/x");
    EXPECT_EQ(options.address, "127.0.0.2");
    EXPECT_EQ(options.identity.data_version, "12");

    // Each list must fail with a message: a port out of range, a port with trailing text, options
    // missing their value, an unknown option, and a password file path that does not exist.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port", "12x"}, {"--port"}, {"--verbose"}, {"--password-file", "/nonexistent/pw"},
        {"--administrator"}};
    for (const auto &arguments : bad) {
        t_standin_options ignored;
        EXPECT_FALSE(parse_standin_options(arguments, ignored, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
    // Defaults come from construction alone, without parsing.
    t_standin_options defaults;
    EXPECT_EQ(defaults.port, 55544);
    EXPECT_EQ(defaults.address, "127.0.0.1");
    EXPECT_EQ(defaults.sandbox_program, "bwrap");
    EXPECT_FALSE(defaults.accept_unsandboxed_builds);
    EXPECT_EQ(defaults.identity.implementation_name, "server1");
}

TEST(StandinOptions, ABackupTakesItsFileAndAtMostTheDataFolder)
{
    struct t_case
    {
        std::vector<std::string> arguments;
        bool valid;
        bool asked;
        std::string file;
        std::string data_folder;
    };
    // asked records whether --backup appeared at all. A backup accepts only --data besides its
    // file, so --port or --http next to it make it invalid even though a server run takes them.
    const t_case cases[] = {
        {{"--backup", "copy.sqlite"}, true, true, "copy.sqlite", ""},
        {{"--data", "/srv/nuvel", "--backup", "/tmp/copy.sqlite"}, true, true, "/tmp/copy.sqlite", "/srv/nuvel"},
        {{"--port", "0", "--data", "/srv/nuvel"}, true, false, "", ""},
        {{"--backup"}, false, true, "", ""},
        {{"--backup", ""}, false, true, "", ""},
        {{"--backup", "copy.sqlite", "--port", "0"}, false, true, "", ""},
        {{"--http", "--backup", "copy.sqlite"}, false, true, "", ""},
    };
    for (const t_case &c : cases) {
        // The trace shows the first two arguments, or the only one when there is a single
        // argument.
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[0] + " " + c.arguments[1] : c.arguments[0]);
        t_backup_command command;
        bool asked = false;
        std::string error;
        EXPECT_EQ(parse_backup_command(c.arguments, command, asked, error), c.valid);
        EXPECT_EQ(asked, c.asked);
        // error must be set exactly when parsing fails.
        EXPECT_EQ(error.empty(), c.valid);
        if (c.valid) {
            EXPECT_EQ(command.file, c.file);
            EXPECT_EQ(command.data_folder, c.data_folder);
        }
    }
}

TEST(StandinProgram, PrintsWhereItListensAndStopsOnSigterm)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sets NUVEL_STANDIN_PASSWORD in the child's environment only, on top of this process's
    // environment.
    environment.insert(QStringLiteral("NUVEL_STANDIN_PASSWORD"), QStringLiteral("standin_pw1"));
    program.setProcessEnvironment(environment);
    // NUVEL_STANDIN_EXECUTABLE is a string macro giving the program's path.
    program.start(QStringLiteral(NUVEL_STANDIN_EXECUTABLE), {QStringLiteral("--port"), QStringLiteral("0"),
                                                             QStringLiteral("--implementation"), QStringLiteral("server7")});
    ASSERT_TRUE(program.waitForStarted(30000));
    QByteArray line;
    // Reads standard output until a newline has arrived, since the listening line may come in
    // pieces; it stops after a 30-second wait with no data.
    while (!line.contains('\n') && program.waitForReadyRead(30000))
        line += program.readAllStandardOutput();
    ASSERT_TRUE(line.startsWith("nuvel_standin \"server7\" listening on tcp 127.0.0.1:")) << line.toStdString();
    line = line.left(line.indexOf('\n'));
    const auto port = static_cast<std::uint16_t>(line.mid(line.lastIndexOf(':') + 1).trimmed().toUInt());

    t_raw_client client(port);
    ASSERT_TRUE(client.send(request_frame(request_message("exec_ping", ""))));
    std::string reply;
    ASSERT_TRUE(client.read_frame(reply));
    EXPECT_NE(reply.find("server7"), std::string::npos);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // After SIGTERM the program must exit normally with code 0 and must have closed the client's
    // connection.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(client.closed_by_server());
}
