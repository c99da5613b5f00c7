#pragma once

#include "model/base_server.h"

#include <QTimer>

class t_client_installed_data_class;
class t_klient;

// One registered build server: how to reach it (address, port, TCP or HTTP), the
// implementation it must report, whether it runs inside the IDE, its logins and its cached
// catalogue. Every call gets a fresh service proxy.
class t_server : public t_base_server
{
    Q_OBJECT
    Q_PROPERTY(bool show_data READ show_data WRITE set_show_data)

public:
    t_server(t_log_callback log_handler, t_klient *client);
    ~t_server() override;

    // "tcp:127.0.0.1:55544" or "http:host:80".
    static QString make_server_name(const QString &address, int port, bool is_tcp);

    // Stores where the server is, renames it and rebuilds its catalogue container for the new
    // address.
    void set_address(const QString &address, int port, bool is_tcp);
    // "127.0.0.1_55544": for messages and the catalogue cache folder.
    QString address_port() const;

    bool show_data() const { return m_show_data; }
    void set_show_data(bool value);

    t_klient *klient() const;
    int data_version() const { return m_data_version; }

    // The server's catalogue cache: cache/version_7/<address>_<port>/ in the data folder, with
    // the board pictures in its "images" folder.
    QString get_cache_dir() const;
    // The catalogue container, or none while the cache holds no loadable catalogue.
    t_client_installed_data_class *catalogue() const;
    // Pulls the catalogue and its pictures into the cache and rebuilds the container.
    bool pull_server_data(QString &error);
    bool connected() const { return m_connected; }

    bool can_close(QString &reason) override;
    bool get_service(std::unique_ptr<INuvel> &service) override;
    bool logout(QString &error, t_base_account *account) override;
    // Starts the server from the in-process library at this server's address and port.
    bool start_local_server(QString &error) override;

    // First contact: an in-process server is started, then pinged; once connected, never again.
    bool connect(QString &error);
    // Asks the server for its implementation name and data version; the name must be the
    // registered one.
    bool ping(QString &error);

    // The login road, accounts and projects come with their own windows; until then these
    // answer false with nothing done.
    bool recover_password() override;
    bool register_member(QString &user_name, QString &email) override;
    void login_dialog() override;
    bool login(QString &error, t_base_account *&account, const QString &user_name, const QString &password) override;
    t_soap_project_base *open_project(QString &error, t_base_document *document) override;
    bool create_group_member(QString &error, t_base_account *account, std::unique_ptr<t_soap_member> &member,
                             const QString &group_key) override;

private:
    // Builds the catalogue container from the cache folder when there is none and the folder
    // exists; a catalogue that does not load is logged, and the server then has none.
    bool ensure_installed_data();
    void show_installed_data(bool shown);

    bool m_show_data = false;
    int m_data_version = 0;
    bool m_connected = false;
    QTimer m_keep_alive_timer; // made disabled, and nothing starts it
};
