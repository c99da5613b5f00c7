/*
 * Declares the client proxy that carries out each INuvel operation as a remote call, and the free
 * helpers that build one. create_nuvel_service chooses a TCP or HTTP transport for a server and
 * hands it, with a feedback object, to a TNuvel_Proxy. The caller then talks to the returned
 * INuvel only. For the HTTP transport the server address is nuvel_http_url. tcp_time_out_ms turns
 * a service time-out text into the millisecond count that only the TCP choice honours. Each proxy
 * owns its transport and its formatter, while the feedback object stays the caller's.
 */
#pragma once

#include "protocol/binary_formatter.h"
#include "protocol/nuvel.h"
#include "protocol/transport.h"

#include <QString>

#include <memory>

// Only a declaration is needed, because the proxy holds the feedback by reference and never by
// value.
class t_call_feedback;

// The client side of INuvel for one operation: it writes the request with its own
// formatter, exchanges it through its transport and the call routine, and reads the reply.
// Var and out values are read into fresh copies and handed to the caller only when the
// whole reply was read, so a broken reply never half-overwrites the caller's records.
class TNuvel_Proxy final : public INuvel
{
public:
    // The proxy takes sole ownership of the transport. It keeps only a reference to the feedback,
    // so the feedback must outlive the proxy.
    TNuvel_Proxy(std::unique_ptr<t_transport> transport, t_call_feedback &feedback);

    // Dereferences the owned pointer without a check, so it relies on a transport having been
    // passed in. The reference is mutable even from a const proxy, because constness of the
    // unique_ptr does not reach its target.
    t_transport &transport() const { return *m_transport; }

    // The result is handed back as an owned object, so the caller decides how long the login data
    // lives.
    std::unique_ptr<t_soap_login> exec_login(const QString &a_name, const QString &a_password,
                                             const QString &a_session_id, qint32 a_client_version,
                                             qint32 a_port_number) override;
    // The project file message is taken by mutable reference, so a full reply can update it. The
    // header, source and account info are only sent.
    bool exec_save_file(t_soap_project_file_message &a_project_file_message,
                        const t_soap_project_header &a_project_header,
                        const t_soap_source &a_source,
                        const t_soap_group_account_info &a_group_account_info) override;
    // The reply gives a text result and, through the mutable references, may also refresh the file
    // message and the source.
    QString exec_read_file(t_soap_project_file_message &a_project_file_message,
                           const t_soap_project_header &a_project_header, t_soap_source &a_source,
                           const t_soap_group_account_info &a_group_account_info) override;
    bool exec_save_project(t_soap_project_message &a_project_message,
                           t_soap_project_base &a_project_base,
                           const t_soap_group_account_info &a_group_account_info) override;
    // Gives back two texts: the folder as the result and a_title through the reference.
    QString exec_default_project_folder(t_soap_session &a_session,
                                        const t_soap_group_account_info &a_group_account_info,
                                        QString &a_title) override;
    bool exec_save_project_as(t_soap_project_message &a_project_message, const QString &a_filename,
                              t_soap_project_base &a_project_base,
                              const t_soap_group_account_info &a_group_account_info) override;
    bool exec_compile_file(const t_soap_compile_base_data &a_compile_base_data,
                           t_soap_target &a_target, const QString &a_filename) override;
    bool exec_build_target(const t_soap_compile_base_data &a_compile_base_data,
                           t_soap_target &a_target, bool a_stop_on_error,
                           const TArrayOfStringRemotable &a_array_filename) override;
    bool exec_build_project(const t_soap_compile_base_data &a_compile_base_data,
                            t_soap_array_target &a_array_target, bool a_stop_on_error,
                            const TArrayOfStringRemotable &a_array_filename) override;
    bool exec_clean_project(const t_soap_compile_base_data &a_compile_base_data,
                            const t_soap_array_target &a_array_target,
                            const TArrayOfStringRemotable &a_array_filename) override;
    bool exec_pull_system_data(t_soap_session &a_session,
                               t_soap_array_db_table_content &a_array_db_table_content) override;
    // Takes no session, and every argument is an out value, so nothing about the caller is sent.
    bool exec_ping(QString &a_implemented_name, QString &a_server_guid,
                   QString &a_data_version) override;
    bool exec_register_member(t_soap_member &a_member, QString &a_message) override;
    bool exec_create_group_member(t_soap_session &a_session, t_soap_member &a_member,
                                  const QString &a_group_key) override;
    bool exec_logout(const t_soap_session &a_session) override;
    bool exec_open_project(t_soap_session &a_session, t_soap_project_base &a_project_base,
                           const t_soap_group_account_info &a_group_account_info) override;
    bool exec_hug(t_soap_session &a_session) override;
    bool exec_edit_user(t_soap_session &a_session, t_soap_member &a_member) override;
    bool exec_get_array_user_groups(t_soap_session &a_session,
                                    t_soap_root_groups &a_root_groups) override;
    // Unlike its neighbours this override keeps its soap_ prefix, as the INuvel member it
    // overrides is named that way.
    std::unique_ptr<t_soap_array_member>
    soap_get_system_members(t_soap_session &a_session) override;
    bool exec_create_group(t_soap_session &a_session, const QString &a_new_group_name,
                           QString &a_new_key) override;
    bool exec_edit_group_name(t_soap_session &a_session, const QString &a_group_key,
                              const QString &a_new_group_name) override;
    // Like the document listing below, it returns an owned array rather than filling one the
    // caller passes in.
    std::unique_ptr<t_soap_array_nuvel_folder>
    exec_get_array_nuvel_folder(t_soap_session &a_session, const QString &a_local_path,
                                const t_soap_group_account_info &a_group_account_info) override;
    std::unique_ptr<t_soap_array_nuvel_document>
    exec_get_array_nuvel_document(t_soap_session &a_session, const QString &a_local_path,
                                  const QString &a_mask,
                                  const t_soap_group_account_info &a_group_account_info) override;
    bool exec_create_nuvel_folder(t_soap_session &a_session, const QString &a_pathname,
                                  const t_soap_group_account_info &a_group_account_info) override;
    QString exec_create_project_from_template(t_soap_session &a_session,
                                              const t_soap_group_account_info &a_group_account_info,
                                              const QString &a_pathname, const QString &a_title,
                                              const QString &a_project_template_key) override;
    bool exec_register_library(t_soap_project_message &a_project_message,
                               t_soap_system_library &a_soap_system_library) override;
    bool exec_get_user_array_system_library(
        t_soap_session &a_session, t_soap_array_system_library &a_array_system_library,
        const t_soap_group_account_info &a_group_account_info) override;
    bool exec_link_target(const t_soap_compile_base_data &a_compile_base_data,
                          t_soap_target &a_target,
                          const TArrayOfStringRemotable &a_array_filename) override;
    bool exec_get_public_array_system_library(
        t_soap_session &a_session, t_soap_array_system_library &a_array_system_library) override;
    bool exec_edit_library(t_soap_session &a_session,
                           const t_soap_system_library &a_soap_system_library) override;
    bool exec_unregister_library(t_soap_session &a_session,
                                 const t_soap_system_library &a_soap_system_library) override;
    bool exec_pull_images(t_soap_session &a_session,
                          t_soap_array_db_table_content &a_array_content) override;
    // This and the password recovery below take no session, only user-given text.
    bool exec_username_exists(const QString &a_username) override;
    bool exec_recover_password(const QString &a_username, const QString &a_email_address) override;
    bool exec_modify_email_address(t_soap_session &a_session, const QString &a_new_email,
                                   const QString &a_new_email_confirm) override;
    bool exec_modify_password(t_soap_session &a_session, const QString &a_new_password,
                              const QString &a_new_password_confirm) override;
    bool exec_rename_nuvel_folder(t_soap_session &a_session, const QString &a_pathname_old,
                                  const QString &a_pathname_new,
                                  const t_soap_group_account_info &a_group_account_info) override;
    bool exec_rename_document(t_soap_session &a_session, const QString &a_pathname_old,
                              const QString &a_pathname_new,
                              const t_soap_group_account_info &a_group_account_info) override;
    // The class name text and the update kind go with the item. A full reply can overwrite the
    // named item through its reference.
    bool exec_modify_named_item(t_soap_session &a_session, t_soap_named_item &a_named_item,
                                const QString &a_class_name,
                                t_soap_update_class a_update_class) override;
    // The same shape serves boards, architectures and compilers: a record and an action applied to
    // it, with the record writable for the reply.
    bool exec_update_board(t_soap_session &a_session, t_soap_board &a_board,
                           t_soap_record_action a_record_action) override;
    bool exec_update_architecture(t_soap_session &a_session, t_soap_architecture &a_architecture,
                                  t_soap_record_action a_record_action) override;
    bool exec_update_compiler(t_soap_session &a_session, t_soap_compiler &a_soap_compiler,
                              t_soap_record_action a_record_action) override;
    // The image comes back as text in a_data, looked up by the board key.
    bool exec_pull_boad_image(t_soap_session &a_session, const QString &a_board_key,
                              QString &a_data) override;
    // Same arguments as exec_file_text_step apart from the operation name. This step and the
    // syntax check differ only in the name they pass.
    bool exec_preprocess_file(const t_soap_compile_base_data &a_compile_base_data,
                              t_soap_target &a_target, QString &a_text,
                              const QString &a_filename) override;
    bool exec_syntax_check_file(const t_soap_compile_base_data &a_compile_base_data,
                                t_soap_target &a_target, QString &a_text,
                                const QString &a_filename) override;

private:
    // Nested and private, so only the proxy's own members can name it.
    class t_operation;

    // A step on one file that answers with a text (preprocess, syntax check), by its operation's name.
    bool exec_file_text_step(const char *operation, const t_soap_compile_base_data &a_compile_base_data,
                             t_soap_target &a_target, QString &a_text, const QString &a_filename);

    // Declared before m_transport, so it is built first and destroyed last. Each proxy has its own
    // formatter, so two proxies never share request state.
    TBinaryFormatter m_formatter;
    // Owned here, and destroyed together with the proxy.
    std::unique_ptr<t_transport> m_transport;
    // A reference member makes the proxy non-copy-assignable. Every call reports through this one
    // object.
    t_call_feedback &m_feedback;
};

// The service and target name, also the service in the HTTP path.
inline constexpr char nuvel_service_name[] = "INuvel";

// The HTTP transport's address for a server: http://<address>:<port>/services/INuvel/?format=binary
QString nuvel_http_url(const QString &address, int port);

// The TCP read time-out from the service time-out text; transport_time_out_ms when the text
// is not a whole number.
int tcp_time_out_ms(const QString &service_time_out_text);

// A new proxy bound to a server over TCP (whose connect and reads wait at most
// `time_out_ms`) or HTTP (which keeps its own transport_time_out_ms). Null when no proxy
// could be made.
std::unique_ptr<INuvel> create_nuvel_service(const QString &address, int port, bool is_tcp,
                                             int time_out_ms, t_call_feedback &feedback);
