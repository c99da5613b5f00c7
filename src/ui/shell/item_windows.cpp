/*
 * Fills the edit-frame registry so that each edit frame class name the object model uses maps to a
 * pair of window openers: one opens an item's editor and one runs the New Item dialog. The
 * registry also gets the explorer opener. windows_of builds both openers around one factory that
 * makes a frame of the template type, so every registration shares open_item_editor_window and
 * run_new_item_window and differs only in the frame it constructs.
 */
#include "item_windows.h"

#include "form_klient_explorer.h"
#include "ui/editors/edit_frame_registry.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/editors/frame_board_edit.h"
#include "ui/editors/frame_compiler_edit.h"
#include "ui/editors/frame_directory_edit.h"
#include "ui/editors/frame_environment.h"
#include "ui/editors/frame_generic_edit.h"
#include "ui/editors/frame_library_edit.h"
#include "ui/editors/frame_programmer_edit.h"
#include "ui/editors/frame_server_edit.h"
#include "ui/editors/frame_user_edit.h"

namespace {

template <class Frame>
t_edit_frame_windows windows_of()
{
    // The factory hands back a newly made frame under the given parent. Both lambdas capture the
    // same factory by value, so the pair still works after windows_of returns.
    const t_edit_frame_factory factory = [](QWidget *parent) -> Tfr_listable_edit_base * { return new Frame(parent); };
    return {[factory](const t_item_window_request &request) { open_item_editor_window(request, factory); },
            [factory](const t_item_window_request &request) { return run_new_item_window(request, factory); }};
}

} // namespace

void register_item_windows(t_edit_frame_registry &registry)
{
    // The string key must match the frame class name the object model passes with its requests. A
    // name with no entry leads to the "Internal Error" report in the UI services.
    registry.add(QStringLiteral("Tfr_generic_edit"), windows_of<Tfr_generic_edit>());
    registry.add(QStringLiteral("Tfr_server_edit"), windows_of<Tfr_server_edit>());
    registry.add(QStringLiteral("Tfr_user_edit"), windows_of<Tfr_user_edit>());
    registry.add(QStringLiteral("Tfr_directory_edit"), windows_of<Tfr_directory_edit>());
    registry.add(QStringLiteral("Tfr_document_edit"), windows_of<Tfr_document_edit>());
    registry.add(QStringLiteral("Tfr_library_edit"), windows_of<Tfr_library_edit>());
    registry.add(QStringLiteral("Tfr_board_edit"), windows_of<Tfr_board_edit>());
    registry.add(QStringLiteral("Tfr_compiler_edit"), windows_of<Tfr_compiler_edit>());
    registry.add(QStringLiteral("Tfr_environment"), windows_of<Tfr_environment>());
    registry.add(QStringLiteral("Tfr_programmer"), windows_of<Tfr_programmer>());
    // A bootloader has nothing beyond its name and description.
    registry.add(QStringLiteral("Tfr_bootloader"), windows_of<Tfr_generic_edit>());
    // The explorer is registered as a plain function rather than through windows_of, because it
    // takes a root item instead of an item request.
    registry.set_explorer(&open_explorer_window);
}
