#pragma once

#include "model/menu_entry.h"

#include <memory>

class QMenu;
class QWidget;

// Turns a menu description of the object model into real menu entries: the captions, the
// pictures of the shared image list, the enabled states, the separators and the sub-menus.
// Invisible entries are left out; clicking an entry runs its action.
void fill_menu(QMenu &menu, const t_menu &entries);

// A new popup menu holding the entries.
std::unique_ptr<QMenu> build_menu(const t_menu &entries, QWidget *parent = nullptr);
