/*
 * Tests the IDE main window's start-up, load, exit and menus against FakeUiServices, with the
 * settings files kept in a TempHome. Start-up follows the order in start(): show the window, open
 * the first explorer, then the first activation that loads the client and, when no server is
 * registered, offers to add one. Confirmations and new-item requests are answered from queued
 * FakeUiServices answers, and the tests expect every dialog call to go to the most recently made
 * FakeUiServices; tests that make their own read their answers and records from that one. Logins
 * come from FakeAccount, whose journal records each account asked to log out.
 */
#include "fake_account.h"

#include "ui/common/log_window.h"
#include "ui/shell/klinet_as_window_main.h"

#include "model/app_settings.h"
#include "model/refresh_mgr.h"
#include "protocol/service_time_out.h"
#include "server/klient_class.h"
#include "server/server_class.h"
#include "tables/buf_utils.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "temp_home.h"
#include "user_input.h"
#include "window_png.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString offer_text =
    QStringLiteral("You have no Nuvel servers registered.\r\nWould you like to add a Nuvel server now?");
const QString exit_text = QStringLiteral("Quorbix IDE\r\n\r\nDo you want to exit?");

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        create_configurations("quorbix_ide_V3x");
        QString error;
        ASSERT_TRUE(check_settings_files(error)) << error.toStdString();
    }

    // The registered-server file is read with its columns only and saved back. The file then keeps
    // its columns but has no rows, so the next start finds no server.
    void empty_server_table()
    {
        t_buf_dataset_quorbix table;
        table.tag = t_buf_dataset_quorbix::read_columns_only;
        open_table(table, registered_server_file);
        ASSERT_TRUE(save_table(table, registered_server_file));
    }

    // The same order the program's own start-up follows. first_activation must come after
    // open_first_explorer.
    std::unique_ptr<Tfrm_main> start()
    {
        auto window = std::make_unique<Tfrm_main>();
        window->exit_pause_ms = 0;
        window->show();
        window->open_first_explorer();
        window->first_activation();
        return window;
    }

    static QStringList log_lines(const Tfrm_main &window)
    {
        QStringList lines;
        for (int i = 0; i < window.log_window()->line_count(); ++i)
            lines.append(window.log_window()->line(i));
        return lines;
    }

    TempHome home;
    FakeUiServices ui;
};

} // namespace

TEST_F(MainWindowTest, FirstActivationLoadsTheClientOnce)
{
    auto window = std::make_unique<Tfrm_main>();
    EXPECT_EQ(window->windowTitle(), "quorbix IDE v7.3");
    EXPECT_TRUE(window->log_window()->isVisible()) << "the log shows while the window is made";
    EXPECT_FALSE(window->loaded());
    EXPECT_EQ(main_client(), window->client());
    // The fake records each explorer's root. No explorer has been made yet, so the list is empty.
    EXPECT_TRUE(ui.explorer_roots.empty()) << "the bar shows before the first explorer is made";
    window->show();
    window->open_first_explorer();
    EXPECT_EQ(ui.explorer_roots, std::vector<t_list_able *>{window->client()}) << "the first explorer opens";

    window->first_activation();
    EXPECT_TRUE(window->loaded());
    EXPECT_EQ(window->client()->get_servers()->count(), 1);
    EXPECT_TRUE(log_lines(*window).last().endsWith(" : Finished Loading."));
    EXPECT_TRUE(child<QToolBar>(*window, "ToolBar1")->isVisibleTo(window.get()));
    EXPECT_FALSE(window->log_window()->isVisible());
    // A server is already registered, so the load makes no offer to add one.
    EXPECT_EQ(ui.count("confirm"), 0) << "a registered server: no offer";

    const int lines = window->log_window()->line_count();
    window->first_activation();
    // Only the first activation loads. A second one adds no log line.
    EXPECT_EQ(window->log_window()->line_count(), lines) << "later activations do nothing";
}

TEST_F(MainWindowTest, OffersAServerOnlyWhenNoneIsRegisteredAndOnlyOnce)
{
    empty_server_table();
    // The first start's offer is declined, so no new-server window is requested.
    ui.confirm_answers = {false};
    auto window = start();
    EXPECT_EQ(ui.texts("confirm"), QStringList{offer_text});
    EXPECT_TRUE(ui.new_item_requests.empty()) << "Cancel opens no new-server window";
    window->first_activation();
    // The first activation already asked, so activating again asks no second time.
    EXPECT_EQ(ui.count("confirm"), 1);

    empty_server_table();
    FakeUiServices accepting;
    // The newer FakeUiServices answers the new-item request with true, so the offer leads to one
    // request and one registered server.
    accepting.new_item_answer = [](const FakeUiServices::NewItemRequest &) { return true; };
    auto second = start();
    EXPECT_EQ(accepting.texts("confirm"), QStringList{offer_text});
    ASSERT_EQ(accepting.new_item_requests.size(), 1u);
    EXPECT_EQ(second->client()->get_servers()->count(), 1);
}

TEST_F(MainWindowTest, ALoadFailureIsShownAndTheWindowStaysUsable)
{
    QFile damaged(app_configurations().get_data_dir() + registered_server_file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file no longer holds a table, so reading the registered servers fails.
    damaged.write("damaged");
    damaged.close();
    ui.confirm_answers = {false}; // no server was loaded: decline the offer to add one
    auto window = start();
    ASSERT_EQ(ui.count("error"), 1);
    // The error names the damaged file. The load still finishes, and the toolbar stays visible.
    EXPECT_TRUE(ui.texts("error").at(0).contains(registered_server_file));
    EXPECT_TRUE(child<QToolBar>(*window, "ToolBar1")->isVisibleTo(window.get()));
    EXPECT_TRUE(log_lines(*window).last().endsWith(" : Finished Loading."));
    EXPECT_EQ(ui.texts("confirm"), QStringList{offer_text});
}

TEST_F(MainWindowTest, ExitMatrix)
{
    struct Case
    {
        const char *what;
        bool confirm;
        bool refuse;
        bool closes;
    };
    // The three cases: Cancel on the exit question; OK with a logout that succeeds; and OK with a
    // logout the account refuses, which keeps the window open.
    for (const Case &c : {Case{"cancel", false, false, false}, Case{"allowed", true, false, true},
                          Case{"refused", true, true, false}}) {
        SCOPED_TRACE(c.what);
        FakeUiServices script;
        script.confirm_answers = {c.confirm};
        auto window = start();
        QStringList journal;
        t_server *server = window->client()->get_servers()->server(0);
        // The refuse flag makes the account refuse its logout. The journal records each account
        // that was asked to log out.
        FakeAccount::log_in(*server, "alice", &journal, c.refuse);

        // close() returns false when the exit was cancelled or a logout was refused.
        const bool closed = window->close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(script.texts("confirm"), QStringList{exit_text});
        if (!c.confirm) {
            EXPECT_FALSE(window->log_window()->isVisible()) << "Cancel shows no log";
            EXPECT_TRUE(journal.isEmpty()) << "and logs nobody out";
            continue;
        }
        EXPECT_TRUE(window->log_window()->isVisible());
        EXPECT_TRUE(log_lines(*window).join('\n').contains(" : User Requests IDE Exit"));
        EXPECT_EQ(journal, QStringList{"alice"});
        if (c.refuse) {
            const QString reason = "Please close projects before logging out : alice";
            EXPECT_EQ(script.texts("information"), QStringList{reason});
            EXPECT_TRUE(log_lines(*window).last().endsWith(" : " + reason));
            // After a refusal the reason is shown, logged as the last line, and the server stays
            // connected.
            EXPECT_TRUE(server->is_connected());
        } else {
            EXPECT_FALSE(server->is_connected());
        }
    }
}

// The main window's keys are its menus' letters: Alt+F opens File, Q there quits (asked first).
TEST_F(MainWindowTest, AltFOpensTheFileMenuAndQQuits)
{
    auto window = start();
    // start() asked nothing because a server is registered, so this Cancel answers the exit
    // question.
    ui.confirm_answers = {false};
    press_key(*window, QKeySequence(QStringLiteral("Alt+F")));
    QMenu *file = window->menuBar()->actions().constFirst()->menu();
    // The menu pops up through the event loop, so the test waits up to 5000 ms for it to show.
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 5000)) << "Alt+F opened the File menu";
    QTest::keyClick(file, Qt::Key_Q);
    EXPECT_EQ(ui.texts("confirm"), QStringList{exit_text});
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps it";
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheMessageLoop)
{
    FakeUiServices script;
    script.confirm_answers = {true};
    auto window = start();
    // This second top-level window stays open, so the loop has to end because the main window
    // closed, not because every window did.
    QWidget explorer; // another window of the program's own stays open
    explorer.show();
    // The close is queued so that it runs inside the exec() below.
    QTimer::singleShot(0, window.get(), [&window] { window->close(); });
    // Only when the loop did not end: a deadline, not a measurement.
    QTimer deadline;
    deadline.setSingleShot(true);
    // A loop ended by the deadline returns 7 rather than 0, so a hang shows up as a failed check.
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    deadline.start(30000);
    EXPECT_EQ(QApplication::exec(), 0) << "the loop went on after the main window closed";
    EXPECT_TRUE(window->log_window()->isVisible()) << "the log shows the exit";
}

TEST_F(MainWindowTest, LogoutAllAsksAndShowsARefusal)
{
    FakeUiServices script;
    // The first Logout All is cancelled, so nobody is asked. The second is accepted, and bob
    // refuses.
    script.confirm_answers = {false, true};
    auto window = start();
    QStringList journal;
    FakeAccount::log_in(*window->client()->get_servers()->server(0), "bob", &journal, true);
    // The action is enabled by hand, because the window derives its state from its own logins and
    // left it disabled here.
    child<QAction>(*window, "ac_close_all")->setEnabled(true);
    child<QAction>(*window, "ac_close_all")->trigger();
    EXPECT_TRUE(journal.isEmpty());
    child<QAction>(*window, "ac_close_all")->trigger();
    EXPECT_EQ(script.texts("confirm"), (QStringList{"Logout all accounts?", "Logout all accounts?"}));
    EXPECT_EQ(script.texts("information"), QStringList{"Please close projects before logging out : bob"});
}

TEST_F(MainWindowTest, TimeOutMenuWritesTheTextAndChecksExactlyOne)
{
    auto window = start();
    ASSERT_EQ(child<QActionGroup>(*window, "timeout_group")->actions().size(), 6);
    EXPECT_TRUE(child<QActionGroup>(*window, "timeout_group")->isExclusive());
    // The 10-second entry, at index 2, is the one checked when the window starts.
    EXPECT_EQ(child<QActionGroup>(*window, "timeout_group")->checkedAction()->text(), "10 seconds");
    const QList<std::pair<QString, QString>> entries = {{"2 seconds", "2000"},   {"5 seconds", "5000"},
                                                        {"10 seconds", "10000"}, {"20 seconds", "20000"},
                                                        {"30 seconds", "30000"}, {"60 seconds", "60000"}};
    for (int i = 0; i < entries.size(); ++i) {
        QAction *action = child<QActionGroup>(*window, "timeout_group")->actions().at(i);
        EXPECT_EQ(action->text(), entries.at(i).first);
        action->trigger();
        // Each entry writes its time in milliseconds: for example, "2 seconds" gives "2000".
        EXPECT_EQ(service_time_out_text(), entries.at(i).second);
        int checked = 0;
        for (QAction *a : child<QActionGroup>(*window, "timeout_group")->actions())
            checked += a->isChecked();
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(action->isChecked());
    }
    // Selects the 10-second default again after the loop left "60 seconds" checked.
    child<QActionGroup>(*window, "timeout_group")->actions().at(2)->trigger();
}

TEST_F(MainWindowTest, ActionsCarryTheirCaptionsAndPictures)
{
    auto window = start();
    EXPECT_EQ(child<QAction>(*window, "ac_quit")->text(), "&Quit");
    EXPECT_FALSE(child<QAction>(*window, "ac_quit")->icon().isNull());
    EXPECT_EQ(child<QAction>(*window, "ac_explore")->text(), "Explore");
    EXPECT_EQ(child<QAction>(*window, "ac_show_log")->text(), "Log");
    EXPECT_EQ(child<QAction>(*window, "ac_close_all")->text(), "Logout All");
    EXPECT_FALSE(child<QAction>(*window, "ac_close_all")->isEnabled()) << "nobody is logged in";

    child<QAction>(*window, "ac_explore")->trigger();
    EXPECT_EQ(ui.explorer_roots.size(), 2u);
    child<QAction>(*window, "ac_show_log")->trigger();
    EXPECT_TRUE(window->log_window()->isVisible());
}

TEST_F(MainWindowTest, ShowsItsWholeMenuAndToolbarWithItsFrameAtTheTopLeft)
{
    auto window = start();
    auto *toolbar = child<QToolBar>(*window, "ToolBar1");
    ASSERT_TRUE(toolbar->isVisible());
    EXPECT_GE(window->width(), window->menuBar()->sizeHint().width());
    EXPECT_GE(window->width(), toolbar->sizeHint().width());
    // The minimum width keeps both bars whole when the user resizes the window.
    EXPECT_GE(window->minimumWidth(), window->menu_and_toolbar_width()) << "the user cannot narrow it below them";
    // Neither bar had to fold entries away behind its extension button.
    for (const QWidget *extension : window->findChildren<QWidget *>(QRegularExpression("_ext_button$")))
        EXPECT_FALSE(extension->isVisible()) << extension->objectName().toStdString();
    for (const QAction *action : toolbar->actions())
        EXPECT_TRUE(toolbar->widgetForAction(const_cast<QAction *>(action))->isVisible()) << action->text().toStdString();

    // The outer frame, not the client area, sits at the screen's available top-left corner.
    EXPECT_EQ(window->frameGeometry().topLeft(), window->screen()->availableGeometry().topLeft());
    EXPECT_FALSE(save_window_png(*window, QStringLiteral("main_window")).isEmpty());
}

TEST_F(MainWindowTest, ANarrowBarAsHighAsItsMenuAndToolbar)
{
    auto window = start();
    auto *toolbar = child<QToolBar>(*window, "ToolBar1");
    ASSERT_TRUE(toolbar->isVisible());
    // QRect::bottom() is top + height − 1, so "+ 1" means the toolbar starts on the row right
    // after the menu bar.
    EXPECT_EQ(toolbar->geometry().top(), window->menuBar()->geometry().bottom() + 1) << "the toolbar under the menu";
    EXPECT_EQ(window->height(), toolbar->geometry().bottom() + 1) << "no empty area under the toolbar";
    EXPECT_LE(window->maximumHeight(), 200);
    // The width is the larger of 200 and the width the two bars need.
    EXPECT_EQ(window->width(), std::max(200, window->menu_and_toolbar_width())) << "narrow";

    QStringList entries;
    QMenu *help = nullptr;
    for (QAction *entry : window->menuBar()->actions()) {
        if (entry->text() == "Help")
            help = entry->menu();
    }
    ASSERT_TRUE(help);
    for (const QAction *entry : help->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text()) + (entry->isVisible() ? "" : " (hidden)");
    EXPECT_EQ(entries, QStringList({"Help", "About", "-", "Log", "Default Timout", "Preferences (hidden)"}));
}

TEST_F(MainWindowTest, AWindowShownDuringTheStartUpLoadsOnceTheStartUpIsDone)
{
    Tfrm_main window;
    window.wait_for_start_up();
    window.show();
    // This activation comes before start_up_done(), so it has to be held back rather than load
    // now.
    window.first_activation(); // an activation while the start-up still makes its windows
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.loaded()) << "nothing loads before the start-up is done";
    window.open_first_explorer();
    window.start_up_done();
    // start_up_done() only schedules the held-back load. QTRY_VERIFY runs the event loop until the
    // load happens, or fails after its timeout.
    EXPECT_FALSE(window.loaded()) << "the load waits for the event loop";
    QTRY_VERIFY(window.loaded());
    EXPECT_TRUE(log_lines(window).last().endsWith(" : Finished Loading."));
}
