#pragma once

#include "model/list_of_nodes.h"
#include "model/node_able.h"

#include <QString>

#include <memory>

// A group node that owns its children, for trees and lists built in memory. It counts the
// times it was asked to read its children.
class TestNode : public t_container
{
public:
    explicit TestNode(const QString &name)
        : t_container({}, name)
        , m_children(std::make_unique<t_list_of_nodes>(true, this))
    {
        set_subs(m_children.get());
        m_children->set_caption(name + QStringLiteral("_items"));
    }
    ~TestNode() override { m_children.reset(); }

    TestNode *add(const QString &name) { return m_children->add_item(std::make_unique<TestNode>(name)); }
    // An item without children (a row in lists, never a tree node).
    t_list_able *add_leaf(const QString &name)
    {
        auto leaf = std::make_unique<t_list_able>(t_log_callback());
        leaf->set_name(name);
        return m_children->add_item(std::move(leaf));
    }
    t_list_of_nodes *children() const { return m_children.get(); }

    void read_subs() override { ++reads; }
    int reads = 0;

private:
    std::unique_ptr<t_list_of_nodes> m_children;
};
