#pragma once

#include <QString>

#include <functional>
#include <vector>

// A popup menu as the object model describes it. Items and nodes build these; the UI turns
// them into real menus. An entry with children is a sub-menu; a separator ignores the rest.
struct t_menu_entry
{
    QString caption;
    int picture = -1; // index into the shared image list; -1 for none
    bool enabled = true;
    bool visible = true;
    bool separator = false;
    std::function<void()> action; // run when the entry is clicked; may be empty
    std::vector<t_menu_entry> children;

    static t_menu_entry make_separator()
    {
        t_menu_entry entry;
        entry.separator = true;
        return entry;
    }
};

// The top level of a popup menu.
using t_menu = std::vector<t_menu_entry>;
