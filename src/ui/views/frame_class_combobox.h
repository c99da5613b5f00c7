#pragma once

#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "model/refresh_mgr.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;

// A drop-down list of the children of a node that stays current through change notification.
// Only the user's choice and the automatic choice of a first entry fire on_select; choosing
// from code (select_node) fires nothing, and the entries never change the choice by
// themselves: inserting into an empty list or removing the chosen entry leaves the choice to
// this frame's own rules.
class Tfr_class_combobox : public QWidget
{
    Q_OBJECT

public:
    // Why on_select fired.
    enum class t_origin { user, first_entry };
    using t_select_event = std::function<void(t_list_able *object, t_origin origin)>;

    // create_fr_class_combobox: placed in the parent, filling it, with its font, subscribed to
    // the program's refresh manager.
    explicit Tfr_class_combobox(QWidget *parent);
    ~Tfr_class_combobox() override;

    void set_container(t_node_able *node);
    t_node_able *container() const { return m_container.data(); }
    t_list_of_nodes *shown_list() const { return m_shown_list.data(); }
    // The object of the chosen entry, or none.
    t_list_able *selected_node() const;
    // Chooses the object's entry; no entry is chosen when it has none. Fires nothing.
    void select_node(t_list_able *object);
    // Leaves the refresh manager.
    void release();

    t_select_event on_select;

private:
    void set_list(t_list_of_nodes *list);
    void select_first_if_none();
    void on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind);

    QComboBox *cb_class_list = nullptr;
    QPointer<t_node_able> m_container;
    QPointer<t_list_of_nodes> m_shown_list;
    t_frame_notifiable m_subscription;
};
