/*
 * Declares FakeNuvel's overrides of INuvel, its optional journal pointer and the record hook that
 * derived fakes share. The journal is a raw, unowned pointer, so the vector must live at least as
 * long as every fake that writes to it. Several fakes can be given one vector and append to it in
 * call order.
 */
#pragma once

#include "protocol/nuvel.h"

#include <QString>

#include <vector>

// A service that answers every operation with an empty reply (false, an empty text, empty
// records) and writes the name of each operation it is asked for into a journal that may
// outlive it, since the code under test makes a fresh proxy for every call. Tests derive
// from it and script the operations they need.
class FakeNuvel : public INuvel
{
public:
    // The default null journal turns recording off; explicit keeps a bare vector pointer from
    // converting into a fake.
    explicit FakeNuvel(std::vector<QString> *journal = nullptr) : m_journal(journal) {}

    std::unique_ptr<t_soap_login> exec_login(const QString &, const QString &, const QString &, qint32,
                                             qint32) override;
    // The project file and project operations below answer false or an empty text; a derived fake
    // overrides them to act out saving or reading.
    bool exec_save_file(t_soap_project_file_message &, const t_soap_project_header &, const t_soap_source &,
                        const t_soap_group_account_info &) override;
    QString exec_read_file(t_soap_project_file_message &, const t_soap_project_header &, t_soap_source &,
                           const t_soap_group_account_info &) override;
    bool exec_save_project(t_soap_project_message &, t_soap_project_base &,
                           const t_soap_group_account_info &) override;
    QString exec_default_project_folder(t_soap_session &, const t_soap_group_account_info &,
                                        QString &) override;
    bool exec_save_project_as(t_soap_project_message &, const QString &, t_soap_project_base &,
                              const t_soap_group_account_info &) override;
    // Compile, build, clean, link, preprocess and syntax-check each take a
    // t_soap_compile_base_data first, and each answers false here.
    bool exec_compile_file(const t_soap_compile_base_data &, t_soap_target &, const QString &) override;
    bool exec_build_target(const t_soap_compile_base_data &, t_soap_target &, bool,
                           const TArrayOfStringRemotable &) override;
    bool exec_build_project(const t_soap_compile_base_data &, t_soap_array_target &, bool,
                            const TArrayOfStringRemotable &) override;
    bool exec_clean_project(const t_soap_compile_base_data &, const t_soap_array_target &,
                            const TArrayOfStringRemotable &) override;
    // Neither pull of table content, this one or exec_pull_images, fills anything.
    bool exec_pull_system_data(t_soap_session &, t_soap_array_db_table_content &) override;
    bool exec_ping(QString &, QString &, QString &) override;
    bool exec_register_member(t_soap_member &, QString &) override;
    bool exec_create_group_member(t_soap_session &, t_soap_member &, const QString &) override;
    // Logout takes the session const, unlike the other session operations, which take it by plain
    // reference.
    bool exec_logout(const t_soap_session &) override;
    bool exec_open_project(t_soap_session &, t_soap_project_base &,
                           const t_soap_group_account_info &) override;
    bool exec_hug(t_soap_session &) override;
    bool exec_edit_user(t_soap_session &, t_soap_member &) override;
    bool exec_get_array_user_groups(t_soap_session &, t_soap_root_groups &) override;
    // One of four overrides returning a unique_ptr; each of them hands back a new empty object
    // rather than null.
    std::unique_ptr<t_soap_array_member> soap_get_system_members(t_soap_session &) override;
    bool exec_create_group(t_soap_session &, const QString &, QString &) override;
    bool exec_edit_group_name(t_soap_session &, const QString &, const QString &) override;
    std::unique_ptr<t_soap_array_nuvel_folder>
    exec_get_array_nuvel_folder(t_soap_session &, const QString &,
                                const t_soap_group_account_info &) override;
    std::unique_ptr<t_soap_array_nuvel_document>
    exec_get_array_nuvel_document(t_soap_session &, const QString &, const QString &,
                                  const t_soap_group_account_info &) override;
    bool exec_create_nuvel_folder(t_soap_session &, const QString &,
                                  const t_soap_group_account_info &) override;
    // One of three operations whose reply is text; those replies are empty.
    QString exec_create_project_from_template(t_soap_session &, const t_soap_group_account_info &,
                                              const QString &, const QString &, const QString &) override;
    // Library registration, listing, editing and removal all answer false.
    bool exec_register_library(t_soap_project_message &, t_soap_system_library &) override;
    bool exec_get_user_array_system_library(t_soap_session &, t_soap_array_system_library &,
                                            const t_soap_group_account_info &) override;
    bool exec_link_target(const t_soap_compile_base_data &, t_soap_target &,
                          const TArrayOfStringRemotable &) override;
    bool exec_get_public_array_system_library(t_soap_session &, t_soap_array_system_library &) override;
    bool exec_edit_library(t_soap_session &, const t_soap_system_library &) override;
    bool exec_unregister_library(t_soap_session &, const t_soap_system_library &) override;
    bool exec_pull_images(t_soap_session &, t_soap_array_db_table_content &) override;
    bool exec_username_exists(const QString &) override;
    bool exec_recover_password(const QString &, const QString &) override;
    bool exec_modify_email_address(t_soap_session &, const QString &, const QString &) override;
    bool exec_modify_password(t_soap_session &, const QString &, const QString &) override;
    // The folder and document renames each take two texts and the group account info, and both
    // answer false.
    bool exec_rename_nuvel_folder(t_soap_session &, const QString &, const QString &,
                                  const t_soap_group_account_info &) override;
    bool exec_rename_document(t_soap_session &, const QString &, const QString &,
                              const t_soap_group_account_info &) override;
    bool exec_modify_named_item(t_soap_session &, t_soap_named_item &, const QString &,
                                t_soap_update_class) override;
    // The three record updates share a t_soap_record_action parameter, which the fake ignores.
    bool exec_update_board(t_soap_session &, t_soap_board &, t_soap_record_action) override;
    bool exec_update_architecture(t_soap_session &, t_soap_architecture &, t_soap_record_action) override;
    bool exec_update_compiler(t_soap_session &, t_soap_compiler &, t_soap_record_action) override;
    bool exec_pull_boad_image(t_soap_session &, const QString &, QString &) override;
    bool exec_preprocess_file(const t_soap_compile_base_data &, t_soap_target &, QString &,
                              const QString &) override;
    bool exec_syntax_check_file(const t_soap_compile_base_data &, t_soap_target &, QString &,
                                const QString &) override;

protected:
    // Protected so that a derived fake's scripted overrides can journal under the same names as
    // the defaults.
    void record(const char *operation) const;

private:
    // Not owned and never deleted here; null means no journal.
    std::vector<QString> *m_journal;
};
