/*
 * Combines a class tree with a list of the selected node's children, under a path box with Go and
 * Up. Selecting a node in the tree drives the list and the path box. Opening a node in the list
 * selects it in the tree, and opening anything else goes to on_open. Typed paths go through
 * goto_path, which treats a last part that has an extension as the name of a list item.
 */
#include "frame_tree_and_list.h"

#include "frame_class_list_with_tools.h"
#include "frame_class_tree.h"
#include "ui/common/action_button.h"
#include "ui/common/fill_parent.h"
#include "ui/common/form_style.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"

#include "model/node_able.h"
#include "tables/display_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Whether the last part of a path has an extension: a dot followed by text.
bool has_extension(const QString &last_part)
{
    // "file.txt" has an extension; "dir." (dot last) and "dir" (no dot) do not.
    const qsizetype dot = last_part.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot + 1 < last_part.size();
}

} // namespace

Tfr_tree_and_list::Tfr_tree_and_list(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_tree_and_list"));
    fill_parent(this);
    setAutoFillBackground(true);
    QPalette money_green = palette();
    money_green.setColor(QPalette::Window, color_from_bgr(0xC0DCC0));
    setPalette(money_green);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *pnl_top = named(new QWidget(this), "pnl_top");
    auto *top_row = new QHBoxLayout(pnl_top);
    top_row->setContentsMargins(0, 0, 0, 0);
    e_path = named(new QLineEdit(pnl_top), "e_path");
    ac_go = named(new QAction(image_list_icon(0), QStringLiteral("Go"), this), "ac_go");
    ac_up = named(new QAction(image_list_icon(59), QStringLiteral("Up"), this), "ac_up");
    top_row->addWidget(e_path, 1);
    top_row->addWidget(make_action_tool_button(ac_go, pnl_top));
    top_row->addWidget(make_action_tool_button(ac_up, pnl_top));
    layout->addWidget(pnl_top);
    connect(ac_go, &QAction::triggered, this, [this] { run_guarded([this] { goto_path(e_path->text()); }); });
    // Pressing Return in the path box triggers Go.
    connect(e_path, &QLineEdit::returnPressed, ac_go, &QAction::trigger);
    connect(ac_up, &QAction::triggered, this, [this] { run_guarded([this] { go_up(); }); });

    Splitter1 = named(new QSplitter(Qt::Horizontal, this), "Splitter1");
    pnl_tree = named(new QWidget(Splitter1), "pnl_tree");
    Splitter1->addWidget(pnl_tree);
    pnl_list = named(new QWidget(Splitter1), "pnl_list");
    Splitter1->addWidget(pnl_list);
    // Extra width is shared between the tree and the list in the ratio 2 to 3.
    Splitter1->setStretchFactor(0, 2);
    Splitter1->setStretchFactor(1, 3);
    layout->addWidget(Splitter1, 1);

    m_tree = new Tfr_class_tree(pnl_tree);
    m_tree->on_node_selected = [this](t_list_able *object) { tree_selected(object); };
    m_tree->on_selection_renamed = [this](t_list_able *object) {
        show_path();
        if (on_selection_renamed)
            on_selection_renamed(object);
    };
    // The list's open event goes to list_opened; the second event is left empty.
    m_list = Tfr_class_list::create_with_events<Tfr_class_list_with_tools>(
        pnl_list, [this](t_list_able *object) { list_opened(object); }, {});

    // The host frame starts hidden, at the end of the list panel's layout.
    pnl_host_file_action_frame = named(new QWidget(pnl_list), "pnl_host_file_action_frame");
    pnl_list->layout()->addWidget(pnl_host_file_action_frame);
    pnl_host_file_action_frame->hide();
}

Tfr_tree_and_list::~Tfr_tree_and_list()
{
    done();
}

void Tfr_tree_and_list::done()
{
    // Both the tree and the list stop hearing of changes.
    m_tree->done();
    m_list->unsubscribe();
}

void Tfr_tree_and_list::show_path()
{
    e_path->setText(display_safe_text(m_tree->get_selected_path()));
}

void Tfr_tree_and_list::tree_selected(t_list_able *object)
{
    show_path();
    // An object that is not a t_node_able reaches set_node as null.
    if (object)
        m_list->set_node(qobject_cast<t_node_able *>(object));
    else
        m_list->show_node(nullptr);
    if (on_select)
        on_select(object);
}

void Tfr_tree_and_list::list_opened(t_list_able *object)
{
    if (qobject_cast<t_node_able *>(object)) {
        m_tree->select_object(object);
        return;
    }
    if (on_open)
        on_open(object);
}

void Tfr_tree_and_list::set_root(t_list_able *object)
{
    // The same object again is ignored before it reaches the tree.
    if (object == m_root)
        return;
    m_root = object;
    m_tree->set_root(object);
}

QString Tfr_tree_and_list::get_path() const
{
    return m_tree->get_selected_path();
}

bool Tfr_tree_and_list::goto_path(const QString &path)
{
    // For "/root/dir/file.txt", normalised becomes "\root\dir\file.txt" and last_part becomes
    // "file.txt". A path with no separator gives cut -1, so the whole path is the last part and
    // the folder part is empty.
    const QString normalised = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    const qsizetype cut = normalised.lastIndexOf(QLatin1Char('\\'));
    const QString last_part = normalised.mid(cut + 1);
    if (!has_extension(last_part))
        return m_tree->select_path(path);
    // The folder part is selected first so that the list shows its children; an empty folder part
    // selects the root.
    if (!m_tree->select_path(normalised.left(std::max<qsizetype>(cut, 0))))
        return false;
    if (m_list->select_by_name(last_part))
        return true;
    // A node whose name has a dot ("tcp:127.0.0.1:55544") is a node, not a file.
    return m_tree->select_path(path) && m_tree->get_selected_path().endsWith(QLatin1Char('\\') + last_part);
}

void Tfr_tree_and_list::go_up()
{
    m_tree->select_parent();
}

int Tfr_tree_and_list::get_selected_count() const
{
    return m_list->get_selected_count();
}

t_list_able *Tfr_tree_and_list::get_selected_list_object() const
{
    return m_list->get_selected_object();
}

t_list_able *Tfr_tree_and_list::get_selected_list_item(int index) const
{
    return m_list->get_selected_item(index);
}

void Tfr_tree_and_list::select_tree_object(t_list_able *object)
{
    m_tree->select_object(object);
}

void Tfr_tree_and_list::set_on_list_select(t_object_event event)
{
    // Replaces any earlier list selection handler.
    m_list->on_select = std::move(event);
}
