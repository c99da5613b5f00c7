// The chooser, the listing, the list-with-tools frame and the node combo box.
#include "test_nodes.h"

#include "ui/views/form_class_list_with_tools.h"
#include "ui/views/frame_class_combobox.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/frame_listable_item.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "qt_printers.h"
#include "user_input.h"
#include "window_script.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// One container, boards, holds four leaves in the order uno, nano, mega, due. leaves keeps their
// pointers, so expected answers can be written as row indexes.
class ListForms : public ::testing::Test
{
protected:
    ListForms()
    {
        for (const char *name : {"uno", "nano", "mega", "due"})
            leaves.push_back(node.add_leaf(QString::fromLatin1(name)));
    }

    FakeUiServices ui;
    TestNode node{QStringLiteral("boards")};
    std::vector<t_list_able *> leaves;
};

TEST_F(ListForms, TheChooserAnswersWhatWasChosenOrNothing)
{
    struct Case
    {
        const char *what;
        std::vector<int> rows; // selected, in the order the user clicks them
        const char *button;    // "btnOk", "btnCancel", "open"
        bool chosen;
        int selected;
        std::vector<int> all;
    };
    // Cancel answers nothing. Otherwise selected is the current row, the last one clicked, and
    // chosen holds every selected row sorted by row. Clicking 3, 0, 2 answers mega (row 2) as
    // selected and rows 0, 2, 3 as chosen. Opening a row by double click accepts it like OK.
    const Case cases[] = {
        {"three rows and OK", {3, 0, 2}, "btnOk", true, 2, {0, 2, 3}},
        {"cancel", {1}, "btnCancel", false, -1, {}},
        {"a row opened", {1}, "open", true, 1, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString caption;
        WindowScript windows;
        windows.then<Tfrm_class_list_with_tools_choice>([&](Tfrm_class_list_with_tools_choice &dialog) {
            caption = dialog.windowTitle();
            auto *view = child<QTreeWidget>(dialog, "lv_class_list");
            // A click, then Ctrl+clicks add rows.
            Qt::KeyboardModifiers modifiers;
            for (int row : c.rows) {
                click_item(*view, view->topLevelItem(row), modifiers);
                modifiers = Qt::ControlModifier;
            }
            // open double-clicks the current row, which is the last one clicked.
            if (std::string(c.button) == "open")
                double_click_item(*view, view->currentItem());
            else
                child<QPushButton>(dialog, c.button)->click();
            return dialog.result();
        });
        const std::optional<t_list_choice> choice = choose_from_list(&node);
        // The caption is "Select from list : " followed by the container's name.
        EXPECT_EQ(caption, "Select from list : boards");
        ASSERT_EQ(choice.has_value(), c.chosen);
        if (!choice)
            continue;
        EXPECT_EQ(choice->selected, leaves.at(size_t(c.selected)));
        std::vector<t_list_able *> expected;
        for (int row : c.all)
            expected.push_back(leaves.at(size_t(row)));
        EXPECT_EQ(choice->chosen, expected) << "every selected row, in row order";
    }
}

TEST_F(ListForms, TheChooserStartsAtThePreselectedItemWithoutChoosingIt)
{
    // A preselected item only moves the current row to it, and cancelling still answers nothing.
    // With no preselection, the row text is not checked.
    for (const int preselected : {-1, 2}) {
        SCOPED_TRACE(preselected);
        QString current;
        WindowScript windows;
        windows.then<Tfrm_class_list_with_tools_choice>([&](Tfrm_class_list_with_tools_choice &dialog) {
            if (QTreeWidgetItem *row = child<QTreeWidget>(dialog, "lv_class_list")->currentItem())
                current = row->text(0);
            child<QPushButton>(dialog, "btnCancel")->click();
            return dialog.result();
        });
        EXPECT_FALSE(choose_from_list(&node, preselected < 0 ? nullptr : leaves.at(size_t(preselected))).has_value())
            << "preselecting opens nothing";
        if (preselected < 0)
            continue;
        EXPECT_EQ(current, leaves.at(size_t(preselected))->name());
    }
}

TEST_F(ListForms, AnEmptyChooserKeepsOkDisabled)
{
    // With no rows, OK stays disabled and a double click on empty space does nothing, so the
    // dialog stays open. The script then answers Rejected, as the close box would.
    TestNode empty(QStringLiteral("nothing"));
    bool ok_enabled = true;
    WindowScript windows;
    windows.then<Tfrm_class_list_with_tools_choice>([&](Tfrm_class_list_with_tools_choice &dialog) {
        auto *ok = child<QPushButton>(dialog, "btnOk");
        ok_enabled = ok->isEnabled();
        // A click on a disabled button is ignored.
        QTest::mouseClick(ok, Qt::LeftButton);
        auto *view = child<QTreeWidget>(dialog, "lv_class_list");
        QTest::mouseDClick(view->viewport(), Qt::LeftButton); // on no row
        EXPECT_TRUE(dialog.isVisible());
        return int(QDialog::Rejected); // the close box
    });
    EXPECT_FALSE(choose_from_list(&empty).has_value());
    EXPECT_FALSE(ok_enabled);
}

// show_list_only answers nothing. The listing shows every child in list order, hides Cancel and
// closes through btn_close.
TEST_F(ListForms, TheListingShowsTheChildrenUntilClosed)
{
    QStringList rows;
    QString caption;
    WindowScript windows;
    windows.then<Tfrm_class_list_with_tools_list_only>([&](Tfrm_class_list_with_tools_list_only &dialog) {
        caption = dialog.windowTitle();
        auto *view = child<QTreeWidget>(dialog, "lv_class_list");
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            rows << view->topLevelItem(i)->text(0);
        // isVisibleTo checks the button's state within the dialog, whether or not the dialog is on
        // screen.
        EXPECT_FALSE(child<QPushButton>(dialog, "btnCancel")->isVisibleTo(&dialog));
        child<QPushButton>(dialog, "btn_close")->click();
        return dialog.result();
    });
    show_list_only(&node);
    EXPECT_EQ(caption, "Listing : boards");
    EXPECT_EQ(rows, (QStringList{"uno", "nano", "mega", "due"}));
}

// The list names its preview frame by class name. set_node builds that frame and points it at the
// current row, which starts at row 0. Changing the current row updates the description box and the
// preview; clearing the selection shows a placeholder text and leaves the preview without a node.
TEST_F(ListForms, TheToolsFrameDescribesAndPreviewsTheSelectedItem)
{
    QWidget host;
    auto *frame = Tfr_class_list::create_with_events<Tfr_class_list_with_tools>(&host, {}, {});
    leaves[1]->set_description(QStringLiteral("small"));
    node.children()->set_preview_class(QStringLiteral("Tfr_board_item"));
    frame->set_node(&node);
    ASSERT_NE(dynamic_cast<Tfr_board_item *>(frame->preview()), nullptr) << "the list names its preview";
    EXPECT_EQ(frame->preview()->node(), leaves[0]);
    auto *view = child<QTreeWidget>(*frame, "lv_class_list");
    view->setCurrentItem(view->topLevelItem(1));
    EXPECT_EQ(child<QPlainTextEdit>(*frame, "m_description")->toPlainText(), "small");
    EXPECT_EQ(frame->preview()->node(), leaves[1]);
    view->clearSelection();
    EXPECT_EQ(child<QPlainTextEdit>(*frame, "m_description")->toPlainText(), "[No item selected]");
    EXPECT_EQ(frame->preview()->node(), nullptr);

    // Moving to a list without a preview class removes the previous preview.
    TestNode plain(QStringLiteral("plain"));
    frame->set_node(&plain);
    EXPECT_EQ(frame->preview(), nullptr) << "a list without a preview class gets none";
}

// The combo calls on_select only when the first entry of an empty list arrives (first_entry) and
// when the user activates an entry (user). select_node from code and later additions never call
// it.
TEST_F(ListForms, TheComboFollowsItsListAndNeverChoosesByItself)
{
    QWidget host;
    Tfr_class_combobox combo(&host);
    auto *box = child<QComboBox>(combo, "cb_class_list");
    std::vector<std::pair<t_list_able *, Tfr_class_combobox::t_origin>> fired;
    combo.on_select = [&](t_list_able *object, Tfr_class_combobox::t_origin origin) { fired.emplace_back(object, origin); };

    TestNode empty(QStringLiteral("logins"));
    combo.set_container(&empty);
    EXPECT_EQ(box->count(), 0);
    EXPECT_TRUE(fired.empty());
    // Adding to the watched list updates the combo at once, and the first entry becomes the
    // choice.
    t_list_able *first = empty.add_leaf(QStringLiteral("ann"));
    EXPECT_EQ(combo.selected_node(), first) << "the first item is chosen at once";
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].second, Tfr_class_combobox::t_origin::first_entry);
    t_list_able *second = empty.add_leaf(QStringLiteral("bob"));
    EXPECT_EQ(combo.selected_node(), first) << "a later item does not move the choice";

    combo.select_node(second);
    EXPECT_EQ(combo.selected_node(), second);
    EXPECT_EQ(fired.size(), 1u) << "a choice made from code fires nothing";
    second->set_name(QStringLiteral("robert"));
    // notify_changed makes the combo redraw that entry's text.
    empty.children()->notify_changed(second);
    EXPECT_EQ(box->currentText(), "robert");

    // Removing entries updates the combo. When the chosen entry goes, no entry is chosen and
    // nothing is reported.
    empty.children()->remove_item(first);
    EXPECT_EQ(combo.selected_node(), second) << "removing another entry keeps the choice";
    empty.children()->remove_item(second);
    EXPECT_EQ(combo.selected_node(), nullptr) << "removing the chosen entry leaves none chosen";
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(fired.size(), 1u);

    // Setting a non-empty container picks its first item and reports it, so fired grows to 2. The
    // box's activated signal then adds a third report, marked user.
    combo.set_container(&node);
    EXPECT_EQ(combo.selected_node(), leaves[0]);
    box->setCurrentIndex(2);
    emit box->activated(2);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired.back(), std::make_pair(leaves[2], Tfr_class_combobox::t_origin::user));
    // select_node(nullptr) clears the choice, and set_container(nullptr) empties the box.
    combo.select_node(nullptr);
    EXPECT_EQ(combo.selected_node(), nullptr);
    combo.set_container(nullptr);
    EXPECT_EQ(box->count(), 0);
}

// Names are shown with each control or direction-formatting character replaced by the replacement
// character, one for one, so CR and LF give two. Only the combo text changes, also after
// notify_changed; the item keeps its own name.
TEST_F(ListForms, TheComboShowsNamesWithTheirControlAndDirectionCharactersReplaced)
{
    const QChar shown = QChar::ReplacementCharacter;
    TestNode hostile(QStringLiteral("boards"));
    t_list_able *posing = hostile.add_leaf(QStringLiteral("uno") + QChar(0x202E) + QStringLiteral("onan"));
    hostile.add_leaf(QStringLiteral("two\r\nlines"));
    QWidget host;
    Tfr_class_combobox combo(&host);
    combo.set_container(&hostile);
    auto *box = child<QComboBox>(combo, "cb_class_list");
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("uno") + shown + QStringLiteral("onan"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("two") + shown + shown + QStringLiteral("lines"));

    posing->set_name(QStringLiteral("nano") + QChar(0x2066));
    hostile.children()->notify_changed(posing);
    EXPECT_EQ(box->itemText(0), QStringLiteral("nano") + shown) << "a changed name too";
    EXPECT_EQ(posing->name(), QStringLiteral("nano") + QChar(0x2066)) << "the item keeps its name";
}

} // namespace
