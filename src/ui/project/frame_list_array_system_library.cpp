/*
 * Shows a project's system libraries as a list in link order and edits them through a private
 * working copy of the project's library array. set_project fills the working copy and refresh_list
 * rebuilds the rows from it; each row keeps the index of its record, so selection, summary and
 * moves reach the record directly. Adding, removing and reordering change the working copy, and
 * write_back then replaces the project's array with the live records and marks the project
 * modified. Removed records stay in the working copy flagged is_deleted and records are only
 * appended, so a record's index never changes while the working copy lives.
 */
#include "frame_list_array_system_library.h"

#include "ui/common/fill_parent.h"
#include "ui/common/flow_tool_bar.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"
#include "ui/common/report_list.h"

#include "model/base_app.h"
#include "model/catalogue/installed_data.h"
#include "model/libraries/library_common_base.h"
#include "model/ui_services.h"
#include "project/project_client.h"
#include "server/root_account_class.h"
#include "tables/display_text.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

Tfr_list_array_system_library::Tfr_list_array_system_library(QWidget *parent, bool summary_shown)
    : QWidget(parent)
    , m_working(std::make_unique<t_soap_array_system_library>())
{
    setObjectName(QStringLiteral("fr_list_array_system_library"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *ac_add_my_library = named(new QAction(image_list_icon(512), QStringLiteral("Add My Library"), this),
                                    "ac_add_my_library");
    ac_delete = named(new QAction(image_list_icon(429), QStringLiteral("Remove"), this), "ac_delete");
    auto *ac_add_system = named(new QAction(image_list_icon(791), QStringLiteral("Add System Library"), this),
                                "ac_add_system_archive");
    ac_move_up = named(new QAction(QStringLiteral("Move up"), this), "ac_move_up");
    ac_move_down = named(new QAction(QStringLiteral("Move down"), this), "ac_move_down");
    ac_move_up->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    ac_move_down->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(ac_add_my_library, &QAction::triggered, this, [this] { run_guarded([this] { add_my_library(); }); });
    connect(ac_add_system, &QAction::triggered, this, [this] { run_guarded([this] { add_system_library(); }); });
    connect(ac_delete, &QAction::triggered, this, [this] { run_guarded([this] { remove_selected(); }); });
    connect(ac_move_up, &QAction::triggered, this, &Tfr_list_array_system_library::move_up);
    connect(ac_move_down, &QAction::triggered, this, &Tfr_list_array_system_library::move_down);

    auto *tools = named(new t_flow_tool_bar(this), "tb_libraries");
    tools->set_button_style(Qt::ToolButtonTextBesideIcon);
    tools->add_action(ac_add_my_library);
    tools->add_action(ac_delete);
    tools->add_action(ac_add_system);
    // The up-down control of the link order.
    for (const auto &[arrow, name, step] : {std::tuple{u'\u25b2', "ac_order_up", -1}, std::tuple{u'\u25bc', "ac_order_down", 1}}) {
        auto *order = named(new QAction(QString(QChar(arrow)), this), name);
        order->setToolTip(QStringLiteral("Adjust link order"));
        // The init-capture copies step, because structured bindings can't be captured directly
        // before C++20; ▲ passes -1 and ▼ passes 1 to move.
        connect(order, &QAction::triggered, this, [this, step = step] { move(step); });
        tools->add_action(order);
    }
    tools->add_separator();
    layout->addWidget(tools);

    lv_include = named(new t_report_list(QStringLiteral("Name"), this), "lv_include");
    lv_include->setContextMenuPolicy(Qt::CustomContextMenu);
    // The move keys act only while the list has the focus.
    ac_move_up->setShortcutContext(Qt::WidgetShortcut);
    ac_move_down->setShortcutContext(Qt::WidgetShortcut);
    // The actions are added to the list so their widget shortcuts fire: a widget-context shortcut
    // only works for an action placed on the focused widget.
    lv_include->addAction(ac_move_up);
    lv_include->addAction(ac_move_down);
    auto *menu = named(new QMenu(this), "pop_libraries");
    menu->addAction(ac_add_my_library);
    menu->addAction(ac_add_system);
    menu->addAction(ac_move_up);
    menu->addAction(ac_move_down);
    menu->addSeparator();
    menu->addAction(ac_delete);
    // The menu is popped up at the click, mapped from viewport coordinates to the screen.
    connect(lv_include, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(lv_include->viewport()->mapToGlobal(at)); });
    // Each change of the current row refreshes the read-only summary and which actions are
    // enabled.
    connect(lv_include, &t_report_list::current_row_changed, this, [this] {
        this->show_summary();
        update_actions();
    });
    layout->addWidget(lv_include, 1);

    gb_summary = named(new QGroupBox(QStringLiteral("Library Information"), this), "gb_summary");
    auto *form = new QFormLayout(gb_summary);
    le_header_filename = named(new QLineEdit(gb_summary), "le_header_filename");
    le_header_filename->setReadOnly(true);
    m_description = named(new QPlainTextEdit(gb_summary), "m_description");
    m_description->setReadOnly(true);
    m_description->setMaximumHeight(80);
    form->addRow(QStringLiteral("Header File"), le_header_filename);
    form->addRow(QStringLiteral("Description"), m_description);
    // The summary box is built either way; summary_shown only decides whether it is visible.
    gb_summary->setVisible(summary_shown);
    layout->addWidget(gb_summary);
    // Run once on the empty list, so Remove and the moves start disabled.
    update_actions();
    fill_parent(this);
}

Tfr_list_array_system_library::~Tfr_list_array_system_library() = default;

void Tfr_list_array_system_library::set_project(t_project_client *project)
{
    // Setting the same project again keeps the working copy, with its deleted records and current
    // row, rather than rereading the project.
    if (project == m_project)
        return;
    m_project = project;
    // Each record is copied whole with assign and made live, even one flagged deleted in the
    // project; the project's own records are not edited here.
    m_working = std::make_unique<t_soap_array_system_library>();
    const t_soap_array_system_library &libraries = *project->project_header->defined_build->array_system_library;
    for (int i = 0; i < libraries.length(); ++i) {
        t_soap_system_library &copy = m_working->append();
        copy.assign(libraries.get_item(i));
        copy.is_deleted = false;
    }
    refresh_list();
}

void Tfr_list_array_system_library::refresh_list()
{
    // Updates stay off while the rows are rebuilt, so the list repaints once.
    lv_include->setUpdatesEnabled(false);
    lv_include->clear();
    for (int i = 0; i < m_working->length(); ++i) {
        const t_soap_system_library &record = m_working->get_item(i);
        if (record.is_deleted)
            continue;
        // A row's data is the record's index in the working copy, not its row number: with record
        // 1 deleted, records 0, 2 and 3 show as rows 0, 1 and 2 holding 0, 2 and 3.
        lv_include->add_row(display_safe_text(record.name), i);
    }
    lv_include->setUpdatesEnabled(true);
    // The selection always returns to the first row; move sets it again after calling this.
    if (lv_include->row_count() > 0)
        lv_include->set_current_row(0);
    show_summary();
    update_actions();
}

t_soap_system_library *Tfr_list_array_system_library::selected_library() const
{
    // No current row gives null; otherwise the row data indexes the working copy, so the pointer
    // is to the working record, not the project's.
    const int row = lv_include->current_row();
    return row >= 0 ? &m_working->get_item(lv_include->row_data(row)) : nullptr;
}

void Tfr_list_array_system_library::show_summary()
{
    const t_soap_system_library *record = selected_library();
    le_header_filename->setText(record ? display_safe_text(record->header_filename) : QString());
    m_description->setPlainText(record ? record->description : QString());
}

void Tfr_list_array_system_library::update_actions()
{
    // Move up stays enabled on the first row, where move then beeps; move down needs a row below
    // the current one.
    const int row = lv_include->current_row();
    ac_delete->setEnabled(row >= 0);
    ac_move_up->setEnabled(row >= 0);
    ac_move_down->setEnabled(row >= 0 && row < lv_include->row_count() - 1);
}

void Tfr_list_array_system_library::add_library(const t_list_able &library)
{
    // Duplicates are looked for among live records only, so a library removed earlier is added
    // again as a new record at the end.
    for (int i = 0; i < m_working->length(); ++i) {
        const t_soap_system_library &record = m_working->get_item(i);
        if (!record.is_deleted && record.key == library.key())
            return;
    }
    t_soap_system_library &record = m_working->append();
    // A library type that can fill a whole record does so; any other list item supplies only key,
    // name and description.
    if (const auto *known = qobject_cast<const t_library_common_base *>(&library)) {
        known->to_soap(record);
    } else {
        record.key = library.key();
        record.name = library.name();
        record.description = library.description();
    }
    record.is_deleted = false;
    // Nothing reaches the project here; add_chosen writes back once after adding every chosen
    // library.
    refresh_list();
}

void Tfr_list_array_system_library::remove_library(const QString &key)
{
    // Only the flag changes, so indices and the rows holding them stay valid; callers write back
    // and refresh themselves.
    for (int i = 0; i < m_working->length(); ++i) {
        t_soap_system_library &record = m_working->get_item(i);
        if (!record.is_deleted && record.key == key) {
            record.is_deleted = true;
            return;
        }
    }
}

void Tfr_list_array_system_library::write_back()
{
    // Without a project there is nowhere to write, and the working copy is left as it is.
    if (!m_project)
        return;
    t_soap_array_system_library &libraries = *m_project->project_header->defined_build->array_system_library;
    // The window's item nodes for the project's current records are removed while those records
    // still exist; set_length(0) drops them next.
    if (t_base_app *window = m_project->window()) {
        for (int i = 0; i < libraries.length(); ++i)
            window->remove_item_node(&libraries.get_item(i));
    }
    libraries.set_length(0);
    // Live records are copied back in working-copy order, which becomes the link order.
    for (int i = 0; i < m_working->length(); ++i) {
        const t_soap_system_library &record = m_working->get_item(i);
        if (!record.is_deleted)
            libraries.append().assign(record);
    }
    m_project->set_modified(true);
}

void Tfr_list_array_system_library::add_chosen(t_node_able *node)
{
    t_chosen_items chosen;
    // A null node, a cancelled choice or an empty one adds nothing and writes nothing back.
    if (!node || !ui_services().choose_from_list(node, chosen) || chosen.rows.empty())
        return;
    for (const t_list_able *library : chosen.rows)
        add_library(*library);
    write_back();
}

void Tfr_list_array_system_library::add_my_library()
{
    // Without a project or an account the node is null and add_chosen returns at once.
    t_root_account *account = m_project ? m_project->root_account() : nullptr;
    add_chosen(account ? account->library_container() : nullptr);
}

void Tfr_list_array_system_library::add_system_library()
{
    t_installed_data *catalogue = m_project ? m_project->get_catalogue() : nullptr;
    // The system libraries are the catalogue child named system_libraries; if it is missing or not
    // a node, the cast gives null and nothing is added.
    add_chosen(catalogue ? qobject_cast<t_node_able *>(catalogue->subs()->find_by_name(QStringLiteral("system_libraries")))
                         : nullptr);
}

void Tfr_list_array_system_library::remove_selected()
{
    const t_soap_system_library *record = selected_library();
    if (!record)
        return;
    // remove_library marks the first live record with that key, which is the selected one as long
    // as live keys are unique, as add_library keeps them.
    remove_library(record->key);
    m_project->set_modified(true);
    write_back();
    // Rebuilt after writing back, so the removed row disappears and the first row becomes current.
    refresh_list();
}

void Tfr_list_array_system_library::move_up()
{
    move(-1);
}

void Tfr_list_array_system_library::move_down()
{
    move(1);
}

void Tfr_list_array_system_library::move(int step)
{
    const int row = lv_include->current_row();
    const int other = row + step;
    // No selection, or a neighbour outside the rows (the first row moving up, the last moving
    // down), only beeps.
    if (row < 0 || other < 0 || other >= lv_include->row_count()) {
        ui_services().beep();
        return;
    }
    // Rows show live records only, so the neighbouring row is the neighbouring live record,
    // whatever removed records lie between them in the working copy.
    t_soap_system_library &here = m_working->get_item(lv_include->row_data(row));
    t_soap_system_library &there = m_working->get_item(lv_include->row_data(other));
    // The two records exchange contents through a clone, not places, so each row's index still
    // names the same slot. Example: rows 0 and 1 hold indices 0 and 2, current row 1, step -1:
    // records 2 and 0 swap contents and row 0 becomes current.
    const std::unique_ptr<t_soap_record> swap = here.clone();
    here.assign(there);
    there.assign(*swap);
    // Written back before the refresh, and the moved record is reselected afterwards because
    // refresh_list selects the first row.
    write_back();
    refresh_list();
    lv_include->set_current_row(other);
    lv_include->setFocus();
}

void Tfr_list_array_system_library::release()
{
    // After this, no method that reads the working copy, such as refresh_list or write_back, may
    // run.
    m_working.reset();
}
