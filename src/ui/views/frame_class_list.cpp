/*
 * Shows the items of one model list as rows of a single-column tree widget, under a row that
 * filters by name. show_node or show_list fills the rows through fill_list_view with the current
 * filter text and makes the first row current. Selection changes go through rows_selected, which
 * runs the selection_changed hook and then on_select; a double click or Enter goes to
 * open_selected and on_open. A subscription, to the program's refresh manager or to one given by
 * the owner, routes changes into on_refresh. The constructor only prepares that subscription;
 * create_with_events and create_class_list register it.
 */
#include "frame_class_list.h"

#include "node_fill.h"
#include "ui/common/fill_parent.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/menu_builder.h"
#include "ui/common/named_child.h"

#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "model/ui_services.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// Picture indexes passed to image_list_icon for the lock button.
constexpr int lock_picture = 529;
constexpr int unlock_picture = 535;

// Clears a flag when it goes out of scope, whatever happened meanwhile.
class t_flag_scope
{
public:
    explicit t_flag_scope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~t_flag_scope() { m_flag = false; }
    t_flag_scope(const t_flag_scope &) = delete;
    t_flag_scope &operator=(const t_flag_scope &) = delete;

private:
    bool &m_flag;
};

} // namespace

Tfr_class_list::Tfr_class_list(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_class_list"));
    fill_parent(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    palette.setColor(QPalette::WindowText, Qt::blue);
    setPalette(palette);
    QFont own_font(QStringLiteral("Verdana"));
    own_font.setStyleHint(QFont::SansSerif); // machines without Verdana get a similar sans face
    own_font.setPixelSize(13);
    setFont(own_font); // its own, whatever the window's

    m_frame_layout = new QVBoxLayout(this);
    m_frame_layout->setContentsMargins(0, 0, 0, 0);
    m_frame_layout->setSpacing(2);

    pnl_filter = named(new QWidget(this), "pnl_filter");
    m_filter_row = new QHBoxLayout(pnl_filter);
    m_filter_row->setContentsMargins(2, 2, 2, 2);
    lbl_filter = new QLabel(QStringLiteral("Filter By Name"), pnl_filter);
    m_filter_row->addWidget(lbl_filter);
    e_filter = named(new QLineEdit(pnl_filter), "e_filter");
    m_filter_row->addWidget(e_filter, 1);
    SpeedButton1 = named(new QToolButton(pnl_filter), "SpeedButton1");
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(image_list_icon(lock_picture));
    SpeedButton1->setToolTip(QStringLiteral("Lock filter"));
    m_filter_row->addWidget(SpeedButton1);
    m_frame_layout->addWidget(pnl_filter);
    // The toggle changes only the button's picture.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        m_filter_locked = !m_filter_locked;
        SpeedButton1->setIcon(image_list_icon(m_filter_locked ? unlock_picture : lock_picture));
        SpeedButton1->setToolTip(m_filter_locked ? QStringLiteral("Unlock filter") : QStringLiteral("Lock filter"));
    });
    connect(e_filter, &QLineEdit::textChanged, this,
            [this](const QString &text) { run_guarded([this, text] { set_filter(text); }); });

    lv_class_list = named(new QTreeWidget(this), "lv_class_list");
    lv_class_list->setColumnCount(1);
    lv_class_list->setHeaderLabels({QStringLiteral("Name")});
    lv_class_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    lv_class_list->setRootIsDecorated(false);
    lv_class_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv_class_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv_class_list->setIconSize(QSize(16, 16));
    lv_class_list->setContextMenuPolicy(Qt::CustomContextMenu);
    lv_class_list->viewport()->setCursor(Qt::ArrowCursor);
    // The inactive highlight copies the active one, so the selection looks the same while the list
    // has no focus.
    QPalette list_palette = lv_class_list->palette();
    list_palette.setColor(QPalette::Inactive, QPalette::Highlight,
                          list_palette.color(QPalette::Active, QPalette::Highlight));
    list_palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                          list_palette.color(QPalette::Active, QPalette::HighlightedText));
    lv_class_list->setPalette(list_palette);
    // The filter lets eventFilter catch Return and Enter before the tree handles them.
    lv_class_list->installEventFilter(this);
    m_frame_layout->addWidget(lv_class_list, 1);

    pop_listable = named(new QMenu(this), "pop_listable");

    // A mouse press makes its row current before it selects it: the selection's change is the
    // one to follow, so the frame never announces the row it is leaving.
    connect(lv_class_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded([this] { rows_selected(); }); });
    connect(lv_class_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { run_guarded([this] { open_selected(true); }); });
    connect(lv_class_list, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { run_guarded([this, position] { show_popup(position); }); });

    m_subscription.set_notify_callback(
        [this](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) { on_refresh(list, item, kind); });
}

Tfr_class_list::~Tfr_class_list()
{
    m_subscription.unregister();
}

Tfr_class_list *create_class_list(QWidget *parent, t_refresh_mgr &manager)
{
    auto *frame = new Tfr_class_list(parent);
    // This variant has no popup, takes the parent's font, palette and background fill, and listens
    // to the given manager instead of the program's.
    frame->set_popup_enabled(false);
    if (parent) {
        frame->setFont(parent->font());
        frame->setPalette(parent->palette());
        frame->setAutoFillBackground(parent->autoFillBackground());
    }
    frame->set_own_refresh_mgr(&manager);
    frame->subscribe_to();
    return frame;
}

void Tfr_class_list::subscribe()
{
    m_subscription.register_with(refresh_manager());
}

void Tfr_class_list::unsubscribe()
{
    // Unregisters only a registration with the program's manager, so a subscription to an owner's
    // manager survives this call.
    if (m_subscription.manager() == &refresh_manager())
        m_subscription.unregister();
}

void Tfr_class_list::subscribe_to()
{
    if (m_own_refresh_mgr)
        m_subscription.register_with(*m_own_refresh_mgr);
}

void Tfr_class_list::unsubscribe_from()
{
    // Likewise, only a registration with the owner's own manager is dropped here.
    if (m_own_refresh_mgr && m_subscription.manager() == m_own_refresh_mgr)
        m_subscription.unregister();
}

void Tfr_class_list::set_tools_visible(bool visible)
{
    pnl_filter->setVisible(visible);
}

void Tfr_class_list::show_node(t_node_able *node)
{
    // A repeated null still goes on while a list is shown, so it gets cleared; m_shown_node is a
    // QPointer and reads null once its node is destroyed.
    if (node == m_shown_node && (node || !m_shown_list))
        return;
    m_shown_node = node;
    show_list(node ? node->subs() : nullptr);
}

void Tfr_class_list::show_list(t_list_of_nodes *list)
{
    // A null list empties the rows without firing anything; the filter text is kept.
    if (!list) {
        m_shown_list = nullptr;
        const QSignalBlocker quiet(lv_class_list);
        lv_class_list->clear();
        return;
    }
    if (list == m_shown_list)
        return;
    m_shown_list = list;
    {
        // The edit is cleared with signals blocked so textChanged does not run set_filter and a
        // second refill; m_filter_text is reset directly.
        const QSignalBlocker quiet(e_filter);
        e_filter->clear();
    }
    m_filter_text.clear();
    if (isHidden())
        show();
    // Here on_select fires from select_first before the selection_changed hook, the reverse of the
    // order in rows_selected.
    refill();
    select_first();
    selection_changed();
}

void Tfr_class_list::refill()
{
    // Rows are cleared and refilled with signals blocked and painting off, so no selection change
    // is announced per row; callers announce afterwards.
    const QSignalBlocker quiet(lv_class_list);
    lv_class_list->setUpdatesEnabled(false);
    lv_class_list->clear();
    if (m_shown_list)
        fill_list_view(*m_shown_list, *lv_class_list, m_filter_text);
    lv_class_list->setUpdatesEnabled(true);
}

void Tfr_class_list::select_first()
{
    // With no rows, neither the current row nor on_select changes.
    QTreeWidgetItem *first = lv_class_list->topLevelItem(0);
    if (!first)
        return;
    {
        const QSignalBlocker quiet(lv_class_list);
        lv_class_list->setCurrentItem(first);
    }
    if (on_select)
        on_select(object_of(first));
}

void Tfr_class_list::set_filter(const QString &text)
{
    if (text == m_filter_text)
        return;
    m_filter_text = text;
    refill();
    rows_selected(); // the rows are new: nothing is selected any more
}

t_list_able *Tfr_class_list::get_selected_object() const
{
    // The current row wins if it is selected; otherwise the first selected row in row order, else
    // null. Example: with rows A, B, C, A and C selected and C current, C is answered; with B
    // current but unselected, A.
    QTreeWidgetItem *current = lv_class_list->currentItem();
    if (current && current->isSelected())
        return object_of(current);
    return get_selected_item(0);
}

int Tfr_class_list::get_selected_count() const
{
    int count = 0;
    for (int i = 0; i < lv_class_list->topLevelItemCount(); ++i)
        count += lv_class_list->topLevelItem(i)->isSelected() ? 1 : 0;
    return count;
}

t_list_able *Tfr_class_list::get_selected_item(int index) const
{
    for (int i = 0; i < lv_class_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lv_class_list->topLevelItem(i);
        // The post-decrement counts selected rows down: for index 1, the first selected row makes
        // it 0 and the second matches.
        if (row->isSelected() && index-- == 0)
            return object_of(row);
    }
    return nullptr;
}

bool Tfr_class_list::select_by_name(const QString &name)
{
    for (int i = 0; i < lv_class_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lv_class_list->topLevelItem(i);
        t_list_able *object = object_of(row);
        // Rows without an object are skipped; only the first row with the name is used.
        if (!object || object->name() != name)
            continue;
        // Unlike select_first, this call is not signal-blocked.
        lv_class_list->setCurrentItem(row);
        lv_class_list->scrollToItem(row);
        if (on_open)
            on_open(object);
        return true;
    }
    return false;
}

bool Tfr_class_list::select_object(const t_list_able *object)
{
    // A null object gives false without walking the rows.
    for (int i = 0; object && i < lv_class_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lv_class_list->topLevelItem(i);
        if (object_of(row) != object)
            continue;
        lv_class_list->setCurrentItem(row);
        lv_class_list->scrollToItem(row);
        return true;
    }
    return false;
}

void Tfr_class_list::rows_selected()
{
    // The subclass hook runs first, so on_select sees the frame already updated.
    selection_changed();
    if (on_select)
        on_select(get_selected_object());
}

void Tfr_class_list::open_selected(bool by_double_click)
{
    t_list_able *object = get_selected_object();
    // Enter opens even while m_opening is set; only a double click during an open already underway
    // is dropped.
    if (!object || !on_open || (by_double_click && m_opening))
        return;
    // The busy guard is held across the whole on_open call in both branches.
    t_busy_guard hourglass;
    if (!by_double_click) {
        on_open(object);
        return;
    }
    // m_opening stays true while on_open runs, so a double click delivered meanwhile is ignored;
    // the scope clears it on every exit.
    const t_flag_scope opening(m_opening);
    on_open(object);
}

bool Tfr_class_list::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lv_class_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            run_guarded([this] { open_selected(false); });
            // Consuming the key keeps the tree from acting on Return or Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tfr_class_list::show_popup(const QPoint &position)
{
    if (!m_popup_enabled)
        return;
    pop_listable->clear();
    t_menu entries;
    // With a row selected, its object builds the menu from the shown list; with none, the shown
    // node adds its refresh and new entries instead.
    if (t_list_able *object = get_selected_object()) {
        t_menu_entry entry;
        object->build_popup(m_shown_list.data(), entry);
        entries.push_back(std::move(entry));
    } else if (m_shown_node) {
        m_shown_node->add_refresh_new_menu(entries);
    }
    fill_menu(*pop_listable, entries);
    // The request's position is in viewport coordinates, hence the mapping from the viewport.
    pop_listable->popup(lv_class_list->viewport()->mapToGlobal(position));
}

void Tfr_class_list::on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind)
{
    // A list that went away took its rows' claim with it: their items' removals still count.
    const bool shown = list == m_shown_list || (!m_shown_list && kind == t_change_kind::removed);
    if (!shown)
        return;
    lv_class_list->setUpdatesEnabled(false);
    switch (kind) {
    case t_change_kind::added:
        // fill_list_view runs over the existing rows without a clear, with the filter applied.
        if (m_shown_list)
            fill_list_view(*m_shown_list, *lv_class_list, m_filter_text);
        break;
    case t_change_kind::changed:
        // A change only repaints the viewport; no row is rebuilt.
        lv_class_list->viewport()->update();
        break;
    case t_change_kind::removed: {
        // Rows are collected first and deleted afterwards, since deleting a top-level item shifts
        // the indexes the loop walks; rows whose object is gone go too.
        std::vector<QTreeWidgetItem *> doomed;
        for (int i = 0; i < lv_class_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = lv_class_list->topLevelItem(i);
            if (object_of(row) == item || !object_of(row))
                doomed.push_back(row);
        }
        for (QTreeWidgetItem *row : doomed)
            delete row;
        break;
    }
    }
    lv_class_list->setUpdatesEnabled(true);
    // When the notified item is the one answered as selected, the hook runs again to show its new
    // state; on_select does not fire here.
    if (get_selected_object() == item)
        selection_changed();
}
