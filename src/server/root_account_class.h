#pragma once

#include "model/base_account.h"
#include "model/typed_password_masks.h"
#include "protocol/server_reach.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class INuvel;
class t_directory;
class t_server;
class t_soap_member;
class t_soap_session;

// A user logged in on a server: the session that every call made for the user sends, the
// member record of the login reply, "my_libraries" and "my_folders" (its two children), and the
// project windows open for it.
class t_root_account : public t_base_root_account
{
    Q_OBJECT
    Q_PROPERTY(QString email READ email)
    Q_PROPERTY(QString first_name READ first_name)
    Q_PROPERTY(QString last_name READ last_name)
    Q_PROPERTY(bool is_admin READ is_admin)

public:
    explicit t_root_account(t_log_callback log_handler);
    ~t_root_account() override;

    // The account a login makes: a session named by the session id, the user's libraries and
    // folder tree. The login names it and hands it the login reply.
    static std::unique_ptr<t_root_account> create_root_account(t_log_callback log_handler, const QString &session_id,
                                                               t_server *server);

    int image_index() const override;

    t_server *klient_server() const;
    t_directory *my_folders() const;
    // The member's details as the account shows them: the typed passwords masked.
    QString email() const;
    QString first_name() const;
    QString last_name() const;
    // The server as the account's login reached it: its entry's host name resolved at the login.
    const t_server_reach &server_reach() const { return m_server_reach; }
    void set_server_reach(t_server_reach reach) { m_server_reach = std::move(reach); }
    // The mask of the password the account logged in with (later also of one it changed to),
    // held in the registry of typed passwords until the account logs out.
    void keep_typed_password(t_typed_password_masks::t_entry typed_password);

    // Refused while project windows are open for the account (the reason names it); otherwise
    // the server logs the account out and frees it.
    bool logout(QString &reason) override;
    void add_project_window(t_base_app *window) override;
    void remove_project_window(t_base_app *window) override;
    // The explorer's Logout: asks first, shows a refusal.
    void ask_logout();
    void clear_my_folders();
    // The explorer's New Project.
    void new_project();

    // The account's changes on the server. Each answers whether the server accepted it; a
    // refusal shows the server's reason, a failed call its own text. The new password is masked
    // in them as the one the account logged in with is, and from its change on for good.
    bool modify_password(const QString &password, const QString &confirm);
    bool modify_email_address(const QString &email, const QString &confirm);
    // The change dialogs, then the change with the typed value as its own confirmation. The
    // e-mail dialog starts from the address as the account shows it; an address confirmed as
    // it was shown is no change and sends nothing, so a mask in it never goes to the server.
    bool change_password();
    bool change_email_address();

    // The member record the user edit frame changes: a copy of the login reply's member, made
    // on first use. save_edited_member sends it; only when the server accepts it does it
    // become the account's member (announced). drop_edited_member forgets an edit.
    t_soap_member &edited_member();
    bool save_edited_member();
    void drop_edited_member();

    // One call that changes the account on the server: the service and the session go to
    // `call`; false shows the session's error_message, a failure the failure's own text.
    bool session_call(const std::function<bool(INuvel &service, t_soap_session &session)> &call);

private:
    QPointer<t_directory> m_my_folders; // owned through the child list
    std::unique_ptr<t_soap_member> m_edited_member;
    std::vector<t_typed_password_masks::t_entry> m_typed_passwords;
    t_server_reach m_server_reach;
};
