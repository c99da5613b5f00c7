// The account's details against the stand-in on loopback through the IDE's own windows: a
// save sends back what the user left alone exactly as the server gave it, and the password the
// user logged in with, wherever the server echoes it, is masked where it is shown or logged.
#include "account_windows_fixture.h"

#include "member_registration.h"
#include "qt_printers.h"
#include "user_input.h"

#include "ui/account/form_edit_account_value.h"
#include "ui/editors/form_listable_edit_base.h"
#include "ui/shell/item_windows.h"

#include "server/directory_class.h"
#include "model/typed_password_masks.h"

#include "protocol/nuvel.h"
#include "protocol/soap_records.h"
#include "standin/common/wire_values.h"
#include "standin/fault_plan.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace {

// Registering the item windows lets an account's show_editor open a viewer. TearDown closes the
// item editor windows so that a viewer left open by one test does not carry into the next.
class AccountDetails : public AccountWindows
{
protected:
    AccountDetails() { register_item_windows(windows.services.frames()); }
    void TearDown() override { close_item_editor_windows(); }

    // Registers alice, with the password password_of, under the e-mail address.
    void add_alice(const QString &email, const QString &last_name = QString())
    {
        // fill_member_registration fills the rest of the record. The last name is replaced only
        // when one is given, and the confirmation field repeats the address.
        t_soap_member member;
        fill_member_registration(member, QStringLiteral("alice"), password_of("alice"));
        if (!last_name.isEmpty())
            member.last_name = last_name;
        member.email_address = email;
        member.email_address_confirm = email;
        QString message;
        ASSERT_TRUE(standin.proxy()->exec_register_member(member, message)) << message.toStdString();
    }

    // The account's viewer, as its Properties opens it.
    static Tfrm_listable_edit_base *open_viewer(t_root_account &account)
    {
        // show_editor does not hand back the viewer it opens, so the top-level widgets are
        // searched for a visible viewer whose item is this account. A hidden viewer of the same
        // account is passed over.
        account.show_editor();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *viewer = qobject_cast<Tfrm_listable_edit_base *>(window);
            if (viewer && viewer->isVisible() && viewer->item() == &account)
                return viewer;
        }
        // Returning null after ADD_FAILURE lets each caller stop at its ASSERT_NE instead of
        // dereferencing a missing viewer.
        ADD_FAILURE() << "no viewer for " << account.name().toStdString();
        return nullptr;
    }

    // Unlock, a new first name typed, Save && Close; a save the server refused is given up
    // with Cancel Changes (its "Lose changes?" answered with OK).
    void save_first_name(Tfrm_listable_edit_base &viewer, const QString &first_name)
    {
        // The step is queued before Unlock is clicked, and script.done() afterwards checks that
        // the editor appeared and that this step ran.
        script.then<Tfrm_listable_edit_base>([first_name](Tfrm_listable_edit_base &editor) {
            type_into(child<QLineEdit>(editor, "e_first_name"), first_name);
            child<QPushButton>(editor, "btn_save_and_close")->click();
            // A save the server refused leaves the editor without an Accepted result. Cancel
            // Changes then closes it, and the step returns the editor's final result.
            if (editor.result() != QDialog::Accepted)
                child<QPushButton>(editor, "btn_cancel_changes")->click();
            return editor.result();
        });
        child<QPushButton>(viewer, "btn_unlock")->click();
        EXPECT_TRUE(script.done());
    }

    // The member as the server keeps it, read back with a login of its own.
    std::unique_ptr<t_soap_login> member_on_server()
    {
        // A login of its own reads the member as the server stored it, apart from the account
        // under test, so the test checks the server's copy rather than the IDE's.
        return standin.proxy()->exec_login(QStringLiteral("alice"), password_of("alice"), QString(), 7,
                                           standin.service->port());
    }

    // This exposes the server's per-operation handlers, which the echo scripts below replace.
    standin::t_operation_dispatcher &dispatcher() { return standin.service->server().dispatcher(); }
};

TEST_F(AccountDetails, AFirstNameEditSendsTheOtherDetailsBackAsTheServerGaveThem)
{
    // The e-mail address holds the password: the account shows it masked and keeps it whole.
    const QString email = password_of("alice") + QStringLiteral("@example.org");
    // The address starts with the password. The account shows that part as eight asterisks, while
    // its login reply keeps the full address.
    add_alice(email);
    t_root_account *alice = log_in(QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->email(), "********@example.org");
    EXPECT_EQ(alice->login_reply()->member->email_address, email);

    Tfrm_listable_edit_base *viewer = open_viewer(*alice);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(child<QLineEdit>(*viewer, "e_email")->text(), "********@example.org");
    // Only the first name is typed, so the save must send the e-mail address from the login reply,
    // not the masked text the edit showed.
    save_first_name(*viewer, QStringLiteral("Alice"));

    const std::unique_ptr<t_soap_login> stored = member_on_server();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->member->first_name, "Alice");
    EXPECT_EQ(stored->member->email_address, email) << "password recovery still mails the member";
    EXPECT_EQ(alice->login_reply()->member->email_address, email);
    EXPECT_EQ(alice->first_name(), "Alice");
    // script.messages collects the messages raised while the script ran, and a clean save raises
    // none.
    EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join('|').toStdString();
    expect_never_shown(password_of("alice"));
}

TEST_F(AccountDetails, AFieldLeftAsShownGoesBackAsSentWhenTheMaskThatHidItWentMeanwhile)
{
    // Alice's surname is the password another account logged in with: her editor shows it masked;
    // that account logs out while the editor is open, and her first name is saved.
    const QString other_password = QStringLiteral("Hunter_22");
    // The other password becomes Alice's surname. Holding the entry from typed_password_masks
    // keeps that password masked, which is why the surname edit shows asterisks.
    add_alice(QStringLiteral("alice@example.org"), other_password);
    std::optional<t_typed_password_masks::t_entry> other_login = typed_password_masks().add(other_password);
    t_root_account *alice = log_in(QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr);
    Tfrm_listable_edit_base *viewer = open_viewer(*alice);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(child<QLineEdit>(*viewer, "e_surname")->text(), "********");
    script.then<Tfrm_listable_edit_base>([&other_login](Tfrm_listable_edit_base &editor) {
        // Dropping the entry while the editor is open removes the mask, yet the untouched surname
        // must still go back as the server's text, not as the asterisks.
        other_login.reset();
        type_into(child<QLineEdit>(editor, "e_first_name"), QStringLiteral("Alice"));
        child<QPushButton>(editor, "btn_save_and_close")->click();
        return editor.result();
    });
    child<QPushButton>(*viewer, "btn_unlock")->click();
    EXPECT_TRUE(script.done());

    const std::unique_ptr<t_soap_login> stored = member_on_server();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->member->first_name, "Alice");
    EXPECT_EQ(stored->member->last_name, other_password) << "the surname goes back as the server gave it";
}

TEST_F(AccountDetails, AnAddressConfirmedAsShownSendsNoMaskAndATypedOneIsSent)
{
    // The e-mail address holds the password: the dialog shows it masked, as the account does.
    const QString email = password_of("alice") + QStringLiteral("@example.org");
    add_alice(email);
    t_root_account *alice = log_in(QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr);

    struct Case
    {
        const char *typed;       // into the address box, over what it shows; none keeps it
        const char *stored;      // the address the server keeps afterwards; none: unchanged
        const char *shown_after; // in the account frame
    };
    // In the first row the masked address is confirmed as shown, so the server keeps its address
    // and the frame still masks it. In the second row a new address is typed, stored and shown
    // plainly.
    const Case cases[] = {
        {nullptr, nullptr, "********@example.org"},
        {"alice@example.net", "alice@example.net", "alice@example.net"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "confirmed as shown");
        Tfrm_listable_edit_base *viewer = open_viewer(*alice);
        ASSERT_NE(viewer, nullptr);
        QString shown_after;
        // The editor step runs when Unlock opens the editor, and its change action opens the
        // e-mail dialog, which takes the next queued step. The editor is then closed with Cancel
        // Changes, so any stored change comes from the address action, not from a save.
        script.then<Tfrm_listable_edit_base>([&](Tfrm_listable_edit_base &editor) {
            QAction *change = child<QAction>(editor, "ac_edit_email_address");
            // The action is reached through the tool button that carries it, so the click takes
            // the path a user's click would.
            for (QToolButton *button : editor.findChildren<QToolButton *>()) {
                if (button->defaultAction() == change)
                    click_button(button);
            }
            shown_after = child<QLineEdit>(editor, "e_email")->text();
            child<QPushButton>(editor, "btn_cancel_changes")->click();
            return editor.result();
        });
        script.then<Tfrm_edit_email>([&](Tfrm_edit_email &w) {
            // The keys go to the address first, then with Tab to its confirmation.
            EXPECT_TRUE(activate_window(w));
            EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "e_email"));
            EXPECT_EQ(child<QLineEdit>(w, "e_email")->text(), "********@example.org");
            if (c.typed) {
                // SelectAll makes the typed address replace the masked text rather than add to it.
                press_key(w, QKeySequence::SelectAll);
                QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
            }
            // The confirmation repeats whatever the address box holds now: the masked text in the
            // first row and the new address in the second.
            const QString confirmation = child<QLineEdit>(w, "e_email")->text();
            press_key(w, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "e_email_confirm"));
            QTest::keyClicks(QApplication::focusWidget(), confirmation);
            EXPECT_EQ(child<QLineEdit>(w, "e_email_confirm")->text(), confirmation) << "nothing typed is lost";
            click_button(child<QPushButton>(w, "btnOk"));
            return w.result();
        });
        child<QPushButton>(*viewer, "btn_unlock")->click();
        EXPECT_TRUE(script.done());

        const std::unique_ptr<t_soap_login> stored = member_on_server();
        ASSERT_NE(stored, nullptr);
        // A null stored value means the server's address must be the one Alice registered with.
        EXPECT_EQ(stored->member->email_address, c.stored ? QString::fromUtf8(c.stored) : email);
        EXPECT_EQ(shown_after, QString::fromUtf8(c.shown_after));
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join('|').toStdString();
    }
    expect_never_shown(password_of("alice"));
}

// A place where a server echoes the password the user logged in with.
struct EchoPlace
{
    const char *name;
    // Scripts the stand-in to echo `echoed`.
    void (*script)(standin::t_operation_dispatcher &dispatcher, standin::t_fault_plan &faults,
                   const QString &echoed);
};

// Takes the call's a_session parameter, or a blank t_soap_session record in its place, so scripted
// replies can hand back a session.
standin::t_wire_node session_of(const standin::t_call &call)
{
    return standin::record_or_blank(call.param("a_session"), "t_soap_session", "a_session");
}

// Six places where the password can come back: faults and replies of the login, of the edit and of
// the folder listing. faults.add makes the named operation fail with text holding the echo, and
// set_handler replaces the operation's reply with a scripted one.
const EchoPlace echo_places[] = {
    {"a fault of the login",
     [](standin::t_operation_dispatcher &, standin::t_fault_plan &faults, const QString &echoed) {
         faults.add("exec_login",
                    standin::t_fault::fault("Server", "the password \"" + echoed.toStdString() + "\" is wrong"));
     }},
    {"the login's member record",
     [](standin::t_operation_dispatcher &dispatcher, standin::t_fault_plan &, const QString &echoed) {
         dispatcher.set_handler("exec_login", [echoed](const standin::t_call &) {
             using namespace standin;
             // The scripted login reply carries a fixed session id and a member whose five text
             // fields all hold the echo. Empty lists are kept in that member record.
             t_wire_node result = t_wire_node::object("result");
             result.add(t_wire_node::int32("message_number", 0));
             result.add(t_wire_node::text("session_id", "scripted-session"));
             t_wire_node member = empty_value("t_soap_member", "member", t_empty_lists::kept);
             for (const char *field : {"name", "description", "first_name", "last_name", "email_address"})
                 set_text_field(member, field, "echo " + echoed);
             result.add(std::move(member));
             t_reply reply;
             reply.values.push_back(std::move(result));
             return reply;
         });
     }},
    {"a fault of the edit",
     [](standin::t_operation_dispatcher &, standin::t_fault_plan &faults, const QString &echoed) {
         faults.add("exec_edit_user", standin::t_fault::fault("Server", "cannot take " + echoed.toStdString()));
     }},
    {"the edit's refusal message",
     [](standin::t_operation_dispatcher &dispatcher, standin::t_fault_plan &, const QString &echoed) {
         dispatcher.set_handler("exec_edit_user", [echoed](const standin::t_call &call) {
             // The edit is refused with false, the echo is placed in the session's error message,
             // and the call's member record is sent back.
             standin::t_wire_node session = session_of(call);
             standin::set_text_field(session, "error_message", "\"" + echoed + "\" is not a name");
             return standin::result_reply(
                 false, {std::move(session), standin::record_or_blank(call.param("a_member"), "t_soap_member", "a_member")});
         });
     }},
    {"a fault of the folder listing",
     [](standin::t_operation_dispatcher &, standin::t_fault_plan &faults, const QString &echoed) {
         faults.add("exec_get_array_nuvel_folder",
                    standin::t_fault::fault("Server", "cannot list folders of alice (password " + echoed.toStdString()
                                                          + ")"));
     }},
    {"the member record the edit sends back",
     [](standin::t_operation_dispatcher &dispatcher, standin::t_fault_plan &, const QString &echoed) {
         dispatcher.set_handler("exec_edit_user", [echoed](const standin::t_call &call) {
             using namespace standin;
             // The edit is accepted, but the returned member has the echo in its four name and
             // address fields, so the account takes the echo from the reply.
             t_wire_node member = empty_value("t_soap_member", "a_member", t_empty_lists::kept);
             for (const char *field : {"name", "first_name", "last_name", "email_address"})
                 set_text_field(member, field, "echo " + echoed);
             return result_reply(true, {session_of(call), std::move(member)});
         });
     }},
};

// How a server echoes the password: as it was typed, in other letter case, broken by a line end.
struct EchoForm
{
    const char *name;
    QString (*of)(const QString &typed);
};

// Taking Hunter_22 as the typed password, the CR LF form gives Hunte, CR LF, r_22, and the LF form
// gives hun, LF, ter_22. The capitals form gives HUNTER_22.
const EchoForm echo_forms[] = {
    {"as typed", [](const QString &typed) { return typed; }},
    {"in capitals", [](const QString &typed) { return typed.toUpper(); }},
    {"split by CR LF", [](const QString &typed) { return typed.left(5) + "\r\n" + typed.mid(5); }},
    {"split by LF in small letters", [](const QString &typed) { return typed.left(3).toLower() + "\n" + typed.mid(3); }},
};

// These overloads make gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const EchoPlace &place, std::ostream *os)
{
    *os << place.name;
}

void PrintTo(const EchoForm &form, std::ostream *os)
{
    *os << form.name;
}

// Each parameter pairs one place with one form, and Combine below runs all 24 pairs of 6 places
// and 4 forms.
class PasswordEcho : public AccountDetails, public ::testing::WithParamInterface<std::tuple<EchoPlace, EchoForm>>
{};

TEST_P(PasswordEcho, IsMaskedInEveryWindowAndLogLine)
{
    add_alice(QStringLiteral("alice@example.org"));
    const QString typed = password_of("alice");
    const auto &[place, form] = GetParam();
    // The server is scripted only after alice is registered, so the registration call itself is
    // not affected.
    place.script(dispatcher(), standin.service->server().faults(), form.of(typed));

    // A login the server refused with an echo is tried again: the fault is used up.
    t_root_account *alice = log_in(QStringLiteral("alice"));
    if (!alice)
        alice = log_in(QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr) << log.join('\n').toStdString();
    // read_subs requests the folder listing, which reaches the folder-listing place.
    alice->my_folders()->read_subs();
    Tfrm_listable_edit_base *viewer = open_viewer(*alice);
    ASSERT_NE(viewer, nullptr);
    save_first_name(*viewer, QStringLiteral("Alice"));

    // What a user sees of the account: its properties and a fresh viewer.
    QStringList seen{alice->email(), alice->first_name(), alice->last_name()};
    if (Tfrm_listable_edit_base *again = open_viewer(*alice)) {
        for (const char *edit : {"e_email", "e_first_name", "e_surname"})
            seen.append(child<QLineEdit>(*again, edit)->text());
    }
    // Each text a user can see must fail shows_secret against the typed password.
    for (const QString &text : seen)
        EXPECT_FALSE(shows_secret(text, typed)) << text.toStdString();
    // The mask must appear somewhere. This shows the echo really reached a window or log line and
    // was masked there, rather than never arriving.
    const QStringList everywhere = seen + script.messages + windows.log_window_lines();
    EXPECT_TRUE(everywhere.join('\n').contains(password_mask)) << "the echo reached a window: "
                                                                << everywhere.join('|').toStdString();
    expect_never_shown(typed);
}

INSTANTIATE_TEST_SUITE_P(Places, PasswordEcho,
                         ::testing::Combine(::testing::ValuesIn(echo_places), ::testing::ValuesIn(echo_forms)),
                         [](const ::testing::TestParamInfo<std::tuple<EchoPlace, EchoForm>> &info) {
                             // gtest names take no blanks, so only letters and digits are kept.
                             // For example, a fault of the login plus as typed becomes
                             // afaultoftheloginastyped.
                             std::string name;
                             const std::string words = std::string(std::get<0>(info.param).name) + " "
                                 + std::get<1>(info.param).name;
                             for (const char c : words) {
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             }
                             return name;
                         });

} // namespace
