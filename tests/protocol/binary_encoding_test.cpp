/*
 * Checks the binary wire format byte for byte. TBinaryFormatter writes calls and records into a
 * tree of typed, named nodes, encode_binary_node turns a node into bytes, and
 * decode_binary_message reads a reply back into a tree. Expected bytes are written as spaced hex
 * and turned into arrays by hex_bytes, so a layout change shows up as a readable hex difference.
 * Each node is a 4-byte big-endian type code, a length-prefixed name and then its value; an object
 * adds a nil flag, a child count and a closing flag for an inner value. A table of node kinds is
 * round-tripped, a second table of malformed replies must fail with fixed texts, and the decoder's
 * nesting limit and memory budget are probed with built replies.
 */
#include "protocol/binary_formatter.h"
#include "protocol/service_errors.h"
#include "protocol/soap_records.h"
#include "protocol/tcp_transport.h"

#include "case_name.h"
#include "failure_text.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cstring>

namespace {

// The request of exec_username_exists with the user name "abc", typed byte by byte.
const char *const username_exists_abc =
    "00 00 00 1e, 00 00 00 04, 52 4f 4f 54, 00, 00 00 00 01"
    "00 00 00 1e, 00 00 00 04, 42 6f 64 79, 00, 00 00 00 01"
    "00 00 00 1e, 00 00 00 06, 49 4e 75 76 65 6c, 00, 00 00 00 01"
    "00 00 00 1e, 00 00 00 14, 65 78 65 63 5f 75 73 65 72 6e 61 6d 65 5f 65 78 69 73 74 73, 00,"
    "00 00 00 01"
    "00 00 00 11, 00 00 00 0a, 61 5f 75 73 65 72 6e 61 6d 65, 00 00 00 03, 61 62 63"
    "00, 00, 00, 00";

} // namespace

TEST(binary_encoding, username_exists_request_matches_the_documented_bytes)
{
    // begin_call opens the operation under the named interface, put adds the parameter, and
    // end_call closes it before save_to_stream is asked for the bytes.
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_username_exists"), QStringLiteral("INuvel"));
    formatter.put("a_username", QStringLiteral("abc"));
    formatter.end_call();
    const QByteArray expected = hex_bytes(username_exists_abc);
    // The size is checked first, so a slip in the hand-typed table fails here before the hex
    // comparison.
    ASSERT_EQ(expected.size(), 115);
    // The bytes are compared as spaced hex so that a difference shows the bytes around it.
    EXPECT_EQ(formatter.save_to_stream().toHex(' '), expected.toHex(' '));

    // The same message in a TCP frame: L = 34 + M.
    TTCPTransport tcp(QStringLiteral("127.0.0.1"), 1, QStringLiteral("INuvel"));
    const QByteArray frame = tcp.frame(expected);
    // The frame is a 4-byte length, a 34-byte header and the 115-byte message, so 4 + 34 + 115 =
    // 153, and the length field holds 34 + 115 = 149.
    ASSERT_EQ(frame.size(), 153);
    EXPECT_EQ(frame.left(4).toHex(), "00000095");
    EXPECT_EQ(frame.mid(4, 34).toHex(' '),
              hex_bytes("00 00 00 06 49 4e 75 76 65 6c  00 00 00 06 62 69 6e 61 72 79"
                        "00 00 00 06 62 69 6e 61 72 79  00 00 00 73")
                  .toHex(' '));
    // After the header, the message follows unchanged.
    EXPECT_EQ(frame.mid(38), expected);
}

TEST(binary_encoding, operation_without_parameters_has_zero_children)
{
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_ping"), QStringLiteral("INuvel"));
    formatter.end_call();
    // Even with no parameter, the operation node is written, with a child count of zero.
    const QByteArray bytes = formatter.save_to_stream();
    EXPECT_TRUE(bytes.contains(hex_bytes("00 00 00 09 65 78 65 63 5f 70 69 6e 67 00 00 00 00 00 00")));
}

TEST(binary_encoding, record_matches_hand_typed_bytes)
{
    // Fields left at their defaults are still written, and the one non-ASCII character checks that
    // text is stored as UTF-8 with its byte length, 2 here.
    t_soap_group_account_info info;
    info.key = QStringLiteral("k");
    info.position = 5;
    info.is_modified = true;
    info.key_user = QStringLiteral("é");
    t_soap_target_output_content output;
    output.output_memory = om_elf;
    t_soap_project_header header;
    // Resetting the nested record makes it absent, and the second formatter below writes it as a
    // nil object.
    header.object_field_computer_language.reset();

    TBinaryFormatter formatter;
    formatter.put("g", &info);
    formatter.put("o", &output);
    // The null pointer is cast so that the record overload of put is chosen, which writes a nil
    // node.
    formatter.put("absent", static_cast<const t_soap_record *>(nullptr));
    const QByteArray expected = hex_bytes(
        "0000001e 00000004 524f4f54 00 00000003"
        // g: 7 fields, every one written even when empty or false
        "0000001e 00000001 67 00 00000007"
        "00000011 00000003 6b6579 00000001 6b"
        "00000006 00000008 706f736974696f6e 00000005"
        "00000009 0000000b 69735f6d6f646966696564 01"
        "00000009 0000000b 69735f64697361626c6564 00"
        "00000009 0000000a 69735f64656c65746564 00"
        "00000011 00000009 6b65795f67726f7570 00000000"
        "00000011 00000008 6b65795f75736572 00000002 c3a9"
        "00"
        // o: an enumeration travels as a 64-bit ordinal
        "0000001e 00000001 6f 00 00000002"
        "0000000c 0000000d 6f75747075745f6d656d6f7279 0000000000000002"
        "00000011 00000007 636f6e74656e74 00000000"
        "00"
        // an absent record: the nil flag and nothing after it
        "0000001e 00000006 616273656e74 01"
        "00");
    EXPECT_EQ(formatter.save_to_stream().toHex(' '), expected.toHex(' '));

    // A nested record set absent is a nil object; empty lists write no node at all.
    TBinaryFormatter nested;
    nested.put("h", &header);
    const QByteArray bytes = nested.save_to_stream();
    // The name's length, 30, is the number of characters in object_field_computer_language, and
    // the byte after the name is the nil flag, set.
    EXPECT_TRUE(bytes.contains(hex_bytes("0000001e 0000001e") + "object_field_computer_language" + '\1'));
    // No field name beginning with array_ appears, so empty lists leave no trace in the bytes.
    EXPECT_FALSE(bytes.contains("array_"));
}

TEST(binary_encoding, fault_reply_matches_hand_typed_bytes)
{
    const QByteArray with_text = hex_bytes(
        "0000001e 00000004 524f4f54 00 00000001"
        "0000001e 00000004 426f6479 00 00000001"
        "0000001e 00000005 4661756c74 00 00000002"
        "00000011 00000009 6661756c74636f6465 00000006 536572766572"
        "00000011 0000000b 6661756c74737472696e67 00000004 626f6f6d"
        "00 00 00");
    TBinaryFormatter formatter;
    // Reading the call start of a fault reply throws EBinaryException instead of returning.
    formatter.load_from_stream(with_text);
    try {
        formatter.begin_call_read();
        FAIL() << "no fault raised";
    } catch (const EBinaryException &fault) {
        EXPECT_EQ(fault.FaultCode, QStringLiteral("Server"));
        EXPECT_EQ(fault.FaultString, QStringLiteral("boom"));
        // text() joins the code and the quoted string with " : ".
        EXPECT_EQ(fault.text(), QStringLiteral("Server : \"boom\""));
    }

    // Without "faultstring", and with "fault" in other letter case.
    const QByteArray without_text = hex_bytes(
        "0000001e 00000004 524f4f54 00 00000001"
        "0000001e 00000004 426f6479 00 00000001"
        "0000001e 00000005 6641554c54 00 00000001"
        "00000011 00000009 6661756c74636f6465 00000006 536572766572"
        "00 00 00");
    formatter.load_from_stream(without_text);
    // A missing faultstring yields empty quotes, and the fault node is found whatever its letter
    // case.
    EXPECT_EQ(failure_text([&] { formatter.begin_call_read(); }), QStringLiteral("Server : \"\""));
}

// ---- Node kinds ----

struct node_case
{
    const char *label;
    // The builder makes a fresh node each time a parameter runs, since the root takes ownership of
    // the node it is given.
    std::function<std::unique_ptr<t_binary_node>()> make;
    const char *value_hex; // the bytes after the name
};

class node_round_trip : public testing::TestWithParam<node_case>
{};

TEST_P(node_round_trip, encodes_to_the_table_layout_and_decodes_back)
{
    const node_case &c = GetParam();
    // The node under test is wrapped in a root object because the decoder refuses a root that is
    // not an object.
    auto root = t_binary_node::make_object("ROOT");
    root->add(c.make());
    const QByteArray bytes = encode_binary_node(*root);

    const auto &node = *root->child(0);
    QByteArray expected_node;
    char code[4];
    // The expected node starts with its big-endian type code, then the name length 1 and the name
    // "v" that every builder uses, then the row's value bytes.
    qToBigEndian<qint32>(node.type(), code);
    expected_node.append(code, 4).append(hex_bytes("00000001 76")).append(hex_bytes(c.value_hex));
    // Offset 17 skips the root's own header: 4 bytes of type code, 4 of name length, the 4
    // characters of ROOT, the nil flag and the 4-byte child count.
    EXPECT_EQ(bytes.mid(17, expected_node.size()).toHex(' '), expected_node.toHex(' '));

    const std::unique_ptr<t_binary_node> decoded = decode_binary_message(bytes);
    // Re-encoding the decoded tree must give the same bytes, so nothing that was read is lost or
    // reordered.
    EXPECT_EQ(encode_binary_node(*decoded).toHex(), bytes.toHex());
    ASSERT_EQ(decoded->count(), 1);
    EXPECT_EQ(decoded->child(0)->type(), node.type());
    // bits, bytes and wide are all compared for every kind, so a value stored in the wrong field
    // also fails.
    EXPECT_EQ(decoded->child(0)->bits(), node.bits());
    EXPECT_EQ(decoded->child(0)->bytes(), node.bytes());
    EXPECT_EQ(decoded->child(0)->wide(), node.wide());
}

// Builds a node of a numeric kind whose raw value is given as bits, whatever its width.
std::unique_ptr<t_binary_node> scalar(t_node_type type, quint64 bits)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(type), "v");
    node->set_bits(bits);
    return node;
}

std::unique_ptr<t_binary_node> wide(t_node_type type, const QString &text)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(type), "v");
    node->set_wide(text);
    return node;
}

std::unique_ptr<t_binary_node> object_with_inner()
{
    auto node = t_binary_node::make_object("v");
    node->add(t_binary_node::make_boolean("b", true));
    node->set_inner_value(t_binary_node::make_int32("INNER_VAL", 1));
    return node;
}

std::unique_ptr<t_binary_node> array_of_two()
{
    auto node = t_binary_node::make_array("v");
    node->add(t_binary_node::make_text("item", QStringLiteral("a")));
    node->add(t_binary_node::make_object("item", true));
    return node;
}

std::unique_ptr<t_binary_node> extended()
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(t_node_type::extended), "v");
    node->set_bytes(hex_bytes("40 00 c0 00 00 00 00 00 00 00"));
    return node;
}

// Returns the bit pattern of a double, copied with memcpy so that no numeric conversion changes
// it.
quint64 double_bits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

quint64 float_bits(float value)
{
    // Only the float's 32 bits are copied, and they are widened to 64 on return.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Each row pairs a node with the bytes that follow its name. Numbers are big-endian in their own
// width, so int32 -2 gives ff ff ff fe and enumeration 14 takes 8 bytes. ansi_string's length
// counts UTF-8 bytes, two for ü, while wide_string's length counts UTF-16 units, four for a, € and
// the surrogate pair of 𝄞. A nil object is only its flag, and type code 25 writes nothing after
// its name.
INSTANTIATE_TEST_SUITE_P(
    every_kind, node_round_trip,
    testing::Values(
        node_case{"uint8", [] { return scalar(t_node_type::uint8, 0xfe); }, "fe"},
        node_case{"int8", [] { return scalar(t_node_type::int8, 0x80); }, "80"},
        node_case{"uint16", [] { return scalar(t_node_type::uint16, 0xbeef); }, "be ef"},
        node_case{"int16", [] { return scalar(t_node_type::int16, 0x8001); }, "80 01"},
        node_case{"uint32", [] { return scalar(t_node_type::uint32, 0xdeadbeef); }, "de ad be ef"},
        node_case{"int32", [] { return t_binary_node::make_int32("v", -2); }, "ff ff ff fe"},
        node_case{"uint64", [] { return scalar(t_node_type::uint64, 0x0102030405060708ULL); },
                  "01 02 03 04 05 06 07 08"},
        node_case{"int64", [] { return scalar(t_node_type::int64, ~quint64(0)); }, "ff ff ff ff ff ff ff ff"},
        node_case{"boolean", [] { return t_binary_node::make_boolean("v", true); }, "01"},
        node_case{"ansi_char", [] { return scalar(t_node_type::ansi_char, 'A'); }, "41"},
        node_case{"wide_char", [] { return scalar(t_node_type::wide_char, 0x20ac); }, "20 ac"},
        node_case{"enumeration", [] { return t_binary_node::make_enumeration("v", 14); },
                  "00 00 00 00 00 00 00 0e"},
        node_case{"single", [] { return scalar(t_node_type::single, float_bits(1.5f)); }, "3f c0 00 00"},
        node_case{"double", [] { return scalar(t_node_type::double_real, double_bits(-2.0)); },
                  "c0 00 00 00 00 00 00 00"},
        node_case{"extended", extended, "40 00 c0 00 00 00 00 00 00 00"},
        node_case{"currency", [] { return scalar(t_node_type::currency, 12345); }, "00 00 00 00 00 00 30 39"},
        node_case{"ansi_string", [] { return t_binary_node::make_text("v", QStringLiteral("ü")); },
                  "00 00 00 02 c3 bc"},
        node_case{"empty_string", [] { return t_binary_node::make_text("v", QString()); }, "00 00 00 00"},
        node_case{"wide_string", [] { return wide(t_node_type::wide_string, QStringLiteral("a€𝄞")); },
                  "00 00 00 04 00 61 20 ac d8 34 dd 1e"},
        node_case{"unicode_string", [] { return wide(t_node_type::unicode_string, QStringLiteral("é")); },
                  "00 00 00 01 00 e9"},
        node_case{"no_value", [] { return std::make_unique<t_binary_node>(25, "v"); }, ""},
        node_case{"object_with_inner", object_with_inner,
                  "00 00 00 00 01 00000009 00000001 62 01 01 00000006 00000009 494e4e45525f56414c 00000001"},
        node_case{"nil_object", [] { return t_binary_node::make_object("v", true); }, "01"},
        node_case{"array", array_of_two,
                  "00000002 00000011 00000004 6974656d 00000001 61 0000001e 00000004 6974656d 01"}),
    named_by(&node_case::label));

// ---- Decoder failures ----

struct decode_failure
{
    const char *label;
    const char *hex;
    const char *text;
};

class decoder_failure : public testing::TestWithParam<decode_failure>
{};

TEST_P(decoder_failure, fails_with_its_text)
{
    const QByteArray bytes = hex_bytes(GetParam().hex);
    // Each row must fail with exactly its own text.
    EXPECT_EQ(failure_text([&] { decode_binary_message(bytes); }), QLatin1String(GetParam().text));
}

// The rows cover type codes outside the known range, a root that is not an object, negative counts
// and lengths, counts larger than the bytes left, and data cut short, which comes out as the
// stream's read error.
INSTANTIATE_TEST_SUITE_P(
    table, decoder_failure,
    testing::Values(
        decode_failure{"empty", "", "Malformed reply: empty reply."},
        decode_failure{"type_code_0", "00000000 00000000", "Malformed reply: unknown type code."},
        decode_failure{"type_code_32", "00000020 00000000", "Malformed reply: unknown type code."},
        decode_failure{"negative_type_code", "ffffffff 00000000", "Malformed reply: unknown type code."},
        decode_failure{"root_is_text", "00000011 00000000 00000000", "Malformed reply: the root is not an object."},
        decode_failure{"root_is_array", "0000001f 00000000 00000000", "Malformed reply: the root is not an object."},
        decode_failure{"negative_child_count", "0000001e 00000000 00 ffffffff", "Malformed reply: negative count."},
        decode_failure{"negative_name_length", "0000001e ffffffff", "Malformed reply: negative count."},
        decode_failure{"negative_text_length", "0000001e 00000000 00 00000001 00000011 00000000 80000000",
                       "Malformed reply: negative count."},
        decode_failure{"huge_child_count", "0000001e 00000000 00 7fffffff 00000009 00000000 01",
                       "Malformed reply: count larger than the reply."},
        decode_failure{"huge_array_count", "0000001e 00000000 00 00000001 0000001f 00000000 10000000",
                       "Malformed reply: count larger than the reply."},
        decode_failure{"text_past_the_end", "0000001e 00000000 00 00000001 00000011 00000000 7fffffff 41",
                       "Stream read error"},
        decode_failure{"wide_text_past_the_end", "0000001e 00000000 00 00000001 00000012 00000000 00000002 0041",
                       "Stream read error"},
        decode_failure{"number_cut", "0000001e 00000000 00 00000001 00000006 00000000 0000", "Stream read error"},
        decode_failure{"missing_inner_flag", "0000001e 00000000 00 00000000", "Stream read error"}),
    named_by(&decode_failure::label));

TEST(decoder, nesting_is_limited_to_64_levels)
{
    // nested(levels) builds that many objects counting the root: the loop adds levels - 1 below
    // it, each inside the last, so 64 decodes and 65 is refused.
    const auto nested = [](int levels) {
        auto root = t_binary_node::make_object("ROOT");
        t_binary_node *scope = root.get();
        for (int i = 1; i < levels; ++i)
            scope = &scope->add(t_binary_node::make_object("n"));
        return encode_binary_node(*root);
    };
    EXPECT_NO_THROW(decode_binary_message(nested(64)));
    EXPECT_EQ(failure_text([&] { decode_binary_message(nested(65)); }),
              QStringLiteral("Malformed reply: nesting too deep."));
}

TEST(decoder, every_truncation_of_a_reply_fails_cleanly)
{
    t_soap_target target;
    target.name = QStringLiteral("t");
    target.array_execution->set_length(1);
    target.array_execution->get_item(0).array_std_out->append(QStringLiteral("line"));
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_compile_file"), QStringLiteral("INuvel"));
    formatter.put("result", true);
    formatter.put("a_target", &target);
    formatter.end_call();
    const QByteArray reply = formatter.save_to_stream();

    // Every prefix shorter than the whole reply, starting from empty, must fail with one of the
    // two decoder failure kinds, and its text must never mention time.
    for (qsizetype length = 0; length < reply.size(); ++length) {
        const QString text = failure_text([&] { decode_binary_message(reply.left(length)); });
        SCOPED_TRACE(length);
        EXPECT_TRUE(text == QLatin1String("Stream read error") || text.startsWith(QLatin1String("Malformed reply:")))
            << text.toStdString();
        EXPECT_FALSE(text.toLower().contains(QLatin1String(" time")));
    }
    // Bytes after a complete reply are not read.
    EXPECT_NO_THROW(decode_binary_message(reply + "trailing bytes are ignored"));
}

// ---- Decoding budget ----

namespace {

// Appends value as four big-endian bytes, the layout used for counts and lengths in the format.
void put_int32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A root holding one list of `count` nodes of 8 bytes each (type code 20, empty name).
QByteArray many_tiny_nodes(qint32 count)
{
    // The root and a list with a one-byte name, up to the list's count; the count follows, then
    // count tiny nodes and a final zero byte.
    QByteArray bytes = hex_bytes("0000001e 00000004 524f4f54 00 00000001 0000001f 00000001 61");
    put_int32(bytes, count);
    const QByteArray tiny = hex_bytes("00000014 00000000");
    // Reserving once avoids regrowing the array across hundreds of thousands of appends.
    bytes.reserve(bytes.size() + count * tiny.size() + 1);
    for (qint32 i = 0; i < count; ++i)
        bytes.append(tiny);
    return bytes + '\0';
}

// Lists inside lists, each promising as many items as the bytes left could hold, over a
// padding of zeros.
QByteArray nested_promises(qsizetype size)
{
    QByteArray bytes = hex_bytes("0000001e 00000004 524f4f54 00 00000001");
    // 60 levels plus the root stay under the 64-level nesting limit, so only the budget can refuse
    // this reply.
    for (int level = 0; level < 60; ++level) {
        bytes.append(hex_bytes("0000001f 00000000"));
        // Each level's count is the bytes left after its own count field divided by 8, the size of
        // a tiny node above, so each promise on its own fits the reply.
        put_int32(bytes, static_cast<qint32>((size - bytes.size() - 4) / 8));
    }
    // Zeros pad the reply to exactly size bytes.
    return bytes + QByteArray(size - bytes.size(), '\0');
}

} // namespace

TEST(decoder, replies_that_would_grow_far_beyond_their_size_are_refused)
{
    // The first reply holds 3 * 1024 * 1024 / 16 = 196608 nodes of 8 bytes, which is 1572864
    // bytes, the 1.5 MB its label names.
    const struct
    {
        const char *what;
        QByteArray reply;
    } cases[] = {
        {"1.5 MB of tiny nodes", many_tiny_nodes(3 * 1024 * 1024 / 16)},
        {"2 MB of nested lists promising the rest", nested_promises(2 * 1024 * 1024)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both replies must be refused with the budget text rather than a count error or a read
        // error.
        EXPECT_EQ(failure_text([&] { decode_binary_message(c.reply); }),
                  QStringLiteral("Malformed reply: decoding needs more memory than the reply may take."));
    }

    // A reply of real records, big enough for the budget to count, stays within it: the
    // member list with one member, whose item is then repeated.
    t_soap_array_member one;
    // append returns the new member, which is then filled in place.
    t_soap_member &member = one.append();
    member.key = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    member.name = QStringLiteral("member");
    member.email_address = QStringLiteral("member@example.org");
    member.status = QStringLiteral("active");
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_system_members"), QStringLiteral("INuvel"));
    formatter.put("result", &one);
    formatter.end_call();
    const QByteArray single = formatter.save_to_stream();
    TBinaryFormatter item_writer;
    item_writer.put("item", &member);
    // The member is written on its own under the name item, so its bytes can be found inside the
    // whole reply.
    const QByteArray item = encode_binary_node(*item_writer.root().child(0));
    const qsizetype at = single.indexOf(item);
    // The list's count sits in the 4 bytes just before its first item, so the item must be found
    // past offset 4.
    ASSERT_GT(at, 4);
    const qint32 count = 12000;
    // The reply is rebuilt from everything before the count, the new count of 12000, the item
    // repeated 12000 times, and everything after the original single item.
    QByteArray reply = single.left(at - 4);
    put_int32(reply, count);
    reply += item.repeated(count) + single.mid(at + item.size());
    // Fails early if the rebuilt reply is not larger than min_reply_decode_budget /
    // reply_decode_budget_factor.
    ASSERT_GT(reply.size(), min_reply_decode_budget / reply_decode_budget_factor);
    // Four children down from the root is the rewritten list, and it must hold all 12000 items.
    EXPECT_EQ(decode_binary_message(reply)->child(0)->child(0)->child(0)->child(0)->count(), count);
}
