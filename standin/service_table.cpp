/*
 * Holds the protocol's type and operation tables as data: enumerations with their values, record
 * types whose fields are flattened down their base chain, list types with their item type, and
 * each operation's parameters and result type. Each table is built once, on first use, into a
 * function-local static and handed out by const reference. The find_* lookups search the tables
 * linearly by name, and value_kind_of uses them to sort any type name into a built-in,
 * enumeration, record or list kind. Types refer to each other only by name strings, so a misspelt
 * name shows up only when it is looked up.
 */
#include "service_table.h"

#include <algorithm>
#include <stdexcept>

namespace standin {
namespace {

// The four built-in type names. value_kind_of tests them before any table, so a table entry with
// one of these names would never be reached; "TArrayOfStringRemotable" is a list of strings that
// has no entry in the list table.
constexpr auto text = "string";
constexpr auto integer = "integer";
constexpr auto boolean = "boolean";
constexpr auto texts = "TArrayOfStringRemotable";

// Each enumeration is a type name and its value names, kept in the order written here.
std::vector<t_enum_def> make_enumerations()
{
    return {
        {"t_soap_update_class",
         {"t_uc_unknown", "t_uc_library", "t_uc_project_template", "t_uc_file_types",
          "t_uc_base_compiler", "t_uc_compiler", "t_uc_architecture", "t_uc_board", "t_uc_family",
          "t_uc_device", "t_uc_manufacturer", "t_uc_programming_language", "t_uc_source_template",
          "t_uc_category_of_option", "t_uc_option"}},
        {"t_soap_record_action", {"ra_create", "ra_update", "ra_delete"}},
        {"t_soap_directory_type",
         {"dt_user_root", "dt_shortcut", "dt_folders", "dt_user_groups_root", "dt_group_root",
          "dt_group_member_root"}},
        {"t_soap_output_memory", {"om_program", "om_eeprom", "om_elf"}},
    };
}

// Each record is a name, a base record name (empty for none), its own fields and the flattened
// field list filled in below; field types are names of built-ins, enumerations, records or lists.
std::vector<t_record_def> make_records()
{
    // Only a record's base must stand before it; field types may name records further down, as
    // t_soap_login names t_soap_member.
    std::vector<t_record_def> all = {
        {"t_soap_key_item", "",
         {{"key", text}, {"position", integer}, {"is_modified", boolean}, {"is_disabled", boolean},
          {"is_deleted", boolean}}, {}},
        {"t_soap_named_item", "t_soap_key_item", {{"name", text}, {"description", text}}, {}},
        {"t_soap_session", "t_soap_named_item",
         {{"error_number", integer}, {"error_message", text}, {"server_message", text},
          {"is_server_terminating", boolean}}, {}},
        {"t_soap_project_message", "t_soap_session", {{"project_id", text}}, {}},
        {"t_soap_project_file_message", "t_soap_project_message", {{"key_file", text}}, {}},
        {"t_soap_login", "",
         {{"message_number", integer}, {"session_id", text}, {"member", "t_soap_member"}}, {}},
        {"t_soap_group_account_info", "t_soap_key_item",
         {{"key_group", text}, {"key_user", text}}, {}},
        {"t_soap_project_header", "t_soap_named_item",
         {{"object_field_computer_language", "t_soap_object_field"}, {"is_library", boolean},
          {"defined_build", "t_soap_defined_build"}}, {}},
        {"t_soap_source", "t_soap_named_item",
         {{"text", text}, {"is_new", boolean}, {"is_loaded", boolean}, {"is_missing", boolean}}, {}},
        {"t_soap_project_base", "",
         {{"project_header", "t_soap_project_header"}, {"array_target", "t_soap_array_target"},
          {"array_source", "t_soap_array_source"}}, {}},
        {"t_soap_compile_base_data", "",
         {{"session", "t_soap_session"}, {"group_account_info", "t_soap_group_account_info"},
          {"project_header", "t_soap_project_header"}}, {}},
        {"t_soap_target", "t_soap_named_item",
         {{"object_field_board", "t_soap_object_field"},
          {"object_field_programmer", "t_soap_object_field"},
          {"object_field_compiler", "t_soap_object_field"},
          {"defined_build", "t_soap_defined_build"},
          {"array_target_output_content", "t_soap_array_target_output_content"},
          {"array_execution", "t_soap_array_execution"}, {"is_built_ok", boolean},
          {"upload_port", text}}, {}},
        {"t_soap_member", "t_soap_named_item",
         {{"first_name", text}, {"last_name", text}, {"password", text}, {"is_admin", boolean},
          {"email_address", text}, {"status", text}, {"password_confirm", text},
          {"change_password", boolean}, {"is_new", boolean}, {"is_allowed_groups", boolean},
          {"email_address_confirm", text}}, {}},
        {"t_soap_root_groups", "", {{"array_group", "t_soap_array_group"}}, {}},
        {"t_soap_system_library", "t_soap_named_item",
         {{"header_filename", text}, {"filename", text}, {"is_system", boolean},
          {"is_public", boolean}, {"is_ood", boolean}}, {}},
        {"t_soap_board", "t_soap_named_item",
         {{"debug", text}, {"device_key", text}, {"array_board_field", "t_soap_array_board_field"}},
         {}},
        {"t_soap_architecture", "t_soap_named_item",
         {{"debug", text}, {"default_compiler_key", text}, {"root", text}}, {}},
        {"t_soap_compiler", "t_soap_named_item",
         {{"debug", text}, {"base_compiler_key", text}, {"root", text}, {"archive_exe", text},
          {"linker_exe", text}, {"object_suffix", text}, {"elf_ext", text}}, {}},
        {"t_soap_nuvel_folder", "t_soap_named_item",
         {{"is_system_shortcut", boolean}, {"is_user_account", boolean}, {"is_my_groups", boolean},
          {"is_group", boolean}, {"directory_type", "t_soap_directory_type"}}, {}},
        {"t_soap_nuvel_document", "t_soap_named_item",
         {{"size_bytes", integer}, {"extension", text}}, {}},
        {"t_soap_db_table_content", "t_soap_named_item", {{"text", text}}, {}},
        {"t_soap_group", "t_soap_named_item",
         {{"array_group_member", "t_soap_array_group_member"}}, {}},
        {"t_soap_group_member", "t_soap_member", {{"key_group", text}, {"key_member", text}}, {}},
        {"t_soap_defined_build", "t_soap_named_item",
         {{"array_defined_file_flag", "t_soap_array_defined_file_flag"},
          {"array_compiler_include", "t_soap_array_compiler_include"},
          {"array_link_include", "t_soap_array_link_include"},
          {"array_link_option", "t_soap_array_link_option"},
          {"array_hash_define", "t_soap_array_hash_define"},
          {"array_system_library", "t_soap_array_system_library"}}, {}},
        {"t_soap_object_field", "t_soap_named_item", {{"is_valid", boolean}}, {}},
        {"t_soap_target_output_content", "",
         {{"output_memory", "t_soap_output_memory"}, {"content", text}}, {}},
        {"t_soap_execution", "t_soap_named_item",
         {{"execute", text}, {"array_std_out", "t_soap_array_std_out"},
          {"array_std_error", "t_soap_array_std_error"}}, {}},
        {"t_soap_compiler_include", "t_soap_named_item", {}, {}},
        {"t_soap_link_option", "t_soap_named_item", {}, {}},
        {"t_soap_link_include", "t_soap_named_item", {}, {}},
        {"t_soap_hash_define", "t_soap_named_item", {}, {}},
        {"t_soap_defined_file_flag", "t_soap_named_item", {{"fk_file_type", text}}, {}},
        {"t_soap_board_field", "t_soap_named_item", {}, {}},
    };
    // Flatten base-first; every base stands earlier in the table.
    for (auto &record : all) {
        // Because the loop walks in table order and every base is earlier, a base's fields are
        // already flattened when its children copy them. Example: t_soap_key_item has 5 fields,
        // t_soap_named_item becomes those 5 plus name and description, and t_soap_session becomes
        // those 7 plus its own 4, 11 in all, base fields first.
        if (!record.base.empty()) {
            auto base = std::find_if(all.begin(), all.end(),
                                     [&](const t_record_def &r) { return r.name == record.base; });
            // Addresses inside one vector follow table order, so `>=` rejects a base that comes
            // later or is the record itself, besides an unknown base. The throw escapes the
            // static's initialisation in records(); by C++ rules that static stays unset, and the
            // next call tries again and throws again.
            if (base == all.end() || &*base >= &record)
                throw std::logic_error("record base out of order: " + record.name);
            // Assignment replaces whatever the field list held with the base's full list.
            record.fields = base->fields;
        }
        // Own fields go after the inherited ones, so every record lists its base's fields first.
        record.fields.insert(record.fields.end(), record.own_fields.begin(), record.own_fields.end());
    }
    // Every record's field list comes back complete, so readers of records() never walk a base
    // chain themselves: t_soap_member holds 7 inherited fields plus its own 11, and
    // t_soap_group_member holds those 18 plus key_group and key_member, 20 in all.
    return all;
}

// Each list is its name, the type of its items and a third name: "item" for every list except the
// two of plain text, which use "_item". Several lists share an item type;
// t_soap_array_group_member holds t_soap_member, as t_soap_array_member does.
std::vector<t_list_def> make_lists()
{
    return {
        {"t_soap_array_target", "t_soap_target", "item"},
        {"t_soap_array_db_table_content", "t_soap_db_table_content", "item"},
        {"t_soap_array_member", "t_soap_member", "item"},
        {"t_soap_array_nuvel_folder", "t_soap_nuvel_folder", "item"},
        {"t_soap_array_nuvel_document", "t_soap_nuvel_document", "item"},
        {"t_soap_array_system_library", "t_soap_system_library", "item"},
        {"t_soap_array_group", "t_soap_group", "item"},
        {"t_soap_array_group_member", "t_soap_member", "item"},
        {"t_soap_array_defined_build", "t_soap_defined_build", "item"},
        {"t_soap_array_target_output_content", "t_soap_target_output_content", "item"},
        {"t_soap_array_std_out", text, "_item"},
        {"t_soap_array_std_error", text, "_item"},
        {"t_soap_array_execution", "t_soap_execution", "item"},
        {"t_soap_array_compiler_include", "t_soap_compiler_include", "item"},
        {"t_soap_array_link_option", "t_soap_link_option", "item"},
        {"t_soap_array_link_include", "t_soap_link_include", "item"},
        {"t_soap_array_hash_define", "t_soap_hash_define", "item"},
        {"t_soap_array_defined_file_flag", "t_soap_defined_file_flag", "item"},
        {"t_soap_array_source", "t_soap_source", "item"},
        {"t_soap_array_board_field", "t_soap_board_field", "item"},
    };
}

// Short builders for parameters: in() makes a const parameter, var() a var parameter and out() an
// out parameter, each with its name and type name.
t_param_def in(const char *name, const char *type) { return {name, type, t_param_kind::const_param}; }
t_param_def var(const char *name, const char *type) { return {name, type, t_param_kind::var_param}; }
t_param_def out(const char *name, const char *type) { return {name, type, t_param_kind::out_param}; }

// Each operation is its name, its parameters in call order and the type name of its result; the
// four constexpr names below only shorten record types that repeat.
std::vector<t_operation_def> make_operations()
{
    constexpr auto session = "t_soap_session";
    constexpr auto group_info = "t_soap_group_account_info";
    constexpr auto compile_data = "t_soap_compile_base_data";
    constexpr auto target = "t_soap_target";
    // Nothing checks the type names here while the table is built; a name that value_kind_of does
    // not know is noticed only when something looks it up.
    return {
        {"exec_login",
         {in("a_name", text), in("a_password", text), in("a_session_id", text),
          in("a_client_version", integer), in("a_port_number", integer)},
         "t_soap_login"},
        {"exec_save_file",
         {var("a_project_file_message", "t_soap_project_file_message"),
          in("a_project_header", "t_soap_project_header"), in("a_source", "t_soap_source"),
          in("a_group_account_info", group_info)},
         boolean},
        {"exec_read_file",
         {var("a_project_file_message", "t_soap_project_file_message"),
          in("a_project_header", "t_soap_project_header"), var("a_source", "t_soap_source"),
          in("a_group_account_info", group_info)},
         text},
        {"exec_save_project",
         {var("a_project_message", "t_soap_project_message"),
          var("a_project_base", "t_soap_project_base"), in("a_group_account_info", group_info)},
         boolean},
        {"exec_default_project_folder",
         {var("a_session", session), in("a_group_account_info", group_info), out("a_title", text)},
         text},
        {"exec_save_project_as",
         {var("a_project_message", "t_soap_project_message"), in("a_filename", text),
          var("a_project_base", "t_soap_project_base"), in("a_group_account_info", group_info)},
         boolean},
        {"exec_compile_file",
         {in("a_compile_base_data", compile_data), var("a_target", target), in("a_filename", text)},
         boolean},
        {"exec_build_target",
         {in("a_compile_base_data", compile_data), var("a_target", target),
          in("a_stop_on_error", boolean), in("a_array_filename", texts)},
         boolean},
        {"exec_build_project",
         {in("a_compile_base_data", compile_data), var("a_array_target", "t_soap_array_target"),
          in("a_stop_on_error", boolean), in("a_array_filename", texts)},
         boolean},
        {"exec_clean_project",
         {in("a_compile_base_data", compile_data), in("a_array_target", "t_soap_array_target"),
          in("a_array_filename", texts)},
         boolean},
        {"exec_pull_system_data",
         {var("a_session", session),
          var("a_array_db_table_content", "t_soap_array_db_table_content")},
         boolean},
        {"exec_ping",
         {out("a_implemented_name", text), out("a_server_guid", text), out("a_data_version", text)},
         boolean},
        {"exec_register_member", {var("a_member", "t_soap_member"), var("a_message", text)}, boolean},
        {"exec_create_group_member",
         {var("a_session", session), var("a_member", "t_soap_member"), in("a_group_key", text)},
         boolean},
        {"exec_logout", {in("a_session", session)}, boolean},
        {"exec_open_project",
         {var("a_session", session), var("a_project_base", "t_soap_project_base"),
          in("a_group_account_info", group_info)},
         boolean},
        {"exec_hug", {var("a_session", session)}, boolean},
        {"exec_edit_user", {var("a_session", session), var("a_member", "t_soap_member")}, boolean},
        {"exec_get_array_user_groups",
         {var("a_session", session), var("a_root_groups", "t_soap_root_groups")}, boolean},
        {"soap_get_system_members", {var("a_session", session)}, "t_soap_array_member"},
        {"exec_create_group",
         {var("a_session", session), in("a_new_group_name", text), var("a_new_key", text)},
         boolean},
        {"exec_edit_group_name",
         {var("a_session", session), in("a_group_key", text), in("a_new_group_name", text)},
         boolean},
        {"exec_get_array_nuvel_folder",
         {var("a_session", session), in("a_local_path", text),
          in("a_group_account_info", group_info)},
         "t_soap_array_nuvel_folder"},
        {"exec_get_array_nuvel_document",
         {var("a_session", session), in("a_local_path", text), in("a_mask", text),
          in("a_group_account_info", group_info)},
         "t_soap_array_nuvel_document"},
        {"exec_create_nuvel_folder",
         {var("a_session", session), in("a_pathname", text), in("a_group_account_info", group_info)},
         boolean},
        {"exec_create_project_from_template",
         {var("a_session", session), in("a_group_account_info", group_info),
          in("a_pathname", text), in("a_title", text), in("a_project_template_key", text)},
         text},
        {"exec_register_library",
         {var("a_project_message", "t_soap_project_message"),
          var("a_soap_system_library", "t_soap_system_library")},
         boolean},
        {"exec_get_user_array_system_library",
         {var("a_session", session),
          var("a_array_system_library", "t_soap_array_system_library"),
          in("a_group_account_info", group_info)},
         boolean},
        {"exec_link_target",
         {in("a_compile_base_data", compile_data), var("a_target", target),
          in("a_array_filename", texts)},
         boolean},
        {"exec_get_public_array_system_library",
         {var("a_session", session),
          var("a_array_system_library", "t_soap_array_system_library")},
         boolean},
        {"exec_edit_library",
         {var("a_session", session), in("a_soap_system_library", "t_soap_system_library")},
         boolean},
        {"exec_unregister_library",
         {var("a_session", session), in("a_soap_system_library", "t_soap_system_library")},
         boolean},
        {"exec_pull_images",
         {var("a_session", session), var("a_array_content", "t_soap_array_db_table_content")},
         boolean},
        {"exec_username_exists", {in("a_username", text)}, boolean},
        {"exec_recover_password", {in("a_username", text), in("a_email_address", text)}, boolean},
        {"exec_modify_email_address",
         {var("a_session", session), in("a_new_email", text), in("a_new_email_confirm", text)},
         boolean},
        {"exec_modify_password",
         {var("a_session", session), in("a_new_password", text),
          in("a_new_password_confirm", text)},
         boolean},
        {"exec_rename_nuvel_folder",
         {var("a_session", session), in("a_pathname_old", text), in("a_pathname_new", text),
          in("a_group_account_info", group_info)},
         boolean},
        {"exec_rename_document",
         {var("a_session", session), in("a_pathname_old", text), in("a_pathname_new", text),
          in("a_group_account_info", group_info)},
         boolean},
        {"exec_modify_named_item",
         {var("a_session", session), var("a_named_item", "t_soap_named_item"),
          in("a_class_name", text), in("a_update_class", "t_soap_update_class")},
         boolean},
        {"exec_update_board",
         {var("a_session", session), var("a_board", "t_soap_board"),
          in("a_record_action", "t_soap_record_action")},
         boolean},
        {"exec_update_architecture",
         {var("a_session", session), var("a_architecture", "t_soap_architecture"),
          in("a_record_action", "t_soap_record_action")},
         boolean},
        {"exec_update_compiler",
         {var("a_session", session), var("a_soap_compiler", "t_soap_compiler"),
          in("a_record_action", "t_soap_record_action")},
         boolean},
        {"exec_pull_boad_image",
         {var("a_session", session), in("a_board_key", text), var("a_data", text)}, boolean},
        {"exec_preprocess_file",
         {in("a_compile_base_data", compile_data), var("a_target", target), var("a_text", text),
          in("a_filename", text)},
         boolean},
        {"exec_syntax_check_file",
         {in("a_compile_base_data", compile_data), var("a_target", target), var("a_text", text),
          in("a_filename", text)},
         boolean},
    };
}

// Linear search for the first item whose name equals `name`. With duplicate names the later items
// are never found, and a miss gives nullptr rather than throwing.
template <typename T>
const T *find_named(const std::vector<T> &items, std::string_view name)
{
    auto it = std::find_if(items.begin(), items.end(), [&](const T &item) { return item.name == name; });
    return it == items.end() ? nullptr : &*it;
}

} // namespace

// Each accessor builds its table on the first call. C++ makes that initialisation thread-safe, and
// the returned reference stays valid for the rest of the program.
const std::vector<t_operation_def> &operations()
{
    static const std::vector<t_operation_def> table = make_operations();
    return table;
}

const std::vector<t_record_def> &records()
{
    // The first call to records() is where make_records() may throw its logic_error.
    static const std::vector<t_record_def> table = make_records();
    return table;
}

const std::vector<t_list_def> &lists()
{
    static const std::vector<t_list_def> table = make_lists();
    return table;
}

const std::vector<t_enum_def> &enumerations()
{
    static const std::vector<t_enum_def> table = make_enumerations();
    return table;
}

// Lookups scan the whole table on each call, so a miss compares every entry: all 46 names for
// operations.
const t_record_def *find_record(std::string_view name) { return find_named(records(), name); }
const t_list_def *find_list(std::string_view name) { return find_named(lists(), name); }
const t_enum_def *find_enum(std::string_view name) { return find_named(enumerations(), name); }
// An operation name not in the table gives nullptr, and so does one that differs only in case.
const t_operation_def *find_operation(std::string_view name) { return find_named(operations(), name); }

// Sorts a type name into a kind, checking in a fixed order: the four built-in names, then
// enumerations, records and lists. Example: "t_soap_array_target" matches no built-in name, no
// enumeration and no record, so it comes out as a list, while "TArrayOfStringRemotable" stops at
// the fourth test as text_list. A name no table holds returns false and leaves `kind` as the
// caller had it.
bool value_kind_of(std::string_view type, t_value_kind &kind)
{
    // Comparing a string_view with these char pointers compares contents, not addresses, so any
    // text equal to "string" matches.
    if (type == text)
        kind = t_value_kind::text;
    else if (type == integer)
        kind = t_value_kind::integer;
    else if (type == boolean)
        kind = t_value_kind::boolean;
    else if (type == texts)
        kind = t_value_kind::text_list;
    else if (find_enum(type))
        kind = t_value_kind::enumeration;
    else if (find_record(type))
        kind = t_value_kind::record;
    else if (find_list(type))
        kind = t_value_kind::list;
    else
        return false;
    return true;
}

} // namespace standin
