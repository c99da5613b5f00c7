/*
 * Implements the remote operations of the service proxy on one shared formatter and one owned
 * transport. Each operation method builds a t_operation, which clears the formatter and opens a
 * call, then puts the sent parameters in order, exchanges, reads the result and then the returned
 * parameters into fresh copies, and at last commits those copies to the caller's arguments. As the
 * formatter is shared, one proxy runs one operation at a time: the next operation's constructor
 * clears it. The free functions build the HTTP address, read a time-out text and create the proxy
 * over a TCP or HTTP transport.
 */
#include "protocol/nuvel_proxy.h"

#include "protocol/call_routine.h"
#include "protocol/http_transport.h"
#include "protocol/service_time_out.h"
#include "protocol/tcp_transport.h"

#include <functional>
#include <vector>

// The steps every operation takes: open the request, put the sent parameters, exchange,
// check for a fault, read the result and the returned parameters. Returned values are read
// into fresh copies and handed over by commit(); the formatter is cleared in every case.
class TNuvel_Proxy::t_operation
{
public:
    // Clears first so nothing left from an earlier call reaches this request, then opens a call
    // for the named operation on the service.
    t_operation(TNuvel_Proxy &proxy, const char *operation)
        : m_proxy(proxy)
        , m_formatter(proxy.m_formatter)
    {
        m_formatter.clear();
        m_formatter.begin_call(QLatin1String(operation), QLatin1String(nuvel_service_name));
    }
    // Clearing again on every exit, also when an exchange or a read throws, leaves no request or
    // reply tree behind for the next operation.
    ~t_operation() { m_formatter.clear(); }
    t_operation(const t_operation &) = delete;
    t_operation &operator=(const t_operation &) = delete;

    // Each send puts one named parameter into the open request; an enumeration goes as its ordinal
    // through send_enum rather than as an int32.
    void send(const char *name, const QString &value) { m_formatter.put(name, value); }
    void send(const char *name, qint32 value) { m_formatter.put(name, value); }
    void send(const char *name, bool value) { m_formatter.put(name, value); }
    void send_enum(const char *name, qint32 ordinal) { m_formatter.put_enum(name, ordinal); }
    void send(const char *name, const t_soap_record &record) { m_formatter.put(name, &record); }
    void send(const char *name, const t_soap_list &list) { m_formatter.put(name, &list); }

    // Closes the request, runs the shared call routine with its time-out repeats and windows, and
    // readies the reply for reading; a failure here leaves the method before any result or
    // parameter is read.
    void exchange()
    {
        m_formatter.end_call();
        proxy_make_call(m_formatter, *m_proxy.m_transport, m_proxy.m_feedback);
        m_formatter.begin_call_read();
    }

    // Starts at false, which stays the answer if the get leaves it unset.
    bool result_bool()
    {
        bool result = false;
        m_formatter.get(result_name(), result);
        return result;
    }

    // Empty unless the get sets it.
    QString result_text()
    {
        QString result;
        m_formatter.get(result_name(), result);
        return result;
    }

    // Required: a missing "result" fails; a nil one gives none.
    template <class R>
    std::unique_ptr<R> result_record()
    {
        // Stays null unless the slot fills it while the result is read.
        std::unique_ptr<R> result;
        t_record_slot_of<R> slot(result);
        m_formatter.get(result_name(), slot);
        return result;
    }

    // Optional: a missing "result" gives none.
    template <class L>
    std::unique_ptr<L> result_list()
    {
        // Like result_record, but through a list slot.
        std::unique_ptr<L> result;
        t_list_slot_of<L> slot(result);
        m_formatter.get(result_name(), slot);
        return result;
    }

    // Reads into a clone of the argument rather than into the argument itself, so a failure while
    // reading leaves the caller's record unchanged; the copy is held by shared_ptr because
    // std::function needs a copyable callable.
    void receive(const char *name, t_soap_record &record)
    {
        std::shared_ptr<t_soap_record> fresh = record.clone();
        m_formatter.get(name, *fresh);
        // Captures the caller's record by reference: it must still exist when commit runs, as it
        // does within one operation method.
        m_commits.push_back([&record, fresh] { record.assign(*fresh); });
    }

    void receive(const char *name, t_soap_list &list)
    {
        std::shared_ptr<t_soap_list> fresh = list.clone();
        m_formatter.get(name, *fresh);
        // Hands the fresh list to assign; the shared_ptr keeps it alive as long as this lambda
        // stays in m_commits.
        m_commits.push_back([&list, fresh] { list.assign(fresh.get()); });
    }

    // Starts from the current text and queues a commit only when the get returns true; otherwise
    // the caller's text is left as it was.
    void receive(const char *name, QString &text)
    {
        QString fresh = text;
        if (m_formatter.get(name, fresh))
            m_commits.push_back([&text, fresh] { text = fresh; });
    }

    // Applies the queued copies in the order they were received; as it runs only after every read
    // returned, a read that throws changes none of the caller's arguments.
    void commit()
    {
        for (const auto &apply : m_commits)
            apply();
    }

private:
    // The reply field that every operation takes its result from.
    static QByteArray result_name() { return QByteArrayLiteral("result"); }

    TNuvel_Proxy &m_proxy;
    // Aliases the proxy's formatter, so every operation on the proxy works on the same one.
    TBinaryFormatter &m_formatter;
    // One assignment per received parameter, queued by receive and run by commit.
    std::vector<std::function<void()>> m_commits;
};

// Owns the transport and keeps a reference to feedback, which must outlive the proxy.
TNuvel_Proxy::TNuvel_Proxy(std::unique_ptr<t_transport> transport, t_call_feedback &feedback)
    : m_transport(std::move(transport))
    , m_feedback(feedback)
{}

// With port 8080 the port part reads :8080 and the service name fills the path segment after
// services; the address is inserted as given, without encoding.
QString nuvel_http_url(const QString &address, int port)
{
    return QStringLiteral("http://%1:%2/services/%3/?format=binary")
        .arg(address)
        .arg(port)
        .arg(QLatin1String(nuvel_service_name));
}

// Surrounding spaces are ignored: " 3000 " gives 3000, while an empty or non-numeric text falls
// back to transport_time_out_ms; any int, zero or negative too, is returned as read.
int tcp_time_out_ms(const QString &service_time_out_text)
{
    bool ok = false;
    const int value = service_time_out_text.trimmed().toInt(&ok);
    return ok ? value : transport_time_out_ms;
}

// time_out_ms reaches only the TCP transport; the HTTP one keeps its own default. A std::exception
// while building either transport or the proxy gives null instead of propagating, so callers must
// check the result.
std::unique_ptr<INuvel> create_nuvel_service(const QString &address, int port, bool is_tcp,
                                             int time_out_ms, t_call_feedback &feedback)
{
    try {
        std::unique_ptr<t_transport> transport;
        if (is_tcp) {
            auto tcp =
                std::make_unique<TTCPTransport>(address, port, QLatin1String(nuvel_service_name));
            tcp->DefaultTimeOut = time_out_ms;
            transport = std::move(tcp);
        } else {
            transport = std::make_unique<THTTPTransport>(nuvel_http_url(address, port));
        }
        return std::make_unique<TNuvel_Proxy>(std::move(transport), feedback);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// ---- The operations, in their wire order ----

std::unique_ptr<t_soap_login>
TNuvel_Proxy::exec_login(const QString &a_name, const QString &a_password,
                         const QString &a_session_id, qint32 a_client_version, qint32 a_port_number)
{
    // The login record comes only from the result; none of the five sent values is read back, so
    // commit applies nothing.
    t_operation call(*this, "exec_login");
    call.send("a_name", a_name);
    call.send("a_password", a_password);
    call.send("a_session_id", a_session_id);
    call.send("a_client_version", a_client_version);
    call.send("a_port_number", a_port_number);
    call.exchange();
    std::unique_ptr<t_soap_login> result = call.result_record<t_soap_login>();
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_save_file(t_soap_project_file_message &a_project_file_message,
                                  const t_soap_project_header &a_project_header,
                                  const t_soap_source &a_source,
                                  const t_soap_group_account_info &a_group_account_info)
{
    // Only the project file message comes back; header, source and group account info are sent
    // only.
    t_operation call(*this, "exec_save_file");
    call.send("a_project_file_message", a_project_file_message);
    call.send("a_project_header", a_project_header);
    call.send("a_source", a_source);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_project_file_message", a_project_file_message);
    call.commit();
    return result;
}

QString TNuvel_Proxy::exec_read_file(t_soap_project_file_message &a_project_file_message,
                                     const t_soap_project_header &a_project_header,
                                     t_soap_source &a_source,
                                     const t_soap_group_account_info &a_group_account_info)
{
    // The result text is read before the two returned records; if reading the source throws, the
    // file message is not updated either.
    t_operation call(*this, "exec_read_file");
    call.send("a_project_file_message", a_project_file_message);
    call.send("a_project_header", a_project_header);
    call.send("a_source", a_source);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    QString result = call.result_text();
    call.receive("a_project_file_message", a_project_file_message);
    call.receive("a_source", a_source);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_save_project(t_soap_project_message &a_project_message,
                                     t_soap_project_base &a_project_base,
                                     const t_soap_group_account_info &a_group_account_info)
{
    // Project message and project base are both sent and then replaced by the reply's copies on
    // commit.
    t_operation call(*this, "exec_save_project");
    call.send("a_project_message", a_project_message);
    call.send("a_project_base", a_project_base);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_project_message", a_project_message);
    call.receive("a_project_base", a_project_base);
    call.commit();
    return result;
}

QString
TNuvel_Proxy::exec_default_project_folder(t_soap_session &a_session,
                                          const t_soap_group_account_info &a_group_account_info,
                                          QString &a_title)
{
    // a_title is never sent, only received, and it keeps its value when its get returns false; the
    // session comes back too.
    t_operation call(*this, "exec_default_project_folder");
    call.send("a_session", a_session);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    QString result = call.result_text();
    call.receive("a_session", a_session);
    call.receive("a_title", a_title);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_save_project_as(t_soap_project_message &a_project_message,
                                        const QString &a_filename,
                                        t_soap_project_base &a_project_base,
                                        const t_soap_group_account_info &a_group_account_info)
{
    // The filename goes out between the message and the base; only those two records are returned.
    t_operation call(*this, "exec_save_project_as");
    call.send("a_project_message", a_project_message);
    call.send("a_filename", a_filename);
    call.send("a_project_base", a_project_base);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_project_message", a_project_message);
    call.receive("a_project_base", a_project_base);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_compile_file(const t_soap_compile_base_data &a_compile_base_data,
                                     t_soap_target &a_target, const QString &a_filename)
{
    // The target is sent and replaced from the reply; the compile base data and the filename
    // travel only outward.
    t_operation call(*this, "exec_compile_file");
    call.send("a_compile_base_data", a_compile_base_data);
    call.send("a_target", a_target);
    call.send("a_filename", a_filename);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_target", a_target);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_build_target(const t_soap_compile_base_data &a_compile_base_data,
                                     t_soap_target &a_target, bool a_stop_on_error,
                                     const TArrayOfStringRemotable &a_array_filename)
{
    // The stop flag goes as a boolean and the filename array as a list; only the target is
    // updated.
    t_operation call(*this, "exec_build_target");
    call.send("a_compile_base_data", a_compile_base_data);
    call.send("a_target", a_target);
    call.send("a_stop_on_error", a_stop_on_error);
    call.send("a_array_filename", a_array_filename);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_target", a_target);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_build_project(const t_soap_compile_base_data &a_compile_base_data,
                                      t_soap_array_target &a_array_target, bool a_stop_on_error,
                                      const TArrayOfStringRemotable &a_array_filename)
{
    // Same shape as exec_build_target with an array of targets, which is the one value read back.
    t_operation call(*this, "exec_build_project");
    call.send("a_compile_base_data", a_compile_base_data);
    call.send("a_array_target", a_array_target);
    call.send("a_stop_on_error", a_stop_on_error);
    call.send("a_array_filename", a_array_filename);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_array_target", a_array_target);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_clean_project(const t_soap_compile_base_data &a_compile_base_data,
                                      const t_soap_array_target &a_array_target,
                                      const TArrayOfStringRemotable &a_array_filename)
{
    // Nothing but the result is read back, so commit has nothing to apply.
    t_operation call(*this, "exec_clean_project");
    call.send("a_compile_base_data", a_compile_base_data);
    call.send("a_array_target", a_array_target);
    call.send("a_array_filename", a_array_filename);
    call.exchange();
    const bool result = call.result_bool();
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_pull_system_data(t_soap_session &a_session,
                                         t_soap_array_db_table_content &a_array_db_table_content)
{
    // The table content array travels both ways, and the reply's copy replaces the caller's along
    // with the session.
    t_operation call(*this, "exec_pull_system_data");
    call.send("a_session", a_session);
    call.send("a_array_db_table_content", a_array_db_table_content);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_array_db_table_content", a_array_db_table_content);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_ping(QString &a_implemented_name, QString &a_server_guid,
                             QString &a_data_version)
{
    // No parameter is sent; the request holds only the call itself. Each of the three texts is
    // read on its own and stays unchanged when its get returns false.
    t_operation call(*this, "exec_ping");
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_implemented_name", a_implemented_name);
    call.receive("a_server_guid", a_server_guid);
    call.receive("a_data_version", a_data_version);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_register_member(t_soap_member &a_member, QString &a_message)
{
    // a_message is sent as well as received; the reply's text replaces it only when its get
    // returns true.
    t_operation call(*this, "exec_register_member");
    call.send("a_member", a_member);
    call.send("a_message", a_message);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_member", a_member);
    call.receive("a_message", a_message);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_create_group_member(t_soap_session &a_session, t_soap_member &a_member,
                                            const QString &a_group_key)
{
    // The group key is sent only; session and member come back.
    t_operation call(*this, "exec_create_group_member");
    call.send("a_session", a_session);
    call.send("a_member", a_member);
    call.send("a_group_key", a_group_key);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_member", a_member);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_logout(const t_soap_session &a_session)
{
    // The session is const here: sent but never read back.
    t_operation call(*this, "exec_logout");
    call.send("a_session", a_session);
    call.exchange();
    const bool result = call.result_bool();
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_open_project(t_soap_session &a_session, t_soap_project_base &a_project_base,
                                     const t_soap_group_account_info &a_group_account_info)
{
    // Session and project base are both refreshed from the reply; group account info is sent only.
    t_operation call(*this, "exec_open_project");
    call.send("a_session", a_session);
    call.send("a_project_base", a_project_base);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_project_base", a_project_base);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_hug(t_soap_session &a_session)
{
    // Sends the session alone and takes the reply's session back.
    t_operation call(*this, "exec_hug");
    call.send("a_session", a_session);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_edit_user(t_soap_session &a_session, t_soap_member &a_member)
{
    // Session and member go out, and both are replaced by the reply's copies.
    t_operation call(*this, "exec_edit_user");
    call.send("a_session", a_session);
    call.send("a_member", a_member);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_member", a_member);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_get_array_user_groups(t_soap_session &a_session,
                                              t_soap_root_groups &a_root_groups)
{
    // The root groups record is sent and then replaced by the one in the reply.
    t_operation call(*this, "exec_get_array_user_groups");
    call.send("a_session", a_session);
    call.send("a_root_groups", a_root_groups);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_root_groups", a_root_groups);
    call.commit();
    return result;
}

std::unique_ptr<t_soap_array_member>
TNuvel_Proxy::soap_get_system_members(t_soap_session &a_session)
{
    // The member list is the optional result, so a reply without one gives null; the session is
    // still read back afterwards.
    t_operation call(*this, "soap_get_system_members");
    call.send("a_session", a_session);
    call.exchange();
    std::unique_ptr<t_soap_array_member> result = call.result_list<t_soap_array_member>();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_create_group(t_soap_session &a_session, const QString &a_new_group_name,
                                     QString &a_new_key)
{
    // a_new_key is sent too and is overwritten only when its get returns true.
    t_operation call(*this, "exec_create_group");
    call.send("a_session", a_session);
    call.send("a_new_group_name", a_new_group_name);
    call.send("a_new_key", a_new_key);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_new_key", a_new_key);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_edit_group_name(t_soap_session &a_session, const QString &a_group_key,
                                        const QString &a_new_group_name)
{
    // Key and new name are sent only; the session is the one value returned.
    t_operation call(*this, "exec_edit_group_name");
    call.send("a_session", a_session);
    call.send("a_group_key", a_group_key);
    call.send("a_new_group_name", a_new_group_name);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

std::unique_ptr<t_soap_array_nuvel_folder>
TNuvel_Proxy::exec_get_array_nuvel_folder(t_soap_session &a_session, const QString &a_local_path,
                                          const t_soap_group_account_info &a_group_account_info)
{
    // The folder list is the optional result and is null when the reply holds none; the session is
    // read after it.
    t_operation call(*this, "exec_get_array_nuvel_folder");
    call.send("a_session", a_session);
    call.send("a_local_path", a_local_path);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    std::unique_ptr<t_soap_array_nuvel_folder> result =
        call.result_list<t_soap_array_nuvel_folder>();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

std::unique_ptr<t_soap_array_nuvel_document>
TNuvel_Proxy::exec_get_array_nuvel_document(t_soap_session &a_session, const QString &a_local_path,
                                            const QString &a_mask,
                                            const t_soap_group_account_info &a_group_account_info)
{
    // Like the folder listing with an extra mask text; the document list is the optional result.
    t_operation call(*this, "exec_get_array_nuvel_document");
    call.send("a_session", a_session);
    call.send("a_local_path", a_local_path);
    call.send("a_mask", a_mask);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    std::unique_ptr<t_soap_array_nuvel_document> result =
        call.result_list<t_soap_array_nuvel_document>();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_create_nuvel_folder(t_soap_session &a_session, const QString &a_pathname,
                                            const t_soap_group_account_info &a_group_account_info)
{
    // Only the session is refreshed; the path and group account info are sent only.
    t_operation call(*this, "exec_create_nuvel_folder");
    call.send("a_session", a_session);
    call.send("a_pathname", a_pathname);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

QString TNuvel_Proxy::exec_create_project_from_template(
    t_soap_session &a_session, const t_soap_group_account_info &a_group_account_info,
    const QString &a_pathname, const QString &a_title, const QString &a_project_template_key)
{
    // Returns the result text; unlike exec_default_project_folder, a_title is sent here and never
    // read back.
    t_operation call(*this, "exec_create_project_from_template");
    call.send("a_session", a_session);
    call.send("a_group_account_info", a_group_account_info);
    call.send("a_pathname", a_pathname);
    call.send("a_title", a_title);
    call.send("a_project_template_key", a_project_template_key);
    call.exchange();
    QString result = call.result_text();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_register_library(t_soap_project_message &a_project_message,
                                         t_soap_system_library &a_soap_system_library)
{
    // No session is sent; the project message and the library record both come back.
    t_operation call(*this, "exec_register_library");
    call.send("a_project_message", a_project_message);
    call.send("a_soap_system_library", a_soap_system_library);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_project_message", a_project_message);
    call.receive("a_soap_system_library", a_soap_system_library);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_get_user_array_system_library(
    t_soap_session &a_session, t_soap_array_system_library &a_array_system_library,
    const t_soap_group_account_info &a_group_account_info)
{
    // The library array travels both ways; group account info is sent only.
    t_operation call(*this, "exec_get_user_array_system_library");
    call.send("a_session", a_session);
    call.send("a_array_system_library", a_array_system_library);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_array_system_library", a_array_system_library);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_link_target(const t_soap_compile_base_data &a_compile_base_data,
                                    t_soap_target &a_target,
                                    const TArrayOfStringRemotable &a_array_filename)
{
    // Like exec_build_target without the stop flag; only the target is read back.
    t_operation call(*this, "exec_link_target");
    call.send("a_compile_base_data", a_compile_base_data);
    call.send("a_target", a_target);
    call.send("a_array_filename", a_array_filename);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_target", a_target);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_get_public_array_system_library(
    t_soap_session &a_session, t_soap_array_system_library &a_array_system_library)
{
    // Same as the user library listing without group account info.
    t_operation call(*this, "exec_get_public_array_system_library");
    call.send("a_session", a_session);
    call.send("a_array_system_library", a_array_system_library);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_array_system_library", a_array_system_library);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_edit_library(t_soap_session &a_session,
                                     const t_soap_system_library &a_soap_system_library)
{
    // The library record is const and sent only; the session is read back.
    t_operation call(*this, "exec_edit_library");
    call.send("a_session", a_session);
    call.send("a_soap_system_library", a_soap_system_library);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_unregister_library(t_soap_session &a_session,
                                           const t_soap_system_library &a_soap_system_library)
{
    // Same parameters as exec_edit_library; only the session returns.
    t_operation call(*this, "exec_unregister_library");
    call.send("a_session", a_session);
    call.send("a_soap_system_library", a_soap_system_library);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_pull_images(t_soap_session &a_session,
                                    t_soap_array_db_table_content &a_array_content)
{
    // The content array is sent and replaced by the reply's, together with the session.
    t_operation call(*this, "exec_pull_images");
    call.send("a_session", a_session);
    call.send("a_array_content", a_array_content);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_array_content", a_array_content);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_username_exists(const QString &a_username)
{
    // Needs no session; only the boolean result is read.
    t_operation call(*this, "exec_username_exists");
    call.send("a_username", a_username);
    call.exchange();
    const bool result = call.result_bool();
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_recover_password(const QString &a_username, const QString &a_email_address)
{
    // Username and email address are sent; only the result is read.
    t_operation call(*this, "exec_recover_password");
    call.send("a_username", a_username);
    call.send("a_email_address", a_email_address);
    call.exchange();
    const bool result = call.result_bool();
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_modify_email_address(t_soap_session &a_session, const QString &a_new_email,
                                             const QString &a_new_email_confirm)
{
    // Both email texts are sent as given; only the session comes back.
    t_operation call(*this, "exec_modify_email_address");
    call.send("a_session", a_session);
    call.send("a_new_email", a_new_email);
    call.send("a_new_email_confirm", a_new_email_confirm);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_modify_password(t_soap_session &a_session, const QString &a_new_password,
                                        const QString &a_new_password_confirm)
{
    // Both password texts are sent as given; only the session comes back.
    t_operation call(*this, "exec_modify_password");
    call.send("a_session", a_session);
    call.send("a_new_password", a_new_password);
    call.send("a_new_password_confirm", a_new_password_confirm);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_rename_nuvel_folder(t_soap_session &a_session,
                                            const QString &a_pathname_old,
                                            const QString &a_pathname_new,
                                            const t_soap_group_account_info &a_group_account_info)
{
    // Old and new path names are sent only; the session is the one returned value.
    t_operation call(*this, "exec_rename_nuvel_folder");
    call.send("a_session", a_session);
    call.send("a_pathname_old", a_pathname_old);
    call.send("a_pathname_new", a_pathname_new);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_rename_document(t_soap_session &a_session, const QString &a_pathname_old,
                                        const QString &a_pathname_new,
                                        const t_soap_group_account_info &a_group_account_info)
{
    // Same parameters and returns as exec_rename_nuvel_folder under its own operation name.
    t_operation call(*this, "exec_rename_document");
    call.send("a_session", a_session);
    call.send("a_pathname_old", a_pathname_old);
    call.send("a_pathname_new", a_pathname_new);
    call.send("a_group_account_info", a_group_account_info);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_modify_named_item(t_soap_session &a_session,
                                          t_soap_named_item &a_named_item,
                                          const QString &a_class_name,
                                          t_soap_update_class a_update_class)
{
    // Named item and session are refreshed from the reply; the class name text is sent only.
    t_operation call(*this, "exec_modify_named_item");
    call.send("a_session", a_session);
    call.send("a_named_item", a_named_item);
    call.send("a_class_name", a_class_name);
    // The update class goes as an enumeration ordinal, not as an int32 value.
    call.send_enum("a_update_class", a_update_class);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_named_item", a_named_item);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_update_board(t_soap_session &a_session, t_soap_board &a_board,
                                     t_soap_record_action a_record_action)
{
    t_operation call(*this, "exec_update_board");
    call.send("a_session", a_session);
    call.send("a_board", a_board);
    // The record action is sent as an enumeration ordinal; the board comes back with the session.
    call.send_enum("a_record_action", a_record_action);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_board", a_board);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_update_architecture(t_soap_session &a_session,
                                            t_soap_architecture &a_architecture,
                                            t_soap_record_action a_record_action)
{
    // Same shape as exec_update_board for an architecture record.
    t_operation call(*this, "exec_update_architecture");
    call.send("a_session", a_session);
    call.send("a_architecture", a_architecture);
    call.send_enum("a_record_action", a_record_action);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_architecture", a_architecture);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_update_compiler(t_soap_session &a_session, t_soap_compiler &a_soap_compiler,
                                        t_soap_record_action a_record_action)
{
    // Same shape as exec_update_board for a compiler record.
    t_operation call(*this, "exec_update_compiler");
    call.send("a_session", a_session);
    call.send("a_soap_compiler", a_soap_compiler);
    call.send_enum("a_record_action", a_record_action);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_soap_compiler", a_soap_compiler);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_pull_boad_image(t_soap_session &a_session, const QString &a_board_key,
                                        QString &a_data)
{
    t_operation call(*this, "exec_pull_boad_image");
    call.send("a_session", a_session);
    call.send("a_board_key", a_board_key);
    // a_data is sent with its current text and replaced by the reply's only when its get returns
    // true.
    call.send("a_data", a_data);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_session", a_session);
    call.receive("a_data", a_data);
    call.commit();
    return result;
}

bool TNuvel_Proxy::exec_preprocess_file(const t_soap_compile_base_data &a_compile_base_data,
                                        t_soap_target &a_target, QString &a_text,
                                        const QString &a_filename)
{
    // Shares exec_file_text_step with exec_syntax_check_file; only the operation name differs.
    return exec_file_text_step("exec_preprocess_file", a_compile_base_data, a_target, a_text, a_filename);
}

bool TNuvel_Proxy::exec_syntax_check_file(const t_soap_compile_base_data &a_compile_base_data,
                                          t_soap_target &a_target, QString &a_text,
                                          const QString &a_filename)
{
    // Same steps as exec_preprocess_file under the syntax check operation name.
    return exec_file_text_step("exec_syntax_check_file", a_compile_base_data, a_target, a_text, a_filename);
}

bool TNuvel_Proxy::exec_file_text_step(const char *operation, const t_soap_compile_base_data &a_compile_base_data,
                                       t_soap_target &a_target, QString &a_text, const QString &a_filename)
{
    // The text goes out after the target and comes back after it; both are committed together, and
    // only when every read returned.
    t_operation call(*this, operation);
    call.send("a_compile_base_data", a_compile_base_data);
    call.send("a_target", a_target);
    call.send("a_text", a_text);
    call.send("a_filename", a_filename);
    call.exchange();
    const bool result = call.result_bool();
    call.receive("a_target", a_target);
    call.receive("a_text", a_text);
    call.commit();
    return result;
}
