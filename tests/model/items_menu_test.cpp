/*
 * Tests the popup menu entries that a list item and a container node build, and what their actions
 * do when run. The fixture's fake UI services record the information and error texts and the
 * editor requests. Each action is checked by what it asked of those services, not by any window.
 * The items live in a base node list with no parent node. That list refuses deleting and adding,
 * which the tests use to see the refusal messages.
 */
#include "items_fixtures.h"

#include "fake_ui_services.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace {

// A node that counts how often it is asked to read its children.
class CountingNode : public t_container
{
public:
    using t_container::t_container;
    // Stores both read marks as they are when the read starts, so a test can tell whether the
    // refresh action cleared them before asking for the children.
    void read_subs() override { reads.push_back({read_flag_1, read_flag_2}); }
    std::vector<std::pair<bool, bool>> reads; // the read marks seen by each read
};

class ItemMenuTest : public ::testing::Test
{
protected:
    // Constructed before the list and, by member order, destroyed after it.
    FakeUiServices ui;
    t_list_of_nodes list{true, nullptr};
};

TEST_F(ItemMenuTest, PopupEntryOfAnItemCarriesItsPictureNameAndBothCommands)
{
    t_list_able *item = list.add_item(make_item(QStringLiteral("k"), QStringLiteral("blink")));
    t_menu_entry entry;
    // Starts false so the check below shows that build_popup itself makes the entry visible.
    entry.visible = false;
    item->build_popup(&list, entry);

    EXPECT_EQ(entry.caption, QStringLiteral("blink"));
    EXPECT_EQ(entry.picture, 422);
    EXPECT_TRUE(entry.visible);
    ASSERT_EQ(entry.children.size(), 2u);
    EXPECT_EQ(entry.children[0].caption, QStringLiteral("&Properties"));
    EXPECT_EQ(entry.children[0].picture, 486);
    EXPECT_EQ(entry.children[1].caption, QStringLiteral("&Delete"));
    EXPECT_EQ(entry.children[1].picture, 293);

    // Runs the Delete command: with the base list it only shows the refusal text, and the count
    // stays at one.
    entry.children[1].action(); // the base list refuses deleting
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("You are not permitted to delete this item.")});
    EXPECT_EQ(list.count(), 1);
}

TEST_F(ItemMenuTest, PropertiesOpensTheEditorThroughTheControlList)
{
    t_list_able *item = list.add_item(make_item(QStringLiteral("k"), QStringLiteral("blink")));
    t_menu_entry entry;
    item->build_popup(&list, entry);

    // With no control list set, Properties reports an internal error naming the item's class and
    // opens no editor.
    entry.children[0].action(); // no control list yet
    EXPECT_EQ(ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Internal Error : Control list not set for this item : t_list_able")});
    EXPECT_TRUE(ui.editor_requests.empty());

    // The same list now serves as control list, so the second run reaches the editor with this
    // list and this item.
    item->set_control_list(&list);
    entry.children[0].action();
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    const FakeUiServices::EditorRequest &request = ui.editor_requests[0];
    EXPECT_EQ(request.list, &list);
    EXPECT_EQ(request.item, item);
    EXPECT_EQ(request.frame_class, QStringLiteral("Tfr_generic_edit"));
    EXPECT_TRUE(request.bounds.cascades());
    ASSERT_TRUE(request.save_operation);
    ASSERT_TRUE(request.can_edit);
    // Both are the list's own: without a catalogue the can-edit test refuses.
    EXPECT_FALSE(request.can_edit(item, &list));
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Cannot edit, you are not logged in as administrator.")});
}

TEST_F(ItemMenuTest, ListEditPassesNoSaveOperation)
{
    t_list_able *item = list.add_item(make_item(QStringLiteral("k"), QStringLiteral("blink")));
    // Editing through the list gives a can-edit test but no save operation, unlike the Properties
    // command above, which supplies both.
    list.edit_item(item);
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    EXPECT_FALSE(ui.editor_requests[0].save_operation);
    EXPECT_TRUE(ui.editor_requests[0].can_edit);
}

TEST_F(ItemMenuTest, EntriesOfAFreedItemDoNothing)
{
    t_list_able *item = list.add_item(make_item(QStringLiteral("k"), QStringLiteral("blink")));
    item->set_control_list(&list);
    t_menu_entry entry;
    item->build_popup(&list, entry);
    // Removing the item frees it while the built entries still hold actions for it; running them
    // must reach no UI service, as the empty call record shows.
    list.remove_item(item);
    for (const t_menu_entry &child : entry.children)
        child.action();
    EXPECT_TRUE(ui.calls.empty());
}

TEST_F(ItemMenuTest, NodeAddsRefreshAndNewEntriesForItsChildList)
{
    CountingNode node(t_log_callback(), QStringLiteral("boards"));
    t_menu popup;
    node.add_refresh_new_menu(popup);
    EXPECT_TRUE(popup.empty()); // no child list: nothing to refresh or add to

    // A child list whose parent is the node, attached to it just below.
    t_list_of_nodes children(true, &node);
    children.set_caption(QStringLiteral("boards"));
    node.set_subs(&children);
    // Both marks set, so the refresh action can be seen clearing them before it reads.
    node.read_flag_1 = node.read_flag_2 = true;
    node.add_refresh_new_menu(popup);
    ASSERT_EQ(popup.size(), 2u);
    EXPECT_EQ(popup[0].caption, QStringLiteral("&Refresh items boards"));
    EXPECT_EQ(popup[0].picture, 50);
    EXPECT_EQ(popup[1].caption, QStringLiteral("&New item"));
    EXPECT_EQ(popup[1].picture, 1);

    popup[0].action();
    ASSERT_EQ(node.reads.size(), 1u);
    EXPECT_EQ(node.reads[0], std::make_pair(false, false)); // the marks are cleared first
    popup[1].action();
    EXPECT_EQ(ui.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("You are not permitted to add a new item.")});
    // Detaches the child list so the node holds no pointer to it; children is declared after node
    // and is destroyed first.
    node.set_subs(nullptr);
}

TEST_F(ItemMenuTest, SubsPropertyCountsChildrenOrGivesMinusOne)
{
    t_container node(t_log_callback(), QStringLiteral("n"));
    // With no child list the subs property gives -1; with one it gives the number of children.
    EXPECT_EQ(node.property("subs").toInt(), -1);
    t_list_of_nodes children(true, &node);
    node.set_subs(&children);
    children.add_item(make_item(QString(), QStringLiteral("a")));
    EXPECT_EQ(node.property("subs").toInt(), 1);
    EXPECT_EQ(node.property("spec").toString(), QStringLiteral("t_container"));
    EXPECT_EQ(node.property("name").toString(), QStringLiteral("n"));
}

} // namespace
