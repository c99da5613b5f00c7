#pragma once

#include "open_projects.h"

#include "model/base_klient.h"
#include "model/base_lists.h"

class t_server;

// The registered build servers, kept in registered_server.xml in the data folder. Every
// change is written back at once.
class t_list_server : public t_base_list_server
{
    Q_OBJECT

public:
    t_list_server(t_node_able *owner_node, t_base_klient *client);

    bool can_edit(t_list_able *item) override;
    bool save_item(t_list_able *item) override;
    bool save_new_item(t_list_able *item) override;
    void load_items() override;
    void new_item() override;
    void edit_item(t_list_able *item) override;
    void delete_item(t_list_able *item) override;
    bool can_close(QString &reason) override;
    t_base_server *find_by_guid(const QString &guid) override;

    t_server *server(int index) const;

    // Rewrites the table from memory. A failed write is reported to the user and leaves the
    // file as it was.
    bool save();
    // Whether some server has a logged-in account (asked from the last to the first).
    bool any_connected() const;

private:
    std::unique_ptr<t_server> make_server(const QString &key);
};

// The client root: the IDE's two local settings and the registered servers.
class t_klient : public t_base_klient
{
    Q_OBJECT

public:
    explicit t_klient(t_log_callback log_handler);
    ~t_klient() override;

    int image_index() const override;

    // The local settings, then the servers. Raises t_error when a table cannot be read.
    void load();
    void read_local_settings();

    t_list_server *get_servers() const;
    void add_server();
    bool is_connected() const;
    bool can_close(QString &reason) override;
    // The service time-out that every server's next proxy carries.
    void set_service_time_out(int milliseconds);
    t_open_projects &open_projects() { return m_open_projects; }

    QString path_execute;
    QString upload_filename;

private:
    t_open_projects m_open_projects{*this};
};
