#pragma once

#include "model/base_server.h"
#include "model/typed_password_masks.h"

#include <QTimer>

class t_client_installed_data_class;
class t_base_app;
class t_klient;
class t_root_account;
class t_soap_login;

// One registered build server: how to reach it (address, port, TCP or HTTP), the
// implementation it must report, whether it runs inside the IDE, its logins and its cached
// catalogue. Every call gets a fresh service proxy.
//
// A server marked as local runs inside the IDE from the in-process server library, one at a
// time: it is started on first contact (before the login window opens) and stopped and
// unloaded again as soon as no account of the server that started it is left: after the last
// logout, a cancelled login window, a refused login, and when the server goes.
class t_server : public t_base_server
{
    Q_OBJECT
    Q_PROPERTY(bool show_data READ show_data WRITE set_show_data)

public:
    t_server(t_log_callback log_handler, t_klient *client);
    ~t_server() override;

    // "tcp:127.0.0.1:55544" or "http:host:80".
    static QString make_server_name(const QString &address, int port, bool is_tcp);
    // The text shown for a refused login's message number; empty for numbers without one.
    static QString login_message(int message_number);

    // Stores where the server is, renames it and rebuilds its catalogue container for the new
    // address.
    void set_address(const QString &address, int port, bool is_tcp);
    // "127.0.0.1_55544": for messages and the catalogue cache folder.
    QString address_port() const;

    bool show_data() const { return m_show_data; }
    void set_show_data(bool value);

    t_klient *klient() const;
    int data_version() const { return m_data_version; }
    bool connected() const { return m_connected; }

    // The server's catalogue cache: cache/version_7/<address>_<port>/ in the data folder, with
    // the board pictures in its "images" folder. Separators in the address become "_".
    QString get_cache_dir() const;
    // Makes the cache's "images" folder; false with "Error. Could not create directory".
    bool ensure_image_dir(QString &error) const;
    // The catalogue container, or none while the cache holds no loadable catalogue.
    t_client_installed_data_class *catalogue() const;
    // Pulls the catalogue and its pictures into the cache with the first account's session and
    // rebuilds the container. False when nothing usable came or a table could not be saved (the
    // cache then keeps its old tables).
    bool pull_server_data(QString &error);
    // After a login: the public libraries again, and a pull when the cache holds no catalogue
    // or one older than the data version of the ping.
    void sync_after_login();

    // A fresh service proxy; raises t_error when none can be made.
    std::unique_ptr<INuvel> new_service();

    bool can_close(QString &reason) override;
    bool get_service(std::unique_ptr<INuvel> &service) override;
    // Opens the login window once the server answers.
    void login_dialog() override;
    // Connects, sends the login and on success adds the account (announced), pulls the
    // catalogue when it is due and reads the user's libraries. A refusal shows its message.
    bool login(QString &error, t_base_account *&account, const QString &user_name, const QString &password) override;
    // exec_logout (its answer is not used), then the account's folders are emptied and the
    // account leaves the login list, which frees it.
    bool logout(QString &error, t_base_account *account) override;
    // The registration wizard, then exec_register_member; the server mails the password.
    bool register_member(QString &user_name, QString &email) override;
    // The recovery dialog, then exec_recover_password; the server mails the password.
    bool recover_password() override;
    // Reads a ".project" document as a project through the project layer and opens its window;
    // the document stays marked open until the project closes. None after a failure. A project
    // open already is not read again: its window comes to the front and it is the answer (none
    // while it is still being opened).
    t_soap_project_base *open_project(QString &error, t_base_document *document) override;
    // A project is open once on its server for its member, whichever registered entry and login
    // opened it: when the project at the path (a ".project" document's server path) is open
    // for the account's member on the server the account reached, its window comes to the
    // front; true then, and while it is being opened.
    bool bring_open_project_forward(const t_root_account &account, const QString &path);
    bool create_group_member(QString &error, t_base_account *account, std::unique_ptr<t_soap_member> &member,
                             const QString &group_key) override;
    // Starts the server from the in-process library at this server's address and port.
    bool start_local_server(QString &error) override;

    // First contact: an in-process server is started, then pinged; once connected, never again.
    bool connect(QString &error);
    // Asks the server for its implementation name and data version; the name must be the
    // registered one.
    bool ping(QString &error);

private:
    // Builds the catalogue container from the cache folder when there is none and the folder
    // exists; a catalogue that does not load is logged, and the server then has none.
    bool ensure_installed_data();
    void show_installed_data(bool shown);
    // Frees the container (announced as removed) and builds it again from the cache.
    void rebuild_catalogue();
    // Stops and unloads the in-process server when no login of any entry reaches it any more
    // and this entry started it or reaches the same server.
    void release_local_server();
    // The login's reply as an account of this server, which keeps the typed password's mask;
    // the reply loses the session id.
    t_base_account *add_account(const QString &user_name, std::unique_ptr<t_soap_login> reply,
                                t_typed_password_masks::t_entry typed_password);

    bool m_show_data = false;
    int m_data_version = 0;
    bool m_connected = false;
    QTimer m_keep_alive_timer; // made disabled, and nothing starts it
};
