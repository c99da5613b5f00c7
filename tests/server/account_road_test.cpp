// Accounts through the client's own objects against the stand-in on loopback: logging out
// (and refusing to), registering, recovering a password, and the account's own changes.
#include "open_project_window.h"
#include "server_roads.h"

#include "server/directory_class.h"

#include "model/refresh_mgr.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

namespace {

using AccountRoad = ServerRoads;

// Whether the stand-in still knows the session.
bool session_is_live(StandinServiceFixture &standin, const QString &session_id)
{
    t_soap_session session;
    session.name = session_id;
    return standin.proxy()->exec_hug(session);
}

TEST_F(AccountRoad, ClosingStopsAtTheFirstAccountWithOpenProjects)
{
    add_member("alice");
    add_member("bob");
    t_root_account *alice = log_in("alice");
    t_root_account *bob = log_in("bob");
    ASSERT_TRUE(alice && bob);
    const QString alice_session = alice->session()->name;
    OpenProjectWindow window;
    // Registering the window with alice is what makes her refuse to log out.
    alice->add_project_window(&window);

    QString reason;
    EXPECT_FALSE(client.can_close(reason));
    EXPECT_EQ(reason, "Please close projects before logging out : alice");
    EXPECT_EQ(names_of(server->logins()), QStringList{"alice"}) << "bob, the later one, went first";
    EXPECT_TRUE(session_is_live(standin, alice_session));

    // The logout is confirmed with yes; the confirmation shows the account's name, and the
    // still-open window turns the answer into an information text rather than a logout.
    ui.confirm_answers = {true};
    alice->ask_logout();
    EXPECT_EQ(ui.texts("confirm"), QStringList{"Logout alice"});
    EXPECT_EQ(ui.texts("information"), QStringList{"Please close projects before logging out : alice"});

    alice->remove_project_window(&window);
    EXPECT_TRUE(client.can_close(reason));
    EXPECT_EQ(server->logins()->count(), 0);
    EXPECT_FALSE(session_is_live(standin, alice_session));
}

// Even when the logout call cannot reach the server, the account is removed locally; the failure
// is shown once as an error, and the folder nodes are announced as removed before the account
// itself.
TEST_F(AccountRoad, AnAccountLogsOutWhenTheServerIsGone)
{
    add_member("alice");
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    // The folder list is read first so that the new "projects" folder is a child whose removal the
    // tree can see.
    alice->my_folders()->read_subs();
    ASSERT_NE(alice->my_folders()->create_sub_directory("projects"), nullptr);
    QStringList removed;
    // Records only removals, by name, in the order they are announced.
    t_frame_notifiable tree([&](t_list_of_nodes *, t_list_able *item, t_change_kind kind) {
        if (kind == t_change_kind::removed)
            removed.append(item->name());
    });
    tree.register_with(refresh_manager());
    // Stopping the service makes the logout call fail on the wire.
    standin.service->stop();
    ui.confirm_answers = {true};
    alice->ask_logout();
    EXPECT_EQ(server->logins()->count(), 0);
    EXPECT_EQ(ui.count("error"), 1) << "the failed logout is shown";
    // mid(0, 1) yields an empty list when nothing was removed, so the check fails without indexing
    // past the end.
    EXPECT_EQ(removed.mid(0, 1), QStringList{"projects"}) << "the folders go first";
    EXPECT_TRUE(removed.contains("alice"));
}

TEST_F(AccountRoad, RegistrationAndRecoveryMailThePasswordsThatThenLogIn)
{
    const QString outbox = standin.data_folder() + "/outbox";
    QString user_name;
    QString email;
    // With no registration answer set, the dialog counts as cancelled; it is still shown, with the
    // server's name as its text.
    EXPECT_FALSE(server->register_member(user_name, email)) << "the wizard was cancelled";
    EXPECT_EQ(ui.texts("registration_dialog"), QStringList{server->name()});
    EXPECT_FALSE(standin.proxy()->exec_username_exists("dora"));

    bool name_was_free = false;
    // The answer fills the request the dialog would; it first asks through the request's service
    // whether "dora" is free.
    ui.registration_answer = [&](t_registration_request &request) {
        name_was_free = !request.service->exec_username_exists("dora"); // the wizard checks names through it
        request.user_name = "dora";
        request.email = "dora@example.org";
        return true;
    };
    ASSERT_TRUE(server->register_member(user_name, email));
    EXPECT_TRUE(name_was_free);
    EXPECT_EQ(user_name, "dora");
    EXPECT_EQ(email, "dora@example.org");
    EXPECT_EQ(ui.texts("information").last(), "Registration successful\r\n\r\nPlease check your E-Mail for your new password");
    // The password comes only from the mail, and logging in with it proves the account exists with
    // the given address.
    const QString mailed = mailed_password(outbox, "dora");
    ASSERT_FALSE(mailed.isEmpty());
    t_root_account *dora = log_in(*server, "dora", mailed);
    ASSERT_NE(dora, nullptr);
    EXPECT_EQ(dora->email(), "dora@example.org");

    // The same name again: the server's reason is shown.
    ui.clear();
    // The registration answer is still set, so "dora" is sent again; the server refuses and its
    // own reason is the single information text.
    EXPECT_FALSE(server->register_member(user_name, email));
    ASSERT_EQ(ui.count("information"), 1);
    EXPECT_NE(ui.texts("information").first(), "Registration successful\r\n\r\nPlease check your E-Mail for your new password");

    // Recovery by e-mail address alone sends an empty user name; the new password logs in.
    ui.clear();
    // Only the address is filled, so the user name goes out empty.
    ui.recovery_answer = [](t_password_recovery_request &request) {
        request.email = "dora@example.org";
        return true;
    };
    EXPECT_TRUE(server->recover_password());
    EXPECT_EQ(ui.texts("information"), QStringList{"Your password has been E-Mailed to you."});
    const QString recovered = mailed_password(outbox, "dora");
    ASSERT_FALSE(recovered.isEmpty());
    // A recovered password differs from the registered one; dora logs out first so the new login
    // is a fresh session.
    EXPECT_NE(recovered, mailed);
    QString reason;
    ASSERT_TRUE(dora->logout(reason));
    ASSERT_NE(log_in(*server, "dora", recovered), nullptr);

    ui.clear();
    // An unknown user name fails with the generic text, not a server reason.
    ui.recovery_answer = [](t_password_recovery_request &request) {
        request.user_name = "nobody";
        return true;
    };
    EXPECT_FALSE(server->recover_password());
    EXPECT_EQ(ui.texts("information"), QStringList{"Could not send password, have you used correct credentials?"});

    // Recovery asks a server that answers; a dead one shows why and opens no dialog.
    ui.clear();
    // This added server does not answer, so recovery stops at the connection and no recovery
    // dialog opens.
    t_server &dead = add_server(client, 1, true);
    EXPECT_FALSE(dead.recover_password());
    EXPECT_EQ(ui.count("password_recovery_dialog"), 0);
    ASSERT_FALSE(ui.texts("information").isEmpty());
    EXPECT_TRUE(ui.texts("information").last().startsWith("Could not open connection to the server:"));

    // Neither password may appear in any text the fake UI was given.
    expect_never_shown(mailed);
    expect_never_shown(recovered);
}

TEST_F(AccountRoad, AccountChangesCommitOnlyWhatTheServerAccepted)
{
    add_member("alice");
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    QStringList changed;
    t_frame_notifiable tree([&](t_list_of_nodes *, t_list_able *item, t_change_kind kind) {
        if (kind == t_change_kind::changed)
            changed.append(item->name());
    });
    tree.register_with(refresh_manager());

    // E-mail: accepted, then refused with the server's reason.
    ui.email_answer = [](QString &email) {
        EXPECT_EQ(email, "alice@example.org") << "the dialog starts from the current address";
        email = "alice@example.net";
        return true;
    };
    // The dialog opens on the current address; once the server accepts the new one, the account
    // holds it and alice is announced as changed exactly once.
    EXPECT_TRUE(alice->change_email_address());
    EXPECT_EQ(alice->email(), "alice@example.net");
    EXPECT_EQ(changed, QStringList{"alice"});
    // The server refuses the invalid address; its reason is shown and the accepted address stays.
    EXPECT_FALSE(alice->modify_email_address("no address", "no address"));
    EXPECT_EQ(ui.texts("information"), QStringList{"Invalid, or incomplete E-Mail address"});
    EXPECT_EQ(alice->email(), "alice@example.net");

    // The user's details: the account keeps its member until the server takes the copy.
    alice->edited_member().first_name = "Alice";
    // The bad address makes the server refuse the whole copy, so the valid first name is not
    // committed either.
    alice->edited_member().email_address = "not an address";
    EXPECT_EQ(alice->first_name(), "") << "an edit works on a copy";
    // Saving through the logins list sends the edited copy; on refusal the account's member is
    // left as it was and the copy stays for a retry.
    EXPECT_FALSE(server->logins()->save_item(alice));
    EXPECT_EQ(alice->first_name(), "");
    EXPECT_EQ(alice->edited_member().first_name, "Alice") << "the refused edit stays pending";
    alice->edited_member().email_address = "alice@example.net";
    ui.clear();
    // Cleared so the next checks see only what the successful save shows and announces.
    changed.clear();
    EXPECT_TRUE(server->logins()->save_item(alice));
    EXPECT_EQ(alice->first_name(), "Alice");
    EXPECT_EQ(changed, QStringList{"alice"});
    EXPECT_EQ(ui.count("information"), 0);

    // Password: the dialog's password is sent as its own confirmation and then logs in.
    ui.password_answer = [](QString &password) {
        password = "Changed_pw_2";
        return true;
    };
    // The password set here is checked at the end by logging in with it after a restart.
    EXPECT_TRUE(alice->change_password());

    // A call that fails shows its own text, not the reason of the last refusal.
    EXPECT_FALSE(alice->modify_email_address("x", "x"));
    // Pins the last refusal's text so the wire failures below can be shown not to repeat it.
    ASSERT_EQ(ui.texts("information").last(), "Invalid, or incomplete E-Mail address");
    // With the service stopped, both calls below fail on the wire instead of being refused.
    standin.service->stop();
    ui.clear();
    EXPECT_FALSE(alice->modify_email_address("alice@example.com", "alice@example.com"));
    alice->edited_member().first_name = "Al";
    EXPECT_FALSE(server->logins()->save_item(alice));
    // Each failure: the call routine's window, then the failure's own text.
    const QString routine = "non timeout error occured ";
    const QStringList shown = ui.texts("information");
    // Two texts per failure, one pair for the e-mail change and one for the save.
    ASSERT_EQ(shown.size(), 4) << shown.join('|').toStdString();
    for (int i : {0, 2}) {
        EXPECT_TRUE(shown[i].startsWith(routine)) << shown[i].toStdString();
        // For example "non timeout error occured X" is followed by "X" alone.
        EXPECT_EQ(shown[i + 1], shown[i].mid(routine.size()));
    }
    EXPECT_EQ(alice->email(), "alice@example.net");
    // Both values are the last ones the server accepted, before the service stopped.
    EXPECT_EQ(alice->first_name(), "Alice");

    standin.restart();
    server->set_address("127.0.0.1", standin.service->port(), true);
    EXPECT_NE(log_in(*server, "alice", "Changed_pw_2"), nullptr);
    expect_never_shown("Changed_pw_2");
}

TEST_F(AccountRoad, ANewPasswordTheServerSendsBackIsNeverShown)
{
    add_member("alice");
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    const QString chosen = "Chosen_secret_9";
    ui.password_answer = [chosen](QString &password) {
        password = chosen;
        return true;
    };

    // Refused with a reason that quotes it, then failed with a fault that does.
    dispatcher().set_handler("exec_modify_password", [chosen](const standin::t_call &call) {
        // The handler echoes the caller's session back, sets an error message quoting the chosen
        // password, and answers false.
        standin::t_wire_node session = standin::record_or_blank(call.param("a_session"), "t_soap_session", "a_session");
        standin::set_text_field(session, "error_message", "\"" + chosen + "\" is too weak");
        return standin::result_reply(false, {std::move(session)});
    });
    EXPECT_FALSE(alice->change_password());
    // From here the call fails with a server fault whose text also quotes the password.
    standin.service->server().faults().add("exec_modify_password",
                                           standin::t_fault::fault("Server", "cannot take " + chosen.toStdString()));
    EXPECT_FALSE(alice->change_password());
    // Both texts are shown with the password replaced by asterisks; the fault appears as its code,
    // " : " and its quoted string.
    EXPECT_EQ(ui.texts("information"),
              (QStringList{"\"********\" is too weak", "Server : \"cannot take ********\""}));
    expect_never_shown(chosen);
}

TEST_F(AccountRoad, PropertiesOfAnAccountOpenTheUserEditor)
{
    add_member("alice");
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    // The editor is requested from the UI rather than built: one request naming the user edit
    // frame and the logins list, whose save operation commits the edited member as save_item does.
    alice->show_editor();
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    const FakeUiServices::EditorRequest &request = ui.editor_requests.front();
    EXPECT_EQ(request.frame_class, "Tfr_user_edit");
    EXPECT_EQ(request.list, server->logins());
    EXPECT_TRUE(request.can_edit(alice, request.list));
    alice->edited_member().last_name = "Liddell";
    EXPECT_TRUE(request.save_operation(alice, request.list));
    EXPECT_EQ(alice->last_name(), "Liddell");
}

} // namespace
