/*
 * Declares the records and lists exchanged with the build servers as a public class hierarchy. A
 * derived record carries every field of its bases, so t_soap_project_file_message holds the
 * key-item flags, name, description, the session error fields, project_id and key_file. Each list
 * class fixes its element type by deriving from t_soap_record_list or t_soap_text_list, and uses
 * QUORBIX_SOAP_LIST to report its own name and size and to build an empty copy of itself.
 * Composite records hold nested records and lists through unique_ptr members that are filled when
 * the record is constructed.
 */
#pragma once

// Every record, list and enumeration that travels between the IDE and its build servers.
// Records own their nested records and lists (created empty with the record); a nested
// value may be reset by the code that uses the record and then travels as nil or not at all.

#include "protocol/soap_enums.h"
#include "protocol/soap_list.h"
#include "protocol/soap_record.h"

#include <QString>

#include <memory>

// Expands inside a list class into three overrides. They let code that holds only a t_soap_list
// get the concrete class's name (the argument stringized, e.g. "t_soap_array_member"), its size in
// bytes, and a new empty instance of the same class. The argument must be the enclosing class
// itself, or the name, size and created object would belong to another type.
#define QUORBIX_SOAP_LIST(type)                                                             \
    const char *type_name() const override { return #type; }                               \
    std::size_t object_size() const override { return sizeof(type); }                      \
    std::unique_ptr<t_soap_list> create_empty() const override                             \
    {                                                                                      \
        return std::make_unique<type>();                                                   \
    }

// ---- Plain records ----

class t_soap_key_item : public t_soap_record
{
public:
    QUORBIX_SOAP_RECORD(t_soap_key_item)

    QString key;
    // A record built without assignments carries position 0 and all three flags false.
    qint32 position = 0;
    bool is_modified = false;
    bool is_disabled = false;
    bool is_deleted = false;
};

// Adds name and description to the key and flags of t_soap_key_item. Every record below that
// derives from it carries all seven fields.
class t_soap_named_item : public t_soap_key_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_named_item)

    QString name;
    QString description;
};

// A logged-in session; `name` carries the session id.
class t_soap_session : public t_soap_named_item
{
public:
    // The error fields start as 0 and empty text, and is_server_terminating starts false.
    QUORBIX_SOAP_RECORD(t_soap_session)

    qint32 error_number = 0;
    QString error_message;
    QString server_message;
    bool is_server_terminating = false;
};

// Each message level adds one id on top of the session fields: a project message adds project_id,
// and the file message after it adds key_file. Through public inheritance, either can be passed
// where a t_soap_session is expected.
class t_soap_project_message : public t_soap_session
{
public:
    QUORBIX_SOAP_RECORD(t_soap_project_message)

    QString project_id;
};

class t_soap_project_file_message : public t_soap_project_message
{
public:
    QUORBIX_SOAP_RECORD(t_soap_project_file_message)

    QString key_file;
};

class t_soap_group_account_info : public t_soap_key_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_group_account_info)

    QString key_group;
    QString key_user;
};

class t_soap_member : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_member)

    QString first_name;
    QString last_name;
    QString password;
    bool is_admin = false;
    QString email_address;
    QString status;
    QString password_confirm;
    bool change_password = false;
    bool is_new = false;
    bool is_allowed_groups = false;
    QString email_address_confirm;
};

// Extends the full member record with key_group and key_member; the group list further down still
// stores t_soap_member elements, so these two keys do not appear there.
class t_soap_group_member : public t_soap_member
{
public:
    QUORBIX_SOAP_RECORD(t_soap_group_member)

    QString key_group;
    QString key_member;
};

class t_soap_object_field : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_object_field)

    bool is_valid = false;
};

class t_soap_source : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_source)

    QString text;
    bool is_new = false;
    bool is_loaded = false;
    bool is_missing = false;
};

class t_soap_system_library : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_system_library)

    QString header_filename;
    QString filename;
    bool is_system = false;
    bool is_public = false;
    bool is_ood = false;
};

class t_soap_architecture : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_architecture)

    QString debug;
    QString default_compiler_key;
    QString root;
};

class t_soap_compiler : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_compiler)

    QString debug;
    QString base_compiler_key;
    QString root;
    QString archive_exe;
    QString linker_exe;
    QString object_suffix;
    QString elf_ext;
};

class t_soap_nuvel_folder : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_nuvel_folder)

    bool is_system_shortcut = false;
    bool is_user_account = false;
    bool is_my_groups = false;
    bool is_group = false;
    // A fresh folder starts as dt_user_root until the code that fills it sets another directory
    // type.
    t_soap_directory_type directory_type = dt_user_root;
};

class t_soap_nuvel_document : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_nuvel_document)

    qint32 size_bytes = 0;
    QString extension;
};

class t_soap_db_table_content : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_db_table_content)

    QString text;
};

// Derives straight from t_soap_record, so unlike most records here it has no key, flags, name or
// description, only the memory kind and its content.
class t_soap_target_output_content : public t_soap_record
{
public:
    QUORBIX_SOAP_RECORD(t_soap_target_output_content)

    t_soap_output_memory output_memory = om_program;
    QString content;
};

// Adds no field to t_soap_named_item, and neither do the four records after it. Each is still a
// separate type, so each list class below holds its own element type.
class t_soap_compiler_include : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_compiler_include)
};

class t_soap_link_option : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_link_option)
};

class t_soap_link_include : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_link_include)
};

class t_soap_hash_define : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_hash_define)
};

class t_soap_board_field : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_board_field)
};

class t_soap_defined_file_flag : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_defined_file_flag)

    QString fk_file_type;
};

// ---- Lists of plain records and of texts ----

class t_soap_array_db_table_content final : public t_soap_record_list<t_soap_db_table_content>
{
public:
    // Each list class here is final, names its element type through the template argument, and
    // gains only the three macro overrides, no data of its own.
    QUORBIX_SOAP_LIST(t_soap_array_db_table_content)
};

class t_soap_array_member final : public t_soap_record_list<t_soap_member>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_member)
};

// The members of a group travel as plain members.
class t_soap_array_group_member final : public t_soap_record_list<t_soap_member>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_group_member)
};

class t_soap_array_nuvel_folder final : public t_soap_record_list<t_soap_nuvel_folder>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_nuvel_folder)
};

class t_soap_array_nuvel_document final : public t_soap_record_list<t_soap_nuvel_document>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_nuvel_document)
};

class t_soap_array_system_library final : public t_soap_record_list<t_soap_system_library>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_system_library)
};

class t_soap_array_target_output_content final
    : public t_soap_record_list<t_soap_target_output_content>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_target_output_content)
};

class t_soap_array_compiler_include final : public t_soap_record_list<t_soap_compiler_include>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_compiler_include)
};

class t_soap_array_link_option final : public t_soap_record_list<t_soap_link_option>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_link_option)
};

class t_soap_array_link_include final : public t_soap_record_list<t_soap_link_include>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_link_include)
};

class t_soap_array_hash_define final : public t_soap_record_list<t_soap_hash_define>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_hash_define)
};

class t_soap_array_defined_file_flag final : public t_soap_record_list<t_soap_defined_file_flag>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_defined_file_flag)
};

class t_soap_array_source final : public t_soap_record_list<t_soap_source>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_source)
};

class t_soap_array_board_field final : public t_soap_record_list<t_soap_board_field>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_board_field)
};

// Output lines of a tool run; their elements travel as text nodes named "_item".
class t_soap_array_std_out final : public t_soap_text_list
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_std_out)
    const char *item_name() const override { return "_item"; }
};

class t_soap_array_std_error final : public t_soap_text_list
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_std_error)
    const char *item_name() const override { return "_item"; }
};

// The service's general list of texts (file names); elements travel as "item".
class TArrayOfStringRemotable final : public t_soap_text_list
{
public:
    QUORBIX_SOAP_LIST(TArrayOfStringRemotable)
};

// ---- Records that own nested records and lists ----

class t_soap_execution : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_execution)

    QString execute;
    // Both output lists exist as soon as the execution record does, so code recording a run can
    // append lines without creating them first; they are destroyed with the record.
    std::unique_ptr<t_soap_array_std_out> array_std_out = std::make_unique<t_soap_array_std_out>();
    std::unique_ptr<t_soap_array_std_error> array_std_error =
        std::make_unique<t_soap_array_std_error>();
};

class t_soap_array_execution final : public t_soap_record_list<t_soap_execution>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_execution)
};

// A set of build options.
class t_soap_defined_build : public t_soap_named_item
{
public:
    // Holds six lists, each created empty with the record, so a new build set sends empty lists
    // until entries are appended or a list is reset.
    QUORBIX_SOAP_RECORD(t_soap_defined_build)

    std::unique_ptr<t_soap_array_defined_file_flag> array_defined_file_flag =
        std::make_unique<t_soap_array_defined_file_flag>();
    std::unique_ptr<t_soap_array_compiler_include> array_compiler_include =
        std::make_unique<t_soap_array_compiler_include>();
    std::unique_ptr<t_soap_array_link_include> array_link_include =
        std::make_unique<t_soap_array_link_include>();
    std::unique_ptr<t_soap_array_link_option> array_link_option =
        std::make_unique<t_soap_array_link_option>();
    std::unique_ptr<t_soap_array_hash_define> array_hash_define =
        std::make_unique<t_soap_array_hash_define>();
    std::unique_ptr<t_soap_array_system_library> array_system_library =
        std::make_unique<t_soap_array_system_library>();
};

class t_soap_array_defined_build final : public t_soap_record_list<t_soap_defined_build>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_defined_build)
};

class t_soap_project_header : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_project_header)

    std::unique_ptr<t_soap_object_field> object_field_computer_language =
        std::make_unique<t_soap_object_field>();
    bool is_library = false;
    std::unique_ptr<t_soap_defined_build> defined_build = std::make_unique<t_soap_defined_build>();
};

class t_soap_target : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_target)

    std::unique_ptr<t_soap_object_field> object_field_board = std::make_unique<t_soap_object_field>();
    std::unique_ptr<t_soap_object_field> object_field_programmer =
        std::make_unique<t_soap_object_field>();
    std::unique_ptr<t_soap_object_field> object_field_compiler =
        std::make_unique<t_soap_object_field>();
    std::unique_ptr<t_soap_defined_build> defined_build = std::make_unique<t_soap_defined_build>();
    std::unique_ptr<t_soap_array_target_output_content> array_target_output_content =
        std::make_unique<t_soap_array_target_output_content>();
    std::unique_ptr<t_soap_array_execution> array_execution =
        std::make_unique<t_soap_array_execution>();
    bool is_built_ok = false;
    QString upload_port;
};

class t_soap_array_target final : public t_soap_record_list<t_soap_target>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_target)
};

// A whole project: header, targets and source files.
class t_soap_project_base : public t_soap_record
{
public:
    QUORBIX_SOAP_RECORD(t_soap_project_base)

    std::unique_ptr<t_soap_project_header> project_header = std::make_unique<t_soap_project_header>();
    std::unique_ptr<t_soap_array_target> array_target = std::make_unique<t_soap_array_target>();
    std::unique_ptr<t_soap_array_source> array_source = std::make_unique<t_soap_array_source>();
};

// What every compile and link call sends along.
class t_soap_compile_base_data : public t_soap_record
{
public:
    QUORBIX_SOAP_RECORD(t_soap_compile_base_data)

    std::unique_ptr<t_soap_session> session = std::make_unique<t_soap_session>();
    std::unique_ptr<t_soap_group_account_info> group_account_info =
        std::make_unique<t_soap_group_account_info>();
    std::unique_ptr<t_soap_project_header> project_header = std::make_unique<t_soap_project_header>();
};

class t_soap_login : public t_soap_record
{
public:
    QUORBIX_SOAP_RECORD(t_soap_login)

    qint32 message_number = 0;
    // Holds the session id as a plain field, whereas t_soap_session keeps its id in the inherited
    // name.
    QString session_id;
    std::unique_ptr<t_soap_member> member = std::make_unique<t_soap_member>();
};

class t_soap_board : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_board)

    QString debug;
    QString device_key;
    // The field list starts empty with the board and is owned by it.
    std::unique_ptr<t_soap_array_board_field> array_board_field =
        std::make_unique<t_soap_array_board_field>();
};

class t_soap_group : public t_soap_named_item
{
public:
    QUORBIX_SOAP_RECORD(t_soap_group)

    std::unique_ptr<t_soap_array_group_member> array_group_member =
        std::make_unique<t_soap_array_group_member>();
};

class t_soap_array_group final : public t_soap_record_list<t_soap_group>
{
public:
    QUORBIX_SOAP_LIST(t_soap_array_group)
};

class t_soap_root_groups : public t_soap_record
{
public:
    QUORBIX_SOAP_RECORD(t_soap_root_groups)

    std::unique_ptr<t_soap_array_group> array_group = std::make_unique<t_soap_array_group>();
};
