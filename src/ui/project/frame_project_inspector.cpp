/*
 * Shows a project as a tree whose nodes each carry an untyped object pointer and a kind in their
 * item data, and lets the user act on file nodes. refresh passes the project and this widget, as a
 * t_inspector_tree, to fill_inspector_tree; find_or_add_node and expand are the tree hooks it can
 * use, and repaint_texts then relabels every node. A double click or the context menu opens,
 * compiles or removes the selected file through the project client, each call wrapped by
 * run_guarded. The menu's actions are enabled from the selection just before it shows, and "Show
 * Full Filepath" switches file labels between full names and bare file parts.
 */
#include "frame_project_inspector.h"

#include "ui/common/fill_parent.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"

#include "project/project_client.h"
#include "project/source_display_name.h"
#include "tables/display_text.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 of every node holds the object pointer in this role and its kind, as an int, in the
// next one; every lookup below reads them back from there.
constexpr int object_role = Qt::UserRole;
constexpr int kind_role = Qt::UserRole + 1;

void *object_of(const QTreeWidgetItem *node)
{
    // A null node gives null, so an empty selection flows through to a null object instead of
    // failing.
    return node ? node->data(0, object_role).value<void *>() : nullptr;
}

// Unlike object_of, this reads the node without a null check, so callers must pass a real node.
t_inspector_tree::t_kind kind_of(const QTreeWidgetItem *node)
{
    return t_inspector_tree::t_kind(node->data(0, kind_role).toInt());
}

// Depth-first over the descendants of parent, not parent itself; the first match in pre-order
// wins.
QTreeWidgetItem *find_node(QTreeWidgetItem *parent, const void *object)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (object_of(child) == object)
            return child;
        if (QTreeWidgetItem *found = find_node(child, object))
            return found;
    }
    return nullptr;
}

} // namespace

Tfr_project_inspector::Tfr_project_inspector(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_project_inspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Items cannot be edited in place; the label always comes from node_text.
    tv_project_inspector = named(new QTreeWidget(this), "tv_project_inspector");
    tv_project_inspector->setHeaderHidden(true);
    tv_project_inspector->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_project_inspector->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tv_project_inspector);

    m_menu = named(new QMenu(this), "pop_inspector");
    ac_file_edit = named(m_menu->addAction(QStringLiteral("Edit File")), "ac_file_edit");
    ac_compile_file = named(m_menu->addAction(QStringLiteral("Compile File")), "ac_compile_file");
    m_menu->addSeparator();
    ac_show_full_path = named(m_menu->addAction(QStringLiteral("Show Full Filepath")), "ac_show_full_path");
    ac_show_full_path->setCheckable(true);
    // Checked from the start, so file nodes first show full names.
    ac_show_full_path->setChecked(true);
    m_menu->addSeparator();
    ac_remove_file = named(m_menu->addAction(QStringLiteral("Remove file from project")), "ac_remove_file");

    connect(ac_file_edit, &QAction::triggered, this, [this] { open_selected(); });
    connect(ac_compile_file, &QAction::triggered, this, [this] {
        if (t_soap_source *file = get_selected_source())
            run_guarded([this, file] { m_project->compile_with_selected_target(*file); });
    });
    connect(ac_show_full_path, &QAction::toggled, this, [this] { repaint_texts(); });
    connect(ac_remove_file, &QAction::triggered, this, [this] {
        if (t_soap_source *file = get_selected_source())
            run_guarded([this, file] { m_project->remove_file(file); });
    });
    // Enabling is computed when the menu opens, so it follows the selection at that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &Tfr_project_inspector::update_actions);
    connect(tv_project_inspector, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The request position is in viewport coordinates and is mapped to the screen before
        // popping up.
        m_menu->popup(tv_project_inspector->viewport()->mapToGlobal(at));
    });
    connect(tv_project_inspector, &QTreeWidget::itemDoubleClicked, this, [this] { open_selected(); });
    fill_parent(this);
}

Tfr_project_inspector::~Tfr_project_inspector() = default;

void Tfr_project_inspector::update_actions()
{
    const bool file = get_selected_source() != nullptr;
    ac_file_edit->setEnabled(file);
    ac_compile_file->setEnabled(file);
    ac_remove_file->setEnabled(file);
}

void Tfr_project_inspector::open_selected()
{
    if (t_soap_source *file = get_selected_source())
        run_guarded([this, file] { m_project->open_file_page(*file); });
}

void Tfr_project_inspector::set_project(t_project_client *project)
{
    // The old nodes are cleared before refilling, so no node keeps pointing at objects of the
    // previous project; with a null project the tree stays empty.
    m_project = project;
    tv_project_inspector->clear();
    refresh();
}

void Tfr_project_inspector::refresh()
{
    if (!m_project)
        return;
    fill_inspector_tree(*m_project, *this, nullptr);
    repaint_texts();
}

// Looks only among the direct children of parent (or the top-level items when parent is null) and
// reuses a node whose object pointer matches, so refilling an existing tree adds only the new
// objects.
t_inspector_tree::t_node Tfr_project_inspector::find_or_add_node(t_node parent, t_kind kind, void *object,
                                                                 int image_index)
{
    auto *parent_node = static_cast<QTreeWidgetItem *>(parent);
    const int count = parent_node ? parent_node->childCount() : tv_project_inspector->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = parent_node ? parent_node->child(i) : tv_project_inspector->topLevelItem(i);
        if (object_of(node) == object)
            return node;
    }
    auto *node = parent_node ? new QTreeWidgetItem(parent_node) : new QTreeWidgetItem(tv_project_inspector);
    // Object and kind are stored before setText because node_text reads both to build the label.
    node->setData(0, object_role, QVariant::fromValue(object));
    node->setData(0, kind_role, int(kind));
    node->setIcon(0, image_list_icon(image_index));
    node->setText(0, node_text(node));
    return node;
}

void Tfr_project_inspector::expand(t_node node, bool with_children)
{
    auto *tree_node = static_cast<QTreeWidgetItem *>(node);
    // With children, the whole subtree below the node is expanded; otherwise just the node itself.
    if (with_children)
        tv_project_inspector->expandRecursively(tv_project_inspector->indexFromItem(tree_node));
    else
        tree_node->setExpanded(true);
}

QString Tfr_project_inspector::node_text(const QTreeWidgetItem *node) const
{
    switch (kind_of(node)) {
    case t_kind::project: {
        const QString name = static_cast<t_project_client *>(object_of(node))->project_header->name;
        // The project label is the name after its last backslash: "a\\b\\demo" gives "demo"; with
        // no backslash, lastIndexOf gives -1, so mid(0) keeps the whole name.
        return display_safe_text(name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1));
    }
    case t_kind::file_list:
        return QStringLiteral("Files");
    case t_kind::file: {
        const auto *file = static_cast<t_soap_source *>(object_of(node));
        // Reads the toggle on every call, which is how repaint_texts switches all file labels at
        // once.
        return display_safe_text(ac_show_full_path->isChecked() ? file->name : source_file_part(file->name));
    }
    }
    // A kind outside the three cases gets an empty label.
    return {};
}

void Tfr_project_inspector::repaint_texts()
{
    // The iterator visits every node at every depth, so nested file nodes are relabelled too.
    for (QTreeWidgetItemIterator it(tv_project_inspector); *it; ++it)
        (*it)->setText(0, node_text(*it));
}

void Tfr_project_inspector::remove_object_node(const void *object)
{
    // Each top-level node is checked itself, then its descendants; only the first match is
    // deleted, which takes its children with it, and an unknown object changes nothing.
    for (int i = 0; i < tv_project_inspector->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tv_project_inspector->topLevelItem(i);
        if (object_of(top) == object) {
            delete top;
            return;
        }
        if (QTreeWidgetItem *node = find_node(top, object)) {
            delete node;
            return;
        }
    }
}

// The selected node is the one the tree shows selected (the current item can be another: a
// node removed moves it to a neighbour the user never chose).
QTreeWidgetItem *Tfr_project_inspector::selected_node() const
{
    // value(0) gives null when nothing is selected.
    return tv_project_inspector->selectedItems().value(0);
}

void *Tfr_project_inspector::get_selected_object() const
{
    return object_of(selected_node());
}

t_soap_source *Tfr_project_inspector::get_selected_source() const
{
    const QTreeWidgetItem *node = selected_node();
    // Only file-kind nodes yield a source; the project and "Files" nodes give null, which disables
    // the file commands.
    return node && kind_of(node) == t_kind::file ? static_cast<t_soap_source *>(object_of(node)) : nullptr;
}
