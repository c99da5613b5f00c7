/*
 * Extends the class list with New, Delete, Properties, Refresh and Detail Panel actions, all of
 * which act on the set node's child list. The constructor moves the list view into a horizontal
 * splitter beside a hidden detail group holding a toolbar, a name label and a property grid, and
 * adds a hidden description row that hosts a preview frame. set_node rebuilds that preview frame
 * from the list's preview class before showing the node. The selection_changed override feeds the
 * selected item to the label, description, preview and grid, and update_actions enables Delete and
 * Properties only while a row is selected.
 */
#include "frame_class_list_with_tools.h"

#include "frame_listable_item.h"
#include "ui/common/action_button.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"
#include "ui/common/property_grid.h"

#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "tables/display_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QToolButton *hidden_tool_button(QAction *action, QWidget *parent)
{
    QToolButton *button = make_action_tool_button(action, parent);
    button->setAutoRaise(true);
    button->hide();
    return button;
}

} // namespace

Tfr_class_list_with_tools::Tfr_class_list_with_tools(QWidget *parent)
    : Tfr_class_list(parent)
{
    setObjectName(QStringLiteral("fr_class_list_with_tools"));
    // Each action takes an icon by picture index, a caption and an object name, and is owned by
    // this frame.
    const auto action = [this](int picture, const char *caption, const char *name) {
        return named(new QAction(image_list_icon(picture), QString::fromLatin1(caption), this), name);
    };
    ac_add_item = action(1, "New", "ac_add_item");
    ac_delete_item = action(293, "Delete", "ac_delete_item");
    ac_properties_item = action(486, "Properties", "ac_properties_item");
    ac_refresh = action(50, "Refresh", "ac_refresh");
    ac_show_details_pane = action(393, "Detail Panel", "ac_show_details_pane");

    connect(ac_add_item, &QAction::triggered, this, [this] {
        run_guarded([this] {
            // Without a node or a child list, New does nothing.
            if (m_node && m_node->subs())
                m_node->subs()->new_item();
        });
    });
    connect(ac_delete_item, &QAction::triggered, this, [this] {
        run_guarded([this] {
            if (m_node && m_node->subs() && get_selected_object())
                m_node->subs()->delete_item(get_selected_object());
        });
    });
    connect(ac_properties_item, &QAction::triggered, this, [this] {
        run_guarded([this] {
            if (m_node && m_node->subs() && get_selected_object())
                m_node->subs()->edit_item(get_selected_object());
        });
    });
    connect(ac_refresh, &QAction::triggered, this, [this] {
        run_guarded([this] {
            // Refresh acts only when the node is a t_container; any other node is left alone.
            if (auto *container = qobject_cast<t_container *>(m_node.data()))
                container->reset_and_refresh();
        });
    });
    connect(ac_show_details_pane, &QAction::triggered, this, [this] { toggle_details(); });

    // The filter row's tools are all hidden, the lock button with them.
    lock_button()->hide();
    // Delete and Properties get no button here; they appear only on the detail toolbar.
    for (QAction *tool : {ac_add_item, ac_refresh, ac_show_details_pane})
        filter_row()->addWidget(hidden_tool_button(tool, this));

    // The list beside the (hidden) detail group.
    splitter_info = named(new QSplitter(Qt::Horizontal, this), "splitter_info");
    // The list view leaves the frame layout so the splitter can hold it left of the detail group,
    // with stretch 1.
    frame_layout()->removeWidget(list_view());
    splitter_info->addWidget(list_view());
    gb_item_property = named(new QGroupBox(QStringLiteral("Detail Panel"), splitter_info), "gb_item_property");
    auto *detail_layout = new QVBoxLayout(gb_item_property);
    auto *detail_tools = new QToolBar(gb_item_property);
    detail_tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    detail_tools->addAction(ac_delete_item);
    detail_tools->addAction(ac_properties_item);
    detail_layout->addWidget(detail_tools);
    pnl_listable = named(new QLabel(QStringLiteral("[nil]"), gb_item_property), "pnl_listable");
    pnl_listable->setTextFormat(Qt::PlainText); // an item's name, as the server wrote it
    pnl_listable->hide();
    detail_layout->addWidget(pnl_listable);
    TIPropertyGrid1 = named(new t_property_grid(gb_item_property), "TIPropertyGrid1");
    // Disabled, the grid shows the item's values but takes no input.
    TIPropertyGrid1->setEnabled(false);
    detail_layout->addWidget(TIPropertyGrid1);
    splitter_info->addWidget(gb_item_property);
    gb_item_property->hide();
    frame_layout()->addWidget(splitter_info, 1);

    // The (hidden) description row with the preview frame's host on its right.
    pnl_description = named(new QSplitter(Qt::Horizontal, this), "pnl_description");
    m_description = named(new QPlainTextEdit(pnl_description), "m_description");
    m_description->setReadOnly(true);
    m_description->setBackgroundRole(QPalette::Window);
    pnl_detail_item = named(new QWidget(pnl_description), "pnl_detail_item");
    static_cast<QSplitter *>(pnl_description)->addWidget(m_description);
    static_cast<QSplitter *>(pnl_description)->addWidget(pnl_detail_item);
    pnl_description->hide();
    frame_layout()->addWidget(pnl_description);

    // Nothing is selected yet, so Delete and Properties start disabled.
    update_actions();
}

void Tfr_class_list_with_tools::set_node(t_node_able *node)
{
    m_node = node;
    // The old preview is deleted on every call, even for the same node; a new one is made, inside
    // pnl_detail_item, only when the list names a preview class.
    delete m_preview;
    m_preview = nullptr;
    if (node && node->subs() && !node->subs()->preview_class().isEmpty())
        m_preview = create_preview_frame(node->subs()->preview_class(), pnl_detail_item);
    // The preview exists before show_node, so a selection announced during it already reaches the
    // new frame; the call below covers show_node returning early for an unchanged node.
    show_node(node);
    if (m_preview)
        m_preview->set_node(get_selected_object());
    update_actions();
}

void Tfr_class_list_with_tools::selection_changed()
{
    t_list_able *selected = get_selected_object();
    // The name goes through display_safe_text; with nothing selected, the label and description
    // show placeholders.
    pnl_listable->setText(selected ? display_safe_text(selected->name()) : QStringLiteral("[nil]"));
    m_description->setPlainText(selected ? selected->description() : QStringLiteral("[No item selected]"));
    // repaint paints the description at once instead of waiting for the event loop.
    m_description->repaint();
    if (m_preview)
        m_preview->set_node(selected);
    if (selected) {
        // The grid takes the frame's font anew before each inspection.
        TIPropertyGrid1->setFont(font());
        TIPropertyGrid1->inspect(selected);
    } else {
        TIPropertyGrid1->inspect(nullptr);
    }
    update_actions();
}

void Tfr_class_list_with_tools::update_actions()
{
    const bool row_selected = get_selected_object() != nullptr;
    // Properties needs only a selected row; Delete also needs a node.
    ac_delete_item->setEnabled(m_node && row_selected);
    ac_properties_item->setEnabled(row_selected);
}

void Tfr_class_list_with_tools::toggle_details()
{
    // Each trigger flips the detail group between shown and hidden.
    gb_item_property->setVisible(gb_item_property->isHidden());
}
