#pragma once

#include "model/list_of_nodes.h"

#include <memory>
#include <vector>

class t_base_account;
class t_base_app;
class t_base_directory;
class t_base_klient;
class t_base_server;
class t_soap_session;

// The list of registered servers.
class t_base_list_server : public t_list_of_nodes
{
    Q_OBJECT

public:
    t_base_list_server(bool owns_items, t_node_able *owner_node, t_base_klient *client);

    t_base_klient *client() const { return m_client; }

    // Whether the program may close; the first refusing server gives the reason.
    virtual bool can_close(QString &reason) = 0;
    virtual t_base_server *find_by_guid(const QString &guid) = 0;

private:
    t_base_klient *m_client;
};

// The accounts logged in on one server. It owns them: an account is freed when it leaves the
// list, and the accounts still logged in when the server goes are freed with the list.
class t_base_list_account : public t_list_of_nodes
{
    Q_OBJECT

public:
    t_base_list_account(t_node_able *owner_node, t_base_server *server);

    t_base_server *server() const { return m_server; }

    // Adds the account (announced); it gets this list's server and this list as its control
    // list. Always true.
    bool add_login(std::unique_ptr<t_base_account> account);
    // The session of the first account whose member is an administrator, or none.
    t_soap_session *get_admin_session() const;

    // Logs the accounts out, last first, stopping at the first refusal.
    virtual bool logout_all(QString &reason) = 0;

private:
    t_base_server *m_server;
};

// The entries (sub-folders and documents) of one server folder.
class t_base_list_directory : public t_list_of_nodes
{
    Q_OBJECT

public:
    t_base_list_directory(bool owns_items, t_node_able *owner_node, t_base_directory *owner_folder);

    t_base_directory *owner_folder() const { return m_owner_folder; }

private:
    t_base_directory *m_owner_folder; // the folder owns this list
};

// The project windows open for an account. It refers to them without owning them; windows
// add and remove themselves.
class t_base_list_app
{
public:
    void add(t_base_app *window);
    void remove(t_base_app *window);
    int count() const { return int(m_windows.size()); }
    t_base_app *at(int index) const { return m_windows.at(size_t(index)); }

private:
    std::vector<t_base_app *> m_windows;
};
