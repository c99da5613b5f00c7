// The item editor and New Item windows over the generic frame.
#include "ui/common/window_placement.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/editors/frame_generic_edit.h"

#include "model/list_of_nodes.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "qt_printers.h"
#include "user_input.h"
#include "window_script.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The frame factory handed to every open and run call in these tests.
const t_edit_frame_factory generic_frame = [](QWidget *parent) -> Tfr_listable_edit_base * {
    return new Tfr_generic_edit(parent);
};

std::vector<Tfrm_listable_edit_base *> open_editors()
{
    // Runs the deferred deletes first, so windows already closed with deleteLater are not counted.
    // Only visible editor windows are returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<Tfrm_listable_edit_base *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<Tfrm_listable_edit_base *>(window); editor && editor->isVisible())
            windows.push_back(editor);
    }
    return windows;
}

class ItemEditor : public ::testing::Test
{
protected:
    ItemEditor()
    {
        // The cascade is shared, so it is reset so that each test's first viewer lands at (150,
        // 150).
        editor_cascade().reset();
        for (const char *name : {"blink", "fade"}) {
            auto item = std::make_unique<t_list_able>(t_log_callback());
            item->set_name(QString::fromLatin1(name));
            item->set_description(QStringLiteral("about ") + QString::fromLatin1(name));
            // The list owns both items ("blink" with "about blink", then "fade"); items keeps only
            // raw pointers to them, in that order.
            items.push_back(list.add_item(std::move(item)));
        }
    }
    ~ItemEditor() override
    {
        close_item_editor_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    t_item_window_request request(t_list_able *item, t_editor_bounds bounds = default_editor_rect)
    {
        // Both callbacks read the fields when they are called, not when the request is built. A
        // test can therefore flip save_answer or edit_answer while a window is open. Each save
        // also appends the saved name to saves.
        return {&list, item, QStringLiteral("Tfr_generic_edit"),
                [this](t_list_able *saved, t_list_of_nodes *) {
                    saves << saved->name();
                    return save_answer;
                },
                [this](t_list_able *, t_list_of_nodes *) { return edit_answer; }, bounds};
    }

    // Clicks Edit on the viewer; the step runs inside the editor's modal loop and leaves it
    // through one of its exits.
    static void edit(Tfrm_listable_edit_base *viewer, const std::function<void(QDialog &)> &step)
    {
        WindowScript windows;
        windows.then<Tfrm_listable_edit_base>([&](Tfrm_listable_edit_base &editor) {
            step(editor);
            // The step returns the editor's own result, so whichever exit the step took is the one
            // reported.
            return editor.result();
        });
        // Clicking Edit returns only after the editor's modal run has ended.
        child<QPushButton>(*viewer, "btn_unlock")->click();
    }

    FakeUiServices ui;
    t_list_of_nodes list{true, nullptr};
    std::vector<t_list_able *> items;
    // Names passed to the save operation, one per attempt, in order.
    QStringList saves;
    bool save_answer = true;
    bool edit_answer = true;
};

TEST_F(ItemEditor, ViewerEditorApplyAndCancelCycle)
{
    // The first window opens read-only as a viewer with its Edit panel showing. Its place is kept
    // for comparison after Apply.
    open_item_editor_window(request(items[0]), generic_frame);
    ASSERT_EQ(open_editors().size(), 1u);
    Tfrm_listable_edit_base *viewer = open_editors()[0];
    EXPECT_EQ(viewer->windowTitle(), "Displaying : blink");
    EXPECT_TRUE(child<QLineEdit>(*viewer, "e_name")->isReadOnly());
    EXPECT_TRUE(child<QWidget>(*viewer, "pnl_unlock")->isVisible());
    const QRect place = viewer->geometry();

    edit(viewer, [&](QDialog &editor) {
        EXPECT_EQ(editor.windowTitle(), "Editing : blink");
        EXPECT_EQ(editor.focusWidget(), child<QLineEdit>(editor, "e_name")) << "ready for the user's keys";
        EXPECT_FALSE(child<QWidget>(editor, "pnl_unlock")->isVisibleTo(&editor));
        auto *apply = child<QPushButton>(editor, "btn_apply");
        // Apply stays disabled until a field differs from the item.
        EXPECT_FALSE(apply->isEnabled()) << "nothing changed yet";
        child<QLineEdit>(editor, "e_name")->setText(QStringLiteral("blink_fast"));
        EXPECT_TRUE(apply->isEnabled());
        apply->click();
    });
    EXPECT_EQ(saves, QStringList{"blink_fast"});
    EXPECT_EQ(items[0]->name(), "blink_fast");
    ASSERT_EQ(open_editors().size(), 1u) << "Apply ends in a fresh viewer";
    viewer = open_editors()[0];
    EXPECT_EQ(viewer->windowTitle(), "Displaying : blink_fast");
    EXPECT_EQ(viewer->geometry(), place) << "at the same place and size";

    // Cancel Changes asks only when something changed, and the item keeps its values.
    ui.confirm_answers = {false, true};
    edit(viewer, [&](QDialog &editor) {
        child<QLineEdit>(editor, "e_name")->setText(QStringLiteral("other"));
        child<QPushButton>(editor, "btn_cancel_changes")->click();
        EXPECT_EQ(open_editors(), std::vector<Tfrm_listable_edit_base *>{qobject_cast<Tfrm_listable_edit_base *>(&editor)})
            << "the first answer keeps the editor, no viewer yet";
        child<QPushButton>(editor, "btn_cancel_changes")->click();
    });
    EXPECT_EQ(ui.texts("confirm"), (QStringList{"Lose changes?", "Lose changes?"}));
    EXPECT_EQ(items[0]->name(), "blink_fast");
    ASSERT_EQ(open_editors().size(), 1u);
    viewer = open_editors()[0];
    EXPECT_EQ(child<QLineEdit>(*viewer, "e_name")->text(), "blink_fast") << "the fresh viewer loads the item";
    // With nothing changed, Cancel Changes asks no question, so the count stays at 2.
    edit(viewer, [](QDialog &editor) { child<QPushButton>(editor, "btn_cancel_changes")->click(); });
    EXPECT_EQ(ui.count("confirm"), 2) << "no question without changes";

    // Save && Close leaves no window.
    viewer = open_editors()[0];
    // Save && Close stores the new description and leaves no viewer behind.
    edit(viewer, [](QDialog &editor) {
        child<QPlainTextEdit>(editor, "m_description")->setPlainText(QStringLiteral("faster"));
        child<QPushButton>(editor, "btn_save_and_close")->click();
    });
    EXPECT_EQ(items[0]->description(), "faster");
    EXPECT_TRUE(open_editors().empty());
}

// Each way out of the modal editor, run through its real modal loop: the editor goes, the
// program goes on, and a fresh viewer shows the item where the exit keeps one.
TEST_F(ItemEditor, EveryExitFromTheEditorEndsItsModalRunAndFreesIt)
{
    struct Case
    {
        const char *exit;
        std::function<void(Tfrm_listable_edit_base &)> leave;
        bool viewer_after;
        QString name_after;
    };
    // Each button exit first renames the item, so that there is always a change to save or to
    // discard.
    const auto click = [](const char *button) {
        return [button](Tfrm_listable_edit_base &editor) {
            child<QLineEdit>(editor, "e_name")->setText(QStringLiteral("renamed"));
            child<QPushButton>(editor, button)->click();
        };
    };
    // The removal case is last because it takes items[0] out of the list, and every other case
    // reuses that item.
    const Case cases[] = {
        {"Apply", click("btn_apply"), true, "renamed"},
        {"Save && Close", click("btn_save_and_close"), false, "renamed"},
        {"Cancel Changes", click("btn_cancel_changes"), true, "blink"},
        {"the close box", [](Tfrm_listable_edit_base &editor) { press_close_box(editor); }, true, "blink"},
        {"Escape", [](Tfrm_listable_edit_base &editor) { press_key(editor, Qt::Key_Escape); }, true, "blink"},
        {"the item removed (last: the item goes)", [this](Tfrm_listable_edit_base &) { list.remove_item(items[0]); },
         false, "blink"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exit);
        // Apply and Save && Close renamed the item in earlier cases, so each case starts again
        // from "blink".
        items[0]->set_name(QStringLiteral("blink"));
        // Only Cancel Changes asks, because it is the one discarding exit that follows a rename.
        ui.confirm_answers = {true}; // "Lose changes?"
        open_item_editor_window(request(items[0]), generic_frame);
        ASSERT_EQ(open_editors().size(), 1u);
        // The window opened as a viewer is the one the step leaves through after Edit. The guard
        // turns null once that window is freed.
        QPointer<Tfrm_listable_edit_base> editor = open_editors()[0];
        bool modal = false;
        edit(editor, [&](QDialog &shown) {
            // Modality can only be checked inside the loop, because neither condition holds after
            // the loop ends.
            modal = shown.isModal() && QApplication::activeModalWidget() == &shown;
            c.leave(*editor);
        });
        EXPECT_TRUE(modal) << "the editor ran modally";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull()) << "the editor's window was freed";
        const std::vector<Tfrm_listable_edit_base *> after = open_editors();
        ASSERT_EQ(after.size(), c.viewer_after ? 1u : 0u);
        if (c.viewer_after) {
            EXPECT_EQ(after[0]->windowTitle(), "Displaying : " + c.name_after);
            EXPECT_FALSE(after[0]->editing());
        }
        // After the removal case the list no longer holds the item, so its name is read only while
        // the list still contains it.
        if (list.contains(items[0])) {
            EXPECT_EQ(items[0]->name(), c.name_after);
        }
        // Closes the fresh viewer so that the next case again starts with no window.
        close_item_editor_windows();
    }
}

// The viewer's Close button and its close box close it.
TEST_F(ItemEditor, TheViewerClosesWithItsButtonAndItsCloseBox)
{
    for (const bool close_box : {false, true}) {
        SCOPED_TRACE(close_box);
        open_item_editor_window(request(items[0]), generic_frame);
        QPointer<Tfrm_listable_edit_base> viewer = open_editors()[0];
        if (close_box)
            press_close_box(*viewer);
        else
            child<QPushButton>(*viewer, "btn_close")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(viewer.isNull());
    }
}

TEST_F(ItemEditor, ARefusedSaveGivesTheItemItsValuesBackAndKeepsTheEdits)
{
    // Every save is refused. Both Apply and Save && Close then leave the item at its old values,
    // keep the typed edits, and keep the old name in the title.
    save_answer = false;
    open_item_editor_window(request(items[0]), generic_frame);
    edit(open_editors()[0], [&](QDialog &editor) {
        child<QLineEdit>(editor, "e_name")->setText(QStringLiteral("renamed"));
        child<QPlainTextEdit>(editor, "m_description")->setPlainText(QStringLiteral("changed"));
        for (const char *button : {"btn_apply", "btn_save_and_close"}) {
            SCOPED_TRACE(button);
            child<QPushButton>(editor, button)->click();
            EXPECT_EQ(items[0]->name(), "blink");
            EXPECT_EQ(items[0]->description(), "about blink");
            EXPECT_EQ(child<QLineEdit>(editor, "e_name")->text(), "renamed");
            EXPECT_EQ(editor.windowTitle(), "Editing : blink");
        }
        child<QPushButton>(editor, "btn_cancel_changes")->click();
    });
    // One save was attempted per button, both with the typed name.
    EXPECT_EQ(saves, (QStringList{"renamed", "renamed"}));
}

TEST_F(ItemEditor, OnlyItsOwnItemReloadsAndNeverOverUnsavedEdits)
{
    open_item_editor_window(request(items[0]), generic_frame);
    Tfrm_listable_edit_base *viewer = open_editors()[0];
    items[0]->set_name(QStringLiteral("renamed_elsewhere"));
    // A viewer reloads when its own item reports a change.
    list.notify_changed(items[0]);
    EXPECT_EQ(child<QLineEdit>(*viewer, "e_name")->text(), "renamed_elsewhere") << "a viewer follows its item";

    edit(viewer, [&](QDialog &editor) {
        auto *name = child<QLineEdit>(editor, "e_name");
        name->setText(QStringLiteral("typed"));
        items[1]->set_description(QStringLiteral("changed"));
        // While editing, a change to another item is ignored, and even a change to its own item
        // does not overwrite unsaved text.
        list.notify_changed(items[1]);
        EXPECT_EQ(name->text(), "typed") << "another item's change";
        list.notify_changed(items[0]);
        EXPECT_EQ(name->text(), "typed") << "its own item's change over unsaved edits";
        child<QPushButton>(editor, "btn_save_and_close")->click();
    });
    EXPECT_EQ(items[0]->name(), "typed");
}

TEST_F(ItemEditor, AnItemHasOneWindowThatComesForward)
{
    open_item_editor_window(request(items[0]), generic_frame);
    // A second open for the same item adds no window.
    open_item_editor_window(request(items[0]), generic_frame);
    EXPECT_EQ(open_editors().size(), 1u);
    open_item_editor_window(request(items[1]), generic_frame);
    EXPECT_EQ(open_editors().size(), 2u);
}

TEST_F(ItemEditor, ViewersCascadeUnlessGivenAPlace)
{
    // Places step by 20 from (150, 150), so the 6th is 150 + 100 = 250 and the 18th is 150 + 340 =
    // 490. The next would be 510, past the limit of 500, so it wraps back to 150.
    std::vector<QPoint> places;
    for (int i = 0; i < 19; ++i)
        places.push_back(editor_cascade().next());
    EXPECT_EQ(places[0], QPoint(150, 150));
    EXPECT_EQ(places[5], QPoint(250, 250));
    EXPECT_EQ(places[17], QPoint(490, 490));
    EXPECT_EQ(places[18], QPoint(150, 150)) << "past 500 it starts again";

    editor_cascade().reset();
    // Bounds read as left, top, right, bottom. Here the top and bottom are both 0, so this window
    // cascades.
    open_item_editor_window(request(items[0], {300, 0, 700, 0}), generic_frame);
    // Bounds of (40, 60, 540, 460) give a rectangle at (40, 60) of 500 by 400.
    open_item_editor_window(request(items[1], {40, 60, 540, 460}), generic_frame);
    // The order of open_editors is not fixed, so each window is matched by its item.
    for (Tfrm_listable_edit_base *window : open_editors()) {
        if (window->item() == items[0])
            EXPECT_EQ(window->pos(), QPoint(150, 150)) << "top and bottom 0 cascade whatever left and right say";
        else
            EXPECT_EQ(window->geometry(), QRect(40, 60, 500, 400));
    }
}

TEST_F(ItemEditor, RemovingTheItemClosesItsWindow)
{
    open_item_editor_window(request(items[0]), generic_frame);
    list.remove_item(items[0]);
    EXPECT_TRUE(open_editors().empty());

    open_item_editor_window(request(items[1]), generic_frame);
    int result = -1;
    edit(open_editors()[0], [&](QDialog &editor) {
        // Removing the item while the editor is in its modal loop ends that loop with Rejected.
        QObject::connect(&editor, &QDialog::finished, [&result](int finished) { result = finished; });
        list.remove_item(items[1]);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(open_editors().empty());
}

TEST_F(ItemEditor, EditNeedsAListAndATestAndApplyWithoutASaveOnlyCopies)
{
    t_item_window_request no_list = request(items[0]);
    no_list.list = nullptr;
    open_item_editor_window(no_list, generic_frame);
    // Without a list, the Edit button is hidden.
    EXPECT_FALSE(child<QPushButton>(*open_editors()[0], "btn_unlock")->isVisibleTo(open_editors()[0]));
    close_item_editor_windows();

    edit_answer = false;
    open_item_editor_window(request(items[0]), generic_frame);
    bool ran = false;
    // A refused edit test never opens the editor, so the step does not run.
    edit(open_editors()[0], [&](QDialog &) { ran = true; });
    EXPECT_FALSE(ran) << "a refused test leaves the viewer";
    EXPECT_EQ(open_editors()[0]->windowTitle(), "Displaying : blink");
    close_item_editor_windows();

    edit_answer = true;
    t_item_window_request no_save = request(items[0]);
    // With no save operation, Apply only copies the fields into the item, and the editor stays
    // open under its old title.
    no_save.save_operation = {};
    open_item_editor_window(no_save, generic_frame);
    edit(open_editors()[0], [&](QDialog &editor) {
        child<QLineEdit>(editor, "e_name")->setText(QStringLiteral("copied"));
        child<QPushButton>(editor, "btn_apply")->click();
        EXPECT_EQ(items[0]->name(), "copied");
        EXPECT_EQ(editor.windowTitle(), "Editing : blink") << "the editor stays";
        child<QPushButton>(editor, "btn_cancel_changes")->click();
    });
}

TEST_F(ItemEditor, NewItemStartsChangedAndAsksBeforeItIsCancelled)
{
    auto fresh = std::make_unique<t_list_able>(t_log_callback());
    fresh->set_name(QStringLiteral("untitled"));
    // The first answer refuses the cancel, and the second one accepts it.
    ui.confirm_answers = {false, true};
    QString caption;
    WindowScript windows;
    windows.then<Tfrm_listable_new_base>([&](Tfrm_listable_new_base &dialog) {
        caption = dialog.windowTitle();
        EXPECT_FALSE(child<QLineEdit>(dialog, "e_name")->isReadOnly()) << "editable from the start";
        EXPECT_TRUE(child<QPushButton>(dialog, "btn_save_changes")->isEnabled());
        int finished = 0;
        // finished is counted through a connection tied to the dialog, so the connection ends with
        // the dialog.
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished] { ++finished; });
        child<QPushButton>(dialog, "btn_cancel_changes")->click();
        EXPECT_EQ(finished, 0) << "the first answer keeps the window";
        child<QPushButton>(dialog, "btn_cancel_changes")->click();
        EXPECT_EQ(finished, 1);
        return dialog.result();
    });
    EXPECT_FALSE(run_new_item_window(request(fresh.get()), generic_frame));
    EXPECT_EQ(caption, "New Item");
    EXPECT_EQ(ui.texts("confirm"), (QStringList{"Cancel creating this new item?", "Cancel creating this new item?"}));

    windows.then<Tfrm_listable_new_base>([](Tfrm_listable_new_base &dialog) {
        press_close_box(dialog);
        return dialog.result();
    });
    EXPECT_FALSE(run_new_item_window(request(fresh.get()), generic_frame));
    // Closing through the close box adds no question, so the count stays at 2.
    EXPECT_EQ(ui.count("confirm"), 2) << "the close box does not ask";

    save_answer = false;
    windows.then<Tfrm_listable_new_base>([&](Tfrm_listable_new_base &dialog) {
        // The name takes the keys at once: the window opens with the focus in it.
        auto *name = child<QLineEdit>(dialog, "e_name");
        EXPECT_EQ(dialog.focusWidget(), name);
        // Ctrl+A selects "untitled" so that the typed name replaces it.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("new_one"));
        EXPECT_EQ(name->text(), "new_one");
        child<QPushButton>(dialog, "btn_save_changes")->click();
        // The refused save restores "untitled". save_answer is then flipped, so the second click
        // succeeds and saves records "new_one" twice.
        EXPECT_EQ(fresh->name(), "untitled") << "a refused save puts the item back";
        save_answer = true;
        child<QPushButton>(dialog, "btn_save_changes")->click();
        return dialog.result();
    });
    EXPECT_TRUE(run_new_item_window(request(fresh.get()), generic_frame));
    EXPECT_EQ(fresh->name(), "new_one");
    EXPECT_EQ(saves, (QStringList{"new_one", "new_one"}));
}

TEST_F(ItemEditor, TheTitleShowsTheNamesControlAndDirectionCharactersReplaced)
{
    // Each of the three added characters (a direction override, a newline and an escape) must show
    // as one U+FFFD in the title.
    items[0]->set_name(QStringLiteral("blink") + QChar(0x202E) + QStringLiteral("\n\x1b"));
    const QString shown = QStringLiteral("blink\uFFFD\uFFFD\uFFFD");
    open_item_editor_window(request(items[0]), generic_frame);
    ASSERT_EQ(open_editors().size(), 1u);
    EXPECT_EQ(open_editors()[0]->windowTitle(), QStringLiteral("Displaying : ") + shown);
    QString editing;
    edit(open_editors()[0], [&editing](QDialog &editor) {
        editing = editor.windowTitle();
        child<QPushButton>(editor, "btn_cancel_changes")->click();
    });
    EXPECT_EQ(editing, QStringLiteral("Editing : ") + shown);
}

// The cascade goes down while the window fits the screen, and starts again at the top before
// a window would reach past the screen's bottom edge; a window too large to step down from the
// start steps from the screen's corner, so that no window opens exactly over the one before.
TEST_F(ItemEditor, ViewersCascadeOnlyWhileTheyFitTheScreen)
{
    struct Case
    {
        QRect available;
        QSize frame;
        // The count of places from the start, each 20 further down, that are returned before the
        // cascade starts again.
        int fitting;      // places from the start before the cascade starts again
        QPoint again[2];  // the next two places
    };
    // Case one, a frame 380 high on a 600-high screen: 150, 170, 190 and 210 fit, since 210 + 380
    // = 590. 230 + 380 = 610 does not. Case two, 450 high: only 150 + 450 = 600 fits. Case three,
    // a large screen: the limit of 500 stops the cascade after 18 places. Case four, 700 wide: 150
    // + 700 = 850 exceeds 800 at the start, so it uses the area's corner (0, 40).
    const Case cases[] = {
        // 150 .. 210: 590 fits, 230 + 380 does not.
        {QRect(0, 0, 800, 600), QSize(460, 380), 4, {{150, 150}, {170, 170}}},
        // Only the start fits: the next one steps from the corner.
        {QRect(0, 0, 800, 600), QSize(460, 450), 1, {{0, 0}, {20, 20}}},
        // The limit of 500 comes first.
        {QRect(0, 0, 1920, 1080), QSize(460, 380), 18, {{150, 150}, {170, 170}}},
        // Too wide for the start: from the corner of the area, below a panel.
        {QRect(0, 40, 800, 560), QSize(700, 300), 0, {{0, 40}, {20, 60}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height() << " for "
                                        << c.frame.width() << "x" << c.frame.height());
        // The arguments are the start, the step and the limit, matching editor_cascade's pattern.
        t_window_cascade cascade(QPoint(150, 150), QPoint(20, 20), 500);
        for (int i = 0; i < c.fitting; ++i)
            EXPECT_EQ(cascade.next(c.frame, c.available), QPoint(150 + 20 * i, 150 + 20 * i));
        EXPECT_EQ(cascade.next(c.frame, c.available), c.again[0]) << "starts again";
        EXPECT_EQ(cascade.next(c.frame, c.available), c.again[1]);
    }

    // Real viewers on the offscreen screen: every one fits, and the cascade came back up.
    for (int i = 0; i < 12; ++i) {
        auto item = std::make_unique<t_list_able>(t_log_callback());
        item->set_name(QStringLiteral("item%1").arg(i));
        items.push_back(list.add_item(std::move(item)));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::vector<QPoint> places;
    for (t_list_able *item : items) {
        open_item_editor_window(request(item), generic_frame);
        for (Tfrm_listable_edit_base *window : open_editors()) {
            if (window->item() == item) {
                // Both the frame, with its decorations, and the client area must lie inside the
                // screen's available area.
                EXPECT_TRUE(screen.contains(window->frameGeometry())) << testing::PrintToString(window->frameGeometry());
                EXPECT_TRUE(screen.contains(window->geometry())) << testing::PrintToString(window->geometry());
                places.push_back(window->pos());
            }
        }
    }
    ASSERT_EQ(places.size(), items.size());
    EXPECT_EQ(places[0], QPoint(150, 150));
    // Since 14 is below the 18 places the limit allows, a second window at (150, 150) can only
    // come from the screen's bottom edge.
    EXPECT_GT(std::count(places.begin(), places.end(), QPoint(150, 150)), 1)
        << "the cascade started again before the screen's bottom edge";
}

} // namespace
