// The account windows against the stand-in on loopback, opened the way the IDE opens them
// (through the server's and the account's own roads and ui_services()): logging in, a refused
// login, registering through the wizard, recovering a password, changing the e-mail address,
// and the member list.
#include "account_windows_fixture.h"
#include "hostile_names.h"

#include "ui/account/form_edit_account_value.h"
#include "ui/account/form_nuvel_member_admin.h"
#include "ui/account/form_password_recovery.h"
#include "ui/account/form_registration.h"
#include "ui/account/form_username_password.h"

#include "model/base_lists.h"
#include "standin/accounts/account_store.h"
#include "standin/accounts/handler_support.h"
#include "standin/common/wire_values.h"

#include <QAction>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using Login = Tfrm_username_password;

// Fills the login window's two fields, clicks btn_login and returns the dialog's result. When the
// login is refused, the window stays open and the result is not Accepted, so a step can try again
// in the same window.
int log_in_with(Login &w, const QString &user_name, const QString &password)
{
    type_into(child<QLineEdit>(w, "e_username"), user_name);
    type_into(child<QLineEdit>(w, "e_password"), password);
    child<QPushButton>(w, "btn_login")->click();
    return w.result();
}

TEST_F(AccountWindows, ARefusedLoginLeavesTheWindowUsableWithTheNameKept)
{
    add_member("alice");
    script.then<Login>([&](Login &w) {
        EXPECT_EQ(child<QLabel>(w, "pnl_server_name")->text(), server->name());
        // A wrong password yields exactly one message. The password field is emptied while the
        // name stays, and with no password ac_login is disabled; it becomes enabled again once a
        // password is typed.
        EXPECT_NE(log_in_with(w, "alice", "Not_her_pw1"), QDialog::Accepted);
        EXPECT_EQ(script.messages, QStringList{"Incorrect Username or Password."});
        EXPECT_TRUE(w.isVisible()) << "the window stays open";
        EXPECT_TRUE(w.isEnabled()) << "and usable";
        EXPECT_EQ(child<QLineEdit>(w, "e_username")->text(), "alice");
        EXPECT_TRUE(child<QLineEdit>(w, "e_password")->text().isEmpty()) << "the refused password is gone";
        EXPECT_FALSE(child<QAction>(w, "ac_login")->isEnabled());

        // The server went away: the failure is shown and the window is usable again.
        standin.service->stop();
        // With the service stopped, this attempt cannot reach the server. Only the result and the
        // window's state are checked here, not the message.
        EXPECT_NE(log_in_with(w, "alice", password_of("alice")), QDialog::Accepted);
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(child<QLineEdit>(w, "e_username")->text(), "alice");
        standin.start(); // another port: the server is moved there, as a user would edit it
        // Without moving the server's address, the third attempt would still go to the stopped
        // port. That attempt's result ends the step, so login_dialog returns with one login.
        server->set_address(QStringLiteral("127.0.0.1"), standin.service->port(), true);
        return log_in_with(w, "alice", password_of("alice"));
    });
    server->login_dialog();
    ASSERT_TRUE(script.done());
    ASSERT_EQ(server->logins()->count(), 1);
    EXPECT_EQ(server->logins()->item(0)->name(), "alice");
    // Both the accepted and the refused password are searched for in every log-window line and
    // every message, with letter case and line ends ignored.
    expect_never_shown(password_of("alice"));
    expect_never_shown(QStringLiteral("Not_her_pw1"));

    // A second window advises that the name is logged in already, and still lets it be sent.
    script.then<Login>([&](Login &w) {
        // "ALICE" differs from the logged-in "alice" only in letter case, yet it brings up the
        // advice, so the check ignores case. Typing "bob" clears the advice. ac_login being
        // enabled for alice shows that the advice does not block a login; the step still returns
        // Rejected, so no second login is made.
        type_into(child<QLineEdit>(w, "e_username"), "ALICE");
        EXPECT_EQ(status_text(w, "pnl_username_status"), "Account already logged in.");
        type_into(child<QLineEdit>(w, "e_username"), "bob");
        EXPECT_EQ(status_text(w, "pnl_username_status"), "");
        type_into(child<QLineEdit>(w, "e_username"), "alice");
        type_into(child<QLineEdit>(w, "e_password"), "x");
        EXPECT_TRUE(child<QAction>(w, "ac_login")->isEnabled());
        return int(QDialog::Rejected);
    });
    server->login_dialog();
    EXPECT_TRUE(script.done());
}

TEST_F(AccountWindows, ANewMemberRegistersThroughTheWizardAndLogsInWithTheMailedPassword)
{
    add_member("alice");
    script.then<Login>([&](Login &w) {
        // The registration step below runs inside this click. When the click returns, the new name
        // has been put into the login window and btn_login has become the default button.
        child<QPushButton>(w, "btn_register")->click(); // the wizard's steps run inside
        EXPECT_EQ(child<QLineEdit>(w, "e_username")->text(), "dora") << "the new name is put in";
        EXPECT_TRUE(child<QLineEdit>(w, "e_password")->text().isEmpty()) << "waiting for the mailed password";
        EXPECT_TRUE(child<QPushButton>(w, "btn_login")->isDefault());
        EXPECT_FALSE(child<QPushButton>(w, "btn_register")->isDefault());
        // Read from the server's outbox, where the registration left dora's mailed password.
        const QString mailed = mailed_password(outbox(), "dora");
        EXPECT_FALSE(mailed.isEmpty());
        return log_in_with(w, "dora", mailed);
    });
    script.then<Tfrm_registration>([&](Tfrm_registration &w) {
        auto *pages = child<QTabWidget>(w, "PageControl1");
        auto *next = child<QPushButton>(w, "btn_next");
        EXPECT_EQ(child<QLabel>(w, "pnl_server_name")->text(), server->name());
        // "Alice" differs from the member alice only in letter case and is still refused as taken,
        // so the server's name check ignores case.
        type_into(child<QLineEdit>(w, "e_username"), "Alice");
        next->click();
        EXPECT_EQ(pages->currentIndex(), 0) << "a taken name keeps the first page";
        EXPECT_EQ(status_text(w, "pnl_username_status"), "Username already registered on Nuvel server");
        EXPECT_TRUE(status_is_red(w, "pnl_username_status"));

        type_into(child<QLineEdit>(w, "e_username"), "dora");
        next->click();
        // The second page turns Next into Finish, and Finish stays disabled until an address is
        // given. Going Back returns to page 0, turns the button back into Next and disables Back.
        EXPECT_EQ(pages->currentIndex(), 1);
        EXPECT_EQ(status_text(w, "pnl_username_status"), "OK");
        EXPECT_EQ(next->text(), "Finish");
        EXPECT_FALSE(next->isEnabled()) << "no address yet";
        child<QPushButton>(w, "btn_back")->click();
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(next->text(), "Next");
        EXPECT_FALSE(child<QPushButton>(w, "btn_back")->isEnabled());
        next->click();
        type_into(child<QLineEdit>(w, "e_email"), "dora@example.org");
        type_into(child<QLineEdit>(w, "e_email_confirm"), "dora@example.org");
        EXPECT_TRUE(next->isEnabled());
        next->click();
        return w.result();
    });
    server->login_dialog();
    ASSERT_TRUE(script.done());
    // The success notice is the only message, so no error was shown along the way.
    EXPECT_EQ(script.messages, QStringList{"Registration successful\n\nPlease check your E-Mail for your new password"});
    ASSERT_EQ(server->logins()->count(), 1);
    auto *dora = qobject_cast<t_root_account *>(server->logins()->item(0));
    ASSERT_NE(dora, nullptr);
    EXPECT_EQ(dora->name(), "dora");
    EXPECT_EQ(dora->email(), "dora@example.org");
    // alice was registered first, so dora joins as an ordinary member.
    EXPECT_FALSE(dora->is_admin());
    expect_never_shown(mailed_password(outbox(), "dora"));
}

TEST_F(AccountWindows, ARecoveredPasswordArrivesByMailAndLogsIn)
{
    add_member("alice");
    script.then<Login>([&](Login &w) {
        // BitBtn1 opens the recovery window, answered by the next step. The mailed notice has
        // already been shown by the time the click returns.
        child<QPushButton>(w, "BitBtn1")->click();
        EXPECT_EQ(script.messages, QStringList{"Your password has been E-Mailed to you."});
        return log_in_with(w, "alice", mailed_password(outbox(), "alice"));
    });
    script.then<Tfrm_password_recovery>([](Tfrm_password_recovery &w) {
        // Page 1 is the page with the e-mail field, and recovery by address is what this step
        // exercises.
        child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        type_into(child<QLineEdit>(w, "e_email"), "alice@example.org");
        child<QPushButton>(w, "btnOk")->click();
        return w.result();
    });
    server->login_dialog();
    ASSERT_TRUE(script.done());
    EXPECT_EQ(server->logins()->count(), 1);
    expect_never_shown(mailed_password(outbox(), "alice"));
}

TEST_F(AccountWindows, AnEmailChangeIsAcceptedOrRefusedByTheServer)
{
    add_member("alice");
    t_root_account *alice = log_in("alice");
    ASSERT_NE(alice, nullptr);
    // Queues one edit-window step that types the address into both fields and confirms. Each
    // change_email_address call opens that window, so a step has to be queued before every call.
    const auto change_to = [&](const QString &address) {
        script.then<Tfrm_edit_email>([address](Tfrm_edit_email &w) {
            type_into(child<QLineEdit>(w, "e_email"), address);
            type_into(child<QLineEdit>(w, "e_email_confirm"), address);
            child<QPushButton>(w, "btnOk")->click();
            return w.result();
        });
    };
    change_to("alice@example.net");
    EXPECT_TRUE(alice->change_email_address());
    EXPECT_EQ(alice->email(), "alice@example.net");
    EXPECT_TRUE(script.messages.isEmpty());

    // The server no longer knows the session: it refuses and says why.
    standin.service->accounts().logout(alice->session()->name);
    change_to("alice@example.com");
    // Refused by the server, the account keeps its previous address, and the message carries the
    // server's reason.
    EXPECT_FALSE(alice->change_email_address());
    EXPECT_EQ(script.messages, QStringList{"Your session is not valid; please log in again."});
    EXPECT_EQ(alice->email(), "alice@example.net");
    EXPECT_TRUE(script.done());
}

TEST_F(AccountWindows, TheMemberListShowsEveryMemberToAnAdministratorOnly)
{
    add_member("alice"); // the administrator
    // bob's first name holds the password alice logs in with, in other letter case.
    t_soap_member registered;
    fill_member_registration(registered, QStringLiteral("bob"), password_of("bob"));
    registered.first_name = password_of("alice").toUpper();
    QString message;
    ASSERT_TRUE(standin.proxy()->exec_register_member(registered, message)) << message.toStdString();
    t_root_account *bob = log_in("bob");
    ASSERT_NE(bob, nullptr);
    // bob is not an administrator, so no window opens and only the message naming the server is
    // shown; no step is queued for it.
    show_member_admin(server);
    EXPECT_EQ(script.messages,
              QStringList{"The member list is shown only to an administrator logged in on " + server->name() + "."});

    // A second login is added, and the member list is then shown through the administrator
    // session, the one get_admin_session returns below.
    ASSERT_NE(log_in("alice"), nullptr);
    script.messages.clear();
    script.then<Tfrm_nuvel_member_admin>([](Tfrm_nuvel_member_admin &w) {
        auto *list = child<QTreeWidget>(w, "lv_members");
        QStringList captions;
        QList<int> widths;
        for (int i = 0; i < list->columnCount(); ++i) {
            captions << list->headerItem()->text(i);
            widths << list->columnWidth(i);
        }
        EXPECT_EQ(captions, (QStringList{"Account Name", "Admin", "Status", "Email", "First Name", "Surname"}));
        // The second column keeps the header's default width; every other column has a fixed
        // width.
        EXPECT_EQ(widths, (QList<int>{200, list->header()->defaultSectionSize(), 100, 200, 100, 100}));
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        for (const char *name : {"ac_add", "ac_edit", "ac_delete"})
            EXPECT_FALSE(child<QAction>(w, name)->isEnabled()) << name;

        QStringList rows;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < list->columnCount(); ++column)
                cells << list->topLevelItem(row)->text(column);
            rows << cells.join('|');
            // member_of_row maps a row back to its member. With two rows, asking for row 2 gives
            // nullptr.
            const t_soap_member *member = w.member_of_row(row);
            EXPECT_TRUE(member && member->name == list->topLevelItem(row)->text(0)) << "each row keeps its member";
        }
        EXPECT_EQ(rows, (QStringList{"alice|Yes|active|alice@example.org||", "bob|No|active|bob@example.org|********|"}));
        EXPECT_EQ(w.member_of_row(2), nullptr);
        return int(QDialog::Rejected);
    });
    show_member_admin(server);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.messages.isEmpty());

    // An administrator whose session the server dropped: the server's reason, and no window.
    t_soap_session *session = server->logins()->get_admin_session();
    ASSERT_NE(session, nullptr);
    // The server drops alice's session while the client still holds it, so the request is refused
    // with the server's reason and no window opens.
    standin.service->accounts().logout(session->name);
    show_member_admin(server);
    EXPECT_EQ(script.messages, QStringList{"Your session is not valid; please log in again."});
}

// Members whose details hold characters that would steer or break the text: every cell shows
// each such character as U+FFFD, and each row keeps its member as the server sent it. The
// stand-in keeps such first names and surnames; account names it refuses are put into its
// answer on the way.
TEST_F(AccountWindows, TheMemberListShowsControlAndDirectionCharactersAsReplacements)
{
    const std::vector<t_hostile_name> names = hostile_names();
    // With the administrator, as many members as the stand-in registers in a minute; member i
    // has the names i and i + 1.
    const int members = 4;
    // Member i takes names i and i + 1, so one more name than members is needed: with 4 members,
    // member 3 gets names[3] and names[4].
    ASSERT_EQ(int(names.size()), members + 1);
    add_member("alice");
    for (int i = 0; i < members; ++i) {
        t_soap_member member;
        // password_of ignores its argument, so every member gets the same password.
        fill_member_registration(member, QStringLiteral("member%1").arg(i), password_of(QString()));
        member.first_name = names[i].name;
        member.last_name = names[i + 1].name;
        QString message;
        ASSERT_TRUE(standin.proxy()->exec_register_member(member, message)) << message.toStdString();
    }
    QStringList account_names;
    for (const t_hostile_name &name : names)
        account_names << name.name;
    // The list's items go out as the server encodes them: the renamed ones are made again.
    standin::t_operation_dispatcher &dispatcher = standin.service->server().dispatcher();
    standin::t_account_store &accounts = standin.service->accounts();
    // The original handler is captured before it is replaced, and the new handler calls it first.
    // If the reply has no result, or the store cannot list the members for the call's session, the
    // reply goes out unchanged; otherwise the result array is rebuilt from the store's members
    // with names renamed.
    dispatcher.set_handler("soap_get_system_members", [account_names, &accounts,
                                                       original = dispatcher.handler("soap_get_system_members")](
                                                          const standin::t_call &call) {
        standin::t_reply reply = original(call);
        QList<standin::t_member_fields> members;
        standin::t_store_error error;
        standin::t_wire_node *list = reply.value("result");
        if (!list || !accounts.list_members(standin::session_param(call, "a_session"), members, error))
            return reply;
        standin::t_encoded_array renamed("result");
        for (standin::t_member_fields member : members) {
            if (member.name.startsWith(QStringLiteral("member")))
                member.name += account_names.value(member.name.mid(6).toInt());
            renamed.add(standin::member_node(member, "item"));
        }
        *list = renamed.take_node();
        return reply;
    });
    ASSERT_NE(log_in("alice"), nullptr);

    int checked = 0;
    script.then<Tfrm_nuvel_member_admin>([&](Tfrm_nuvel_member_admin &w) {
        auto *list = child<QTreeWidget>(w, "lv_members");
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const t_soap_member *member = w.member_of_row(row);
            if (!member || !member->name.startsWith(QStringLiteral("member")))
                continue;
            // Only one digit is read, because the name now carries the appended text after it.
            // This holds while there are fewer than ten members.
            const int i = member->name.mid(6, 1).toInt();
            SCOPED_TRACE(names[i].shown.toStdString());
            QStringList cells;
            for (int column = 0; column < list->columnCount(); ++column)
                cells << list->topLevelItem(row)->text(column);
            // The cells are compared with the shown forms, while the member fields below are
            // compared with the names exactly as they were sent.
            EXPECT_EQ(cells, (QStringList{QStringLiteral("member%1").arg(i) + names[i].shown, "No", "active",
                                          QStringLiteral("member%1@example.org").arg(i), names[i].shown,
                                          names[i + 1].shown}));
            EXPECT_EQ(member->name, QStringLiteral("member%1").arg(i) + names[i].name) << "the member keeps its details";
            EXPECT_EQ(member->first_name, names[i].name);
            EXPECT_EQ(member->last_name, names[i + 1].name);
            ++checked;
        }
        return int(QDialog::Rejected);
    });
    show_member_admin(server);
    EXPECT_TRUE(script.done());
    // Rows without a member, and alice's row, are skipped above, so this confirms that every
    // renamed member's row was found and checked.
    EXPECT_EQ(checked, members);
}

} // namespace
