/*
 * Writes each record's single `visit_fields`, which collecting, assigning, gap filling and
 * footprint counting all walk. A derived record calls its base's `visit_fields` first:
 * `t_soap_project_file_message` visits the key item's five fields, then name and description, then
 * the session's four, then project_id and key_file. Nested records and lists go through
 * `visit_record` and `visit_list`, which wrap the owning pointer in a slot that visitors can read,
 * create or reset.
 */
#include "protocol/soap_records.h"

// The field description of every record, in wire order: the base record's fields first.

void t_soap_key_item::visit_fields(t_field_visitor &visitor)
{
    // `assign` matches these names across types as well: a `t_soap_group_member` assigned from a
    // `t_soap_member` copies every field the two share by name and kind.
    visitor.text("key", key);
    visitor.integer("position", position);
    visitor.boolean("is_modified", is_modified);
    visitor.boolean("is_disabled", is_disabled);
    visitor.boolean("is_deleted", is_deleted);
}

void t_soap_named_item::visit_fields(t_field_visitor &visitor)
{
    // Order matters: the base's fields must come before the ones added here.
    t_soap_key_item::visit_fields(visitor);
    visitor.text("name", name);
    visitor.text("description", description);
}

void t_soap_session::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // The session's four fields follow the named item's name and description.
    visitor.integer("error_number", error_number);
    visitor.text("error_message", error_message);
    visitor.text("server_message", server_message);
    visitor.boolean("is_server_terminating", is_server_terminating);
}

void t_soap_project_message::visit_fields(t_field_visitor &visitor)
{
    t_soap_session::visit_fields(visitor);
    // project_id is the only field this record adds to the session's.
    visitor.text("project_id", project_id);
}

void t_soap_project_file_message::visit_fields(t_field_visitor &visitor)
{
    t_soap_project_message::visit_fields(visitor);
    visitor.text("key_file", key_file);
}

void t_soap_group_account_info::visit_fields(t_field_visitor &visitor)
{
    t_soap_key_item::visit_fields(visitor);
    // Derives from the key item, not the named item, so it has no name or description.
    visitor.text("key_group", key_group);
    visitor.text("key_user", key_user);
}

void t_soap_member::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.text("first_name", first_name);
    visitor.text("last_name", last_name);
    // password and password_confirm are separate texts, each copied under its own name.
    visitor.text("password", password);
    visitor.boolean("is_admin", is_admin);
    visitor.text("email_address", email_address);
    visitor.text("status", status);
    visitor.text("password_confirm", password_confirm);
    visitor.boolean("change_password", change_password);
    visitor.boolean("is_new", is_new);
    visitor.boolean("is_allowed_groups", is_allowed_groups);
    visitor.text("email_address_confirm", email_address_confirm);
}

void t_soap_group_member::visit_fields(t_field_visitor &visitor)
{
    // key_group also appears in `t_soap_group_account_info`; assigning one from the other copies
    // it along with the five key item fields.
    t_soap_member::visit_fields(visitor);
    visitor.text("key_group", key_group);
    visitor.text("key_member", key_member);
}

void t_soap_object_field::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.boolean("is_valid", is_valid);
}

void t_soap_source::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // "text" also appears in `t_soap_db_table_content`, so `assign` between the two copies it.
    visitor.text("text", text);
    visitor.boolean("is_new", is_new);
    visitor.boolean("is_loaded", is_loaded);
    visitor.boolean("is_missing", is_missing);
}

void t_soap_system_library::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.text("header_filename", header_filename);
    visitor.text("filename", filename);
    visitor.boolean("is_system", is_system);
    visitor.boolean("is_public", is_public);
    visitor.boolean("is_ood", is_ood);
}

void t_soap_architecture::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // debug and root also appear in `t_soap_compiler`, so `assign` between the two records carries
    // them over.
    visitor.text("debug", debug);
    visitor.text("default_compiler_key", default_compiler_key);
    visitor.text("root", root);
}

void t_soap_compiler::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.text("debug", debug);
    visitor.text("base_compiler_key", base_compiler_key);
    visitor.text("root", root);
    visitor.text("archive_exe", archive_exe);
    visitor.text("linker_exe", linker_exe);
    visitor.text("object_suffix", object_suffix);
    visitor.text("elf_ext", elf_ext);
}

void t_soap_nuvel_folder::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.boolean("is_system_shortcut", is_system_shortcut);
    visitor.boolean("is_user_account", is_user_account);
    visitor.boolean("is_my_groups", is_my_groups);
    visitor.boolean("is_group", is_group);
    // `visit_enum` hands the ordinal over as qint32 and writes it back, so an assigner can set
    // directory_type; a value beyond the last named one passes through as it came.
    visit_enum(visitor, "directory_type", directory_type);
}

void t_soap_nuvel_document::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // size_bytes is a 32-bit integer field, held in qint32.
    visitor.integer("size_bytes", size_bytes);
    visitor.text("extension", extension);
}

void t_soap_db_table_content::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.text("text", text);
}

void t_soap_target_output_content::visit_fields(t_field_visitor &visitor)
{
    // No base call: these two fields are the whole record, the enumeration first.
    visit_enum(visitor, "output_memory", output_memory);
    visitor.text("content", content);
}

void t_soap_compiler_include::visit_fields(t_field_visitor &visitor)
{
    // Adds nothing to the named item; this and the next four records differ only in type name.
    t_soap_named_item::visit_fields(visitor);
}

void t_soap_link_option::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
}

void t_soap_link_include::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
}

void t_soap_hash_define::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
}

void t_soap_board_field::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
}

void t_soap_defined_file_flag::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // fk_file_type is this record's only addition.
    visitor.text("fk_file_type", fk_file_type);
}

void t_soap_execution::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.text("execute", execute);
    // An absent list stays null until `part_filler`, or an assigner with a non-null source,
    // creates it.
    visit_list(visitor, "array_std_out", array_std_out);
    visit_list(visitor, "array_std_error", array_std_error);
}

void t_soap_defined_build::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // Six lists in this fixed order; `fill_missing_parts` creates each one and fills the elements
    // of those that hold records.
    visit_list(visitor, "array_defined_file_flag", array_defined_file_flag);
    visit_list(visitor, "array_compiler_include", array_compiler_include);
    visit_list(visitor, "array_link_include", array_link_include);
    visit_list(visitor, "array_link_option", array_link_option);
    visit_list(visitor, "array_hash_define", array_hash_define);
    visit_list(visitor, "array_system_library", array_system_library);
}

void t_soap_project_header::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // Nested records sit among plain fields, so is_library comes between the two records.
    visit_record(visitor, "object_field_computer_language", object_field_computer_language);
    visitor.boolean("is_library", is_library);
    visit_record(visitor, "defined_build", defined_build);
}

void t_soap_target::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // Three nested object-field records, then defined_build, then two lists before the plain
    // fields.
    visit_record(visitor, "object_field_board", object_field_board);
    visit_record(visitor, "object_field_programmer", object_field_programmer);
    visit_record(visitor, "object_field_compiler", object_field_compiler);
    visit_record(visitor, "defined_build", defined_build);
    visit_list(visitor, "array_target_output_content", array_target_output_content);
    visit_list(visitor, "array_execution", array_execution);
    visitor.boolean("is_built_ok", is_built_ok);
    visitor.text("upload_port", upload_port);
}

void t_soap_project_base::visit_fields(t_field_visitor &visitor)
{
    // No base call: a header record and two lists make up the whole record.
    visit_record(visitor, "project_header", project_header);
    visit_list(visitor, "array_target", array_target);
    visit_list(visitor, "array_source", array_source);
}

void t_soap_compile_base_data::visit_fields(t_field_visitor &visitor)
{
    // Three nested records; filling creates all three and then the project header's own nested
    // parts.
    visit_record(visitor, "session", session);
    visit_record(visitor, "group_account_info", group_account_info);
    visit_record(visitor, "project_header", project_header);
}

void t_soap_login::visit_fields(t_field_visitor &visitor)
{
    // message_number first, then the session id, then the nested member record.
    visitor.integer("message_number", message_number);
    visitor.text("session_id", session_id);
    visit_record(visitor, "member", member);
}

void t_soap_board::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    visitor.text("debug", debug);
    visitor.text("device_key", device_key);
    // The board's own texts come before its list of board fields.
    visit_list(visitor, "array_board_field", array_board_field);
}

void t_soap_group::visit_fields(t_field_visitor &visitor)
{
    t_soap_named_item::visit_fields(visitor);
    // Filling a `t_soap_root_groups` creates array_group here and then each group's member list.
    visit_list(visitor, "array_group_member", array_group_member);
}

void t_soap_root_groups::visit_fields(t_field_visitor &visitor)
{
    // The only field, so this record exists to wrap the list of groups.
    visit_list(visitor, "array_group", array_group);
}
