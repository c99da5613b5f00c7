/*
 * Tests how TBinaryFormatter reads a call reply. It checks which malformed replies fail and with
 * which exact text, how names are matched, and how scalars, nil records and absent lists are
 * taken. It also checks that the decode budget refuses lists that would expand into far more
 * records than their bytes. Replies are mostly built by encoding records with the writer, decoding
 * them back into nodes and editing that tree, so each case differs from a valid reply in one
 * place. Every test loads the reply and calls begin_call_read before any get.
 */
#include "protocol/binary_formatter.h"
#include "protocol/service_errors.h"
#include "protocol/soap_records.h"

#include "case_name.h"
#include "failure_text.h"
#include "heap_watch.h"
#include "record_samples.h"
#include "test_bytes.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

t_binary_node *text(const char *name, const QString &value)
{
    // Returns a raw pointer, the form in which these tests pass nodes to reply_message.
    return t_binary_node::make_text(name, value).release();
}

// The node that the encoder writes for `record` under `name`.
t_binary_node *record_node(const char *name, const t_soap_record *record)
{
    // Encoding with the writer and decoding back gives exactly the node shape the reader meets,
    // rather than a hand-built one; child 0 is the node put under name.
    TBinaryFormatter writer;
    writer.put(name, record);
    return decode_binary_message(writer.save_to_stream())->take_child(0).release();
}

// A record node with one field taken out.
t_binary_node *record_without(const char *name, const t_soap_record &record, const QByteArray &field)
{
    t_binary_node *node = record_node(name, &record);
    for (int i = 0; i < node->count(); ++i) {
        // Only the first child with that name is removed; if no child has the name, the node stays
        // whole.
        if (node->child(i)->name() == field) {
            node->take_child(i);
            break;
        }
    }
    return node;
}

TBinaryFormatter reading(const QByteArray &reply)
{
    TBinaryFormatter formatter;
    formatter.load_from_stream(reply);
    formatter.begin_call_read();
    return formatter;
}

// One row of the failure table: label names the case, reply builds the bytes, read performs the
// gets after begin_call_read, and text is the exact failure message expected.
struct read_failure
{
    const char *label;
    std::function<QByteArray()> reply;
    std::function<void(TBinaryFormatter &)> read;
    const char *text;
};

class reply_read_failure : public testing::TestWithParam<read_failure>
{};

// Wraps a body node in a ROOT object directly, so the Body scope itself can be missing, empty or
// of the wrong kind.
QByteArray message_with_body(std::unique_ptr<t_binary_node> body)
{
    auto root = t_binary_node::make_object("ROOT");
    root->add(std::move(body));
    return encode_binary_node(*root);
}

void read_session(TBinaryFormatter &formatter)
{
    t_soap_session session;
    formatter.get("a_session", session);
}

} // namespace

TEST_P(reply_read_failure, fails_with_its_text)
{
    const read_failure &c = GetParam();
    TBinaryFormatter formatter;
    // Loading and begin_call_read also run inside failure_text, since several cases fail there
    // before read is reached.
    const QString text = failure_text([&] {
        formatter.load_from_stream(c.reply());
        formatter.begin_call_read();
        c.read(formatter);
    });
    EXPECT_EQ(text, QLatin1String(c.text));
    // Checks that none of these content errors is reported with wording about a time.
    EXPECT_FALSE(text.toLower().contains(QLatin1String(" time")));
}

// Cases move from the outside inward: first Body and target missing or of the wrong kind, then a
// missing result or variable, a missing field or nested record, and last values, records and lists
// of the wrong kind.
INSTANTIATE_TEST_SUITE_P(
    table, reply_read_failure,
    testing::Values(
        read_failure{"missing_body",
                     [] { return encode_binary_node(*t_binary_node::make_object("ROOT")); },
                     [](TBinaryFormatter &) {}, "Scope not found : \"Body\"."},
        read_failure{"empty_body",
                     [] { return message_with_body(t_binary_node::make_object("Body")); },
                     [](TBinaryFormatter &) {}, "Index out of bound : 0."},
        read_failure{"empty_target",
                     [] {
                         auto body = t_binary_node::make_object("Body");
                         body->add(t_binary_node::make_object("INuvel"));
                         return message_with_body(std::move(body));
                     },
                     [](TBinaryFormatter &) {}, "Index out of bound : 0."},
        read_failure{"body_is_text",
                     [] { return message_with_body(t_binary_node::make_text("Body", QString())); },
                     [](TBinaryFormatter &) {}, "Malformed reply: a scope is not an object."},
        read_failure{"target_is_array",
                     [] {
                         auto body = t_binary_node::make_object("Body");
                         body->add(t_binary_node::make_array("INuvel"));
                         return message_with_body(std::move(body));
                     },
                     [](TBinaryFormatter &) {}, "Malformed reply: a scope is not an object."},
        read_failure{"missing_result_record", [] { return reply_message({}); },
                     [](TBinaryFormatter &f) {
                         t_soap_login login;
                         f.get("result", login);
                     },
                     "Scope not found : \"result\"."},
        read_failure{"missing_var_record", [] { return reply_message({}); }, read_session,
                     "Scope not found : \"a_session\"."},
        read_failure{"missing_field",
                     [] { return reply_message({record_without("a_session", t_soap_session(), "position")}); },
                     read_session, "Parameter non found : \"position\"."},
        read_failure{"missing_nested_record",
                     [] {
                         return reply_message(
                             {record_without("a_target", t_soap_target(), "object_field_compiler")});
                     },
                     [](TBinaryFormatter &f) {
                         t_soap_target target;
                         f.get("a_target", target);
                     },
                     "Scope not found : \"object_field_compiler\"."},
        read_failure{"text_of_wrong_code",
                     [] { return reply_message({t_binary_node::make_int32("result", 1).release()}); },
                     [](TBinaryFormatter &f) {
                         QString value;
                         f.get("result", value);
                     },
                     "Malformed reply: a value has the wrong type."},
        read_failure{"record_is_text", [] { return reply_message({text("a_session", QString())}); },
                     read_session, "Malformed reply: a record is not an object."},
        read_failure{"list_is_object",
                     [] { return reply_message({t_binary_node::make_object("result").release()}); },
                     [](TBinaryFormatter &f) {
                         t_soap_array_member members;
                         f.get("result", members);
                     },
                     "Malformed reply: a list is not an array."},
        read_failure{"list_item_is_text",
                     [] {
                         auto list = t_binary_node::make_array("result");
                         list->add(t_binary_node::make_text("item", QString()));
                         return reply_message({list.release()});
                     },
                     [](TBinaryFormatter &f) {
                         t_soap_array_member members;
                         f.get("result", members);
                     },
                     "Malformed reply: a list item is not an object."}),
    named_by(&read_failure::label));

TEST(reply_reading, names_are_found_without_regard_to_case_and_the_first_wins)
{
    // Each name appears twice in different case; reading must take the first one, Result=true and
    // "first".
    TBinaryFormatter formatter = reading(reply_message(
        {t_binary_node::make_boolean("Result", true).release(), t_binary_node::make_boolean("result", false).release(),
         text("a_data", QStringLiteral("first")), text("A_DATA", QStringLiteral("second"))},
        "AnyService", "any_operation"));
    bool result = false;
    QString data;
    EXPECT_TRUE(formatter.get("result", result));
    EXPECT_TRUE(result);
    EXPECT_TRUE(formatter.get("a_data", data));
    EXPECT_EQ(data, QStringLiteral("first"));
    QString untouched = QStringLiteral("kept");
    // A missing name returns false and leaves the caller's value unchanged.
    EXPECT_FALSE(formatter.get("a_missing", untouched));
    EXPECT_EQ(untouched, QStringLiteral("kept"));
}

TEST(reply_reading, scalars_take_any_text_code_nonzero_booleans_and_unchecked_enumerations)
{
    // A node built directly with the wide_string code checks that text is read whatever string
    // code it carries.
    auto wide = std::make_unique<t_binary_node>(std::int32_t(t_node_type::wide_string), "w");
    wide->set_wide(QStringLiteral("wide €"));
    auto flag = t_binary_node::make_boolean("b", false);
    // Bits 2 instead of 1 checks that any nonzero value reads as true.
    flag->set_bits(2);
    TBinaryFormatter formatter = reading(
        reply_message({wide.release(), flag.release(), t_binary_node::make_enumeration("e", 99).release()}));
    QString value;
    bool on = false;
    qint32 ordinal = 0;
    formatter.get("w", value);
    formatter.get("b", on);
    formatter.get_enum("e", ordinal);
    EXPECT_EQ(value, QStringLiteral("wide €"));
    EXPECT_TRUE(on);
    EXPECT_EQ(ordinal, 99);
}

TEST(reply_reading, nil_records_and_lists_follow_the_reading_rules)
{
    t_soap_project_base sent;
    sent.array_source->append().name = QStringLiteral("main.c");
    sent.array_target->append().name = QStringLiteral("t");
    t_soap_execution execution;
    execution.array_std_out->append(QStringLiteral("out"));

    // A nil record leaves the caller's record as it was; a missing list empties the
    // caller's list; an empty list node empties it and later fields are still found.
    t_binary_node *nil_session = record_node("a_session", nullptr);
    auto base_node = std::unique_ptr<t_binary_node>(record_node("a_project_base", &sent));
    // Index 2 is removed before index 1 so that the first removal does not shift the second; the
    // empty array is then added after all the remaining fields.
    base_node->take_child(2); // array_source
    auto empty_targets = t_binary_node::make_array("array_target");
    base_node->take_child(1);
    base_node->add(std::move(empty_targets));
    TBinaryFormatter formatter = reading(reply_message({nil_session, base_node.release()}));

    t_soap_session session;
    session.name = QStringLiteral("session id");
    formatter.get("a_session", session);
    EXPECT_EQ(session.name, QStringLiteral("session id"));

    t_soap_project_base received;
    // Lengths 3 and 2 make the emptying visible: both lists must read back with length 0.
    received.array_source->set_length(3);
    received.array_target->set_length(2);
    formatter.get("a_project_base", received);
    EXPECT_EQ(received.array_source->length(), 0);
    EXPECT_EQ(received.array_target->length(), 0);

    // A missing list result stays absent; a nil record result stays absent.
    TBinaryFormatter nothing = reading(reply_message({record_node("result", nullptr)}));
    std::unique_ptr<t_soap_login> login;
    t_record_slot_of<t_soap_login> slot(login);
    nothing.get("result", slot);
    EXPECT_FALSE(login);
    std::unique_ptr<t_soap_array_member> members;
    t_list_slot_of<t_soap_array_member> list_slot(members);
    EXPECT_FALSE(nothing.get("a_members", list_slot));
    EXPECT_FALSE(members);
}

// ---- What a reply makes ----

namespace {

void put_count(QByteArray &out, qint32 value)
{
    char bytes[4];
    // Big-endian, matching the way the list count appears in the encoded reply.
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A reply that answers a project with one target, whose item is replaced by `count` copies
// of `item`.
QByteArray project_with_target_items(qint32 count, const QByteArray &item)
{
    t_soap_project_base project;
    project.array_target->append();
    // Encodes a project with one empty target, then finds that item's encoded bytes in the full
    // reply so they can be spliced.
    const QByteArray single = reply_message({record_node("a_project_base", &project)});
    TBinaryFormatter item_writer;
    item_writer.put("item", &project.array_target->get_item(0));
    const QByteArray one = encode_binary_node(*item_writer.root().child(0));
    const qsizetype at = single.indexOf(one);
    // at - 4 drops the 4-byte item count just before the item, which put_count replaces; e.g. a
    // count of 150000 with 13-byte items gives 1950000 item bytes.
    QByteArray reply = single.left(at - 4);
    put_count(reply, count);
    // The rest of the reply after the original item is kept as it was.
    return reply + item.repeated(count) + single.mid(at + one.size());
}

} // namespace

TEST(reply_reading, lists_whose_items_would_become_far_more_records_than_their_bytes_are_refused)
{
    // Each item takes 13 or 18 bytes on the wire; each would become a whole target record.
    const struct
    {
        const char *what;
        QByteArray item;
    } cases[] = {
        {"nil target items", hex_bytes("0000001e 00000004 6974656d 01")},
        {"target items that are empty objects", hex_bytes("0000001e 00000004 6974656d 00 00000000 00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 150000 items make a reply of a few megabytes that would expand into 150000 whole target
        // records if every item were built.
        const QByteArray reply = project_with_target_items(150000, c.item);
        // HeapWatch tracks peak heap growth during the read, so the refusal must come before the
        // records are built, not after.
        const HeapWatch heap;
        t_soap_project_base received;
        EXPECT_EQ(failure_text([&] { reading(reply).get("a_project_base", received); }),
                  QStringLiteral("Malformed reply: decoding needs more memory than the reply may take."));
        // The heap bound is checked only when counting is on, against twice the budget limit for
        // this reply size.
        if (HeapWatch::counting())
            EXPECT_LT(heap.peak_growth(), 2 * t_decode_budget(reply.size()).limit()) << heap.peak_growth();
    }
}

TEST(reply_reading, a_project_of_real_targets_takes_less_than_the_factor_times_its_size)
{
    // Every field filled, every list of two elements: what a real project is made of, paid
    // for in full and still within the factor (the floor left aside).
    t_soap_project_base sent;
    // 100 targets, each filled with its own seed, so every field and nested list carries data.
    for (int i = 0; i < 100; ++i)
        fill_record(sent.array_target->append(), i);
    const QByteArray reply = reply_message({record_node("a_project_base", &sent)});

    TBinaryFormatter formatter = reading(reply);
    t_soap_project_base received;
    formatter.get("a_project_base", received);
    EXPECT_EQ(dump_record(received), dump_record(sent));
    // Spending at least the footprint shows the budget was charged for every record built.
    EXPECT_GE(formatter.budget().spent(), record_footprint(received)) << "the records were paid for";
    // Staying at most the reply size times the factor shows that a real project passes the check
    // that refused the lists above.
    EXPECT_LE(formatter.budget().spent(), reply.size() * reply_decode_budget_factor);
}
