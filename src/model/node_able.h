#pragma once

#include "model/list_able.h"

#include <QPointer>

#include <memory>

class t_list_of_nodes;

// An item with children, shown as a tree node. Its child list is made and freed by each
// subclass that has one (some point it at a list that another object owns); the node only
// refers to it.
class t_node_able : public t_list_able
{
    Q_OBJECT
    Q_PROPERTY(int subs READ subs_count)

public:
    explicit t_node_able(t_log_callback log_handler);

    t_list_of_nodes *subs() const;
    void set_subs(t_list_of_nodes *list);
    // The number of children, or -1 without a child list.
    int subs_count() const;

    // Marks by which subclasses read each kind of child only once until a refresh.
    bool read_flag_1 = false;
    bool read_flag_2 = false;

    // Reads or refreshes the children on demand; the base reads nothing.
    virtual void read_subs();
    // Clears both read marks and reads again.
    void reset_and_refresh();

    // The item's name behind the names of up to ten owner nodes, "/" between them; "***" in
    // front when the limit was reached.
    static QString node_path(const t_list_able *item);

    // Appends "&Refresh items <caption>" and "&New item" for the child list to the popup.
    void add_refresh_new_menu(t_menu &popup);

private:
    QPointer<t_list_of_nodes> m_subs;
};

// A named group node ("nuvels", "logins", "configurations", ...). Its child list is one of
// its creator's lists.
class t_container : public t_node_able
{
    Q_OBJECT

public:
    explicit t_container(t_log_callback log_handler, const QString &name = {});

    // A group node with its name and description that shows `list`; the list gets it as its
    // owner node.
    static std::unique_ptr<t_container> showing(t_log_callback log_handler, const QString &name,
                                                const QString &description, t_list_of_nodes *list);
};
