// The user's whole road through the IDE's real windows, started as the program starts it in a
// fresh data folder against the server it runs inside itself: register and log in through the
// login window, see the catalogue in the explorer, make a folder, make a PC project from its
// template, edit main.c, build it and run it, build an AVR project and upload it with the
// system's avrdude to a board (a serial bootloader of the tests' own at the other end of a
// pseudo-terminal), save, close, log out and quit; then start again and find the edit kept.
// A project opens in one window whichever registered entry of its server opens it.
#include "ide_road_fixture.h"

#include "ui/views/form_class_list_with_tools.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/project/form_project_title.h"
#include "ui/account/form_registration.h"
#include "ui/project/form_select_com_port.h"
#include "ui/account/form_username_password.h"
#include "ui/source/frame_client_file.h"
#include "ui/project/frame_output.h"
#include "ui/source/frame_source_pages.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/node_fill.h"

#include "model/app_settings.h"
#include "model/base_lists.h"
#include "project/bootloader_library.h"
#include "project/project_client.h"
#include "protocol/soap_records.h"
#include "server/client_installed_data_class.h"
#include "server/directory_class.h"
#include "server/klient_class.h"
#include "server/nuvel_library_binding.h"
#include "server/root_account_class.h"
#include "server/server_class.h"

#include "copy_folder.h"
#include "fake_tool.h"
#include "item_viewer.h"
#include "intel_hex.h"
#include "mailed_password.h"
#include "service/standin_program.h"
#include "stk500_board.h"
#include "string_list_printer.h"
#include "window_png.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <iostream>

namespace {

using Login = Tfrm_username_password;
using Chooser = Tfrm_class_list_with_tools_choice;

const QString member = QStringLiteral("walker");
const QString printed_line = QStringLiteral("Printed by the road test");
const QString server_description = QStringLiteral("The server inside the IDE, described on the road");
const QString exit_text = QStringLiteral("Quorbix IDE\n\nDo you want to exit?");

// A connection of an earlier test that got the port as its own local port holds it in
// TIME-WAIT for the system's 60 seconds, and blocks a server's bind for as long.
bool wait_for_free_port(quint16 port)
{
    QDeadlineTimer deadline(70000);
    for (;;) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

// What the system shows on the port, for the failure message.
QString sockets_on_port(int port)
{
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-tanp")});
    if (!ss.waitForFinished(5000))
        return {};
    QStringList lines;
    const QString needle = QStringLiteral(":%1 ").arg(port);
    for (const QString &line : QString::fromUtf8(ss.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(needle))
            lines << line;
    return lines.join(QLatin1Char('\n'));
}

class IdeRoad : public IdeRoadFixture
{
protected:
    void SetUp() override
    {
        nuvel_library::set_file(QStringLiteral(NUVEL_LIBRARY_FILE));
        bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
        // The default server listens on its fixed port: nothing else may hold it. A connection
        // of a test that ran before may hold it as its local port for a while.
        ASSERT_TRUE(wait_for_free_port(quint16(public_server_port)))
            << "port " << public_server_port << " is taken: is an IDE running on this machine?\n"
            << sockets_on_port(public_server_port).toStdString();
    }
    void TearDown() override
    {
        nuvel_library::unload();
        nuvel_library::set_file({});
        bootloader_library::set_file({});
    }

    // What the first start leaves in the data folder.
    QString ide_folder() const { return home.dataHome() + QStringLiteral("/quorbix_ide"); }
    QString outbox() const { return ide_folder() + QStringLiteral("/nuvel_server/outbox"); }
    QString avrdude_folder() const { return ide_folder() + QStringLiteral("/common/programmers/avrdude"); }

    static t_server *default_server(const Tfrm_main &main)
    {
        t_list_server *servers = main.client()->get_servers();
        return servers->count() == 1 ? servers->server(0) : nullptr;
    }
    static t_root_account *logged_in(const Tfrm_main &main)
    {
        t_server *server = default_server(main);
        if (!server || server->logins()->count() != 1)
            return nullptr;
        return qobject_cast<t_root_account *>(server->logins()->item(0));
    }

    // The explorer's Login, answered by the scripted windows; the account it logged in.
    t_root_account *log_in(const Tfrm_main &main, Tfrm_klient_explorer &explorer)
    {
        press(explorer, "ac_login");
        EXPECT_TRUE(script.done());
        t_root_account *account = logged_in(main);
        if (!account)
            ADD_FAILURE() << "not logged in: " << script.messages.join('|').toStdString() << '\n'
                          << log_text(main).toStdString();
        return account;
    }

    // The next login window is answered with the member's name and the password.
    void answer_login(const QString &password)
    {
        script.then<Login>([password](Login &w) {
            type_into(child<QLineEdit>(w, "e_username"), member);
            type_into(child<QLineEdit>(w, "e_password"), password);
            click_button(child<QPushButton>(w, "btn_login"));
            return w.result();
        });
    }

    // Registers through the login window's wizard, then logs in with the mailed password.
    t_root_account *register_and_log_in(const Tfrm_main &main, Tfrm_klient_explorer &explorer)
    {
        script.then<Login>([this](Login &w) {
            click_button(child<QPushButton>(w, "btn_register"));
            type_into(child<QLineEdit>(w, "e_password"), mailed_password(outbox(), member));
            click_button(child<QPushButton>(w, "btn_login"));
            return w.result();
        });
        script.then<Tfrm_registration>([](Tfrm_registration &w) {
            type_into(child<QLineEdit>(w, "e_username"), member);
            click_button(child<QPushButton>(w, "btn_next"));
            type_into(child<QLineEdit>(w, "e_email"), member + "@example.org");
            type_into(child<QLineEdit>(w, "e_email_confirm"), member + "@example.org");
            click_button(child<QPushButton>(w, "btn_next"));
            return w.result();
        });
        return log_in(main, explorer);
    }

    // The explorer's tree goes to the node of the path as the user clicks down to it: a click
    // selects a node (which reads its children) and the right arrow opens it.
    static void go_to_path(Tfrm_klient_explorer &explorer, const QString &path)
    {
        auto *view = child<QTreeWidget>(*explorer.browser()->tree(), "tv_class");
        QTreeWidgetItem *node = nullptr;
        for (const QString &name : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            if (node && !node->isExpanded())
                QTest::keyClick(view, Qt::Key_Right);
            QTreeWidgetItem *next = nullptr;
            const int count = node ? node->childCount() : view->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem *candidate = node ? node->child(i) : view->topLevelItem(i);
                if (candidate->text(0) == name)
                    next = candidate;
            }
            ASSERT_NE(next, nullptr) << "no node " << name.toStdString() << " on the way to " << path.toStdString();
            click_item(*view, next);
            node = next;
        }
    }

    static void go_to(Tfrm_klient_explorer &explorer, t_list_able *item)
    {
        go_to_path(explorer, explorer_path_of(item));
        EXPECT_EQ(explorer.browser()->tree()->get_selected_object(), item) << explorer_path_of(item).toStdString();
    }

    // The chooser picks the row that shows the name and is answered with OK.
    void choose_next(const QString &name)
    {
        script.then<Chooser>([name](Chooser &w) {
            click_row(w, name);
            click_button(child<QPushButton>(w, "btnOk"));
            return w.result();
        });
    }

    // The server's Properties, Edit, a new description, Save && Close (before the login: a
    // connected server keeps its description).
    void describe_server(Tfrm_klient_explorer &explorer, t_server &server)
    {
        edit_server(explorer, server, [](Tfrm_listable_edit_base &w) {
            retype(child<QPlainTextEdit>(w, "m_description"), server_description);
        });
        EXPECT_EQ(server.description(), server_description);
    }

    // The server's Properties, Edit, "Show Configurations In Explorer", Save && Close.
    void show_configurations(Tfrm_klient_explorer &explorer, t_server &server)
    {
        edit_server(explorer, server, [](Tfrm_listable_edit_base &w) {
            click_button(child<QCheckBox>(w, "cb_show_packages"));
        });
        EXPECT_TRUE(server.show_data());
        EXPECT_EQ(server.description(), server_description) << "kept";
    }

    // The server's Properties from its node's popup, Edit, the change, Save && Close: no window
    // stays.
    void edit_server(Tfrm_klient_explorer &explorer, t_server &server,
                     const std::function<void(Tfrm_listable_edit_base &)> &change)
    {
        go_to(explorer, &server);
        run_popup_entry(explorer, &server, QStringLiteral("&Properties"));
        Tfrm_listable_edit_base *viewer = viewer_of(&server);
        ASSERT_NE(viewer, nullptr) << "the server's viewer opened";
        script.then<Tfrm_listable_edit_base>([change](Tfrm_listable_edit_base &w) {
            change(w);
            click_button(child<QPushButton>(w, "btn_save_and_close"));
            return w.result();
        });
        click_button(child<QPushButton>(*viewer, "btn_unlock"));
        ASSERT_TRUE(script.done());
        EXPECT_EQ(viewer_of(&server), nullptr) << "Save && Close leaves no window";
    }

    // A board's Properties from its row in the list, Edit, then Cancel Changes: the viewer
    // comes back, and closes with its Close.
    void look_at_a_board(Tfrm_klient_explorer &explorer, const QString &name)
    {
        auto *rows = child<QTreeWidget>(*explorer.browser()->list(), "lv_class_list");
        QTreeWidgetItem *row = item_showing(*rows, name);
        ASSERT_NE(row, nullptr);
        t_list_able *board = object_of(row);
        right_click_item(*rows, row);
        ASSERT_TRUE(click_menu_entry(*child<QMenu>(*explorer.browser()->list(), "pop_listable"), QStringLiteral("&Properties")));
        Tfrm_listable_edit_base *viewer = viewer_of(board);
        ASSERT_NE(viewer, nullptr) << "the board's viewer opened";
        script.then<Tfrm_listable_edit_base>([](Tfrm_listable_edit_base &w) {
            EXPECT_TRUE(w.editing());
            click_button(child<QPushButton>(w, "btn_cancel_changes"));
            return w.result();
        });
        click_button(child<QPushButton>(*viewer, "btn_unlock"));
        ASSERT_TRUE(script.done());
        viewer = viewer_of(board);
        ASSERT_NE(viewer, nullptr) << "Cancel Changes ends in a fresh viewer";
        EXPECT_FALSE(viewer->editing());
        click_button(child<QPushButton>(*viewer, "btn_close"));
        EXPECT_EQ(viewer_of(board), nullptr);
    }

    // A new project through the explorer: New Project, the template, the title; its window.
    Tfrm_project_window *new_project(Tfrm_klient_explorer &explorer, const QString &template_name, const QString &title)
    {
        choose_next(template_name);
        script.then<Tfrm_project_title>([title](Tfrm_project_title &w) {
            QTest::keyClicks(child<QLineEdit>(w, "le_title"), title);
            click_button(child<QPushButton>(w, "btn_ok"));
            return w.result();
        });
        const std::vector<Tfrm_project_window *> before = project_windows();
        press(explorer, "ac_new_project");
        EXPECT_TRUE(script.done());
        std::vector<Tfrm_project_window *> opened;
        for (Tfrm_project_window *window : project_windows()) {
            if (std::find(before.begin(), before.end(), window) == before.end())
                opened.push_back(window);
        }
        if (opened.size() != 1) {
            ADD_FAILURE() << "no project window opened for " << title.toStdString() << "; messages: "
                          << script.messages.join('|').toStdString();
            return nullptr;
        }
        EXPECT_EQ(opened.front()->windowTitle(), title);
        return opened.front();
    }

    // A target for the board through the targets panel's New and the board chooser.
    t_soap_target *add_target(Tfrm_project_window &window, const QString &board_name)
    {
        choose_next(board_name);
        press(window, "ac_add_target");
        EXPECT_TRUE(script.done());
        return window.get_selected_target();
    }

    static QsciScintilla *current_editor(Tfrm_project_window &window)
    {
        auto *page = window.source_pages()->get_current_client();
        return page ? page->findChild<QsciScintilla *>() : nullptr;
    }

    // Build All and Run from the project window's commands; the output panel's lines.
    static QStringList build_and_run(Tfrm_project_window &window, t_soap_target &target)
    {
        press(window, "ac_build_all_targets1");
        EXPECT_TRUE(target.is_built_ok) << window.output()->all_lines().join('\n').toStdString();
        EXPECT_TRUE(window.output()->all_lines().contains(QStringLiteral("Finished.")));
        press(window, "ac_run");
        return window.output()->all_lines();
    }

    // Saves the project through its window's Save Project when it offers it (the builds may
    // have saved everything already), then closes the window with Close Project.
    static void save_and_close(Tfrm_project_window &window)
    {
        window.update_actions();
        if (child<QAction>(window, "ac_save_project")->isEnabled())
            press(window, "ac_save_project");
        EXPECT_FALSE(window.project()->is_modified() || window.project()->any_file_modified());
        QPointer<Tfrm_project_window> watched(&window);
        press(window, "ac_close");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull()) << "the project window closed";
    }

    // Logs the account out with the explorer's Logout, then quits with the main window's Quit.
    void log_out_and_quit(Tfrm_main &main, Tfrm_klient_explorer &explorer)
    {
        press(explorer, "ac_logout");
        EXPECT_EQ(logged_in(main), nullptr) << log_text(main).toStdString();
        EXPECT_FALSE(nuvel_library::loaded()) << "the server inside the IDE stops with its last account";
        press(main, "ac_quit");
        EXPECT_FALSE(main.isVisible()) << "the main window closed";
    }

    // The first start: the whole road up to quitting.
    void first_start(Tfrm_main &main)
    {
        // The default registered server is the one inside the IDE.
        t_server *server = default_server(main);
        ASSERT_NE(server, nullptr);
        EXPECT_TRUE(server->auto_local());
        EXPECT_EQ(server->address_port(), QStringLiteral("127.0.0.1_%1").arg(public_server_port));
        Tfrm_klient_explorer *explorer = main_explorer();
        ASSERT_NE(explorer, nullptr) << "the first explorer opens with the main window";
        EXPECT_EQ(explorer->get_selected_server(), server);

        // The server gets a description of the user's.
        describe_server(*explorer, *server);

        t_root_account *account = register_and_log_in(main, *explorer);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->name(), member);
        EXPECT_TRUE(nuvel_library::loaded());

        // The login pulled the catalogue; the server's Properties turn on "Show Configurations
        // In Explorer", and the explorer lists the catalogue's boards.
        ASSERT_NE(server->catalogue(), nullptr) << log_text(main).toStdString();
        show_configurations(*explorer, *server);
        go_to_path(*explorer, explorer_path_of(server) + QStringLiteral("\\configurations\\boards"));
        EXPECT_EQ(explorer->windowTitle(), QStringLiteral("boards"));
        const QStringList boards = row_names(*explorer->browser());
        EXPECT_TRUE(boards.contains(QStringLiteral("Uno"))) << boards.join('|').toStdString();
        EXPECT_TRUE(boards.contains(QStringLiteral("This PC"))) << boards.join('|').toStdString();
        look_at_a_board(*explorer, QStringLiteral("Uno"));

        // A folder in my_folders through the folder node's "New item".
        t_directory *my_folders = account->my_folders();
        go_to(*explorer, my_folders);
        script.then<Tfrm_listable_new_base>([](Tfrm_listable_new_base &w) {
            type_into(child<QLineEdit>(w, "e_name"), QStringLiteral("sketches"));
            click_button(child<QPushButton>(w, "btn_save_changes"));
            return w.result();
        });
        run_popup_entry(*explorer, my_folders, QStringLiteral("&New item"));
        ASSERT_TRUE(script.done());
        EXPECT_NE(my_folders->list()->find_by_name(QStringLiteral("sketches")), nullptr);
        EXPECT_TRUE(row_names(*explorer->browser()).contains(QStringLiteral("sketches")));

        // A PC project from its template opens in its window with main.c on a page.
        Tfrm_project_window *hello = new_project(*explorer, QStringLiteral("Console program (C)"), QStringLiteral("hello"));
        ASSERT_NE(hello, nullptr);
        ASSERT_NE(hello->source_pages()->get_current_file(), nullptr) << "the first file opens";
        EXPECT_EQ(hello->source_pages()->get_current_file()->name, QStringLiteral("main.c"));
        t_soap_target *pc = add_target(*hello, QStringLiteral("This PC"));
        ASSERT_NE(pc, nullptr);

        // main.c is edited on its page: a click before the greeting, Shift+End, and the line
        // typed over.
        QsciScintilla *editor = current_editor(*hello);
        ASSERT_NE(editor, nullptr);
        const int at = int(editor->text().indexOf(QStringLiteral("Hello from the build server")));
        ASSERT_GE(at, 0);
        const int x = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(at)));
        const int y = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(at)));
        const int height = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(x + 1, y + height / 2));
        QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(editor, printed_line + QStringLiteral("\\n\");"));
        EXPECT_TRUE(editor->text().contains(QStringLiteral("printf(\"") + printed_line)) << editor->text().toStdString();

        const QStringList lines = build_and_run(*hello, *pc);
        EXPECT_TRUE(lines.contains(printed_line)) << lines.join('\n').toStdString();
        save_window_png(*hello, QStringLiteral("ide_road_project_window"));

        // An AVR project built and uploaded by the system's avrdude to a board.
        if (QStandardPaths::findExecutable(QStringLiteral("avr-gcc")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("avrdude")).isEmpty()) {
            std::cout << "[ SKIPPED  ] the AVR upload: avr-gcc or avrdude is not installed "
                         "(scripts/install-deps.sh installs gcc-avr, avr-libc and avrdude)\n";
        } else {
            QPointer<Tfrm_project_window> kept(hello);
            upload_avr_project(*explorer);
            ASSERT_FALSE(kept.isNull()) << "the PC project's window stays open";
        }

        save_and_close(*hello);
        log_out_and_quit(main, *explorer);
    }

    // A right click on the item's node in the tree, then a click on the popup's entry (in a
    // submenu too).
    static void run_popup_entry(Tfrm_klient_explorer &explorer, const t_list_able *item, const QString &caption)
    {
        Tfr_class_tree *tree = explorer.browser()->tree();
        auto *view = child<QTreeWidget>(*tree, "tv_class");
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(view); *it && !node; ++it) {
            if (object_of(*it) == item)
                node = *it;
        }
        ASSERT_NE(node, nullptr);
        right_click_item(*view, node);
        ASSERT_TRUE(click_menu_entry(*child<QMenu>(*tree, "pop_nodeable"), caption));
    }

    // The board is our serial bootloader at the other end of a pseudo-terminal.
    void upload_avr_project(Tfrm_klient_explorer &explorer)
    {
        const t_stk500_board board;
        ASSERT_TRUE(board.is_open());
        Tfrm_project_window *blink = new_project(explorer, QStringLiteral("Blink (C, AVR)"), QStringLiteral("blink"));
        ASSERT_NE(blink, nullptr);
        t_soap_target *uno = add_target(*blink, QStringLiteral("Uno"));
        ASSERT_NE(uno, nullptr);
        script.then<Tfrm_select_com_port>([&board](Tfrm_select_com_port &w) {
            QComboBox *ports = child<QComboBox>(w, "cb_devices_new");
            ports->lineEdit()->clear();
            QTest::keyClicks(ports->lineEdit(), board.port_path());
            click_button(child<QPushButton>(w, "btn_ok"));
            return w.result();
        });
        press(*blink, "ac_select_com_port");
        ASSERT_TRUE(script.done());
        EXPECT_EQ(uno->upload_port, board.port_path());

        const QStringList lines = build_and_run(*blink, *uno);
        const QString cache_file = blink->project()->get_cache_file_path();
        const QString command = QStringLiteral("/avrdude -C") + avrdude_folder() + QStringLiteral("/avrdude.conf -v -patmega328p ")
            + QStringLiteral("-carduino -P") + board.port_path() + QStringLiteral(" -b115200 -D -Uflash:w:") + cache_file
            + QStringLiteral(":i");
        EXPECT_EQ(lines.filter(command).size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral(" of flash verified")).size(), 1) << lines.join('\n').toStdString();
        QByteArray program;
        EXPECT_TRUE(image_from_intel_hex(file_bytes(cache_file), t_stk500_board::flash_size, program));
        EXPECT_EQ(board.flash(), program) << "the board holds the program the server made";
        save_and_close(*blink);
    }

    // New Nuvel in the explorer: the address and the port typed into the New Item window, then
    // Save; the server it registered.
    t_server *register_server(const Tfrm_main &main, Tfrm_klient_explorer &explorer, const QString &address, int port)
    {
        t_list_server *servers = main.client()->get_servers();
        const int before = servers->count();
        script.then<Tfrm_listable_new_base>([address, port](Tfrm_listable_new_base &w) {
            retype(child<QLineEdit>(w, "e_address"), address);
            retype(child<QSpinBox>(w, "se_port"), QString::number(port));
            click_button(child<QPushButton>(w, "btn_save_changes"));
            return w.result();
        });
        press(explorer, "ac_new_nuvel");
        EXPECT_TRUE(script.done());
        if (servers->count() != before + 1) {
            ADD_FAILURE() << "no server registered: " << script.messages.join('|').toStdString();
            return nullptr;
        }
        return servers->server(before);
    }

    // The server selected in the explorer's tree, then its Login, answered with the password;
    // the account it logged in.
    t_root_account *log_in_through(Tfrm_klient_explorer &explorer, t_server &server, const QString &password)
    {
        go_to(explorer, &server);
        answer_login(password);
        press(explorer, "ac_login");
        EXPECT_TRUE(script.done());
        if (server.logins()->count() != 1) {
            ADD_FAILURE() << "not logged in through " << server.name().toStdString() << ": "
                          << script.messages.join('|').toStdString();
            return nullptr;
        }
        return qobject_cast<t_root_account *>(server.logins()->item(0));
    }

    // The account selected in the explorer's tree, then Logout (which asks first).
    static void log_out(Tfrm_klient_explorer &explorer, t_root_account &account)
    {
        t_server *server = account.klient_server();
        go_to(explorer, &account);
        press(explorer, "ac_logout");
        EXPECT_EQ(server->logins()->count(), 0) << "logged out of " << server->name().toStdString();
    }

    // The project of the title, opened with a double click on its document in the account's
    // folder of that name while the explorer is the active window: the window that opened, or
    // the one that came to the front for it; none when neither happened.
    static Tfrm_project_window *open_from_explorer(Tfrm_klient_explorer &explorer, t_root_account &account,
                                                   const QString &title)
    {
        go_to(explorer, account.my_folders());
        t_list_able *folder = account.my_folders()->list()->find_by_name(title);
        if (!folder) {
            ADD_FAILURE() << "no folder " << title.toStdString();
            return nullptr;
        }
        go_to(explorer, folder);
        explorer.activateWindow();
        EXPECT_TRUE(wait_until([&explorer] { return QApplication::activeWindow() == &explorer; }));
        const std::vector<Tfrm_project_window *> before = project_windows();
        if (!click_row(*explorer.browser(), title + QStringLiteral(".project"), true))
            return nullptr;
        for (Tfrm_project_window *window : project_windows()) {
            if (std::find(before.begin(), before.end(), window) == before.end())
                return window;
        }
        Tfrm_project_window *forward = nullptr;
        wait_until([&forward] {
            forward = qobject_cast<Tfrm_project_window *>(QApplication::activeWindow());
            return forward != nullptr;
        });
        return forward;
    }

    // The server inside the IDE registered a second time, as "localhost", and the member logged
    // in through both entries: the project opens from the explorer in one window through either
    // entry. A copy of the server on another port is another server: the same member's project
    // at the same path there opens in a window of its own. The server inside the IDE runs until
    // the last login that reaches it, through either entry, logs out.
    void open_through_two_entries(Tfrm_main &main)
    {
        Tfrm_klient_explorer *explorer = main_explorer();
        ASSERT_NE(explorer, nullptr);
        t_root_account *account = register_and_log_in(main, *explorer);
        ASSERT_NE(account, nullptr);
        const QString password = mailed_password(outbox(), member);
        go_to(*explorer, account->my_folders());
        Tfrm_project_window *hello = new_project(*explorer, QStringLiteral("Console program (C)"), QStringLiteral("hello"));
        ASSERT_NE(hello, nullptr);

        t_server *by_name = register_server(main, *explorer, QStringLiteral("localhost"), public_server_port);
        ASSERT_NE(by_name, nullptr);
        EXPECT_EQ(by_name->name(), QStringLiteral("tcp:localhost:%1").arg(public_server_port));
        EXPECT_FALSE(by_name->auto_local());
        t_root_account *other = log_in_through(*explorer, *by_name, password);
        ASSERT_NE(other, nullptr);

        EXPECT_EQ(open_from_explorer(*explorer, *other, QStringLiteral("hello")), hello)
            << "opened through \"localhost\", the window opened through \"127.0.0.1\" comes to the front";
        EXPECT_EQ(project_windows(), std::vector<Tfrm_project_window *>{hello});
        save_and_close(*hello);
        Tfrm_project_window *through_name = open_from_explorer(*explorer, *other, QStringLiteral("hello"));
        ASSERT_NE(through_name, nullptr);
        EXPECT_EQ(open_from_explorer(*explorer, *account, QStringLiteral("hello")), through_name)
            << "and the other way round";
        EXPECT_EQ(project_windows(), std::vector<Tfrm_project_window *>{through_name});

        open_on_a_copy_of_the_server(main, *explorer, password, *account, *through_name);

        // The entry that runs the server inside the IDE logs out first: the server stays for
        // the login through "localhost", whose window saves an edit through it.
        log_out(*explorer, *account);
        EXPECT_TRUE(nuvel_library::loaded()) << "the server inside the IDE serves the login through \"localhost\"";
        QsciScintilla *editor = current_editor(*through_name);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("// saved through localhost"));
        save_and_close(*through_name);
        EXPECT_TRUE(served_main_c().contains(QStringLiteral("// saved through localhost"))) << served_main_c().toStdString();
        log_out(*explorer, *other);
        EXPECT_FALSE(nuvel_library::loaded()) << "the server inside the IDE stops with the last login that reaches it";
        press(main, "ac_quit");
        EXPECT_FALSE(main.isVisible()) << "the main window closed";
    }

    // main.c of the project "hello" as the server inside the IDE keeps it for the one member.
    QString served_main_c() const
    {
        const QFileInfoList member_folders = QDir(ide_folder() + QStringLiteral("/nuvel_server/members"))
                                                 .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (member_folders.size() != 1)
            return QStringLiteral("%1 member folders").arg(member_folders.size());
        QFile file(member_folders.front().absoluteFilePath() + QStringLiteral("/hello/main.c"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : file.errorString();
    }

    // The server inside the IDE copied (its database backed up while it runs, the members'
    // folders beside it) and served by the stand-in program on another port, registered and
    // logged in: its project "hello" opens in a window of its own beside the one that shows
    // "hello" of the server inside the IDE, and each open again brings its own window forward.
    void open_on_a_copy_of_the_server(const Tfrm_main &main, Tfrm_klient_explorer &explorer, const QString &password,
                                      t_root_account &inside, Tfrm_project_window &inside_window)
    {
        const QTemporaryDir folder; // goes after the copy's server has stopped
        ASSERT_TRUE(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("nuvel_server"));
        const QString served = ide_folder() + QStringLiteral("/nuvel_server");
        ASSERT_TRUE(copy_folder(served + QStringLiteral("/members"), copy + QStringLiteral("/members")));
        QProcess backup;
        backup.start(QStringLiteral(NUVEL_STANDIN_EXECUTABLE),
                     {QStringLiteral("--backup"), copy + QStringLiteral("/standin.sqlite"), QStringLiteral("--data"), served});
        ASSERT_TRUE(backup.waitForFinished(120000));
        ASSERT_EQ(backup.exitCode(), 0) << backup.readAllStandardError().toStdString();
        QProcess program;
        const quint16 port = start_standin_program(program, copy);
        ASSERT_NE(port, 0) << program.readAllStandardError().toStdString();
        const auto stop = qScopeGuard([&program] {
            program.terminate();
            program.waitForFinished(120000);
        });

        t_server *copied = register_server(main, explorer, QStringLiteral("127.0.0.1"), port);
        ASSERT_NE(copied, nullptr);
        t_root_account *there = log_in_through(explorer, *copied, password);
        ASSERT_NE(there, nullptr);
        Tfrm_project_window *copy_window = open_from_explorer(explorer, *there, QStringLiteral("hello"));
        ASSERT_NE(copy_window, nullptr);
        EXPECT_NE(copy_window, &inside_window) << "another server's project";
        EXPECT_EQ(project_windows().size(), 2u);
        EXPECT_EQ(copy_window->project()->project_header->name, inside_window.project()->project_header->name);
        EXPECT_EQ(there->login_reply()->member->key, inside.login_reply()->member->key) << "the same member";
        EXPECT_EQ(open_from_explorer(explorer, inside, QStringLiteral("hello")), &inside_window);
        EXPECT_EQ(open_from_explorer(explorer, *there, QStringLiteral("hello")), copy_window);
        EXPECT_EQ(project_windows().size(), 2u);
        save_and_close(*copy_window);
        log_out(explorer, *there);
    }

    // A project document the server cannot read (damaged on its disk), opened from the
    // explorer: the server tells its error number, which the IDE shows, and no window opens.
    void open_a_damaged_project(Tfrm_main &main)
    {
        Tfrm_klient_explorer *explorer = main_explorer();
        ASSERT_NE(explorer, nullptr);
        t_root_account *account = register_and_log_in(main, *explorer);
        ASSERT_NE(account, nullptr);
        const QFileInfoList member_folders = QDir(ide_folder() + QStringLiteral("/nuvel_server/members"))
                                                 .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(member_folders.size(), 1);
        QFile damaged(member_folders.front().absoluteFilePath() + QStringLiteral("/broken.project"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{ no longer a project");
        damaged.close();

        go_to(*explorer, account->my_folders());
        ASSERT_TRUE(click_row(*explorer->browser(), QStringLiteral("broken.project"), true));
        EXPECT_TRUE(project_windows().empty());
        log_out_and_quit(main, *explorer);
    }

    // The second start: log in again, open the project from the explorer, find the edit.
    void second_start(Tfrm_main &main, const QString &password)
    {
        Tfrm_klient_explorer *explorer = main_explorer();
        ASSERT_NE(explorer, nullptr);
        answer_login(password);
        t_root_account *account = log_in(main, *explorer);
        ASSERT_NE(account, nullptr);

        t_directory *my_folders = account->my_folders();
        go_to(*explorer, my_folders);
        EXPECT_TRUE(row_names(*explorer->browser()).contains(QStringLiteral("sketches")));
        auto *folder = my_folders->list()->find_by_name(QStringLiteral("hello"));
        ASSERT_NE(folder, nullptr);
        go_to(*explorer, folder);
        ASSERT_TRUE(click_row(*explorer->browser(), QStringLiteral("hello.project"), true));
        const std::vector<Tfrm_project_window *> windows = project_windows();
        ASSERT_EQ(windows.size(), 1u) << script.messages.join('|').toStdString();
        Tfrm_project_window *hello = windows.front();
        EXPECT_EQ(hello->windowTitle(), QStringLiteral("hello : This PC")) << "the target was kept too";
        ASSERT_NE(current_editor(*hello), nullptr);
        EXPECT_EQ(hello->source_pages()->get_current_file()->name, QStringLiteral("main.c"));
        EXPECT_TRUE(current_editor(*hello)->text().contains(QStringLiteral("printf(\"") + printed_line))
            << current_editor(*hello)->text().toStdString();

        // Opened again from the explorer, the project's window comes to the front: a second
        // window would save the same server files over what the first one saved.
        explorer->activateWindow();
        ASSERT_TRUE(wait_until([explorer] { return QApplication::activeWindow() == explorer; }));
        ASSERT_TRUE(click_row(*explorer->browser(), QStringLiteral("hello.project"), true));
        EXPECT_EQ(project_windows(), windows);
        EXPECT_TRUE(wait_until([hello] { return QApplication::activeWindow() == hello; }));

        save_and_close(*hello);
        // Once closed, it opens in a window of its own again.
        ASSERT_TRUE(click_row(*explorer->browser(), QStringLiteral("hello.project"), true));
        ASSERT_EQ(project_windows().size(), 1u);
        save_and_close(*project_windows().front());
        log_out_and_quit(main, *explorer);
    }
};

} // namespace

TEST_F(IdeRoad, ANewMemberBuildsRunsAndUploadsAndAfterARestartFindsTheEditKept)
{
    EXPECT_EQ(start_ide([this](Tfrm_main &main) { first_start(main); }), 0);
    EXPECT_EQ(main_client(), nullptr) << "the client went with the main window";
    EXPECT_TRUE(explorer_windows().empty());
    EXPECT_TRUE(project_windows().empty());
    EXPECT_FALSE(nuvel_library::loaded());
    EXPECT_EQ(script.messages,
              (QStringList{"Registration successful\n\nPlease check your E-Mail for your new password",
                           "Hint: Connection info cannot be modified while connected.", "Logout " + member, exit_text}));

    script.messages.clear();
    const QString password = mailed_password(outbox(), member);
    EXPECT_EQ(start_ide([this, password](Tfrm_main &main) { second_start(main, password); }), 0);
    EXPECT_EQ(script.messages, (QStringList{"Logout " + member, exit_text}));
    EXPECT_FALSE(nuvel_library::loaded());
}

TEST_F(IdeRoad, AProjectOpensInOneWindowWhicheverEntryOfItsServerOpensIt)
{
    EXPECT_EQ(start_ide([this](Tfrm_main &main) { open_through_two_entries(main); }), 0);
    EXPECT_TRUE(project_windows().empty());
    EXPECT_FALSE(nuvel_library::loaded());
    EXPECT_EQ(script.messages, (QStringList{"Registration successful\n\nPlease check your E-Mail for your new password",
                                            "Logout " + member, "Logout " + member, "Logout " + member, exit_text}));
}

TEST_F(IdeRoad, AProjectTheServerCannotReadIsReportedWithItsErrorNumber)
{
    EXPECT_EQ(start_ide([this](Tfrm_main &main) { open_a_damaged_project(main); }), 0);
    EXPECT_TRUE(project_windows().empty());
    EXPECT_EQ(script.messages, (QStringList{"Registration successful\n\nPlease check your E-Mail for your new password",
                                            "Could not open project, error number : 11", "Logout " + member,
                                            exit_text}));
}
