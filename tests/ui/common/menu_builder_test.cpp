/*
 * Checks build_menu, which turns t_menu_entry values into a QMenu: captions and picture indexes
 * become action text and icons, the enabled flag carries over, invisible entries are left out,
 * children become a sub menu, and each entry's callback runs when its action is triggered.
 */
#include "ui/common/menu_builder.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

TEST(MenuBuilder, BuildsCaptionsPicturesStatesAndSubMenus)
{
    int properties_clicks = 0;
    t_menu_entry properties;
    properties.caption = QStringLiteral("&Properties");
    properties.picture = 486;
    properties.action = [&] { ++properties_clicks; };

    t_menu_entry disabled;
    disabled.caption = QStringLiteral("&Delete");
    disabled.picture = 293;
    disabled.enabled = false;

    t_menu_entry hidden;
    hidden.caption = QStringLiteral("Hidden");
    hidden.visible = false;

    int child_clicks = 0;
    t_menu_entry child;
    child.caption = QStringLiteral("&New item");
    child.picture = 1;
    child.action = [&] { ++child_clicks; };
    t_menu_entry sub;
    sub.caption = QStringLiteral("blink.project");
    sub.picture = 19;
    sub.children = {child};

    t_menu_entry no_picture;
    no_picture.caption = QStringLiteral("Plain");

    const auto menu = build_menu({properties, t_menu_entry::make_separator(), disabled, hidden, sub,
                                  no_picture});
    const QList<QAction *> actions = menu->actions();
    // Six entries give five actions because the hidden one is dropped, which moves the sub menu to
    // index 3 and the plain entry to 4.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Properties"));
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("&Delete"));
    EXPECT_FALSE(actions[2]->isEnabled());
    // An entry with no picture set gets a null icon.
    EXPECT_TRUE(actions[4]->icon().isNull());

    QMenu *sub_menu = actions[3]->menu();
    ASSERT_TRUE(sub_menu);
    EXPECT_EQ(actions[3]->text(), QStringLiteral("blink.project"));
    ASSERT_EQ(sub_menu->actions().size(), 1);

    actions[0]->trigger();
    sub_menu->actions()[0]->trigger();
    actions[4]->trigger(); // no action: nothing happens
    // Each callback ran once: triggering the plain entry, which has no callback, changed neither
    // count.
    EXPECT_EQ(properties_clicks, 1);
    EXPECT_EQ(child_clicks, 1);
}

} // namespace
