/*
 * Shows a build option set in two read-only lists side by side: its file actions on the left, and
 * on the right the file flags whose file type matches the selected action's.
 * Tfr_defined_file_actions fills the left list and reports the selected action.
 * Tfr_defined_file_flag_view rebuilds the right list on every selection change of the left one,
 * and also directly after set_node, because the left list is filled with its signals blocked.
 */
#include "frame_defined_file_flag_view.h"

#include "ui/common/fill_parent.h"
#include "ui/common/named_child.h"

#include "model/catalogue/build_option_set_lists.h"
#include "tables/display_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A flat, whole-row-select, non-editable list with its last column stretched; only the file flags
// list is made with it.
QTreeWidget *report_list(QWidget *parent, const QStringList &columns, const char *name)
{
    auto *list = named(new QTreeWidget(parent), name);
    list->setHeaderLabels(columns);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

} // namespace

Tfr_defined_file_actions::Tfr_defined_file_actions(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lv_file_actions"));
    setHeaderLabels({QStringLiteral("File Type"), QStringLiteral("Action")});
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void Tfr_defined_file_actions::set_define(const t_file_flag_define *define)
{
    // Signals stay blocked during the clear and refill, so itemSelectionChanged does not fire for
    // each step. A caller that follows the selection must update itself afterwards, as set_node
    // does.
    const QSignalBlocker quiet(this);
    clear();
    const t_list_of_nodes *actions = define ? define->file_actions() : nullptr;
    for (int i = 0; actions && i < actions->count(); ++i) {
        const auto *action = qobject_cast<const t_file_type_option *>(actions->item(i));
        // Entries that are not t_file_type_option get no row, so a row's index need not equal its
        // entry's index in the list.
        if (!action)
            continue;
        const t_file_type *file_type = action->file_type();
        const QString type_name = file_type ? display_safe_text(file_type->name()) : QString();
        auto *row = new QTreeWidgetItem(this, {type_name, display_safe_text(action->name())});
        // Stored as QPointer<QObject>; selected_action reads back exactly this type, so the two
        // must change together.
        row->setData(0, Qt::UserRole, QVariant::fromValue(QPointer<QObject>(actions->item(i))));
    }
    resizeColumnToContents(0);
    if (QTreeWidgetItem *first = topLevelItem(0))
        setCurrentItem(first);
}

const t_file_type_option *Tfr_defined_file_actions::selected_action() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // Only the first selected row counts. A deleted action reads as a null QPointer, and the cast
    // then returns null.
    return qobject_cast<const t_file_type_option *>(
        selected.first()->data(0, Qt::UserRole).value<QPointer<QObject>>().data());
}

Tfr_defined_file_flag_view::Tfr_defined_file_flag_view(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_defined_file_flag_view"));
    fill_parent(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    gb_actions = named(new QGroupBox(QStringLiteral("File Type Actions"), splitter), "gb_actions");
    auto *actions_layout = new QVBoxLayout(gb_actions);
    lv_file_actions = new Tfr_defined_file_actions(gb_actions);
    actions_layout->addWidget(lv_file_actions);
    gb_flags = named(new QGroupBox(QStringLiteral("File Flags"), splitter), "gb_flags");
    auto *flags_layout = new QVBoxLayout(gb_flags);
    lv_file_flags = report_list(gb_flags, {QStringLiteral("Name")}, "lv_file_flags");
    flags_layout->addWidget(lv_file_flags);
    splitter->addWidget(gb_actions);
    splitter->addWidget(gb_flags);
    layout->addWidget(splitter);
    // Every selection change in the actions list rebuilds the flags list through action_selected.
    connect(lv_file_actions, &QTreeWidget::itemSelectionChanged, this, &Tfr_defined_file_flag_view::action_selected);
}

Tfr_defined_file_flag_view *create_fr_defined_file_flag_view(QWidget *parent)
{
    return new Tfr_defined_file_flag_view(parent);
}

void Tfr_defined_file_flag_view::set_node(t_file_flag_define *define)
{
    // m_shown forces the first call to run even for a null set, which would otherwise equal the
    // initial null m_define. Later calls with the same set return early and keep the user's
    // selection.
    if (m_shown && define == m_define)
        return;
    m_shown = true;
    m_define = define;
    lv_file_actions->set_define(define);
    // Called directly because set_define blocks the selection signal it would otherwise trigger.
    action_selected();
}

void Tfr_defined_file_flag_view::action_selected()
{
    lv_file_flags->clear();
    const t_file_type_option *action = lv_file_actions->selected_action();
    const t_file_type *file_type = action ? action->file_type() : nullptr;
    // With no selected action the flags list stays empty and the title says so.
    if (!action) {
        gb_flags->setTitle(QStringLiteral("No action selected"));
        return;
    }
    const QString type_name = file_type ? display_safe_text(file_type->name()) : QString();
    gb_flags->setTitle(QStringLiteral("Options for: ") + type_name);
    const t_list_of_nodes *flags = m_define ? m_define->file_flags() : nullptr;
    for (int i = 0; flags && i < flags->count(); ++i) {
        const auto *flag = qobject_cast<const t_file_type_option *>(flags->item(i));
        // Flags match by file type pointer, so an action without a file type lists the flags that
        // also have none (null equals null).
        if (flag && flag->file_type() == file_type)
            new QTreeWidgetItem(lv_file_flags, {display_safe_text(flag->name())});
    }
}
