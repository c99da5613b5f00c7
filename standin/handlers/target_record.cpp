/*
 * Reads build settings and board and compiler keys out of target records from the client, and
 * writes tool runs and build outputs back into a target record. build_options_of gathers the live
 * entries of the five lists of each defined_build, the project header's before the target's.
 * put_executions and put_outputs each build a whole array node and then put it into the target
 * through put_field.
 */
#include "target_record.h"

#include "standin/common/wire_values.h"

#include "standin/catalogue/board_pictures.h"

namespace standin {
namespace {

// The record type handed to put_field for each list written into a target.
const std::string target_type = "t_soap_target";

template<class F>
void for_each_live_item(const t_wire_node *defined_build, std::string_view list_name, F &&take)
{
    // A missing defined_build, a missing list or a node that is not an array gives no items;
    // entries whose is_deleted flag is set are skipped, and the rest are passed on in their order.
    const t_wire_node *list = defined_build ? defined_build->child(list_name) : nullptr;
    if (!list || !list->is_array())
        return;
    for (const t_wire_node &item : list->children) {
        if (!bool_field(&item, "is_deleted"))
            take(item);
    }
}

// Appends rather than replaces, so calling it for the project header and then the target puts the
// project's entries first: project defines A and B with target define C give A, B, C.
void append_defined_build(const t_wire_node *defined_build, t_build_options &options)
{
    for_each_live_item(defined_build, "array_defined_file_flag", [&](const t_wire_node &item) {
        options.file_options.append({text_field(&item, "fk_file_type"), text_field(&item, "name")});
    });
    for_each_live_item(defined_build, "array_compiler_include",
                       [&](const t_wire_node &item) { options.compiler_includes.append(text_field(&item, "name")); });
    for_each_live_item(defined_build, "array_link_include",
                       [&](const t_wire_node &item) { options.link_includes.append(text_field(&item, "name")); });
    for_each_live_item(defined_build, "array_link_option",
                       [&](const t_wire_node &item) { options.link_options.append(text_field(&item, "name")); });
    for_each_live_item(defined_build, "array_hash_define",
                       [&](const t_wire_node &item) { options.defines.append(text_field(&item, "name")); });
}

} // namespace

t_build_options build_options_of(const t_wire_node *project_header, const t_wire_node *target)
{
    t_build_options options;
    append_defined_build(record_field(project_header, "defined_build"), options);
    append_defined_build(record_field(target, "defined_build"), options);
    return options;
}

QString board_key_of(const t_wire_node &target)
{
    return text_field(record_field(&target, "object_field_board"), "key");
}

QString compiler_key_of(const t_wire_node &target)
{
    return text_field(record_field(&target, "object_field_compiler"), "key");
}

void put_executions(t_wire_node &target, const QList<t_tool_run> &runs)
{
    // The array is built in full and put in one step, so the target's previous execution list is
    // replaced, not extended.
    t_wire_node list = t_wire_node::array("array_execution");
    for (const t_tool_run &run : runs) {
        t_wire_node execution = empty_value("t_soap_execution", "item", t_empty_lists::left_out);
        set_text_field(execution, "name", run.name);
        set_text_field(execution, "execute", run.command);
        put_field(execution, "t_soap_execution", text_list("t_soap_array_std_out", "array_std_out", run.std_out));
        put_field(execution, "t_soap_execution", text_list("t_soap_array_std_error", "array_std_error", run.std_error));
        list.add(std::move(execution));
    }
    put_field(target, target_type, std::move(list));
}

void put_outputs(t_wire_node &target, const QMap<int, QByteArray> &outputs)
{
    t_wire_node list = t_wire_node::array("array_target_output_content");
    // QMap iterates in key order, so the contents come out by memory type number: PROGRAM 0, then
    // EEPROM 1, then ELF 2.
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        t_wire_node content = empty_value("t_soap_target_output_content", "item", t_empty_lists::left_out);
        put_field(content, "t_soap_target_output_content", t_wire_node::enumeration("output_memory", it.key()));
        set_text_field(content, "content", bytes_to_byte_list(it.value()));
        list.add(std::move(content));
    }
    put_field(target, target_type, std::move(list));
}

} // namespace standin
