/*
 * Tests t_klient's handling of the registered-server table: the first-start default, loading order
 * and skipped rows, the rewrite round trip, adding and deleting servers through the fake UI, close
 * refusals and damaged or unsavable files. Each test runs in a fresh TempHome with configurations
 * created in SetUp, and may seed the table with write_servers before the client loads it.
 * make_client sends every log line into the fixture's `log`, so tests can compare the exact log
 * sequence. server_file takes a raw byte snapshot, so a test can show that a cancelled or failed
 * operation left the file unchanged.
 */
#include "fake_account.h"

#include "server/klient_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/refresh_mgr.h"
#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include "fake_ui_services.h"
#include "file_size_limit.h"
#include "temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One row of the registered-server table, written into the columns as plain text; a row with an
// empty key is dropped when the client loads the table.
struct ServerRow
{
    QString key;
    QString address;
    QString port;
    // "T" yields a "tcp:" server name and "F" an "http:" one, as the round-trip test's
    // expectations show.
    QString tcp;
    // Goes to ORDER_BY, which load sorts by. In the round-trip test the two rows with "2" keep
    // their file order: k_b comes before k_c.
    QString order;
    QString description;
};

class KlientTest : public ::testing::Test
{
protected:
    // The ASSERT aborts the test before its body runs, and the failure shows the error text
    // returned by check_settings_files.
    void SetUp() override
    {
        create_configurations("quorbix_ide_V3x");
        QString error;
        ASSERT_TRUE(check_settings_files(error)) << error.toStdString();
    }

    // The callback captures `this`, so a client must not outlive the fixture whose `log` it
    // appends to.
    std::unique_ptr<t_klient> make_client()
    {
        return std::make_unique<t_klient>([this](const QString &line) { log.append(line); });
    }

    // Writing an empty list still leaves a table file in place, so the next load gives no servers
    // rather than the first-start default. The new-server test relies on this.
    void write_servers(const QList<ServerRow> &rows)
    {
        t_buf_dataset_quorbix table;
        table.tag = t_buf_dataset_quorbix::read_columns_only;
        open_table(table, registered_server_file);
        for (const ServerRow &row : rows) {
            table.append();
            table.set_value("REGISTERED_SERVER_KEY", row.key);
            table.set_value("ADDRESS", row.address);
            table.set_value("PORT", row.port);
            table.set_value("TCP_BASED", row.tcp);
            table.set_value("ORDER_BY", row.order);
            // The implementation name comes from the key, so the round trip can check that each
            // server keeps its own value.
            table.set_value("IMPLEMENTATION_NAME", "impl_" + row.key);
            table.set_value("AUTO_LOCAL", "F");
            table.set_value("SHOW_PACKAGES", "F");
            table.set_value("DESCRIPTION", row.description);
        }
        // ASSERT inside a void helper only returns from the helper, but gtest still records the
        // failure against the test.
        ASSERT_TRUE(save_table(table, registered_server_file));
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    QByteArray server_file() const
    {
        QFile f(app_configurations().get_data_dir() + registered_server_file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Display names in list order, so a single QStringList comparison checks both membership and
    // order.
    static QStringList names(const t_list_server &list)
    {
        QStringList n;
        for (int i = 0; i < list.count(); ++i)
            n.append(list.item(i)->name());
        return n;
    }

    TempHome home;
    FakeUiServices ui;
    QStringList log;
};

} // namespace

// No table file exists yet, so load builds the single built-in server, and both paths are derived
// from the temporary data home.
TEST_F(KlientTest, FirstStartGivesTheDefaultServerAndLogsTheLoad)
{
    auto client = make_client();
    client->load();
    EXPECT_EQ(client->path_execute, home.dataHome() + "/quorbix_ide/common");
    EXPECT_EQ(client->upload_filename, home.dataHome() + "/quorbix_ide/output.bin");

    t_list_server &servers = *client->get_servers();
    ASSERT_EQ(servers.count(), 1);
    const t_server *server = servers.server(0);
    EXPECT_EQ(server->key(), "key_quorbix_public");
    EXPECT_EQ(server->name(), "tcp:127.0.0.1:55544");
    EXPECT_EQ(server->address_port(), "127.0.0.1_55544");
    EXPECT_TRUE(server->auto_local());
    EXPECT_TRUE(server->is_tcp());
    EXPECT_EQ(server->implementation_name(), "server1");
    EXPECT_EQ(server->description(), "Quorbix public server");
    // Each server keeps a back pointer to the client that loaded it.
    EXPECT_EQ(server->klient(), client.get());

    // The whole log is compared, so adding, removing or reordering a log line in load breaks this
    // test.
    EXPECT_EQ(log, (QStringList{"Reading local settings", "Path to executables : " + client->path_execute,
                                "Upload filename     : " + client->upload_filename, "Building registered server list",
                                "Adding server : tcp:127.0.0.1:55544 (server1)",
                                "Building server : tcp:127.0.0.1:55544"}));

    // The tree: the root shows "nuvels" with the servers beneath it.
    ASSERT_EQ(client->subs()->count(), 1);
    EXPECT_EQ(client->subs()->item(0)->name(), "nuvels");
    // The image index is pinned to the value the client reports.
    EXPECT_EQ(client->image_index(), 1001);
}

TEST_F(KlientTest, ServersLoadInOrderAndTheRewriteRoundTrips)
{
    // Trace: the keyless row is dropped, k_a sorts first with "1", and k_b and k_c, both "2",
    // follow in file order. The non-ASCII description checks that text survives the rewrite.
    write_servers({{"k_b", "10.0.0.2", "80", "F", "2", "second"},
                   {"", "10.0.0.9", "1", "T", "0", "no key: skipped"},
                   {"k_a", "10.0.0.1", "55544", "T", "1", "first ✓"},
                   {"k_c", "10.0.0.3", "81", "T", "2", "third"}});
    auto client = make_client();
    client->load();
    t_list_server &servers = *client->get_servers();
    EXPECT_EQ(names(servers), (QStringList{"tcp:10.0.0.1:55544", "http:10.0.0.2:80", "tcp:10.0.0.3:81"}));

    // save rewrites the file from the in-memory list, which holds only the three loaded servers.
    ASSERT_TRUE(servers.save());
    t_buf_dataset_quorbix table;
    open_table(table, registered_server_file);
    ASSERT_EQ(table.row_count(), 3);
    table.first();
    // These columns come back empty in the first saved row, including ORDER_BY, which was "1" when
    // read.
    for (const char *column : {"NAME", "GUID", "ORDER_BY", "USE_INDY", "TIMEOUT1", "MULTIPLE_KONNECT"})
        EXPECT_EQ(table.value(column), "") << column;
    EXPECT_EQ(table.value("DESCRIPTION"), "first ✓") << "what the user typed is kept";

    // A second client reads the rewritten file, and its servers must match the first client's list
    // in order, key, description and implementation name.
    auto again = make_client();
    again->load();
    EXPECT_EQ(names(*again->get_servers()), names(servers));
    for (int i = 0; i < servers.count(); ++i) {
        EXPECT_EQ(again->get_servers()->server(i)->key(), servers.server(i)->key());
        EXPECT_EQ(again->get_servers()->server(i)->description(), servers.server(i)->description());
        EXPECT_EQ(again->get_servers()->server(i)->implementation_name(), servers.server(i)->implementation_name());
    }
}

TEST_F(KlientTest, NewServerIsAddedAndSavedOnlyWhenTheWindowSaves)
{
    write_servers({});
    auto client = make_client();
    client->load();
    const QByteArray before = server_file();

    QString offered;
    // Returning false plays a cancelled edit window. The captured description shows what the new,
    // unsaved server was offered.
    ui.new_item_answer = [&offered](const FakeUiServices::NewItemRequest &request) {
        offered = request.item->description();
        return false;
    };
    client->add_server();
    ASSERT_EQ(ui.new_item_requests.size(), 1u);
    EXPECT_EQ(ui.new_item_requests.at(0).frame_class, "Tfr_server_edit");
    EXPECT_EQ(offered, "Quorbix public server") << "spelled as the first start's server is";
    EXPECT_EQ(client->get_servers()->count(), 0);
    EXPECT_EQ(server_file(), before) << "a cancelled new server does not touch the file";

    // Returning true plays an accepted window, and the description set here must survive a reload.
    ui.new_item_answer = [](const FakeUiServices::NewItemRequest &request) {
        request.item->set_description("my build box");
        return true;
    };
    client->add_server();
    ASSERT_EQ(client->get_servers()->count(), 1);
    const t_server *added = client->get_servers()->server(0);
    // The key is generated for the new server, so only its length and leading brace are checked.
    EXPECT_EQ(added->key().size(), 38);
    EXPECT_TRUE(added->key().startsWith('{'));
    // The macro is joined to the literals by string literal concatenation, so the expected name
    // follows whatever host the macro holds.
    EXPECT_EQ(added->name(), "tcp:" QUORBIX_PUBLIC_SERVER_HOST ":55544");
    EXPECT_EQ(added->implementation_name(), "server1");

    // A fresh client reading the file shows that accepting the window saved the new server.
    auto again = make_client();
    again->load();
    ASSERT_EQ(again->get_servers()->count(), 1);
    EXPECT_EQ(again->get_servers()->server(0)->description(), "my build box");
}

TEST_F(KlientTest, DeleteAsksAndRefusesWhileConnected)
{
    write_servers({{"k_a", "10.0.0.1", "1", "T", "", ""}, {"k_b", "10.0.0.2", "2", "T", "", ""}});
    auto client = make_client();
    client->load();
    t_list_server &servers = *client->get_servers();

    // The queued false refuses the next confirmation, so the first delete leaves both servers in
    // place.
    ui.confirm_answers = {false};
    servers.delete_item(servers.server(0));
    EXPECT_EQ(ui.texts("confirm"), QStringList{"Delete item : tcp:10.0.0.1:1"});
    EXPECT_EQ(servers.count(), 2);

    QStringList journal;
    // Logging a fake account in makes server 0 connected. Deleting it then gives an information
    // message instead of a confirmation, and the server stays.
    FakeAccount::log_in(*servers.server(0), "alice", &journal);
    EXPECT_TRUE(client->is_connected());
    servers.delete_item(servers.server(0));
    EXPECT_EQ(ui.texts("information"), QStringList{"Cannot delete a server while you are connected to it."});
    EXPECT_EQ(servers.count(), 2);

    int removals = 0;
    // Counts only removed notifications that the refresh manager delivers, so the one successful
    // delete must send exactly one.
    t_frame_notifiable watcher([&removals](t_list_of_nodes *, t_list_able *, t_change_kind kind) {
        removals += kind == t_change_kind::removed;
    });
    watcher.register_with(refresh_manager());
    servers.delete_item(servers.server(1));
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(names(servers), QStringList{"tcp:10.0.0.1:1"});
    auto again = make_client();
    again->load();
    EXPECT_EQ(names(*again->get_servers()), QStringList{"tcp:10.0.0.1:1"});
}

// Server 1's account is logged in as busy. can_close logs accounts out from the last server
// backwards, and from each server's last login first, until one refuses.
TEST_F(KlientTest, CanCloseAsksTheServersFromTheLastAndStopsAtARefusal)
{
    write_servers({{"k_a", "a", "1", "T", "", ""}, {"k_b", "b", "2", "T", "", ""}, {"k_c", "c", "3", "T", "", ""}});
    auto client = make_client();
    client->load();
    t_list_server &servers = *client->get_servers();
    QStringList journal;
    FakeAccount::log_in(*servers.server(0), "first", &journal);
    FakeAccount::log_in(*servers.server(1), "busy", &journal, true);
    FakeAccount::log_in(*servers.server(2), "last_1", &journal);
    FakeAccount::log_in(*servers.server(2), "last_2", &journal);

    QString reason;
    EXPECT_FALSE(client->can_close(reason));
    EXPECT_EQ(reason, "Please close projects before logging out : busy");
    // Trace: last_2, then last_1 on server 2, then busy on server 1, which refuses, so "first" on
    // server 0 is never reached.
    EXPECT_EQ(journal, (QStringList{"last_2", "last_1", "busy"}));
    EXPECT_FALSE(servers.server(2)->is_connected());
    EXPECT_TRUE(servers.server(0)->is_connected()) << "servers before the refusal stay logged in";

    auto empty_client = make_client();
    // A client that never loaded has no servers, so there is nothing to refuse.
    EXPECT_TRUE(empty_client->can_close(reason)) << "no servers: closing is allowed at once";
}

TEST_F(KlientTest, AFailedRewriteIsReportedAndKeepsTheOldFile)
{
    write_servers({{"k_a", "10.0.0.1", "1", "T", "", ""}});
    auto client = make_client();
    client->load();
    const QByteArray before = server_file();
    // Thirty extra servers with 90-character descriptions make the rewrite far larger than the
    // current file plus the 50 bytes allowed below.
    for (int i = 0; i < 30; ++i) {
        client->get_servers()->add_item(std::make_unique<t_server>(t_log_callback{}, client.get()));
        client->get_servers()->server(client->get_servers()->count() - 1)->set_description(QString(90, 'd'));
    }
    bool saved = true;
    {
        // The limit is scoped so that it is lifted before server_file reads the file back.
        FileSizeLimit limit(before.size() + 50);
        saved = client->get_servers()->save();
    }
    EXPECT_FALSE(saved);
    // The failed save is reported once, through an information message.
    ASSERT_EQ(ui.count("information"), 1);
    EXPECT_TRUE(ui.texts("information").at(0).startsWith("Could not save the registered servers:"));
    EXPECT_EQ(server_file(), before);
}

TEST_F(KlientTest, DamagedTablesReachTheCaller)
{
    // Overwrites the table with bytes that cannot be parsed, so load must throw t_error rather
    // than fall back to the default server.
    QFile damaged(app_configurations().get_data_dir() + registered_server_file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a table");
    damaged.close();
    auto client = make_client();
    EXPECT_THROW(client->load(), t_error);

    QString error;
    // A table with only the key column (width 38) and one row. Load must throw, and the error must
    // name the table file.
    ASSERT_TRUE(create_table(app_configurations().get_data_dir(), registered_server_file, {"REGISTERED_SERVER_KEY"}, {38},
                             error));
    ASSERT_TRUE(append_row_to_table(app_configurations().get_data_dir(), registered_server_file,
                                    {"REGISTERED_SERVER_KEY"}, {"k"}, error));
    auto other = make_client();
    try {
        other->load();
        // Reached only if load returns, which means the missing columns were accepted.
        ADD_FAILURE() << "a missing column loads";
    } catch (const t_error &e) {
        EXPECT_TRUE(e.text().contains("registered_server.xml")) << e.text().toStdString();
    }
}

TEST(ServerName, MadeFromAddressPortAndTransport)
{
    EXPECT_EQ(t_server::make_server_name("127.0.0.1", 55544, true), "tcp:127.0.0.1:55544");
    EXPECT_EQ(t_server::make_server_name("build.example.org", 80, false), "http:build.example.org:80");
}
