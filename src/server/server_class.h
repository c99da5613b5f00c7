#pragma once

#include "model/base_server.h"

#include <QTimer>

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

    QString class_name() const override;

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
    bool connected() const { return m_connected; }

    bool can_close(QString &reason) override;
    bool get_service(std::unique_ptr<INuvel> &service) override;
    bool logout(QString &error, t_base_account *account) override;

    // The login road, accounts, projects and the in-process server come with their own
    // windows and the in-process library; until then these answer false with nothing done.
    bool recover_password() override;
    bool register_member(QString &user_name, QString &email) override;
    void login_dialog() override;
    bool login(QString &error, t_base_account *&account, const QString &user_name, const QString &password) override;
    t_soap_project_base *open_project(QString &error, t_base_document *document) override;
    bool create_group_member(QString &error, t_base_account *account, std::unique_ptr<t_soap_member> &member,
                             const QString &group_key) override;
    bool start_local_server(QString &error) override;

private:
    // Builds the catalogue container from the cache folder when there is none. The catalogue
    // loader plugs in here; until it exists a server has no container.
    bool ensure_installed_data();
    void show_installed_data(bool shown);

    bool m_show_data = false;
    int m_data_version = 0;
    bool m_connected = false;
    QTimer m_keep_alive_timer; // made disabled, and nothing starts it
};
