#pragma once

#include "app/ide_start.h"

#include "ui/shell/form_klient_explorer.h"
#include "ui/project/form_project_window.h"
#include "ui/views/frame_class_list.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"
#include "ui/shell/klinet_as_window_main.h"
#include "ui/common/log_window.h"

#include "server/klient_class.h"

#include "find_child.h"
#include "temp_home.h"
#include "user_input.h"
#include "window_script.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Runs processEvents until the condition holds; false when the deadline passed first.
inline bool wait_until(const std::function<bool()> &condition, int deadline_ms = 60000)
{
    const QDeadlineTimer deadline(deadline_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Presses a command the way the user does: its key when it has one, else the button that
// shows it, else the entry of the menu that shows it. A command the window shows disabled
// fails the test.
inline bool press(QWidget &window, const char *command)
{
    QCoreApplication::processEvents(); // the windows bring their commands' states up to date
    auto *action = child<QAction>(window, command);
    if (!action)
        return false;
    if (!action->isEnabled()) {
        ADD_FAILURE() << command << " is disabled";
        return false;
    }
    if (!action->shortcut().isEmpty()) {
        press_key(window, action->shortcut());
        return true;
    }
    for (QToolButton *button : window.findChildren<QToolButton *>()) {
        if (button->defaultAction() == action && button->isVisible()) {
            click_button(button);
            return true;
        }
    }
    if (run_menu_command(window, action))
        return true;
    ADD_FAILURE() << command << " shows neither a key, a button nor a menu entry";
    return false;
}

// The project window's commands show their states when its menus open.
inline bool press(Tfrm_project_window &window, const char *command)
{
    window.update_actions();
    return press(static_cast<QWidget &>(window), command);
}

// Clicks (or double-clicks) the row of a list frame that shows the name; false when none does.
inline bool click_row(const QWidget &holder, const QString &name, bool twice = false)
{
    for (auto *view : holder.findChildren<QTreeWidget *>(QStringLiteral("lv_class_list"))) {
        if (!view->isVisible())
            continue;
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = view->topLevelItem(i);
            if (row->text(0) != name)
                continue;
            if (twice)
                double_click_item(*view, row);
            else
                click_item(*view, row);
            return true;
        }
    }
    ADD_FAILURE() << "no row shows " << name.toStdString();
    return false;
}

// The names a list frame in the window shows, in order.
inline QStringList row_names(const QWidget &holder)
{
    QStringList names;
    for (auto *view : holder.findChildren<QTreeWidget *>(QStringLiteral("lv_class_list"))) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            names << view->topLevelItem(i)->text(0);
    }
    return names;
}

// The project windows on the screen (in no particular order).
inline std::vector<Tfrm_project_window *> project_windows()
{
    std::vector<Tfrm_project_window *> windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *project = qobject_cast<Tfrm_project_window *>(window);
        if (project && project->isVisible())
            windows.push_back(project);
    }
    return windows;
}

// The IDE started as the program starts it, in a fresh data folder, its modal windows answered
// by the script. A road runs inside the IDE's message loop once the main window has loaded the
// client, and ends by quitting; one that stops early (a failed assertion) closes what it left
// open so that the loop ends all the same.
class IdeRoadFixture : public ::testing::Test
{
protected:
    using t_road = std::function<void(Tfrm_main &)>;

    // Runs the road in a started IDE; the program's result.
    int start_ide(const t_road &road)
    {
        bool ran = false;
        // Only when the loop goes on after the road quit: a deadline, not a measurement.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] {
            ADD_FAILURE() << "the IDE went on after its main window closed";
            QCoreApplication::exit(4);
        });
        schedule(road, ran, QDeadlineTimer(60000), stuck);
        const int result = run_ide();
        EXPECT_TRUE(ran) << "the main window never finished loading";
        return result;
    }

    // The log window's lines, for failure messages.
    static QString log_text(const Tfrm_main &main)
    {
        QStringList lines;
        for (int i = 0; i < main.log_window()->line_count(); ++i)
            lines << main.log_window()->line(i);
        return lines.join('\n');
    }

    TempHome home;
    WindowScript script;

private:
    void schedule(const t_road &road, bool &ran, QDeadlineTimer deadline, QTimer &stuck)
    {
        QTimer::singleShot(1, [this, road, &ran, deadline, &stuck] {
            Tfrm_main *main = loaded_main_window();
            if (!main && !deadline.hasExpired()) {
                schedule(road, ran, deadline, stuck);
                return;
            }
            ran = main != nullptr;
            if (!main) {
                QCoreApplication::exit(2);
                return;
            }
            main->exit_pause_ms = 0;
            QPointer<Tfrm_main> watched(main);
            road(*main);
            if (watched && watched->isVisible())
                abandon(*watched);
            else
                stuck.start(30000);
        });
    }

    static Tfrm_main *loaded_main_window()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<Tfrm_main *>(window);
            if (main && main->loaded() && main->findChild<QToolBar *>(QStringLiteral("ToolBar1"))->isVisibleTo(main))
                return main;
        }
        return nullptr;
    }

    // A road that stopped early: its project windows close unasked, its accounts log out and
    // the loop ends.
    static void abandon(Tfrm_main &main)
    {
        ADD_FAILURE() << "the road stopped before the IDE quit; its log:\n" << log_text(main).toStdString();
        for (Tfrm_project_window *window : project_windows())
            delete window;
        QString reason;
        main.client()->can_close(reason);
        QCoreApplication::exit(3);
    }
};
