#pragma once

#include "model/list_able.h"
#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "model/refresh_mgr.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Small items and a recording subscriber shared by the object-model tests.

inline std::unique_ptr<t_list_able> make_item(const QString &key, const QString &name)
{
    auto item = std::make_unique<t_list_able>(t_log_callback());
    item->set_key(key);
    item->set_name(name);
    return item;
}

inline std::unique_ptr<t_container> make_node(const QString &name)
{
    return std::make_unique<t_container>(t_log_callback(), name);
}

// The names of the list's items, in order.
inline QStringList names_of_items(const t_list_of_nodes &list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names.append(list.item(i)->name());
    return names;
}

// A list that answers to the class name a catalogue list has.
class NamedList : public t_list_of_nodes
{
public:
    NamedList(bool owns_items, const QString &name)
        : t_list_of_nodes(owns_items, nullptr)
        , m_name(name)
    {}
    QString class_name() const override { return m_name; }

private:
    QString m_name;
};

// One announcement as a subscriber saw it, with what it could read at that moment.
struct Seen
{
    t_list_of_nodes *list;
    t_list_able *item;
    t_change_kind kind;
    QString item_name;  // read from the item during the call: ASan catches a freed item
    bool item_in_list;  // whether the list still held the item during the call
};

// Subscribes to the program's refresh manager for its lifetime and records every call.
class Recorder
{
public:
    Recorder()
        : m_subscription([this](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) {
            seen.push_back({list, item, kind, item ? item->name() : QString(), list && item && list->contains(item)});
        })
    {
        m_subscription.register_with(refresh_manager());
    }

    std::vector<Seen> seen;

    std::vector<QString> names(t_change_kind kind) const
    {
        std::vector<QString> result;
        for (const Seen &s : seen) {
            if (s.kind == kind)
                result.push_back(s.item_name);
        }
        return result;
    }

private:
    t_frame_notifiable m_subscription;
};
