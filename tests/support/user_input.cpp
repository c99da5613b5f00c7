/*
 * Drives Qt widgets as a user would, through QTest mouse and key events instead of direct calls,
 * so tests take the same event paths the program does. Key presses first make the window active.
 * Clicks on buttons and editors first bring their enclosing tab pages forward through
 * bring_forward, and item clicks first scroll the view to the item. Menus that run a loop of their
 * own (a tool button's menu, a view's context menu) are handled by posting a zero-delay timer
 * before the opening click, so the entry is clicked from inside that loop; click_menu_entry then
 * descends through submenus. Problems are reported as gtest failures, and each wait is capped at
 * five seconds.
 */
#include "user_input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QAbstractButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

bool activate_window(QWidget &window)
{
    QWidget *top = window.window();
    // There is nothing to wait for when the top-level window already is the active one.
    if (QApplication::activeWindow() == top)
        return true;
    top->raise();
    top->activateWindow();
    // Waits up to five seconds for the window system to report the window active; false when it
    // did not.
    return QTest::qWaitForWindowActive(top, 5000);
}

void press_key(QWidget &window, const QKeySequence &key)
{
    EXPECT_TRUE(activate_window(window)) << "the window " << window.window()->windowTitle().toStdString()
                                         << " did not become active";
    QWidget *top = window.window();
    // The key goes where typing would go: the focused widget, or the window itself when no widget
    // has the focus.
    QWidget *target = top->focusWidget();
    if (!target)
        target = top;
    // Only the first combination of the sequence is pressed; for a two-step sequence such as
    // Ctrl+K, Ctrl+C, the second step is never sent.
    const QKeyCombination combination = key[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

void bring_forward(QWidget &widget)
{
    // Walks from the widget up to its window, recording each tab widget page passed on the way
    // together with its index, innermost first.
    std::vector<std::pair<QTabWidget *, int>> tabs; // innermost first
    for (QWidget *page = &widget; page && !page->isWindow(); page = page->parentWidget()) {
        // A tab widget keeps its pages in a QStackedWidget, so a page's parent is the stack and
        // the stack's parent is the QTabWidget; indexOf confirms the page really is one of its
        // tabs.
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        auto *holder = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (holder && holder->indexOf(page) >= 0)
            tabs.emplace_back(holder, holder->indexOf(page));
    }
    // Tabs are clicked outermost first, because an inner tab bar only shows once the outer page
    // that holds it is current.
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
        auto [holder, index] = *it;
        if (holder->currentIndex() == index)
            continue;
        QTabBar *bar = holder->tabBar();
        // Clicks the middle of the tab on its bar, as the user would, instead of calling
        // setCurrentIndex.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        EXPECT_EQ(holder->currentIndex(), index) << "the tab " << holder->tabText(index).toStdString();
    }
}

void click_button(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    bring_forward(*button);
    EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString() << " does not show";
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString() << " is disabled";
    // A check box or a radio button takes a click on its box, which sits at its left.
    const bool boxed = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
    // A null QPoint makes QTest click the widget's centre. Boxed buttons are clicked 6 pixels in
    // from the left at half height, e.g. (6, 10) for a check box 20 pixels high.
    QTest::mouseClick(button, Qt::LeftButton, {}, boxed ? QPoint(6, button->height() / 2) : QPoint());
}

void retype(QWidget *editor, const QString &text)
{
    ASSERT_NE(editor, nullptr);
    bring_forward(*editor);
    QWidget *surface = editor;
    // A scroll area such as a plain text edit takes its mouse input on its viewport, so the
    // focusing click goes there.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor))
        surface = area->viewport();
    QTest::mouseClick(surface, Qt::LeftButton);
    // Ctrl+A selects the existing text so the typing replaces it; for an empty text, Delete
    // removes the selection, because typing no characters would leave it in place.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
}

bool run_menu_command(QWidget &window, QAction *command)
{
    // Menu bars are searched first; the command is looked for only among each menu's direct
    // entries, not inside submenus.
    for (QMenuBar *bar : window.findChildren<QMenuBar *>()) {
        for (QAction *entry : bar->actions()) {
            QMenu *menu = entry->menu();
            if (!menu || !menu->actions().contains(command))
                continue;
            // Clicking the bar entry opens its menu; click_menu_entry then waits for that menu to
            // show.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
            return click_menu_entry(*menu, command->text());
        }
    }
    for (QToolButton *button : window.findChildren<QToolButton *>()) {
        QMenu *menu = button->menu();
        if (!menu || !button->isVisible() || !menu->actions().contains(command))
            continue;
        // The button runs its menu in a loop of its own: the entry is clicked from inside it. A
        // button that also runs a command of its own drops its menu down from its arrow.
        auto clicked = std::make_shared<bool>(false);
        // Posted before the click because the click on the button does not return until the menu's
        // loop ends; the shared flag lets the lambda's result be read once the click has returned.
        QTimer::singleShot(0, menu, [menu, command, clicked] { *clicked = click_menu_entry(*menu, command->text()); });
        QPoint place = button->rect().center();
        if (button->popupMode() == QToolButton::MenuButtonPopup) {
            const int arrow = button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
            // With MenuButtonPopup the drop-down part is the indicator at the right edge; e.g. a
            // 60-pixel button with a 14-pixel indicator is clicked at x = 60 - 7 - 1 = 52.
            place.setX(button->width() - arrow / 2 - 1);
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, place);
        return *clicked;
    }
    // Neither a menu bar nor a visible tool button's menu holds the command directly.
    return false;
}

namespace {

QPoint centre_of(QAbstractItemView &view, const QModelIndex &index)
{
    // Scrolls first so the rectangle is on screen; an empty visualRect means the item still is not
    // visible, which counts as a failure.
    view.scrollTo(index);
    const QRect place = view.visualRect(index);
    EXPECT_FALSE(place.isEmpty()) << "the item is not on the screen";
    return place.center();
}

// The menu or one of its submenus has an entry with the caption.
bool holds(const QMenu &menu, const QString &caption)
{
    for (const QAction *action : menu.actions()) {
        // Recurses through submenus, so an entry at any depth counts.
        if (action->text() == caption || (action->menu() && holds(*action->menu(), caption)))
            return true;
    }
    return false;
}

} // namespace

void click_item(QAbstractItemView &view, const QModelIndex &index, Qt::KeyboardModifiers modifiers)
{
    EXPECT_TRUE(index.isValid());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, centre_of(view, index));
}

void click_item(QTreeWidget &view, QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(item, nullptr);
    click_item(view, view.indexFromItem(item), modifiers);
}

void click_item(QListWidget &view, QListWidgetItem *item, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(item, nullptr);
    click_item(view, view.indexFromItem(item), modifiers);
}

void double_click_item(QTreeWidget &view, QTreeWidgetItem *item)
{
    ASSERT_NE(item, nullptr);
    // A single click comes first, so the item is already current when the double-click events
    // arrive.
    const QPoint place = centre_of(view, view.indexFromItem(item));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, place);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, place);
}

QTreeWidgetItem *item_showing(const QTreeWidget &view, const QString &text)
{
    // Visits every item depth-first in display order and compares column 0 only; the const_cast is
    // there because the iterator takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&view)); *it; ++it) {
        if ((*it)->text(0) == text)
            return *it;
    }
    ADD_FAILURE() << "no item shows " << text.toStdString();
    return nullptr;
}

void right_click(QWidget &surface, const QPoint &place)
{
    QTest::mouseClick(&surface, Qt::RightButton, {}, place);
    // A QTest mouse click produces no context-menu event, so that event is sent by hand at the
    // same place, with the global position that a popup would use.
    QContextMenuEvent request(QContextMenuEvent::Mouse, place, surface.mapToGlobal(place));
    QCoreApplication::sendEvent(&surface, &request);
}

void right_click_item(QTreeWidget &view, QTreeWidgetItem *item)
{
    ASSERT_NE(item, nullptr);
    right_click(*view.viewport(), centre_of(view, view.indexFromItem(item)));
}

bool choose_from_item_menu(QTreeWidget &view, QTreeWidgetItem *item, const QString &caption)
{
    auto clicked = std::make_shared<bool>(false);
    // Posted before the right click because a menu run with exec() blocks inside right_click_item
    // until it closes. The timer fires inside that loop, polls activePopupWidget for up to five
    // seconds and clicks the entry.
    QTimer::singleShot(0, &view, [clicked, caption] {
        QMenu *menu = nullptr;
        const auto opened = [&menu] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu != nullptr;
        };
        if (QTest::qWaitFor(opened, 5000))
            *clicked = click_menu_entry(*menu, caption);
        else
            ADD_FAILURE() << "no menu opened";
    });
    right_click_item(view, item);
    // Read once the right click has returned, that is, after the menu's loop has ended.
    return *clicked;
}

bool click_menu_entry(QMenu &menu, const QString &caption)
{
    // A menu bar's menu or a button's menu can show a little after the click that opens it, so
    // this waits for the menu to show.
    if (!QTest::qWaitFor([&menu] { return menu.isVisible(); }, 5000)) {
        ADD_FAILURE() << "the menu did not open";
        return false;
    }
    for (QAction *action : menu.actions()) {
        // Hidden and disabled entries are skipped, so an entry that is only disabled is reported
        // as missing.
        if (!action->isVisible() || !action->isEnabled())
            continue;
        const QPoint place = menu.actionGeometry(action).center();
        if (action->text() == caption) {
            QTest::mouseClick(&menu, Qt::LeftButton, {}, place);
            return true;
        }
        QMenu *submenu = action->menu();
        // A submenu is opened only when it, or one of its own submenus, holds the caption;
        // clicking its parent entry opens it, and the recursion clicks inside.
        if (!submenu || !holds(*submenu, caption))
            continue;
        QTest::mouseClick(&menu, Qt::LeftButton, {}, place);
        return click_menu_entry(*submenu, caption);
    }
    ADD_FAILURE() << "no enabled entry " << caption.toStdString() << " in the menu";
    // Closes the menu so that any loop running it ends and the test does not hang.
    menu.close();
    return false;
}

void choose_combo_entry(QComboBox &box, int index)
{
    ASSERT_GE(index, 0);
    ASSERT_LT(index, box.count());
    QTest::mouseClick(&box, Qt::LeftButton);
    QAbstractItemView *list = box.view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000)) << "the combo box did not open";
    // The arrow keys walk the open list to the entry; Enter takes it.
    for (int guard = 0; list->currentIndex().row() != index && guard < box.count(); ++guard)
        QTest::keyClick(list, list->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    // The walk is capped at count() key presses, so a list that never reached the index fails here
    // instead of looping.
    ASSERT_EQ(list->currentIndex().row(), index);
    QTest::keyClick(list, Qt::Key_Return);
    // Return takes the current entry and should close the popup.
    EXPECT_FALSE(list->isVisible()) << "the combo box stayed open";
}

void choose_file(QFileDialog &dialog, const QString &name)
{
    // Only Qt's own widget-based dialog has a child line edit with this object name.
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr) << "the file dialog is the platform's own, not Qt's";
    edit->setFocus();
    // Selecting everything first makes the typed name replace whatever the box already held.
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}
