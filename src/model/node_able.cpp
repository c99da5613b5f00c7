/*
 * Gives tree nodes a child list they refer to but do not own, a way to read the children again,
 * and popup entries to refresh and to add. It also builds a path by walking up through owner lists
 * and their owner nodes. t_container is a named group node whose showing() links a list and its
 * node both ways.
 */
#include "node_able.h"

#include "model/list_of_nodes.h"

t_node_able::t_node_able(t_log_callback log_handler)
    : t_list_able(std::move(log_handler))
{}

t_list_of_nodes *t_node_able::subs() const
{
    return m_subs.data();
}

void t_node_able::set_subs(t_list_of_nodes *list)
{
    m_subs = list;
}

int t_node_able::subs_count() const
{
    return m_subs ? m_subs->count() : -1;
}

void t_node_able::read_subs() {}

// Clearing both marks first lets a subclass that checks them read its children again instead of
// skipping them.
void t_node_able::reset_and_refresh()
{
    read_flag_1 = false;
    read_flag_2 = false;
    read_subs();
}

QString t_node_able::node_path(const t_list_able *item)
{
    constexpr int max_levels = 10;
    QString path = item->name();
    const t_list_able *current = item;
    int levels = 0;
    // The cap stops a cycle of owner lists and nodes from looping forever. For example, a node
    // placed in its own child list stops after ten levels.
    while (levels < max_levels) {
        const t_list_of_nodes *list = current->owner_list();
        const t_node_able *owner = list ? list->owner_node() : nullptr;
        if (!owner)
            break;
        path = owner->name() + QLatin1Char('/') + path;
        current = owner;
        ++levels;
    }
    // Trailing slashes come from an empty item name or a name ending in one: an empty name under
    // "root" gives "root/", which becomes "root".
    while (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    // A chain of exactly ten owners also gets the mark, since the loop cannot tell it from a
    // longer one.
    if (levels == max_levels)
        path.prepend(QStringLiteral("***"));
    return path;
}

void t_node_able::add_refresh_new_menu(t_menu &popup)
{
    t_list_of_nodes *list = subs();
    if (!list)
        return; // nothing to refresh or to add to
    // The QPointer captures make an entry clicked after the node or the list is destroyed do
    // nothing, instead of reaching freed memory.
    QPointer<t_node_able> self(this);
    QPointer<t_list_of_nodes> children(list);

    t_menu_entry refresh;
    refresh.caption = QStringLiteral("&Refresh items ") + list->caption();
    refresh.picture = 50;
    refresh.action = [self] {
        if (self)
            self->reset_and_refresh();
    };
    popup.push_back(std::move(refresh));

    t_menu_entry add;
    add.caption = QStringLiteral("&New item");
    add.picture = 1;
    add.action = [children] {
        if (children)
            children->new_item();
    };
    popup.push_back(std::move(add));
}

t_container::t_container(t_log_callback log_handler, const QString &name)
    : t_node_able(std::move(log_handler))
{
    set_name(name);
}

std::unique_ptr<t_container> t_container::showing(t_log_callback log_handler, const QString &name,
                                                 const QString &description, t_list_of_nodes *list)
{
    // The node does not own the list. The caller keeps it alive, and because the node holds it
    // through a QPointer, a freed list later reads as no child list.
    auto node = std::make_unique<t_container>(std::move(log_handler), name);
    node->set_description(description);
    node->set_subs(list);
    list->set_owner_node(node.get());
    return node;
}

