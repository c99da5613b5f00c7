/*
 * Checks the protocol's record and list types: each registered record type must cross the binary
 * wire and survive clone unchanged, assign must copy by field name and follow the source's absent
 * nested values, and fill_missing_parts must restore absent parts at any depth. Records come from
 * the factories of all_record_types, are given values by fill_record and are compared through
 * dump_record texts, so any field that differs shows up as a text mismatch.
 */
#include "protocol/binary_formatter.h"
#include "protocol/service_errors.h"
#include "protocol/soap_records.h"

#include "case_name.h"
#include "failure_text.h"
#include "record_samples.h"

#include <gtest/gtest.h>

namespace {

// Writes the record as a reply value and reads it back into `into`.
void round_trip(const t_soap_record &record, t_soap_record &into)
{
    // The value is wrapped in a whole call because the reader reaches values only after
    // begin_call_read; the bytes pass through save_to_stream into a second formatter, so writing
    // and reading share no state.
    TBinaryFormatter writer;
    writer.begin_call(QStringLiteral("op"), QStringLiteral("INuvel"));
    writer.put("value", &record);
    writer.end_call();
    TBinaryFormatter reader;
    reader.load_from_stream(writer.save_to_stream());
    reader.begin_call_read();
    reader.get("value", into);
}

// Each parameter is one record factory: make gives a fresh default instance, and name is the type
// name that instance must report and that names the test case.
class every_record : public testing::TestWithParam<record_factory>
{};

} // namespace

TEST_P(every_record, filled_record_survives_the_wire_and_assign)
{
    const std::unique_ptr<t_soap_record> sent = GetParam().make();
    EXPECT_STREQ(sent->type_name(), GetParam().name);
    fill_record(*sent);

    // received starts as a default instance of the same type, so equal dumps mean every filled
    // field was written and read back; the clone is checked the same way and must keep its type
    // name.
    const std::unique_ptr<t_soap_record> received = GetParam().make();
    round_trip(*sent, *received);
    EXPECT_EQ(dump_record(*received), dump_record(*sent));

    const std::unique_ptr<t_soap_record> copy = sent->clone();
    EXPECT_EQ(dump_record(*copy), dump_record(*sent));
    EXPECT_STREQ(copy->type_name(), GetParam().name);
}

TEST_P(every_record, default_record_survives_the_wire_with_empty_lists)
{
    const std::unique_ptr<t_soap_record> sent = GetParam().make();
    const std::unique_ptr<t_soap_record> received = GetParam().make();
    // The receiving record is filled first, so reading a default record must replace its values
    // and empty its lists; a read that only added items or skipped fields would leave the dumps
    // different.
    fill_record(*received, 5);
    round_trip(*sent, *received);
    EXPECT_EQ(dump_record(*received), dump_record(*sent));
}

INSTANTIATE_TEST_SUITE_P(types, every_record, testing::ValuesIn(all_record_types()),
                         named_by(&record_factory::name));

TEST(soap_records, there_are_33_record_types)
{
    // The count is fixed, so a record type added or dropped without changing all_record_types
    // fails here.
    EXPECT_EQ(all_record_types().size(), 33u);
}

TEST(soap_records, new_target_owns_empty_nested_values)
{
    // A default target already owns its nested objects and lists, so callers may dereference them
    // at once.
    t_soap_target target;
    ASSERT_TRUE(target.object_field_board && target.object_field_programmer && target.object_field_compiler);
    ASSERT_TRUE(target.defined_build);
    EXPECT_EQ(target.defined_build->array_system_library->length(), 0);
    EXPECT_EQ(target.array_execution->length(), 0);
    EXPECT_EQ(target.array_target_output_content->length(), 0);
}

TEST(soap_records, assign_between_types_copies_the_shared_names)
{
    t_soap_session session;
    fill_record(session, 3);
    t_soap_project_file_message message;
    message.project_id = QStringLiteral("project");
    message.key_file = QStringLiteral("file");
    // Fields the session lacks, project_id and key_file, keep their values; name, error_number and
    // is_server_terminating come from the filled session.
    message.assign(session);
    EXPECT_EQ(message.name, session.name);
    EXPECT_EQ(message.error_number, session.error_number);
    EXPECT_EQ(message.is_server_terminating, true);
    EXPECT_EQ(message.project_id, QStringLiteral("project"));
    EXPECT_EQ(message.key_file, QStringLiteral("file"));

    // The other way round only the session's own fields are taken.
    t_soap_session back;
    // Equal dumps show every session field went into the message and came back out.
    back.assign(message);
    EXPECT_EQ(dump_record(back), dump_record(session));
}

TEST(soap_records, assign_follows_absent_nested_values_of_the_source)
{
    t_soap_target source;
    fill_record(source);
    source.defined_build.reset();
    source.array_execution.reset();

    t_soap_target target;
    // The target has no board while the source has one, so assign must create it; the source's
    // reset defined_build and array_execution must leave the target's absent too.
    target.object_field_board.reset();
    target.assign(source);
    ASSERT_TRUE(target.object_field_board);
    EXPECT_EQ(target.object_field_board->name, source.object_field_board->name);
    EXPECT_FALSE(target.defined_build);
    EXPECT_FALSE(target.array_execution);
    // fill_record gave the source's list two items, so a length of 2 shows the list was copied in.
    ASSERT_TRUE(target.array_target_output_content);
    EXPECT_EQ(target.array_target_output_content->length(), 2);

    // Deep copies: changing the source later leaves the copy alone.
    source.array_target_output_content->get_item(0).content = QStringLiteral("changed");
    EXPECT_NE(target.array_target_output_content->get_item(0).content, QStringLiteral("changed"));
}

TEST(soap_records, missing_parts_are_filled_all_the_way_down_and_present_ones_kept)
{
    t_soap_project_base project;
    // Parts are removed at three depths: on the project and its header, on a target appended to a
    // list, and on an execution appended inside that target.
    project.project_header->defined_build.reset();
    project.array_source.reset();
    t_soap_target &target = project.array_target->append();
    target.object_field_board->key = QStringLiteral("UNO");
    // The raw pointer is kept to check afterwards that the present board object itself was kept,
    // not replaced.
    t_soap_object_field *kept_board = target.object_field_board.get();
    target.defined_build->array_link_option.reset();
    target.array_execution->append().array_std_error.reset();

    fill_missing_parts(project);
    ASSERT_TRUE(project.project_header->defined_build);
    EXPECT_TRUE(project.project_header->defined_build->array_system_library);
    ASSERT_TRUE(project.array_source);
    EXPECT_EQ(project.array_source->length(), 0);
    EXPECT_EQ(target.object_field_board.get(), kept_board) << "a present part stays the same object";
    EXPECT_EQ(target.object_field_board->key, QStringLiteral("UNO"));
    EXPECT_TRUE(target.defined_build->array_link_option);
    EXPECT_TRUE(target.array_execution->get_item(0).array_std_error) << "records inside lists are filled too";
}

TEST(soap_lists, length_index_and_assign)
{
    t_soap_array_target targets;
    targets.set_length(3);
    EXPECT_EQ(targets.length(), 3);
    // Valid indexes run from 0 to length - 1; a record list fails on any other index and on a
    // negative length, naming the value.
    EXPECT_EQ(failure_text([&] { targets.get_item(3); }), QStringLiteral("Index out of bound : 3."));
    EXPECT_EQ(failure_text([&] { targets.get_item(-1); }), QStringLiteral("Index out of bound : -1."));
    EXPECT_EQ(failure_text([&] { targets.set_length(-1); }), QStringLiteral("Invalid array length : -1."));
    targets.set_length(0);
    EXPECT_EQ(targets.length(), 0);

    t_soap_array_std_out out;
    out.append(QStringLiteral("a"));
    // This text list takes a negative length as zero without failing.
    out.set_length(-1);
    EXPECT_EQ(out.length(), 0);
    EXPECT_EQ(failure_text([&] { out.get_item(0); }), QStringLiteral("Index out of bound : 0."));
    out.append(QStringLiteral("x"));
    out.append(QStringLiteral("y"));

    // A list of texts copies only from its own type; an absent source empties a record list.
    t_soap_array_std_error errors;
    errors.assign(&out);
    EXPECT_EQ(errors.length(), 0);
    t_soap_array_std_out copy;
    copy.assign(&out);
    EXPECT_EQ(copy.items(), out.items());

    t_soap_array_source sources;
    sources.set_length(2);
    // A null source empties a record list that held two items.
    sources.assign(nullptr);
    EXPECT_EQ(sources.length(), 0);
}

TEST(soap_lists, text_lists_travel_with_their_item_names)
{
    t_soap_execution execution;
    execution.array_std_out->append(QStringLiteral("out"));
    execution.array_std_error->append(QStringLiteral("err"));
    // files writes its items as item, while the execution's text lists use _item.
    TArrayOfStringRemotable files;
    files.append(QStringLiteral("main.c"));
    TBinaryFormatter formatter;
    formatter.put("e", &execution);
    formatter.put("a_array_filename", static_cast<const t_soap_list *>(&files));
    // With no begin_call the two values sit directly under the root in the order put: child 0 is
    // the execution, child 1 the file list.
    const std::unique_ptr<t_binary_node> root = decode_binary_message(formatter.save_to_stream());
    const t_binary_node *std_out = root->child(0)->find("array_std_out");
    ASSERT_TRUE(std_out && std_out->is_array());
    EXPECT_EQ(std_out->child(0)->name(), QByteArray("_item"));
    EXPECT_EQ(root->child(0)->find("array_std_error")->child(0)->name(), QByteArray("_item"));
    EXPECT_EQ(root->child(1)->child(0)->name(), QByteArray("item"));
    EXPECT_EQ(root->child(1)->child(0)->text_value(), QStringLiteral("main.c"));
}
