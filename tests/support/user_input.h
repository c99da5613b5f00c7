#pragma once

#include <QDir>
#include <QKeySequence>
#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QComboBox;
class QFileDialog;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QModelIndex;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Input as the user gives it, through Qt's own event handling: keys go to the widget that has
// the focus in the active window (shortcuts are matched as a key press matches them), clicks
// land in an item's rectangle in the view's viewport, popups are opened with the mouse and
// their entries clicked.

// Makes the window the active one, as a click on its title bar does; false when it did not
// become active.
bool activate_window(QWidget &window);

// Presses the key in the window: to its focused widget (the window itself when none has the
// focus), after making the window active.
void press_key(QWidget &window, const QKeySequence &key);

// Clicks the tabs (of the tab widgets it lies in, outermost first) that hide the widget.
void bring_forward(QWidget &widget);

// Clicks the button with the mouse, after bringing its tab forward; it must show and be enabled.
void click_button(QAbstractButton *button);

// Replaces the text of an editor (a line or a text box) as the keyboard does: a click into it,
// Ctrl+A, then the text typed.
void retype(QWidget *editor, const QString &text);

// Runs a command through the menu that shows it: opened from the window's menu bar, or dropped
// down by the tool button that carries the menu (from its arrow where the button runs a command
// of its own); false when no menu of the window shows it.
bool run_menu_command(QWidget &window, QAction *command);

// Clicks (with the modifiers) in the middle of the item's rectangle; the view scrolls to the
// item first. A double click opens it as the user's does.
void click_item(QAbstractItemView &view, const QModelIndex &index, Qt::KeyboardModifiers modifiers = {});
void click_item(QTreeWidget &view, QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = {});
void click_item(QListWidget &view, QListWidgetItem *item, Qt::KeyboardModifiers modifiers = {});
void double_click_item(QTreeWidget &view, QTreeWidgetItem *item);

// The first item of the view, in display order, whose text is the text; none (and a failure)
// when no item shows it.
QTreeWidgetItem *item_showing(const QTreeWidget &view, const QString &text);

// A right click at the place in the widget: the mouse's click, then the context-menu request
// the window system sends with it.
void right_click(QWidget &surface, const QPoint &place);

// A right click on the item: the press selects as the mouse does, then the view gets the
// context-menu request the window system sends with it.
void right_click_item(QTreeWidget &view, QTreeWidgetItem *item);

// A right click on the item whose view runs its menu in a loop of its own (QMenu::exec()): the
// entry with the caption is clicked from inside that loop; false when no enabled entry has it.
bool choose_from_item_menu(QTreeWidget &view, QTreeWidgetItem *item, const QString &caption);

// Clicks the entry of a popup menu that is showing (an entry inside a submenu is reached by
// clicking down through the submenus); false when no enabled entry has the caption.
bool click_menu_entry(QMenu &menu, const QString &caption);

// Opens the combo box's list with a click, walks it to the entry at the index with the arrow
// keys and takes it with Enter.
void choose_combo_entry(QComboBox &box, int index);

// Types the name (of a file in the folder the dialog shows, or a path from there) into the file
// dialog's name box and presses Enter.
void choose_file(QFileDialog &dialog, const QString &name);

// The program's current folder, where a file dialog given no folder opens, for the object's
// lifetime.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &path)
        : m_before(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~CurrentFolder() { QDir::setCurrent(m_before); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    QString m_before;
};
