/*
 * Shows the children of one node in a non-editable combo box and keeps the entries current through
 * a change subscription. set_container hands the node's list to set_list, which fills the combo
 * with its signals blocked and then lets select_first_if_none choose entry 0. Two paths fire
 * on_select: the user's activation (origin user) and that automatic first choice (origin
 * first_entry). Refresh notifications for the shown list add, update or remove entries while
 * keeping the chosen index. The subscription is registered in the constructor and dropped by
 * release, which the destructor also calls.
 */
#include "frame_class_combobox.h"

#include "node_fill.h"
#include "ui/common/fill_parent.h"
#include "ui/common/guarded_call.h"
#include "ui/common/named_child.h"

#include "model/list_of_nodes.h"
#include "model/node_able.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

Tfr_class_combobox::Tfr_class_combobox(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_class_combobox"));
    fill_parent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    cb_class_list = named(new QComboBox(this), "cb_class_list");
    cb_class_list->setEditable(false);
    layout->addWidget(cb_class_list);
    layout->addStretch();
    // Only a choice the user makes arrives here (activated is not emitted for changes made
    // from code).
    connect(cb_class_list, &QComboBox::activated, this, [this](int index) {
        run_guarded([this, index] {
            if (on_select)
                on_select(combo_object(*cb_class_list, index), t_origin::user);
        });
    });
    m_subscription.set_notify_callback(
        [this](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) { on_refresh(list, item, kind); });
    m_subscription.register_with(refresh_manager());
}

Tfr_class_combobox::~Tfr_class_combobox()
{
    release();
}

void Tfr_class_combobox::release()
{
    m_subscription.unregister();
}

void Tfr_class_combobox::set_container(t_node_able *node)
{
    // A repeated null still goes on while a list is shown, so stale entries get cleared;
    // m_container is a QPointer and reads null once its node is destroyed.
    if (node == m_container && (node || !m_shown_list))
        return;
    m_container = node;
    set_list(node ? node->subs() : nullptr);
}

void Tfr_class_combobox::set_list(t_list_of_nodes *list)
{
    // A null list clears the entries without firing on_select.
    if (!list) {
        m_shown_list = nullptr;
        const QSignalBlocker quiet(cb_class_list);
        cb_class_list->clear();
        return;
    }
    // The same list again keeps its entries and the current choice.
    if (list == m_shown_list)
        return;
    m_shown_list = list;
    {
        const QSignalBlocker quiet(cb_class_list);
        cb_class_list->clear();
        fill_strings_from_list(*list, *cb_class_list);
        cb_class_list->setCurrentIndex(-1); // the combo chose its first entry itself
    }
    // Entry 0 is now chosen and announced with origin first_entry, unless the list is empty.
    select_first_if_none();
}

void Tfr_class_combobox::select_first_if_none()
{
    // Nothing happens when no list is shown, an entry is already chosen, or the combo is empty.
    if (!m_shown_list || cb_class_list->currentIndex() >= 0 || cb_class_list->count() == 0)
        return;
    {
        // on_select is fired once below, with origin first_entry, and not through the combo's own
        // signals.
        const QSignalBlocker quiet(cb_class_list);
        cb_class_list->setCurrentIndex(0);
    }
    if (on_select)
        on_select(combo_object(*cb_class_list, 0), t_origin::first_entry);
}

t_list_able *Tfr_class_combobox::selected_node() const
{
    return combo_object(*cb_class_list, cb_class_list->currentIndex());
}

void Tfr_class_combobox::select_node(t_list_able *object)
{
    const QSignalBlocker quiet(cb_class_list);
    // A null object clears the choice to -1.
    cb_class_list->setCurrentIndex(object ? combo_index_of(*cb_class_list, object) : -1);
}

void Tfr_class_combobox::on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind)
{
    // Notifications about any other list are ignored.
    if (!m_shown_list || list != m_shown_list)
        return;
    {
        const QSignalBlocker quiet(cb_class_list);
        const int chosen = cb_class_list->currentIndex();
        switch (kind) {
        case t_change_kind::added:
        case t_change_kind::changed:
            fill_strings_from_list(*list, *cb_class_list);
            cb_class_list->setCurrentIndex(chosen); // an entry added to an empty list is not chosen
            break;
        case t_change_kind::removed: {
            const int index = combo_index_of(*cb_class_list, item);
            if (index < 0)
                break;
            cb_class_list->removeItem(index);
            // Removing the chosen entry leaves none chosen; others keep the choice.
            cb_class_list->setCurrentIndex(index == chosen ? -1 : (index < chosen ? chosen - 1 : chosen));
            break;
        }
        }
    }
    // Only an addition can lead to a first entry being chosen automatically; after a removal of
    // the chosen entry, nothing is chosen until the user chooses.
    if (kind == t_change_kind::added)
        select_first_if_none();
}
