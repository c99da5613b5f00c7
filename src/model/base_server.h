#pragma once

#include "model/node_able.h"

#include <memory>

class INuvel;
class t_base_account;
class t_base_document;
class t_base_installed_data;
class t_base_klient;
class t_base_list_account;
class t_soap_member;
class t_soap_project_base;

// One registered build server as the object model sees it. The server client implements
// the operations; the model only reaches a server through this base.
//
// Its child list refers to its "logins" node and, while shown, its catalogue container; the
// server owns both, its login list and the catalogue.
class t_base_server : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(bool auto_local READ auto_local WRITE set_auto_local)
    Q_PROPERTY(QString guid READ guid WRITE set_guid)
    Q_PROPERTY(QString implementation_name READ implementation_name WRITE set_implementation_name)
    Q_PROPERTY(bool is_tcp READ is_tcp WRITE set_is_tcp)
    Q_PROPERTY(QString ip_address READ ip_address WRITE set_ip_address)
    Q_PROPERTY(qint32 port READ port WRITE set_port)
    Q_PROPERTY(bool is_connected READ is_connected)

public:
    t_base_server(t_log_callback log_handler, t_base_klient *client);
    ~t_base_server() override;

    int image_index() const override;

    bool auto_local() const { return m_auto_local; }
    void set_auto_local(bool value) { m_auto_local = value; }
    const QString &guid() const { return m_guid; }
    void set_guid(const QString &value) { m_guid = value; }
    const QString &implementation_name() const { return m_implementation_name; }
    void set_implementation_name(const QString &value) { m_implementation_name = value; }
    bool is_tcp() const { return m_is_tcp; }
    void set_is_tcp(bool value) { m_is_tcp = value; }
    const QString &ip_address() const { return m_ip_address; }
    void set_ip_address(const QString &value) { m_ip_address = value; }
    qint32 port() const { return m_port; }
    void set_port(qint32 value) { m_port = value; }
    // True while at least one account is logged in.
    bool is_connected() const;

    t_base_klient *client() const { return m_client; }
    t_base_list_account *logins() const { return m_logins.get(); }
    t_container *logins_node() const { return m_logins_node.get(); }
    t_base_installed_data *installed_data() const { return m_installed_data.get(); }

    // Whether the program may close; logs the accounts out.
    virtual bool can_close(QString &reason) = 0;
    // A fresh service proxy for one call; false (and no proxy) when none can be made.
    virtual bool get_service(std::unique_ptr<INuvel> &service) = 0;
    virtual bool recover_password() = 0;
    virtual bool register_member(QString &user_name, QString &email) = 0;
    virtual void login_dialog() = 0;
    virtual bool login(QString &error, t_base_account *&account, const QString &user_name,
                       const QString &password) = 0;
    // Opens the document as a project; the project, or none.
    virtual t_soap_project_base *open_project(QString &error, t_base_document *document) = 0;
    virtual bool logout(QString &error, t_base_account *account) = 0;
    virtual bool create_group_member(QString &error, t_base_account *account, std::unique_ptr<t_soap_member> &member,
                                     const QString &group_key) = 0;
    virtual bool start_local_server(QString &error) = 0;

protected:
    void set_logins(std::unique_ptr<t_base_list_account> logins);
    void set_logins_node(std::unique_ptr<t_container> node);
    // Replaces the catalogue container; the old one is announced as removed (leaving every list
    // that shows it) before it is freed.
    void set_installed_data(std::unique_ptr<t_base_installed_data> installed_data);

private:
    bool m_auto_local = false;
    QString m_guid;
    QString m_implementation_name;
    bool m_is_tcp = true;
    QString m_ip_address;
    qint32 m_port = 0;
    t_base_klient *m_client;
    std::unique_ptr<t_list_of_nodes> m_children; // refers to the nodes it shows
    std::unique_ptr<t_base_installed_data> m_installed_data;
    std::unique_ptr<t_base_list_account> m_logins;
    std::unique_ptr<t_container> m_logins_node;
};
