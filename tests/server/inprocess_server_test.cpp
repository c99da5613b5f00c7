#include "fake_account.h"

#include "server/client_installed_data_class.h"
#include "server/directory_class.h"
#include "server/klient_class.h"
#include "server/nuvel_library_binding.h"
#include "server/root_account_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/service/standin_service.h"

#include "fake_ui_services.h"
#include "free_port.h"
#include "mailed_password.h"
#include "temp_home.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order of declaration, so client and its servers go before log
// and ui, which the servers' loggers and messages use.
class InProcessServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library's data goes to home/server before anything loads it. The mailed outbox and
        // the standalone services read the same folder later.
        qputenv("NUVEL_LIBRARY_DATA", (home.path() + "/server").toUtf8());
        nuvel_library::set_file(QStringLiteral(NUVEL_LIBRARY_FILE));
        create_configurations("quorbix_ide_V3x");
    }
    void TearDown() override
    {
        // Unloading and clearing the file keeps one test's running server, or a bad library path,
        // from carrying over into the next test.
        nuvel_library::unload();
        nuvel_library::set_file({});
    }

    t_server &add_server(const QString &implementation, int port, bool local, t_klient *owner = nullptr)
    {
        // owner lets a test give a server its own client, so the test can later destroy that
        // client and check what happens.
        t_klient &into = owner ? *owner : client;
        // Server lines go to the fixture's log, which the tests search, while the client's own
        // logger stays silent.
        auto server = std::make_unique<t_server>([this](const QString &line) { log.append(line); }, &into);
        server->set_address("127.0.0.1", port, true);
        server->set_implementation_name(implementation);
        server->set_auto_local(local);
        server->set_show_data(true);
        return *into.get_servers()->add_item(std::move(server));
    }

    // Registers the member through the server's own road (the wizard scripted) and answers
    // the password the server mailed.
    QString register_member(t_server &server, const QString &name)
    {
        // The scripted answer fills in the wizard's fields. The out-parameters below are not
        // checked; the password is taken from the mail the server writes to home/server/outbox.
        ui.registration_answer = [name](t_registration_request &request) {
            request.user_name = name;
            request.email = name + "@example.org";
            return true;
        };
        QString user_name;
        QString email;
        EXPECT_TRUE(server.register_member(user_name, email)) << ui.texts("information").join('|').toStdString();
        return mailed_password(home.path() + "/server/outbox", name);
    }

    t_root_account *log_in(t_server &server, const QString &name, const QString &password)
    {
        QString error;
        t_base_account *account = nullptr;
        // The error text is dropped. A refused login yields nullptr, because account stays null
        // and qobject_cast of null is null.
        server.login(error, account, name, password);
        return qobject_cast<t_root_account *>(account);
    }

    TempHome home;
    FakeUiServices ui;
    QStringList log;
    t_klient client{[](const QString &) {}};
};

} // namespace

TEST_F(InProcessServer, ALocalServerStartsOnFirstContactAndStopsWithItsLastAccount)
{
    t_server &server = add_server("server1", free_port(), true);
    QString error;
    // On an auto-local server the first contact loads the library and starts it, and in the fresh
    // temporary home the data version is 1.
    ASSERT_TRUE(server.connect(error)) << error.toStdString();
    EXPECT_TRUE(server.connected());
    EXPECT_TRUE(nuvel_library::loaded());
    EXPECT_EQ(server.data_version(), 1);
    EXPECT_EQ(log, QStringList{"loading nuvel library"});
    EXPECT_EQ(ui.busy_count, 0) << "the hourglass is down again";
    // A second connect while already connected neither reloads nor pings, so the log keeps its
    // single line.
    EXPECT_TRUE(server.connect(error)) << "connected: no second start or ping";
    EXPECT_EQ(log.size(), 1);

    QStringList journal;
    // FakeAccount stands in for real accounts, so the test controls the order of logouts without
    // needing passwords.
    FakeAccount *first = FakeAccount::log_in(server, "alice", &journal);
    FakeAccount::log_in(server, "bob", &journal);
    QString reason;
    ASSERT_TRUE(first->logout(reason));
    EXPECT_TRUE(nuvel_library::loaded()) << "bob is still logged in";
    // bob is the last account left, so can_close logs him out and the server stops: the library
    // unloads and the connection drops.
    ASSERT_TRUE(server.can_close(reason));
    EXPECT_FALSE(nuvel_library::loaded());
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(log.contains("unloading nuvel library"));

    ASSERT_TRUE(server.connect(error)) << "a later contact starts it again: " << error.toStdString();
    EXPECT_TRUE(nuvel_library::loaded());
}

TEST_F(InProcessServer, AServerOfAnotherImplementationIsRefused)
{
    QTemporaryDir data;
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = data.path().toStdString();
    options.identity.implementation_name = "server9";
    // The standalone service takes a free port, since port 0 asks for one, and announces
    // implementation server9 with data version 42.
    standin::t_standin_service other(options, 42);
    std::string start_error;
    ASSERT_TRUE(other.start(start_error)) << start_error;

    // With local set to false, the client only connects and starts nothing itself.
    t_server &server = add_server("server1", other.port(), false);
    QString error;
    EXPECT_FALSE(server.connect(error));
    // The ping reaches the service, but the name check fails. The error is both returned and
    // shown.
    EXPECT_EQ(error, "ERROR: server implementation name is  [server9] expected  [server1]");
    EXPECT_EQ(ui.texts("error"), QStringList{error});
    EXPECT_FALSE(server.connected());
    EXPECT_EQ(server.data_version(), 42) << "the data version of the ping is kept";
}

TEST_F(InProcessServer, FailuresOfFirstContact)
{
    // Nothing listens on this port. The message names the address as host_port, and the UI only
    // beeps.
    const quint16 port = free_port();
    t_server &unreachable = add_server("server1", port, false);
    QString error;
    EXPECT_FALSE(unreachable.connect(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not open connection to the server:\r\n127.0.0.1_%1\r\n\r\n").arg(port)))
        << error.toStdString();
    EXPECT_EQ(ui.count("beep"), 1);
    EXPECT_EQ(ui.count("error"), 0) << "the caller shows it";

    // A library file that does not exist makes the load fail, and the reason goes to the
    // information box.
    nuvel_library::set_file(QStringLiteral("/no/such/libnuvel_library.so"));
    t_server &local = add_server("server1", free_port(), true);
    EXPECT_FALSE(local.connect(error));
    EXPECT_EQ(ui.texts("information").last(), "failed to load nuvel library");

    nuvel_library::set_file(QStringLiteral(NUVEL_LIBRARY_FILE));
    // The QTcpServer holds the port, so the library loads but its own start fails, and the library
    // is unloaded again.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    t_server &blocked = add_server("server1", taken.serverPort(), true);
    error.clear();
    EXPECT_FALSE(blocked.connect(error));
    EXPECT_FALSE(error.isEmpty()) << "the library's own reason";
    EXPECT_FALSE(nuvel_library::loaded()) << "a failed start unloads the library";
}

TEST_F(InProcessServer, LogInPullTheCatalogueBrowseFoldersAndLogOut)
{
    t_server &server = add_server("server1", free_port(), true);
    const QString password = register_member(server, "dora");
    ASSERT_FALSE(password.isEmpty());

    bool started_first = false;
    // The scripted dialog records whether the library was already running when the window opened,
    // then logs in with the mailed password.
    ui.login_answer = [&](const t_login_request &request) {
        started_first = nuvel_library::loaded();
        QString error;
        t_base_account *account = nullptr;
        return request.server->login(error, account, "dora", password);
    };
    server.login_dialog();
    EXPECT_TRUE(started_first) << "the server runs before the login window opens";
    ASSERT_EQ(server.logins()->count(), 1) << log.join('\n').toStdString();
    auto *dora = qobject_cast<t_root_account *>(server.logins()->item(0));
    EXPECT_TRUE(nuvel_library::loaded()) << "an account is logged in";

    t_client_installed_data_class *catalogue = server.catalogue();
    ASSERT_NE(catalogue, nullptr) << log.join('\n').toStdString();
    EXPECT_TRUE(server.subs()->contains(catalogue));
    EXPECT_NE(catalogue->boards()->find_key("UNO_LIKE"), nullptr);

    t_directory *root = dora->my_folders();
    // A new member's folder root starts out empty.
    root->read_subs();
    EXPECT_EQ(root->count(), 0);
    t_directory *projects = root->create_sub_directory("projects");
    ASSERT_NE(projects, nullptr);
    ASSERT_NE(projects->create_sub_directory("demo"), nullptr);
    // The refreshes must find the same objects that create_sub_directory made, not copies of them.
    root->reset_and_refresh();
    projects->reset_and_refresh();
    EXPECT_EQ(root->list()->find_by_name("projects"), projects);
    auto *demo = qobject_cast<t_directory *>(projects->list()->find_by_name("demo"));
    ASSERT_NE(demo, nullptr);
    demo->set_new_name("examples");
    EXPECT_TRUE(projects->list()->save_item(demo));
    // A fresh service object asks the server directly, so the rename is checked on the server
    // rather than in the client's lists.
    auto listed = server.new_service()->exec_get_array_nuvel_folder(*dora->session(), projects->location(),
                                                                    *dora->group_account_info());
    ASSERT_TRUE(listed && listed->length() == 1);
    EXPECT_EQ(listed->get_item(0).name, "examples");

    QString reason;
    // Logging out the only account stops the server.
    ASSERT_TRUE(dora->logout(reason));
    EXPECT_EQ(server.logins()->count(), 0);
    EXPECT_FALSE(nuvel_library::loaded()) << "no account is left";
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(log.contains("unloading nuvel library"));
    EXPECT_EQ(ui.count("error"), 0) << ui.texts("error").join('|').toStdString();
    // The mailed password must not appear in any log line.
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

TEST_F(InProcessServer, AnAdministratorsBoardEditOutlivesLogoutARestartAndAStandaloneServer)
{
    const quint16 port = free_port();
    QString password;
    // Each round is one run of the IDE: its own client and server list over the same home.
    const auto log_in_by_dialog = [&](t_server &server) -> t_root_account * {
        ui.login_answer = [&](const t_login_request &request) {
            QString error;
            t_base_account *account = nullptr;
            return request.server->login(error, account, "alice", password);
        };
        server.login_dialog();
        return server.logins()->count() == 1 ? qobject_cast<t_root_account *>(server.logins()->item(0)) : nullptr;
    };

    // The version is kept across rounds, to compare with the counter after the restart and with
    // the standalone server's counter.
    int edited_version = 0;
    {
        // Each client is a scoped local, so the client and its server are destroyed at the end of
        // the block, as when the program exits.
        t_klient first{[](const QString &) {}};
        t_server &server = add_server("server1", port, true, &first);
        password = register_member(server, "alice"); // the first member: the administrator
        ASSERT_FALSE(password.isEmpty());
        t_root_account *alice = log_in_by_dialog(server);
        ASSERT_NE(alice, nullptr) << log.join('\n').toStdString();
        t_list_board *boards = server.catalogue()->boards();
        auto *board = qobject_cast<t_board *>(boards->find_key("UNO_LIKE"));
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(boards->can_edit(board));
        board->set_name("Kept Uno");
        ASSERT_TRUE(boards->save_item(board)) << ui.texts("information").join('\n').toStdString();
        QString error;
        // The ping refreshes data_version, which the save has raised above 1.
        ASSERT_TRUE(server.ping(error)) << error.toStdString();
        edited_version = server.data_version();
        EXPECT_GT(edited_version, 1);
        QString reason;
        ASSERT_TRUE(alice->logout(reason));
        EXPECT_FALSE(nuvel_library::loaded()) << "the last logout unloads the server";
    }
    {
        t_klient second{[](const QString &) {}};
        t_server &server = add_server("server1", port, true, &second);
        // No registration happens here: the restarted server finds alice and her password in the
        // same data folder.
        t_root_account *alice = log_in_by_dialog(server);
        ASSERT_NE(alice, nullptr) << log.join('\n').toStdString();
        EXPECT_EQ(server.data_version(), edited_version) << "the data counter did not go back";
        auto *board = qobject_cast<t_board *>(server.catalogue()->boards()->find_key("UNO_LIKE"));
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->name(), "Kept Uno");
        QString reason;
        ASSERT_TRUE(alice->logout(reason));
    }

    // A standalone server over the same data folder serves the edit with the same counter.
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = (home.path() + "/server").toStdString();
    // The service gets the same data folder and a free port, and reads the catalogue from the
    // files the in-process server left.
    standin::t_standin_service standalone(options);
    std::string error;
    ASSERT_TRUE(standalone.start(error)) << error;
    EXPECT_EQ(standalone.catalogue().data_counter(), edited_version);
    // The edit shows up as the NAME field of the UNO_LIKE row in board_summary.xml.
    EXPECT_EQ(standalone.catalogue()
                  .find_row(QStringLiteral("board_summary.xml"), QStringLiteral("BOARD_SUMMARY_KEY"),
                            QStringLiteral("UNO_LIKE"))
                  .value(QStringLiteral("NAME")),
              QStringLiteral("Kept Uno"));
}

TEST_F(InProcessServer, TheServerStopsWheneverNoAccountOfItIsLeft)
{
    t_server &server = add_server("server1", free_port(), true);
    const QString password = register_member(server, "dora");

    // The login window closed without a login.
    bool running_while_open = false;
    // The dialog closes without logging in, yet the server it started must still stop.
    ui.login_answer = [&](const t_login_request &) {
        running_while_open = nuvel_library::loaded();
        return false;
    };
    server.login_dialog();
    EXPECT_TRUE(running_while_open);
    EXPECT_FALSE(nuvel_library::loaded());

    // A refused login.
    EXPECT_EQ(log_in(server, "dora", "Wrong_pw_1"), nullptr);
    // A refused login leaves no account, so the server that was started for it stops again.
    EXPECT_EQ(ui.texts("information").last(), "Incorrect Username or Password.");
    EXPECT_FALSE(nuvel_library::loaded());
    EXPECT_FALSE(server.connected());

    // Closing the program logs the account out and stops the server.
    ASSERT_NE(log_in(server, "dora", password), nullptr);
    // can_close on the client logs dora out, the server's last account, and so stops the server.
    QString reason;
    EXPECT_TRUE(client.can_close(reason));
    EXPECT_FALSE(nuvel_library::loaded());

    // And so does a server that goes with its account still logged in.
    auto other = std::make_unique<t_klient>([](const QString &) {});
    // This server belongs to a second client. Destroying that client while dora is still logged in
    // must also unload the library.
    t_server &going = add_server("server1", free_port(), true, other.get());
    ASSERT_NE(log_in(going, "dora", password), nullptr);
    EXPECT_TRUE(nuvel_library::loaded());
    // Resetting the pointer destroys the client together with its server.
    other.reset();
    EXPECT_FALSE(nuvel_library::loaded());
}

TEST_F(InProcessServer, OnlyOneInProcessServerRunsAtATime)
{
    t_server &first = add_server("server1", free_port(), true);
    QString error;
    ASSERT_TRUE(first.connect(error)) << error.toStdString();
    // A second auto-local server on another port is refused while the first is running, and the
    // error names the running one.
    t_server &second = add_server("server1", free_port(), true);
    EXPECT_FALSE(second.connect(error));
    EXPECT_EQ(error, "Only one in-process server can run at a time; " + first.name() + " runs already.");
    // The login dialog shows that same reason instead of opening.
    second.login_dialog();
    EXPECT_EQ(ui.texts("information"), QStringList{error});
    EXPECT_EQ(ui.count("login_dialog"), 0);
    EXPECT_TRUE(nuvel_library::loaded()) << "the first one still runs";
    QString version;
    QString name;
    QString guid;
    // The first server's service still answers a ping.
    EXPECT_NO_THROW(first.new_service()->exec_ping(name, guid, version));
}

TEST_F(InProcessServer, AServerOnItsDataFolderRefusesTheLocalOneWithItsReason)
{
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = (home.path() + "/server").toStdString();
    // The standalone service holds the library's data folder, so the in-process start is refused
    // with a message naming that folder.
    auto standalone = std::make_unique<standin::t_standin_service>(options);
    std::string start_error;
    ASSERT_TRUE(standalone->start(start_error)) << start_error;

    t_server &server = add_server("server1", free_port(), true);
    ui.login_answer = [](const t_login_request &) { return false; };
    server.login_dialog();
    ASSERT_EQ(ui.texts("information").size(), 1);
    const QString shown = ui.texts("information").first();
    EXPECT_TRUE(shown.contains(home.path() + "/server") && shown.contains("is in use by another server"))
        << shown.toStdString();
    EXPECT_EQ(ui.count("login_dialog"), 0);
    EXPECT_FALSE(nuvel_library::loaded());

    // Once the standalone service is gone, the folder is free again and the same server entry
    // connects.
    standalone.reset();
    QString error;
    EXPECT_TRUE(server.connect(error)) << error.toStdString();
}
