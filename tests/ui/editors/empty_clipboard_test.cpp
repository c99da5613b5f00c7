// Pasting from a clipboard that holds no format at all into the IDE's text boxes: the item
// editor's and the New Item window's description, the library's, and the source editor page.
#include "source/source_editor_fixtures.h"

#include "ui/editors/form_listable_edit_base.h"
#include "ui/editors/frame_generic_edit.h"
#include "ui/editors/frame_library_edit.h"
#include "ui/source/frame_client_file.h"

#include "model/libraries/client_library.h"
#include "model/list_of_nodes.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "qt_printers.h"
#include "temp_home.h"
#include "user_input.h"
#include "window_script.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QMimeData>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Every paste check below runs once for each of these two shortcuts, and SCOPED_TRACE names the
// key in any failure.
const QKeySequence paste_keys[] = {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};

void empty_the_clipboard()
{
    // QClipboard takes ownership of the new QMimeData, which carries no format at all.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    // The clipboard may report either null or an object with no formats once it is emptied, so
    // both count as empty. A failed ASSERT here returns only from this helper, not from the
    // calling test.
    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(held == nullptr || held->formats().isEmpty()) << "the clipboard must hold no format";
}

// The box's own context menu entry for Paste.
QAction *paste_entry(QMenu &menu)
{
    // Matches the action by its object name, or else by a label that starts with "&Paste", since
    // the visible text can carry the shortcut after it.
    for (QAction *action : menu.actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(QLatin1String("&Paste")))
            return action;
    }
    // No matching entry gives null, which the caller asserts against.
    return nullptr;
}

// Types into the box, then pastes an empty clipboard by each key and by the context menu: the
// text stays and the window with it; a clipboard with text still pastes.
void paste_into(QWidget &window, QPlainTextEdit *box)
{
    // The keys go to the window, not to the box, so the typed text must leave the focus in this
    // editable box before any paste is tried.
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->isReadOnly());
    retype(box, QStringLiteral("unsaved words"));
    ASSERT_EQ(window.focusWidget(), box);
    empty_the_clipboard();
    // Each shortcut is pressed on the window, so it passes through the window's own focus and
    // shortcut handling, as a user's key would.
    for (const QKeySequence &key : paste_keys) {
        SCOPED_TRACE(key.toString().toStdString());
        press_key(window, key);
        EXPECT_EQ(box->toPlainText(), "unsaved words");
    }
    // The box's own popup menu: its Paste is greyed, and a click on it pastes nothing.
    right_click(*box->viewport(), box->viewport()->rect().center());
    // The popup is found as the active popup widget. QPointer is used because the click below may
    // close and delete the menu, which turns the guard null.
    QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the popup menu opened";
    QAction *paste = paste_entry(*menu);
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->isEnabled()) << "nothing to paste";
    // The greyed entry is still clicked, to show that a click on it changes nothing.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    // The menu is closed only if the click left it alive.
    if (menu)
        menu->close();
    EXPECT_EQ(box->toPlainText(), "unsaved words");

    // A clipboard holding text must still paste at the caret, so "unsaved words" becomes "unsaved
    // words and more". This shows the earlier checks did not pass only because pasting never
    // works.
    QGuiApplication::clipboard()->setText(QStringLiteral(" and more"));
    press_key(window, paste_keys[0]);
    EXPECT_EQ(box->toPlainText(), "unsaved words and more");
    // Clears the text so that the next case starts with nothing to paste.
    QGuiApplication::clipboard()->clear();
}

class EmptyClipboard : public ::testing::Test
{
protected:
    // Closes any item windows a test left open and clears the clipboard. It then runs the deferred
    // deletes, so windows freed with deleteLater are destroyed before the next test starts.
    ~EmptyClipboard() override
    {
        close_item_editor_windows();
        QGuiApplication::clipboard()->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    t_item_window_request request(t_list_able *item) const
    {
        // The request carries an empty save operation and an edit test that always agrees.
        return {&list, item, QString(), {}, [](t_list_able *, t_list_of_nodes *) { return true; }, default_editor_rect};
    }

    FakeUiServices ui;
    // mutable because the const request() hands out a non-const pointer to this list.
    mutable t_list_of_nodes list{true, nullptr};
};

TEST_F(EmptyClipboard, TheDescriptionBoxesPasteNothingAndKeepTheText)
{
    struct Case
    {
        const char *window;
        std::function<std::unique_ptr<t_list_able>()> make;
        t_edit_frame_factory frame;
    };
    const t_edit_frame_factory generic = [](QWidget *parent) -> Tfr_listable_edit_base * {
        return new Tfr_generic_edit(parent);
    };
    const t_edit_frame_factory library = [](QWidget *parent) -> Tfr_listable_edit_base * {
        return new Tfr_library_edit(parent);
    };
    // One case is a plain item on the generic frame, and the other is a client library on the
    // library frame.
    const Case cases[] = {
        {"New Item, name and description", [] { return std::make_unique<t_list_able>(t_log_callback()); }, generic},
        {"New Item, library", [] { return std::make_unique<t_client_library>(t_log_callback()); }, library},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // The test owns the new item, not the list, and the window edits it in place.
        const std::unique_ptr<t_list_able> fresh = c.make();
        fresh->set_name(QStringLiteral("untitled"));
        WindowScript windows;
        windows.then<Tfrm_listable_new_base>([](Tfrm_listable_new_base &dialog) {
            paste_into(dialog, child<QPlainTextEdit>(dialog, "m_description"));
            press_close_box(dialog);
            return int(QDialog::Rejected);
        });
        // The window was left through its close box without saving, so the run reports false.
        EXPECT_FALSE(run_new_item_window(request(fresh.get()), c.frame));
        // done() confirms that the scripted step actually ran inside the window.
        EXPECT_TRUE(windows.done());
    }

    // The item editor's, once Edit made it editable.
    t_list_able *item = list.add_item(std::make_unique<t_list_able>(t_log_callback()));
    item->set_name(QStringLiteral("blink"));
    open_item_editor_window(request(item), generic);
    // Scans the top-level windows for the visible viewer that was just opened; only one is
    // expected.
    Tfrm_listable_edit_base *viewer = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<Tfrm_listable_edit_base *>(window); editor && editor->isVisible())
            viewer = editor;
    }
    ASSERT_NE(viewer, nullptr);
    WindowScript windows;
    windows.then<Tfrm_listable_edit_base>([](Tfrm_listable_edit_base &editor) {
        paste_into(editor, child<QPlainTextEdit>(editor, "m_description"));
        press_close_box(editor); // Cancel Changes, which asks and is told yes
        return int(QDialog::Rejected);
    });
    // Edit runs the editor modally, and the scripted step above runs inside that loop.
    click_button(child<QPushButton>(*viewer, "btn_unlock"));
    EXPECT_TRUE(windows.done());
    // Exactly one question was asked: the one raised by closing the editor over the retyped
    // description.
    EXPECT_EQ(ui.texts("confirm"), QStringList{"Lose changes?"});
}

TEST_F(EmptyClipboard, TheSourceEditorPastesNothingAndKeepsTheText)
{
    TempHome home;
    FakeSourceHost project;
    // This text must stay unchanged after every paste below.
    const std::unique_ptr<t_soap_source> file = source_file(QStringLiteral("main.c"), QStringLiteral("int x;\n"));
    Tfr_client_file page(*file, &project);
    page.show();
    auto *editor = page.findChild<QsciScintilla *>();
    ASSERT_NE(editor, nullptr);
    // The click puts the caret in the editor. The window is then activated and focused so that the
    // key presses reach QsciScintilla.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    ASSERT_TRUE(activate_window(page));
    editor->setFocus();
    empty_the_clipboard();
    for (const QKeySequence &key : paste_keys) {
        SCOPED_TRACE(key.toString().toStdString());
        press_key(page, key);
        EXPECT_EQ(editor->text(), "int x;\n");
    }
    // The page's popup menu's Paste, with the mouse.
    right_click(*editor->viewport(), editor->viewport()->rect().center());
    // This is the page's own popup menu, named pm_editor. True means its Paste entry was found and
    // clicked.
    EXPECT_TRUE(click_menu_entry(*child<QMenu>(page, "pm_editor"), QStringLiteral("Paste")));
    EXPECT_EQ(editor->text(), "int x;\n");
}

} // namespace
