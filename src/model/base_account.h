#pragma once

#include "model/base_lists.h"
#include "model/node_able.h"

#include <QPointer>

#include <memory>

class t_base_app;
class t_base_server;
class t_soap_group_account_info;
class t_soap_login;
class t_soap_session;

// Common base of the user nodes.
class t_user_common_base : public t_node_able
{
    Q_OBJECT

public:
    using t_node_able::t_node_able;
};

// A user logged in on a server: the session every call for it sends, its group account
// information, and its children (first "my_libraries", then the folder tree), which it owns.
class t_base_account : public t_user_common_base
{
    Q_OBJECT

public:
    explicit t_base_account(t_log_callback log_handler);
    ~t_base_account() override;

    t_base_server *server() const { return m_server; }
    void set_server(t_base_server *server) { m_server = server; }
    t_soap_session *session() const { return m_session.get(); }
    void set_session(std::unique_ptr<t_soap_session> session);
    t_soap_group_account_info *group_account_info() const { return m_group_account_info.get(); }
    t_container *library_container() const { return m_library_container.data(); }
    t_list_of_nodes *user_libraries() const { return m_user_libraries.get(); }

    // Puts the user's library container and its list in place: the container's child list
    // becomes the list, and the container becomes the account's first child (announced).
    // The account owns both from now on.
    void set_user_libraries(std::unique_ptr<t_container> container, std::unique_ptr<t_list_of_nodes> libraries);
    // Adds a library to the user's libraries (announced) and makes that list its control
    // list. Returns the library.
    t_list_able *add_child(std::unique_ptr<t_list_able> library);

    virtual bool logout(QString &reason) = 0;
    virtual void add_project_window(t_base_app *window) = 0;
    virtual void remove_project_window(t_base_app *window) = 0;

private:
    t_base_server *m_server = nullptr;
    std::unique_ptr<t_soap_session> m_session;
    std::unique_ptr<t_soap_group_account_info> m_group_account_info;
    std::unique_ptr<t_list_of_nodes> m_children;
    std::unique_ptr<t_list_of_nodes> m_user_libraries;
    QPointer<t_container> m_library_container; // owned through the child list
};

// An account made by a login: it keeps the login reply and the project windows open for it.
class t_base_root_account : public t_base_account
{
    Q_OBJECT

public:
    explicit t_base_root_account(t_log_callback log_handler);
    ~t_base_root_account() override;

    t_soap_login *login_reply() const { return m_login_reply.get(); }
    void set_login_reply(std::unique_ptr<t_soap_login> reply);
    // Whether the login reply's member is an administrator.
    bool is_admin() const;
    t_base_list_app &opened() { return m_opened; }
    const t_base_list_app &opened() const { return m_opened; }

private:
    std::unique_ptr<t_soap_login> m_login_reply;
    t_base_list_app m_opened;
};
