#pragma once

#include "frame_class_list.h"

class QAction;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class Tfr_listable_item;
class t_property_grid;

// The class list used inside every tree-and-list browser and every list window: the list with
// a hidden detail panel (the selected item's properties, Delete and Properties), a hidden
// description row and the preview frame that the shown list names.
class Tfr_class_list_with_tools : public Tfr_class_list
{
    Q_OBJECT

public:
    explicit Tfr_class_list_with_tools(QWidget *parent);

    // Shows the node's children with a new preview frame of the class its child list names.
    void set_node(t_node_able *node);
    t_node_able *node() const { return m_node.data(); }
    Tfr_listable_item *preview() const { return m_preview; }

protected:
    void selection_changed() override;

private:
    void update_actions();
    void toggle_details();

    QAction *ac_add_item = nullptr;
    QAction *ac_delete_item = nullptr;
    QAction *ac_properties_item = nullptr;
    QAction *ac_refresh = nullptr;
    QAction *ac_show_details_pane = nullptr;
    QSplitter *splitter_info = nullptr;
    QGroupBox *gb_item_property = nullptr;
    QLabel *pnl_listable = nullptr;
    t_property_grid *TIPropertyGrid1 = nullptr;
    QWidget *pnl_description = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QWidget *pnl_detail_item = nullptr;

    QPointer<t_node_able> m_node;
    Tfr_listable_item *m_preview = nullptr;
};
