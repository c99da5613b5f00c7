#include "fake_account.h"

#include "server/klient_class.h"
#include "server/nuvel_library_binding.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "standin/service/standin_service.h"

#include "fake_ui_services.h"
#include "temp_home.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class InProcessServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("NUVEL_LIBRARY_DATA", (home.path() + "/server").toUtf8());
        nuvel_library::set_file(QStringLiteral(NUVEL_LIBRARY_FILE));
        create_configurations("quorbix_ide_V3x");
    }
    void TearDown() override
    {
        nuvel_library::unload();
        nuvel_library::set_file({});
    }

    t_server &add_server(const QString &implementation, int port, bool local)
    {
        auto server = std::make_unique<t_server>([this](const QString &line) { log.append(line); }, &client);
        server->set_address("127.0.0.1", port, true);
        server->set_implementation_name(implementation);
        server->set_auto_local(local);
        return *client.get_servers()->add_item(std::move(server));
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
    ASSERT_TRUE(server.connect(error)) << error.toStdString();
    EXPECT_TRUE(server.connected());
    EXPECT_TRUE(nuvel_library::loaded());
    EXPECT_EQ(server.data_version(), 1);
    EXPECT_EQ(log, QStringList{"loading nuvel library"});
    EXPECT_EQ(ui.busy_count, 0) << "the hourglass is down again";
    EXPECT_TRUE(server.connect(error)) << "connected: no second start or ping";
    EXPECT_EQ(log.size(), 1);

    QStringList journal;
    FakeAccount *first = FakeAccount::log_in(server, "alice", &journal);
    FakeAccount::log_in(server, "bob", &journal);
    QString reason;
    ASSERT_TRUE(first->logout(reason));
    EXPECT_TRUE(nuvel_library::loaded()) << "bob is still logged in";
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
    standin::t_standin_service other(options, 42);
    std::string start_error;
    ASSERT_TRUE(other.start(start_error)) << start_error;

    t_server &server = add_server("server1", other.port(), false);
    QString error;
    EXPECT_FALSE(server.connect(error));
    EXPECT_EQ(error, "ERROR: server implementation name is  [server9] expected  [server1]");
    EXPECT_EQ(ui.texts("error"), QStringList{error});
    EXPECT_FALSE(server.connected());
    EXPECT_EQ(server.data_version(), 42) << "the data version of the ping is kept";
}

TEST_F(InProcessServer, FailuresOfFirstContact)
{
    const quint16 port = free_port();
    t_server &unreachable = add_server("server1", port, false);
    QString error;
    EXPECT_FALSE(unreachable.connect(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not open connection to the server:\r\n127.0.0.1_%1\r\n\r\n").arg(port)))
        << error.toStdString();
    EXPECT_EQ(ui.count("beep"), 1);
    EXPECT_EQ(ui.count("error"), 0) << "the caller shows it";

    nuvel_library::set_file(QStringLiteral("/no/such/libnuvel_library.so"));
    t_server &local = add_server("server1", free_port(), true);
    EXPECT_FALSE(local.connect(error));
    EXPECT_EQ(ui.texts("information").last(), "failed to load nuvel library");

    nuvel_library::set_file(QStringLiteral(NUVEL_LIBRARY_FILE));
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    t_server &blocked = add_server("server1", taken.serverPort(), true);
    error.clear();
    EXPECT_FALSE(blocked.connect(error));
    EXPECT_FALSE(error.isEmpty()) << "the library's own reason";
    EXPECT_FALSE(nuvel_library::loaded()) << "a failed start unloads the library";
}
