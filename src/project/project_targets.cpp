// The targets of the open project, its registration as a user library and its build options.
#include "project_client.h"

#include "project_busy_guard.h"
#include "project_paths.h"

#include "model/base_app.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/build_option_sets.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/libraries/client_library.h"
#include "tables/utility_routines.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "server/root_account_class.h"

#include <exception>

// Each chosen board gets its architecture's default compiler, or null when the board has no
// architecture; rows that are not boards are skipped. Returns true once the user makes a choice,
// even if no target was added.
bool t_project_client::add_targets()
{
    t_node_able *boards = catalogue_group(QStringLiteral("boards"));
    t_chosen_items chosen;
    if (!boards || !ui_services().choose_from_list(boards, chosen))
        return false;
    for (t_list_able *item : chosen.rows) {
        const auto *board = qobject_cast<const t_board *>(item);
        if (!board)
            continue;
        const t_environment *architecture = board->architecture();
        add_target_for_board(*board, architecture ? architecture->default_compiler() : nullptr);
    }
    return true;
}

t_soap_target *t_project_client::add_target_for_board(const t_board &board, const t_compiler *compiler)
{
    // A board already used by a live target is not added again; deleted targets do not block it.
    for (int i = 0; i < array_target->length(); ++i) {
        const t_soap_target &target = array_target->get_item(i);
        if (!target.is_deleted && target.object_field_board->key == board.key())
            return nullptr;
    }
    // No set where the board's chain to its architecture breaks, or the architecture has none
    // for the compiler.
    const t_file_flag_define *build_data = find_board_build_data(board, compiler);
    if (!build_data) {
        ui_services().show_information(QStringLiteral("No build data defined"));
        return nullptr;
    }
    // The new target gets the board's build settings from the catalogue, then stores the board's
    // and compiler's key and name.
    t_soap_target &target = array_target->append();
    build_data->fill_defined_build(*target.defined_build, board);
    target.object_field_board->key = board.key();
    target.object_field_board->name = board.name();
    target.object_field_compiler->key = compiler->key();
    target.object_field_compiler->name = compiler->name();
    if (m_window)
        m_window->add_target_node(&target);
    set_modified(true);
    return &target;
}

void t_project_client::delete_target(t_soap_target &target)
{
    if (!ui_services().confirm(QStringLiteral("Delete Target : ") + target.object_field_board->name))
        return;
    target.is_deleted = true;
    if (m_window)
        m_window->remove_item_node(&target);
    set_modified(true);
}

void t_project_client::delete_all_targets()
{
    if (!ui_services().confirm(QStringLiteral("Remove all targets from project?")))
        return;
    // Walks from the end. Every record, already deleted or not, has its node removed and is marked
    // deleted, and the records stay in array_target.
    for (int i = array_target->length() - 1; i >= 0; --i) {
        t_soap_target &target = array_target->get_item(i);
        if (m_window)
            m_window->remove_item_node(&target);
        target.is_deleted = true;
        set_modified(true);
    }
}

void t_project_client::edit_target(t_soap_target &target)
{
    t_build_options_request request;
    request.defined_build = target.defined_build.get();
    request.target = &target;
    request.catalogue = get_catalogue();
    request.language = language();
    // Captures the target by reference, so the callback must not outlive it. Each change marks the
    // target modified and not built, so it needs a new build.
    request.on_changed = [this, &target] {
        target.is_modified = true;
        target.is_built_ok = false;
        set_modified(true);
    };
    ui_services().edit_target_dialog(request);
}

void t_project_client::edit_build_options()
{
    t_build_options_request request;
    request.defined_build = project_header->defined_build.get();
    request.catalogue = get_catalogue();
    request.language = language();
    request.on_changed = [this] { set_modified(true); };
    ui_services().project_build_options_dialog(request);
}

bool t_project_client::select_com_port(t_soap_target &target)
{
    QString port = target.upload_port;
    // Nothing changes when the user cancels or picks the port already set; true means the port was
    // changed.
    if (!ui_services().select_com_port(port) || port == target.upload_port)
        return false;
    set_modified(true);
    target.upload_port = port;
    return true;
}

int t_project_client::count_targets() const
{
    int count = 0;
    for (int i = 0; i < array_target->length(); ++i)
        count += array_target->get_item(i).is_deleted ? 0 : 1;
    return count;
}

void t_project_client::show_board_info(const t_soap_target &target)
{
    const t_installed_data *catalogue = get_catalogue();
    if (!catalogue)
        return;
    // Looks the board up by the key stored on the target, so a board gone from the catalogue
    // brings the message instead.
    if (t_list_able *board = catalogue->boards()->find_key(target.object_field_board->key))
        board->show_editor();
    else
        ui_services().show_information(QStringLiteral("Cannot locate any board information"));
}

// Matches the account's user libraries by the project header's key; nullptr when there is no root
// account or no match.
t_list_able *t_project_client::find_registered_library() const
{
    const t_root_account *owner = root_account();
    const t_list_of_nodes *libraries = owner ? owner->user_libraries() : nullptr;
    for (int i = 0; libraries && i < libraries->count(); ++i) {
        if (libraries->item(i)->key() == project_header->key)
            return libraries->item(i);
    }
    return nullptr;
}

bool t_project_client::register_library()
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return false;
    // The header extension follows the first source record: ".bh" when there are no live files or
    // it is a basic source, ".h" otherwise.
    const bool basic = count_files() == 0 || is_basic_source_file(array_source->get_item(0).name);
    const QString name = file_title(file_title(project_header->name)); // x.y.project gives x
    try {
        t_root_account &owner = account();
        auto library = std::make_unique<t_client_library>(owner.log_handler());
        library->set_key(project_header->key);
        library->set_name(name);
        library->set_root(project_header->name);
        library->set_header_filename(name + (basic ? QStringLiteral(".bh") : QStringLiteral(".h")));
        library->set_description(name);
        library->set_account_key(owner.key());
        const std::unique_ptr<t_soap_system_library> record = soap_system_library_from(*library);
        // The library goes to the server first. Only on success is it added to the account's tree
        // and opened for editing, so a refusal leaves the account unchanged.
        if (!new_service()->exec_register_library(*m_project_message, *record)) {
            ui_services().show_error(QStringLiteral("Server error code: ")
                                     + QString::number(m_project_message->error_number));
            return false;
        }
        // Ownership of the library passes to the account here.
        t_list_able *added = owner.add_child(std::move(library));
        owner.user_libraries()->edit_item(added);
    } catch (const std::exception &e) {
        ui_services().show_exception(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
