#pragma once

#include "model/ui_services.h"

#include <QHash>
#include <QString>

#include <functional>

class t_list_able;
class t_list_of_nodes;

// What the core asked for when it wants an item's window: the list, the item, the class of
// the edit frame to host and the list's operations. The editor also gets its placement; the
// new-item window has no can-edit test and no placement.
struct t_item_window_request
{
    t_list_of_nodes *list = nullptr;
    t_list_able *item = nullptr;
    QString frame_class;
    t_item_operation save_operation;
    t_item_operation can_edit;
    t_editor_bounds bounds;
};

// How the windows of one edit frame class open: the item editor (a viewer the can-edit test may
// turn into an editor, or the window already showing the item brought forward) and the modal
// new-item window, which answers true when the user saved and the save operation accepted.
struct t_edit_frame_windows
{
    std::function<void(const t_item_window_request &)> open_editor;
    std::function<bool(const t_item_window_request &)> run_new_item;
};

// The item windows the UI services can open, by the class names the object model gives its
// items' edit frames ("Tfr_server_edit", "Tfr_generic_edit", ...), and the explorer window. A
// new editor registers in one line:
//
//     services.frames().add(QStringLiteral("Tfr_server_edit"), server_edit_windows());
class t_edit_frame_registry
{
public:
    using t_explorer_opener = std::function<void(t_list_able *root)>;

    // Registers (or replaces) the windows of a frame class.
    void add(const QString &frame_class, t_edit_frame_windows windows);
    // The windows of a frame class; none when no one registered it.
    const t_edit_frame_windows *find(const QString &frame_class) const;

    // The explorer window rooted at an item; none until one is registered.
    void set_explorer(t_explorer_opener opener) { m_explorer = std::move(opener); }
    const t_explorer_opener &explorer() const { return m_explorer; }

private:
    QHash<QString, t_edit_frame_windows> m_frames;
    t_explorer_opener m_explorer;
};
