/*
 * Gives each INuvel operation of the fake the same body: write the operation's own name to the
 * journal, then return an empty reply without touching any argument. Flag operations answer false,
 * text operations answer an empty QString, and the four that return a unique_ptr answer with a
 * freshly made default object. Out-parameters therefore reach the caller exactly as it passed
 * them. A derived fake overrides only what it scripts and can call record itself to keep the
 * journal in step.
 */
#include "fake_nuvel.h"

// It is const because only the pointed-to vector changes, never the fake itself.
void FakeNuvel::record(const char *operation) const
{
    // With no journal, which is the constructor's default, calls go unrecorded; the name is stored
    // as Latin-1 text, which fits the ASCII literals passed here.
    if (m_journal)
        m_journal->push_back(QString::fromLatin1(operation));
}

// Every argument is unnamed and ignored, so any credentials or numbers give the same reply.
std::unique_ptr<t_soap_login> FakeNuvel::exec_login(const QString &, const QString &, const QString &, qint32,
                                                    qint32)
{
    record("exec_login");
    // A new default login record, never null, owned by the caller.
    return std::make_unique<t_soap_login>();
}

bool FakeNuvel::exec_save_file(t_soap_project_file_message &, const t_soap_project_header &,
                               const t_soap_source &, const t_soap_group_account_info &)
{
    // Each recorded string equals its method's name, so a test can compare the journal with
    // operation names directly.
    record("exec_save_file");
    return false;
}

QString FakeNuvel::exec_read_file(t_soap_project_file_message &, const t_soap_project_header &,
                                  t_soap_source &, const t_soap_group_account_info &)
{
    record("exec_read_file");
    // The returned text is empty and the source argument is left as passed.
    return {};
}

bool FakeNuvel::exec_save_project(t_soap_project_message &, t_soap_project_base &,
                                  const t_soap_group_account_info &)
{
    record("exec_save_project");
    return false;
}

// The QString out-parameter is not written, so it keeps the caller's value.
QString FakeNuvel::exec_default_project_folder(t_soap_session &, const t_soap_group_account_info &, QString &)
{
    record("exec_default_project_folder");
    return {};
}

bool FakeNuvel::exec_save_project_as(t_soap_project_message &, const QString &, t_soap_project_base &,
                                     const t_soap_group_account_info &)
{
    record("exec_save_project_as");
    return false;
}

bool FakeNuvel::exec_compile_file(const t_soap_compile_base_data &, t_soap_target &, const QString &)
{
    record("exec_compile_file");
    return false;
}

// The bool flag and the string array are ignored like every other argument; the target keeps its
// contents.
bool FakeNuvel::exec_build_target(const t_soap_compile_base_data &, t_soap_target &, bool,
                                  const TArrayOfStringRemotable &)
{
    record("exec_build_target");
    return false;
}

bool FakeNuvel::exec_build_project(const t_soap_compile_base_data &, t_soap_array_target &, bool,
                                   const TArrayOfStringRemotable &)
{
    record("exec_build_project");
    return false;
}

bool FakeNuvel::exec_clean_project(const t_soap_compile_base_data &, const t_soap_array_target &,
                                   const TArrayOfStringRemotable &)
{
    record("exec_clean_project");
    return false;
}

// The table content out-parameter stays as passed, as it does in exec_pull_images.
bool FakeNuvel::exec_pull_system_data(t_soap_session &, t_soap_array_db_table_content &)
{
    record("exec_pull_system_data");
    return false;
}

// None of the three out-texts is filled, so a caller reading them after this false answer sees its
// own inputs.
bool FakeNuvel::exec_ping(QString &, QString &, QString &)
{
    record("exec_ping");
    return false;
}

bool FakeNuvel::exec_register_member(t_soap_member &, QString &)
{
    record("exec_register_member");
    return false;
}

bool FakeNuvel::exec_create_group_member(t_soap_session &, t_soap_member &, const QString &)
{
    record("exec_create_group_member");
    return false;
}

bool FakeNuvel::exec_logout(const t_soap_session &)
{
    record("exec_logout");
    return false;
}

bool FakeNuvel::exec_open_project(t_soap_session &, t_soap_project_base &, const t_soap_group_account_info &)
{
    record("exec_open_project");
    return false;
}

bool FakeNuvel::exec_hug(t_soap_session &)
{
    record("exec_hug");
    return false;
}

bool FakeNuvel::exec_edit_user(t_soap_session &, t_soap_member &)
{
    record("exec_edit_user");
    return false;
}

bool FakeNuvel::exec_get_array_user_groups(t_soap_session &, t_soap_root_groups &)
{
    record("exec_get_array_user_groups");
    return false;
}

// Unlike its neighbours, this operation's name starts with soap_, and it is journaled under that
// exact name.
std::unique_ptr<t_soap_array_member> FakeNuvel::soap_get_system_members(t_soap_session &)
{
    record("soap_get_system_members");
    // An empty member array, so a caller iterating it sees no members.
    return std::make_unique<t_soap_array_member>();
}

bool FakeNuvel::exec_create_group(t_soap_session &, const QString &, QString &)
{
    record("exec_create_group");
    return false;
}

bool FakeNuvel::exec_edit_group_name(t_soap_session &, const QString &, const QString &)
{
    record("exec_edit_group_name");
    return false;
}

std::unique_ptr<t_soap_array_nuvel_folder>
FakeNuvel::exec_get_array_nuvel_folder(t_soap_session &, const QString &, const t_soap_group_account_info &)
{
    record("exec_get_array_nuvel_folder");
    // A fresh empty folder list on every call; two calls never share an object.
    return std::make_unique<t_soap_array_nuvel_folder>();
}

std::unique_ptr<t_soap_array_nuvel_document>
FakeNuvel::exec_get_array_nuvel_document(t_soap_session &, const QString &, const QString &,
                                         const t_soap_group_account_info &)
{
    record("exec_get_array_nuvel_document");
    return std::make_unique<t_soap_array_nuvel_document>();
}

bool FakeNuvel::exec_create_nuvel_folder(t_soap_session &, const QString &, const t_soap_group_account_info &)
{
    record("exec_create_nuvel_folder");
    return false;
}

// The template's three text arguments are ignored and the returned text is empty.
QString FakeNuvel::exec_create_project_from_template(t_soap_session &, const t_soap_group_account_info &,
                                                     const QString &, const QString &, const QString &)
{
    record("exec_create_project_from_template");
    return {};
}

bool FakeNuvel::exec_register_library(t_soap_project_message &, t_soap_system_library &)
{
    record("exec_register_library");
    return false;
}

bool FakeNuvel::exec_get_user_array_system_library(t_soap_session &, t_soap_array_system_library &,
                                                   const t_soap_group_account_info &)
{
    record("exec_get_user_array_system_library");
    return false;
}

bool FakeNuvel::exec_link_target(const t_soap_compile_base_data &, t_soap_target &,
                                 const TArrayOfStringRemotable &)
{
    record("exec_link_target");
    return false;
}

bool FakeNuvel::exec_get_public_array_system_library(t_soap_session &, t_soap_array_system_library &)
{
    record("exec_get_public_array_system_library");
    return false;
}

bool FakeNuvel::exec_edit_library(t_soap_session &, const t_soap_system_library &)
{
    record("exec_edit_library");
    return false;
}

bool FakeNuvel::exec_unregister_library(t_soap_session &, const t_soap_system_library &)
{
    record("exec_unregister_library");
    return false;
}

bool FakeNuvel::exec_pull_images(t_soap_session &, t_soap_array_db_table_content &)
{
    record("exec_pull_images");
    return false;
}

// Answers false for every user name.
bool FakeNuvel::exec_username_exists(const QString &)
{
    record("exec_username_exists");
    return false;
}

bool FakeNuvel::exec_recover_password(const QString &, const QString &)
{
    record("exec_recover_password");
    return false;
}

bool FakeNuvel::exec_modify_email_address(t_soap_session &, const QString &, const QString &)
{
    record("exec_modify_email_address");
    return false;
}

bool FakeNuvel::exec_modify_password(t_soap_session &, const QString &, const QString &)
{
    record("exec_modify_password");
    return false;
}

bool FakeNuvel::exec_rename_nuvel_folder(t_soap_session &, const QString &, const QString &,
                                         const t_soap_group_account_info &)
{
    record("exec_rename_nuvel_folder");
    return false;
}

bool FakeNuvel::exec_rename_document(t_soap_session &, const QString &, const QString &,
                                     const t_soap_group_account_info &)
{
    record("exec_rename_document");
    return false;
}

// The update class value is ignored, so every kind of named-item change is answered alike.
bool FakeNuvel::exec_modify_named_item(t_soap_session &, t_soap_named_item &, const QString &,
                                       t_soap_update_class)
{
    record("exec_modify_named_item");
    return false;
}

// Like the architecture and compiler updates below, this one does not look at the record action.
bool FakeNuvel::exec_update_board(t_soap_session &, t_soap_board &, t_soap_record_action)
{
    record("exec_update_board");
    return false;
}

bool FakeNuvel::exec_update_architecture(t_soap_session &, t_soap_architecture &, t_soap_record_action)
{
    record("exec_update_architecture");
    return false;
}

bool FakeNuvel::exec_update_compiler(t_soap_session &, t_soap_compiler &, t_soap_record_action)
{
    record("exec_update_compiler");
    return false;
}

// The image text out-parameter stays as passed.
bool FakeNuvel::exec_pull_boad_image(t_soap_session &, const QString &, QString &)
{
    record("exec_pull_boad_image");
    return false;
}

bool FakeNuvel::exec_preprocess_file(const t_soap_compile_base_data &, t_soap_target &, QString &,
                                     const QString &)
{
    record("exec_preprocess_file");
    return false;
}

// The message text out-parameter keeps its input here too.
bool FakeNuvel::exec_syntax_check_file(const t_soap_compile_base_data &, t_soap_target &, QString &,
                                       const QString &)
{
    record("exec_syntax_check_file");
    return false;
}
