#pragma once

#include "fake_ui_services.h"

#include "model/list_of_nodes.h"
#include "model/node_able.h"

#include <QStringList>

// The next choosers pick the children of their node with these keys, in this order; the
// first is the list's selected item.
inline void choose_children(FakeUiServices &ui, const QStringList &keys)
{
    ui.chooser_answer = [keys](t_node_able *node, t_chosen_items &chosen) {
        for (const QString &key : keys) {
            if (t_list_able *item = node->subs()->find_key(key))
                chosen.rows.push_back(item);
        }
        chosen.selected = chosen.rows.empty() ? nullptr : chosen.rows.front();
        return true;
    };
}
