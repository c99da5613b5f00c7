/*
 * Walks a menu description recursively, adding each visible entry to a QMenu as a separator, a
 * sub-menu or an action with its image-list icon and enabled state. build_menu wraps this in a new
 * popup that the caller owns.
 */
#include "menu_builder.h"

#include "image_list.h"

#include <QAction>
#include <QMenu>

void fill_menu(QMenu &menu, const t_menu &entries)
{
    for (const t_menu_entry &entry : entries) {
        if (!entry.visible)
            continue;
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        // An entry with children becomes a sub-menu, and its own action is never connected.
        if (!entry.children.empty()) {
            QMenu *sub = menu.addMenu(image_list_icon(entry.picture), entry.caption);
            sub->setEnabled(entry.enabled);
            fill_menu(*sub, entry.children);
            continue;
        }
        QAction *action = menu.addAction(image_list_icon(entry.picture), entry.caption);
        action->setEnabled(entry.enabled);
        if (entry.action)
            QObject::connect(action, &QAction::triggered, action,
                             [run = entry.action] { run(); });
    }
}

std::unique_ptr<QMenu> build_menu(const t_menu &entries, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    fill_menu(*menu, entries);
    return menu;
}
