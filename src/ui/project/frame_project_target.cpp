/*
 * Builds the targets panel: a tree with one root for the project and one child per target not
 * marked deleted, a toolbar, a "More.." menu, and a programmer chooser feeding a list of memory
 * rows. Every command comes from add_command, which keeps its action and enabling rule in
 * m_commands; update_actions reapplies the rules when the menu shows and after each command, and a
 * triggered action checks its rule again before running under run_guarded. A selection change
 * notifies on_target_selected, fills the chooser from the board's architecture in the catalogue,
 * and programmer_changed lists the chosen programmer's memory rows for that architecture. When
 * those programmers are destroyed, m_chooser_stale makes the next update_actions refill the
 * chooser.
 */
#include "frame_project_target.h"

#include "ui/common/fill_parent.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"
#include "ui/views/frame_class_combobox.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmers.h"
#include "model/ui_services.h"
#include "project/project_client.h"
#include "server/server_class.h"
#include "tables/display_text.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The root stores the project pointer in object_role and each child its target; built_role mirrors
// the target's built flag.
constexpr int object_role = Qt::UserRole;
constexpr int built_role = Qt::UserRole + 1;

t_soap_target *target_of(const QTreeWidgetItem *node)
{
    // Only nodes with a parent are targets: the root holds the project pointer in the same role,
    // and the parent check keeps it from being cast as a target.
    return node && node->parent() ? static_cast<t_soap_target *>(node->data(0, object_role).value<void *>()) : nullptr;
}

void set_target_node(QTreeWidgetItem *node, const t_soap_target &target)
{
    node->setText(0, Tfr_project_target::target_text(target));
    node->setData(0, built_role, target.is_built_ok);
    // The icon shows the built state: an apply icon when built, a no icon otherwise.
    node->setIcon(0, QApplication::style()->standardIcon(target.is_built_ok ? QStyle::SP_DialogApplyButton
                                                                            : QStyle::SP_DialogNoButton));
}

} // namespace

Tfr_project_target::Tfr_project_target(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_project_target"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_menu = named(new QMenu(this), "pop_targets");
    // Run needs no selected target to be enabled; run itself reports a missing target, programmer
    // or memory.
    ac_run = add_command("&Run", "ac_run", [this] { return not_busy(); }, [this] { run(); });
    ac_run->setShortcut(Qt::Key_F9);
    m_menu->addSeparator();
    add_command("&New", "ac_add_target", [] { return true; }, [this] { m_project->add_targets(); });
    m_menu->addSeparator();
    // The window's own keys do the same: the menu only shows them.
    QAction *ac_build = add_command("&Build\tCtrl+F9", "ac_build_target",
                                    [this] { return selected_target() && has_live_file() && not_busy(); },
                                    [this] { build(); });
    // The toolbar shows the short "Build" rather than the menu caption with its key text.
    ac_build->setIconText(QStringLiteral("Build"));
    add_command("Build &All\tCtrl+Shift+F9", "ac_build_all_targets",
                [this] { return not_busy() && has_live_target(); }, [this] { build_all(); });
    m_menu->addSeparator();
    ac_select_com_port = add_command("COM Po&rt", "ac_select_com_port",
                                     [this] { return selected_target() && not_busy(); }, [this] { select_com_port(); });
    add_command("&Save Hex", "ac_save_executable_locally", [this] { return selected_target() && not_busy(); },
                [this] { save_executable_locally(); });
    m_menu->addSeparator();
    // Repaints the nodes after editing, since the edit may change what target_text or the built
    // icon shows.
    add_command("Compiler &Options", "ac_modify_target", [this] { return selected_target() && not_busy(); },
                [this] { m_project->edit_target(*selected_target()); repaint_targets(); });
    add_command("&Board Information", "ac_board_info", [this] { return selected_target() != nullptr; },
                [this] { m_project->show_board_info(*selected_target()); });
    add_command("Pro&grammer Information", "ac_programmer_info", [this] { return selected_programmer() != nullptr; },
                [this] { selected_programmer()->show_editor(); });
    m_menu->addSeparator();
    add_command("Delete", "ac_remove_target", [this] { return selected_target() && not_busy(); },
                [this] { m_project->delete_target(*selected_target()); });
    add_command("Delete All", "ac_remove_all_targets", [this] { return not_busy() && has_live_target(); },
                [this] { m_project->delete_all_targets(); });

    // Keys and the toolbar only.
    ac_stop = add_command("Stop", "ac_stop", [] { return true; }, [this] { stop(); });
    // Stop has no rule, so Escape always reaches stop while a project is set.
    ac_stop->setShortcut(Qt::Key_Escape);
    ac_upload_eeprom = add_command("Upload \"&EEPROM\"", "ac_upload_eeprom", [this] {
        const t_soap_target *target = selected_target();
        // Enabled only for a built target whose outputs include "EEPROM", with an upload port,
        // while the project is idle.
        return target && m_project->has_output_memory(*target, QStringLiteral("EEPROM")) && !target->upload_port.isEmpty()
            && not_busy() && target->is_built_ok;
    }, [this] { upload_eeprom(); });
    ac_upload_eeprom->setShortcut(Qt::Key_F10);
    // Stop and Upload "EEPROM" leave the menu but stay in m_commands, so they still get window
    // keys and enabling.
    m_menu->removeAction(ac_stop);
    m_menu->removeAction(ac_upload_eeprom);
    // Each command is added to this widget with window context, so its key works anywhere in the
    // window that holds the panel.
    for (const t_command &command : m_commands) {
        command.action->setShortcutContext(Qt::WindowShortcut);
        addAction(command.action);
    }

    auto *tools = m_toolbar = named(new QToolBar(this), "tb_targets");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(ac_build);
    tools->addSeparator();
    tools->addAction(ac_run);
    // Kept so set_project can remove this separator together with Run for a library project.
    m_run_separator = tools->addSeparator();
    tools->addAction(ac_stop);
    tools->addSeparator();
    auto *more = named(new QToolButton(tools), "btn_more");
    more->setText(QStringLiteral("More.."));
    more->setMenu(m_menu);
    // The menu opens on press, and its aboutToShow refreshes the commands' enabling.
    more->setPopupMode(QToolButton::InstantPopup);
    tools->addWidget(more);
    connect(m_menu, &QMenu::aboutToShow, this, &Tfr_project_target::update_actions);
    layout->addWidget(tools);

    tv_projects = named(new QTreeWidget(this), "tv_projects");
    tv_projects->setHeaderHidden(true);
    // No expansion arrows and no collapsing: expandAll in set_project keeps every target visible.
    tv_projects->setRootIsDecorated(false);
    tv_projects->setItemsExpandable(false);
    tv_projects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_projects->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv_projects, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(tv_projects->viewport()->mapToGlobal(at)); });
    // The selected target is the tree's selection, which a mouse press changes after the current
    // item: the selection's change is the one to follow.
    connect(tv_projects, &QTreeWidget::itemSelectionChanged, this, [this] { run_guarded([this] { selection_changed(); }); });
    layout->addWidget(tv_projects, 1);

    gb_programmer = named(new QGroupBox(QStringLiteral("Upload using selected programmer"), this), "gb_programmer");
    new QVBoxLayout(gb_programmer);
    m_programmer_chooser = new Tfr_class_combobox(gb_programmer);
    // Any choice refills the memory list for the chosen programmer; the arguments are not used.
    m_programmer_chooser->on_select = [this](t_list_able *, Tfr_class_combobox::t_origin) { programmer_changed(); };
    layout->addWidget(gb_programmer);

    gb_memory = named(new QGroupBox(QStringLiteral("Upload to selected memory"), this), "gb_memory");
    auto *memory_layout = new QVBoxLayout(gb_memory);
    lv_memory = named(new QListWidget(gb_memory), "lv_memory");
    memory_layout->addWidget(lv_memory);
    // The box stays hidden, yet lv_memory is still filled and selected_memory still reads its
    // current row.
    gb_memory->hide();
    layout->addWidget(gb_memory);
    fill_parent(this);
}

Tfr_project_target::~Tfr_project_target()
{
    // Runs in the destructor body, while the chooser, a child widget, still exists.
    release();
}

QAction *Tfr_project_target::add_command(const char *caption, const char *name, std::function<bool()> enabled,
                                          std::function<void()> handler)
{
    auto *action = named(new QAction(QString::fromUtf8(caption), this), name);
    connect(action, &QAction::triggered, this, [this, enabled, handler] {
        // The rule is asked again: the state shown may be older than the project's.
        if (!m_project || !enabled())
            return;
        run_guarded(handler);
        // Reapplies every rule after the handler, since a command can change the busy state, the
        // targets or their built flags.
        update_actions();
    });
    // enabled was copied into the lambda above, so it can be moved into the list here.
    m_commands.push_back({action, std::move(enabled)});
    m_menu->addAction(action);
    return action;
}

void Tfr_project_target::update_actions()
{
    // Refills only once a catalogue exists again; the flag is cleared first, so a refill that
    // fails under run_guarded is not retried on every update.
    if (m_chooser_stale && m_project && m_project->server() && m_project->server()->catalogue()) {
        m_chooser_stale = false;
        run_guarded([this] { refresh_programmer_chooser(); });
    }
    for (const t_command &command : m_commands)
        command.action->setEnabled(m_project && command.enabled());
}

bool Tfr_project_target::not_busy() const
{
    return m_project && !m_project->is_busy();
}

bool Tfr_project_target::has_live_target() const
{
    return m_project && m_project->count_targets() > 0;
}

bool Tfr_project_target::has_live_file() const
{
    return m_project && m_project->count_files() > 0;
}

QString Tfr_project_target::target_text(const t_soap_target &target)
{
    // Board "Uno" with port "COM3" gives "Uno @ COM3"; an empty port gives just "Uno".
    QString text = target.object_field_board->name;
    if (!target.upload_port.isEmpty())
        text += QStringLiteral(" @ ") + target.upload_port;
    return display_safe_text(text);
}

void Tfr_project_target::set_project(t_project_client *project)
{
    m_project = project;
    tv_projects->clear();
    // A null project leaves the tree empty and returns before the programmer box and commands are
    // touched.
    if (!project)
        return;
    const bool is_library = project->project_header->is_library;
    gb_programmer->setVisible(!is_library);
    if (is_library) {
        // Out of the menu and the toolbar; the key stays with the panel (F9 still reaches Run).
        m_menu->removeAction(ac_run);
        m_menu->removeAction(ac_select_com_port);
        m_toolbar->removeAction(ac_run);
        m_toolbar->removeAction(m_run_separator);
    }
    QString name = project->project_header->name;
    // The root shows the name after its last backslash, or the whole name when there is none.
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    auto *root = new QTreeWidgetItem(tv_projects, QStringList{display_safe_text(name)});
    root->setData(0, object_role, QVariant::fromValue<void *>(project));
    root->setIcon(0, image_list_icon(project->get_image_index()));
    for (int i = 0; i < project->array_target->length(); ++i) {
        t_soap_target &target = project->array_target->get_item(i);
        // Targets marked deleted get no node, so the child index need not match the array index.
        if (target.is_deleted)
            continue;
        auto *node = new QTreeWidgetItem(root);
        node->setData(0, object_role, QVariant::fromValue<void *>(&target));
        set_target_node(node, target);
    }
    tv_projects->expandAll();
    // setCurrentItem selects the first target, and that selection change runs selection_changed to
    // fill the chooser.
    select_first_target();
    update_actions();
}

t_soap_target *Tfr_project_target::selected_target() const
{
    return target_of(tv_projects->selectedItems().value(0));
}

void Tfr_project_target::add_target_node(t_soap_target *target)
{
    QTreeWidgetItem *root = tv_projects->topLevelItem(0);
    // Without a root (no project shown) or a target, nothing is added.
    if (!root || !target)
        return;
    auto *node = new QTreeWidgetItem(root);
    node->setData(0, object_role, QVariant::fromValue<void *>(target));
    set_target_node(node, *target);
    root->setExpanded(true);
    // The new target becomes the selection and is scrolled into view.
    tv_projects->setCurrentItem(node);
    tv_projects->scrollToItem(node);
}

void Tfr_project_target::remove_target_node(t_soap_target *target)
{
    QTreeWidgetItem *root = tv_projects->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (target_of(root->child(i)) == target) {
            // takeChild detaches the node before it is deleted; only the first node for the target
            // is removed.
            delete root->takeChild(i);
            return;
        }
    }
}

void Tfr_project_target::select_first_target()
{
    QTreeWidgetItem *root = tv_projects->topLevelItem(0);
    if (root && root->childCount() > 0)
        tv_projects->setCurrentItem(root->child(0));
}

void Tfr_project_target::repaint_targets()
{
    QTreeWidgetItem *root = tv_projects->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (const t_soap_target *target = target_of(root->child(i)))
            set_target_node(root->child(i), *target);
    }
    // Built flags may have changed, which the EEPROM rule reads.
    update_actions();
}

void Tfr_project_target::selection_changed()
{
    // The callback is told first, then the chooser and memory list follow the new target.
    if (on_target_selected)
        on_target_selected(selected_target());
    refresh_programmer_chooser();
    update_actions();
}

void Tfr_project_target::refresh_programmer_chooser()
{
    const t_soap_target *target = selected_target();
    t_installed_data *catalogue = m_project && target ? m_project->get_catalogue() : nullptr;
    if (!catalogue)
        return;
    // The board is looked up in the catalogue by the target's board key, and its architecture owns
    // the "programmers" container.
    const auto *board = qobject_cast<t_board *>(catalogue->boards()->find_key(target->object_field_board->key));
    t_environment *environment = board ? board->architecture() : nullptr;
    // Without a catalogue, target, board or architecture the chooser keeps what it showed.
    if (!environment)
        return;
    auto *programmers = qobject_cast<t_node_able *>(environment->subs()->find_by_name(QStringLiteral("programmers")));
    m_programmer_chooser->set_container(programmers);
    // Preselects the board's own programmer, then programmer_changed refills the memory rows.
    m_programmer_chooser->select_node(board->programmer());
    programmer_changed();
    // Saving the server rebuilds its catalogue and frees these programmers: the chooser then
    // shows the new catalogue's once it is there (update_actions looks).
    disconnect(m_catalogue_watch);
    if (programmers)
        m_catalogue_watch = connect(programmers, &QObject::destroyed, this, [this] { m_chooser_stale = true; });
}

void Tfr_project_target::programmer_changed()
{
    // Cleared first, so a missing programmer or board leaves an empty list and selected_memory
    // gives null.
    lv_memory->clear();
    const t_programmer *programmer = selected_programmer();
    const t_soap_target *target = selected_target();
    t_installed_data *catalogue = m_project && target ? m_project->get_catalogue() : nullptr;
    const auto *board = catalogue ? qobject_cast<t_board *>(catalogue->boards()->find_key(target->object_field_board->key))
                                  : nullptr;
    if (!programmer || !board)
        return;
    const t_environment *environment = board->architecture();
    for (int i = 0; i < programmer->settings()->count(); ++i) {
        auto *row = qobject_cast<t_programmer_flags *>(programmer->settings()->item(i));
        // Only rows for the board's architecture are listed.
        if (!row || row->environment() != environment)
            continue;
        auto *item = new QListWidgetItem(t_programmer_flags::memory_names().value(row->memory_type()), lv_memory);
        item->setData(Qt::UserRole, QVariant::fromValue<void *>(row));
        // The row of memory type 0 becomes current.
        if (row->memory_type() == 0)
            lv_memory->setCurrentItem(item);
    }
}

t_programmer *Tfr_project_target::selected_programmer() const
{
    return qobject_cast<t_programmer *>(m_programmer_chooser->selected_node());
}

t_programmer_flags *Tfr_project_target::selected_memory() const
{
    const QListWidgetItem *item = lv_memory->currentItem();
    // Reads the row pointer stored in Qt::UserRole by programmer_changed.
    return item ? static_cast<t_programmer_flags *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

void Tfr_project_target::release()
{
    if (m_programmer_chooser)
        m_programmer_chooser->release();
}

void Tfr_project_target::run()
{
    t_soap_target *target = selected_target();
    // Checks go in order: a target, a build if needed, a programmer, then a memory row; each
    // missing one beeps, explains and stops.
    if (!target) {
        ui_services().beep();
        ui_services().show_information(QStringLiteral("Please select a target before uploading.."));
        return;
    }
    // A failed build stops the upload.
    if (!build_when_needed(*target))
        return;
    t_programmer *programmer = selected_programmer();
    if (!programmer) {
        ui_services().beep();
        ui_services().show_information(QStringLiteral("Please select a programmer before uploading.."));
        return;
    }
    t_programmer_flags *settings = selected_memory();
    if (!settings) {
        ui_services().beep();
        ui_services().show_information(QStringLiteral("Please select memory-type before uploading.."));
        return;
    }
    m_project->upload_with_programmer(*target, *programmer, *settings);
    // The upload can change a target's state, so the nodes are repainted.
    repaint_targets();
}

void Tfr_project_target::build()
{
    m_project->build_target(*selected_target());
    repaint_targets();
    // Pending events are processed before returning, so the repainted nodes are handled at once.
    QCoreApplication::processEvents();
}

void Tfr_project_target::build_all()
{
    m_project->build_all_targets(true);
    repaint_targets();
}

void Tfr_project_target::stop()
{
    // Clears the continue flag before stopping the running execution.
    m_project->set_do_continue(false);
    m_project->stop_execution();
}

void Tfr_project_target::select_com_port()
{
    // Repaints only when the project reports that a port was chosen.
    if (m_project->select_com_port(*selected_target()))
        repaint_targets();
}

void Tfr_project_target::save_executable_locally()
{
    m_project->save_hex(*selected_target());
}

void Tfr_project_target::upload_eeprom()
{
    t_soap_target &target = *selected_target();
    if (!build_when_needed(target))
        return;
    m_project->upload_memory(target, QStringLiteral("EEPROM"));
    repaint_targets();
}

bool Tfr_project_target::build_when_needed(t_soap_target &target)
{
    // A target that needs no build passes at once.
    if (!m_project->needs_build(target))
        return true;
    m_project->build_target(target);
    // Repainted before the result is read from the target's own built flag.
    repaint_targets();
    // A failed build has shown its own output.
    return target.is_built_ok;
}
