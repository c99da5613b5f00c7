// Logging in and out through the server's own road against the stand-in on loopback: the
// login, the account it makes, the catalogue pulled at the first login and only when the
// server's data is newer, and the refusals.
#include "server_roads.h"

#include "server/client_installed_data_class.h"
#include "server/directory_class.h"

#include "model/catalogue/hardware_lists.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"
#include "standin/fault_plan.h"

namespace {

// The bool parameter is passed to ServerRoads; the instantiation below names the true case Http
// and the false case Tcp.
class LoginOver : public ServerRoads, public ::testing::WithParamInterface<bool>
{
protected:
    LoginOver()
        : ServerRoads(GetParam())
    {}
};

TEST_P(LoginOver, AWrongPasswordIsRefusedThenTheRightOneLogsInPullsAndLogsOut)
{
    add_member("alice");
    // A wrong password returns no account, shows the server's refusal, adds no login and pulls no
    // catalogue.
    EXPECT_EQ(log_in(*server, "alice", "Not_her_pw1"), nullptr);
    EXPECT_EQ(ui.texts("information"), QStringList{"Incorrect Username or Password."});
    EXPECT_EQ(server->logins()->count(), 0);
    EXPECT_EQ(server->catalogue(), nullptr) << "nothing pulled for a refused login";
    EXPECT_TRUE(server->connected()) << "a remote server stays connected";

    // Clears the recorded UI texts so the counts below cover only the successful login.
    ui.clear();
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr) << log.join('\n').toStdString();
    EXPECT_EQ(alice->name(), "alice");
    EXPECT_EQ(alice->server(), server);
    EXPECT_EQ(alice->control_list(), server->logins());
    EXPECT_EQ(names_of(server->logins()), QStringList{"alice"});
    EXPECT_EQ(names_of(alice->subs()), (QStringList{"my_libraries", "my_folders"}));
    EXPECT_TRUE(alice->is_admin()) << "the first member of a loopback server";
    EXPECT_EQ(alice->email(), "alice@example.org");
    // The reply's session_id is empty while the session object holds the name, so the id is kept
    // in one place.
    EXPECT_TRUE(alice->login_reply()->session_id.isEmpty()) << "the session id lives in the session only";
    EXPECT_FALSE(alice->session()->name.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Login OK - \"alice\" at \"127.0.0.1_%1\"").arg(standin.service->port())));

    // The first login found no cache: the catalogue was pulled, loaded and shown.
    t_client_installed_data_class *catalogue = server->catalogue();
    ASSERT_NE(catalogue, nullptr) << log.join('\n').toStdString();
    EXPECT_TRUE(server->subs()->contains(catalogue));
    EXPECT_EQ(catalogue->get_data_version(), standin.service->catalogue().data_counter());
    EXPECT_NE(catalogue->boards()->find_key("UNO_LIKE"), nullptr);
    EXPECT_TRUE(catalogue->system_libraries_node()->read_flag_2) << "the public libraries were read";
    EXPECT_TRUE(alice->library_container()->read_flag_2) << "the user's libraries were read";
    EXPECT_TRUE(QFile::exists(server->get_cache_dir() + "images/uno.png"));
    // Images are pulled and saved before "saving data", which only has to appear somewhere in the
    // busy messages.
    EXPECT_EQ(ui.texts("busy_message").mid(0, 2), (QStringList{"pulling images from server", "saving images"}));
    EXPECT_TRUE(ui.texts("busy_message").contains("saving data"));
    EXPECT_EQ(ui.count("busy_timer"), 1);
    EXPECT_EQ(ui.count("information") + ui.count("error"), 0) << ui.texts("information").join('|').toStdString();
    EXPECT_EQ(ui.busy_count, 0);

    const QString session_id = alice->session()->name;
    QString reason;
    ASSERT_TRUE(alice->logout(reason));
    EXPECT_EQ(server->logins()->count(), 0);
    EXPECT_TRUE(log.contains("logging out : alice"));
    t_soap_session ended;
    ended.name = session_id;
    t_soap_array_system_library libraries;
    standin.proxy()->exec_get_user_array_system_library(ended, libraries, t_soap_group_account_info());
    EXPECT_NE(ended.error_number, 0) << "the server ended the session";

    // Neither the right password, the wrong one nor the session id may appear in anything
    // ServerRoads recorded.
    expect_never_shown(password_of("alice"));
    expect_never_shown("Not_her_pw1");
    expect_never_shown(session_id);
}

INSTANTIATE_TEST_SUITE_P(Transports, LoginOver, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Http" : "Tcp"; });

using LoginRoad = ServerRoads;

// Bob's login reuses the catalogue object while the server's data is no newer than the cache.
TEST_F(LoginRoad, ALaterLoginPullsOnlyWhenTheServersDataIsNewer)
{
    add_member("alice");
    add_member("bob");
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    const t_client_installed_data_class *first = server->catalogue();
    ASSERT_NE(first, nullptr);

    ui.clear();
    ASSERT_NE(log_in("bob"), nullptr);
    EXPECT_EQ(server->catalogue(), first) << "the cache is as new as the server: nothing pulled";
    EXPECT_FALSE(ui.texts("busy_message").contains("pulling data from server"));

    // The administrator renames a board, which raises the server's data version.
    t_soap_named_item board;
    board.key = "UNO_LIKE";
    board.name = "Uno R3";
    ASSERT_TRUE(standin.proxy()->exec_modify_named_item(*alice->session(), board, "t_list_board", t_uc_board))
        << alice->session()->error_message.toStdString();
    EXPECT_EQ(standin.service->catalogue().data_counter(), 2);

    // The IDE started again: its ping sees the newer data, so the login pulls.
    t_klient restarted{[this](const QString &line) { log.append(line); }};
    t_server &again = add_server(restarted, standin.service->port(), true);
    ASSERT_NE(again.catalogue(), nullptr) << "loaded from the cache at start";
    EXPECT_EQ(again.catalogue()->get_data_version(), 1);
    ui.clear();
    ASSERT_NE(log_in(again, "bob", password_of("bob")), nullptr);
    EXPECT_TRUE(ui.texts("busy_message").contains("pulling data from server"));
    ASSERT_NE(again.catalogue(), nullptr);
    EXPECT_EQ(again.catalogue()->get_data_version(), 2);
    EXPECT_EQ(again.catalogue()->boards()->find_key("UNO_LIKE")->name(), "Uno R3");
}

// Answers every login with the message number, and a session for the numbers that log in.
standin::t_operation_handler login_answer(int message_number)
{
    using namespace standin;
    // Message number 6 is the only one given a session id, which lets the last part of the test
    // log in with it.
    return [message_number](const t_call &) {
        t_wire_node result = t_wire_node::object("result");
        result.add(t_wire_node::int32("message_number", message_number));
        result.add(t_wire_node::text("session_id", message_number == 6 ? "scripted-session" : ""));
        // The member record is empty but present, so only the message number decides the outcome.
        result.add(empty_value("t_soap_member", "member", t_empty_lists::kept));
        t_reply reply;
        reply.values.push_back(std::move(result));
        return reply;
    };
}

TEST_F(LoginRoad, RepliesOtherThanSuccessAreFailedLoginsWithTheirMessage)
{
    // Each refusal number is paired with the exact text shown. Number 7 has no text, so the window
    // shows an empty string.
    const struct
    {
        int message_number;
        const char *shown;
    } refusals[] = {
        {13, "New user is waiting approval by the system administrator"},
        {10, "This user account is logged in on another machine."},
        {7, ""}, // a number without a text shows an empty window
    };
    for (const auto &refusal : refusals) {
        ui.clear();
        dispatcher().set_handler("exec_login", login_answer(refusal.message_number));
        EXPECT_EQ(log_in(*server, "alice", "Whatever_1"), nullptr) << refusal.message_number;
        EXPECT_EQ(ui.texts("information"), QStringList{refusal.shown}) << refusal.message_number;
    }
    EXPECT_EQ(server->logins()->count(), 0);

    // A reply without a login record fails the login with a message.
    ui.clear();
    // A nil result object makes server->login fail with its own message. The message is shown with
    // an "Error during login" prefix and is also the last log line.
    dispatcher().set_handler("exec_login", [](const standin::t_call &) {
        standin::t_reply reply;
        reply.values.push_back(standin::t_wire_node::nil_object("result"));
        return reply;
    });
    QString error;
    t_base_account *account = nullptr;
    EXPECT_FALSE(server->login(error, account, "alice", "Whatever_1"));
    EXPECT_EQ(account, nullptr);
    EXPECT_EQ(error, "The server's reply holds no login record.");
    EXPECT_EQ(ui.texts("error"), QStringList{"Error during login : \r\nThe server's reply holds no login record."});
    EXPECT_EQ(log.last(), error);

    // 6 logs in like 0.
    dispatcher().set_handler("exec_login", login_answer(6));
    ASSERT_NE(log_in(*server, "carol", "Whatever_1"), nullptr);
    EXPECT_EQ(names_of(server->logins()), QStringList{"carol"});
}

// New on the logins node first reaches the server, then opens the login window; the fake window's
// answer performs a real login.
TEST_F(LoginRoad, TheLoginWindowOpensOnceTheServerAnswers)
{
    add_member("alice");
    ui.login_answer = [this](const t_login_request &request) {
        EXPECT_EQ(request.server, server);
        EXPECT_EQ(request.logins, server->logins());
        QString error;
        t_base_account *account = nullptr;
        return request.server->login(error, account, "alice", password_of("alice"));
    };
    server->logins()->new_item(); // New on the "logins" node
    EXPECT_EQ(ui.texts("login_dialog"), QStringList{server->name()});
    EXPECT_EQ(names_of(server->logins()), QStringList{"alice"});

    // Connected once: a second window sends no ping (one now would fail).
    standin.service->server().faults().add("exec_ping", standin::t_fault::fault("Server", "no ping expected"), 0);
    ui.login_answer = {};
    server->login_dialog();
    EXPECT_EQ(ui.count("login_dialog"), 2);
    QString reason;
    // logout_all ends every login on the server, yet the server stays connected.
    ASSERT_TRUE(server->logins()->logout_all(reason));
    EXPECT_TRUE(server->connected()) << "a remote server stays connected after its last logout";

    // A server that does not answer shows why, and no window.
    ui.clear();
    t_server &dead = add_server(client, standin.service->port(), true);
    // Port 1 on loopback does not answer here, so no window opens and the message names the server
    // by its address_port form.
    dead.set_address("127.0.0.1", 1, true);
    dead.login_dialog();
    EXPECT_EQ(ui.count("login_dialog"), 0);
    ASSERT_FALSE(ui.texts("information").isEmpty());
    EXPECT_TRUE(ui.texts("information").last().startsWith("Could not open connection to the server:\r\n127.0.0.1_1"));
}

TEST_F(LoginRoad, APasswordTheServerSendsBackIsNeverShownNorLogged)
{
    add_member("alice");
    const QString typed = "Typed_secret_7";

    // A fault that quotes the password.
    standin.service->server().faults().add(
        "exec_login", standin::t_fault::fault("Server", "the password \"" + typed.toStdString() + "\" is wrong"));
    EXPECT_EQ(log_in(*server, "alice", typed), nullptr);
    EXPECT_EQ(ui.texts("error"), QStringList{"Error during login : \r\nServer : \"the password \"********\" is wrong\""});
    EXPECT_TRUE(log.last().contains("********")) << log.last().toStdString();

    // A login whose member record carries it in its texts.
    dispatcher().set_handler("exec_login", [typed](const standin::t_call &) {
        using namespace standin;
        t_wire_node result = t_wire_node::object("result");
        result.add(t_wire_node::int32("message_number", 0));
        result.add(t_wire_node::text("session_id", "scripted-session"));
        t_wire_node member = empty_value("t_soap_member", "member", t_empty_lists::kept);
        for (const char *field : {"name", "description", "first_name", "email_address"})
            set_text_field(member, field, "echo " + typed);
        result.add(std::move(member));
        t_reply reply;
        reply.values.push_back(std::move(result));
        return reply;
    });
    t_root_account *alice = log_in(*server, "alice", typed);
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->first_name(), "echo ********");
    EXPECT_EQ(alice->email(), "echo ********");
    EXPECT_EQ(alice->login_reply()->member->email_address, "echo " + typed) << "kept as the server sent it";
    expect_never_shown(typed);
}

} // namespace
