/*
 * Implements a logged-in account of a registered server. Creation wires up a session, the server,
 * the user libraries and a root folder. Member details read from the login reply pass through the
 * masks of passwords typed in this session. Every server call goes through session_call, which
 * shows exceptions and refusals to the user. Member edits are kept in a pending copy that replaces
 * the reply's member only when the server accepts it.
 */
#include "root_account_class.h"

#include "directory_class.h"
#include "project_roads.h"
#include "server_class.h"

#include "model/libraries/library_containers.h"
#include "model/list_of_nodes.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

#include <exception>

t_root_account::t_root_account(t_log_callback log_handler)
    : t_base_root_account(std::move(log_handler))
{}

t_root_account::~t_root_account() = default;

std::unique_ptr<t_root_account> t_root_account::create_root_account(t_log_callback log_handler,
                                                                    const QString &session_id, t_server *server)
{
    auto account = std::make_unique<t_root_account>(log_handler);
    auto session = std::make_unique<t_soap_session>();
    session->name = session_id;
    account->set_session(std::move(session));
    account->set_server(server);
    install_user_libraries(*account);
    // The root folder becomes a child of the account's subs; clear_my_folders later empties it
    // rather than removing it.
    account->m_my_folders = account->subs()->add_item(t_directory::create_root_directory(log_handler, account.get()));
    return account;
}

int t_root_account::image_index() const
{
    return 962;
}

t_directory *t_root_account::my_folders() const
{
    return m_my_folders.data();
}

t_server *t_root_account::klient_server() const
{
    return static_cast<t_server *>(server());
}

QString t_root_account::email() const
{
    // Member text could echo a password typed in this session, so it is masked before it is shown;
    // without a login reply the field is empty.
    return login_reply() ? typed_password_masks().masked(login_reply()->member->email_address) : QString();
}

QString t_root_account::first_name() const
{
    return login_reply() ? typed_password_masks().masked(login_reply()->member->first_name) : QString();
}

QString t_root_account::last_name() const
{
    return login_reply() ? typed_password_masks().masked(login_reply()->member->last_name) : QString();
}

void t_root_account::keep_typed_password(t_typed_password_masks::t_entry typed_password)
{
    m_typed_passwords.push_back(std::move(typed_password));
}

bool t_root_account::logout(QString &reason)
{
    // Refuses while any project window is open, so an open window keeps its account; otherwise the
    // server performs the logout.
    if (opened().count() > 0) {
        reason = QStringLiteral("Please close projects before logging out : ") + name();
        return false;
    }
    return server()->logout(reason, this); // frees this account
}

void t_root_account::add_project_window(t_base_app *window)
{
    opened().add(window);
}

void t_root_account::remove_project_window(t_base_app *window)
{
    opened().remove(window);
}

void t_root_account::ask_logout()
{
    if (!ui_services().confirm(QStringLiteral("Logout ") + name()))
        return;
    QString reason;
    if (!logout(reason))
        ui_services().show_information(reason);
}

void t_root_account::clear_my_folders()
{
    if (m_my_folders)
        m_my_folders->clear_subs();
}

void t_root_account::new_project()
{
    if (t_project_roads *roads = project_roads()) {
        roads->create_new_project(*this);
        return;
    }
    const QString error = QStringLiteral("Internal Error: creating projects is not built yet");
    log(error);
    ui_services().show_error(error);
}

bool t_root_account::session_call(const std::function<bool(INuvel &service, t_soap_session &session)> &call)
{
    bool accepted = false;
    try {
        // A new service proxy is made for each call. An exception from it is shown and counts as a
        // refusal, and a refusal shows the session's error message.
        accepted = call(*klient_server()->new_service(), *session());
    } catch (const std::exception &e) {
        ui_services().show_information(QString::fromUtf8(e.what()));
        return false;
    }
    if (!accepted)
        ui_services().show_information(session()->error_message);
    return accepted;
}

bool t_root_account::modify_password(const QString &password, const QString &confirm)
{
    // The mask is registered before the call, so a reply that echoes the new password is already
    // masked; the account keeps the entry only when the server accepts the change.
    t_typed_password_masks::t_entry chosen = typed_password_masks().add(password);
    const bool changed = session_call([&](INuvel &service, t_soap_session &session) {
        return service.exec_modify_password(session, password, confirm);
    });
    if (changed)
        keep_typed_password(std::move(chosen));
    return changed;
}

bool t_root_account::modify_email_address(const QString &email, const QString &confirm)
{
    const bool changed = session_call([&](INuvel &service, t_soap_session &session) {
        return service.exec_modify_email_address(session, email, confirm);
    });
    // The reply's member is updated here, so email() and the list show the new address without a
    // new login.
    if (changed && login_reply()) {
        login_reply()->member->email_address = email;
        if (control_list())
            control_list()->notify_changed(this);
    }
    return changed;
}

bool t_root_account::change_password()
{
    QString password;
    // The dialog asks once, so the same text is sent as both the password and its confirmation.
    return ui_services().edit_password_dialog(password) && modify_password(password, password);
}

bool t_root_account::change_email_address()
{
    const QString shown = email();
    QString address = shown;
    if (!ui_services().edit_email_dialog(address) || address == shown)
        return false;
    return modify_email_address(address, address);
}

t_soap_member &t_root_account::edited_member()
{
    // The pending copy is made on first use from the reply's member, so successive edits build up
    // until they are saved or dropped.
    if (!m_edited_member) {
        m_edited_member = std::make_unique<t_soap_member>();
        if (login_reply())
            m_edited_member->assign(*login_reply()->member);
    }
    return *m_edited_member;
}

bool t_root_account::save_edited_member()
{
    t_soap_member sent;
    sent.assign(edited_member());
    if (!session_call([&](INuvel &service, t_soap_session &session) { return service.exec_edit_user(session, sent); }))
        return false; // the edit stays pending, the account's member as it was
    // The password fields are cleared before the sent copy replaces the reply's member, so they
    // are not kept there.
    sent.password.clear();
    sent.password_confirm.clear();
    if (login_reply())
        login_reply()->member->assign(sent);
    m_edited_member.reset();
    if (control_list())
        control_list()->notify_changed(this);
    return true;
}

void t_root_account::drop_edited_member()
{
    m_edited_member.reset();
}
