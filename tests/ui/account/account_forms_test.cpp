// The account forms on their own: the status lines and enable rules of the login, password and
// e-mail entries, the change dialogs, the recovery dialog and the wizard's first page.
#include "account_windows_fixture.h"

#include "ui/account/form_edit_account_value.h"
#include "ui/account/form_password_recovery.h"
#include "ui/account/form_registration.h"
#include "ui/account/form_username_password.h"
#include "ui/account/frame_edit_email.h"
#include "ui/account/frame_edit_password.h"

#include "protocol/nuvel_proxy.h"

#include "failure_text.h"
#include "user_input.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>

namespace {

// One row for an entry frame: the value and confirmation typed, the value's status and whether it
// is red, the confirmation's status, and whether the frame accepts the pair.
struct EntryCase
{
    const char *value;
    const char *confirmation;
    const char *value_status;
    bool value_red;
    const char *confirm_status;
    bool ok;
};

void check_entry_frame(t_confirmed_entry_frame &frame, const char *part, const EntryCase &c)
{
    // Object names are built from the part. For password they are e_password, e_password_confirm,
    // pnl_password_status and pnl_password_status_confirm.
    const QByteArray value_edit = QByteArray("e_") + part;
    const QByteArray confirm_edit = value_edit + "_confirm";
    const QByteArray value_panel = QByteArray("pnl_") + part + "_status";
    const QByteArray confirm_panel = value_panel + "_confirm";
    type_into(child<QLineEdit>(frame, value_edit.constData()), QString::fromUtf8(c.value));
    type_into(child<QLineEdit>(frame, confirm_edit.constData()), QString::fromUtf8(c.confirmation));
    const std::string row = std::string(c.value) + " / " + c.confirmation;
    EXPECT_EQ(status_text(frame, value_panel.constData()), QString::fromUtf8(c.value_status)) << row;
    EXPECT_EQ(status_is_red(frame, value_panel.constData()), c.value_red) << row;
    EXPECT_EQ(status_text(frame, confirm_panel.constData()), QString::fromUtf8(c.confirm_status)) << row;
    // The confirmation status is expected red only when the pair is not accepted and some status
    // text is shown, so an empty status is never expected red.
    EXPECT_EQ(status_is_red(frame, confirm_panel.constData()), !c.ok && *c.confirm_status) << row;
    EXPECT_EQ(frame.is_ok(), c.ok) << row;
}

const char *const password_advice = "Must be at least 8 characters, no spaces. Not part username.";

TEST(AccountForms, PasswordStatusFollowsTheRuleAndTheConfirmation)
{
    // The advice stays shown even for an accepted password, and only its colour tells the state.
    // Abc_1234 shows it black, while three-character abc shows it red even when matched.
    const EntryCase cases[] = {
        // A new password needs eight characters: shorter ones show the advice in red.
        {"abc", "", password_advice, true, "", false},
        {"abc", "abc", password_advice, true, "", false},
        {"Abc_1234", "", password_advice, false, "", false},
        {"1abcdefgh", "", "Invalid password", true, "", false},
        {"my password", "", "Invalid password", true, "", false},
        {"my-password", "", "Invalid password", true, "", false},
        // While the confirmation is a part of the password it may still become it.
        {"Abc_1234", "Abc_", password_advice, false, "", false},
        {"Abc_1234", "_123", password_advice, false, "", false},
        {"Abc_1234", "Abx", password_advice, false, "Confirmation does not match password", false},
        {"Abc_1234", "Abc_12345", password_advice, false, "Confirmation does not match password", false},
        {"Abc_1234", "Abc_1234", password_advice, false, "OK", true},
    };
    for (const EntryCase &c : cases) {
        Tfr_edit_password frame;
        check_entry_frame(frame, "password", c);
    }
}

TEST(AccountForms, EmailStatusFollowsTheAddressAndTheConfirmation)
{
    const EntryCase cases[] = {
        {"alice", "", "Invalid, or incomplete E-Mail address", true, "", false},
        {"alice", "alice", "Invalid, or incomplete E-Mail address", true, "", false},
        {"alice@example.org", "", "", false, "", false},
        {"alice@example.org", "alice@ex", "", false, "", false},
        {"alice@example.org", "bob", "", false, "E-Mail confirm does not match E-Mail", false},
        {"alice@example.org", "Alice@example.org", "", false, "E-Mail confirm does not match E-Mail", false},
        {"alice@example.org", "alice@example.org", "", false, "OK", true},
    };
    for (const EntryCase &c : cases) {
        Tfr_edit_email frame;
        check_entry_frame(frame, "email", c);
    }
}

TEST(AccountForms, ShowPasswordTextShowsBothPasswordEdits)
{
    Tfr_edit_password frame;
    auto *password = child<QLineEdit>(frame, "e_password");
    auto *confirm = child<QLineEdit>(frame, "e_password_confirm");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
    // Checking the box switches both edits to normal echo, and unchecking switches them back.
    child<QCheckBox>(frame, "cb_show_password")->setChecked(true);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Normal);
    child<QCheckBox>(frame, "cb_show_password")->setChecked(false);
    EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);
}

// The window's fixed parts, then the enable rule of Login and the name's status, one window a
// row.
TEST(AccountForms, LoginIsEnabledForAValidNameAndAnyPassword)
{
    InstalledWindows installed;
    WindowScript script;
    // InstalledWindows hands each opening dialog to the next WindowScript step. Returning Rejected
    // closes it the way the close box would, so run_login_dialog reports no login.
    script.then<Tfrm_username_password>([](Tfrm_username_password &w) {
        EXPECT_FALSE(child<QWidget>(w, "Panel2")->isVisible()) << "no OK or Cancel: the close box or a login";
        EXPECT_TRUE(child<QPushButton>(w, "btn_login")->isDefault());
        EXPECT_EQ(child<QAction>(w, "ac_login")->shortcut(), QKeySequence(QStringLiteral("Alt+L")));
        EXPECT_EQ(child<QAction>(w, "ac_register")->shortcut(), QKeySequence(QStringLiteral("Alt+R")));
        EXPECT_TRUE(child<QAction>(w, "ac_register")->isEnabled());
        EXPECT_TRUE(child<QAction>(w, "ac_password_recover")->isEnabled());
        EXPECT_EQ(child<QPushButton>(w, "BitBtn1")->text(), "Recover Password");
        EXPECT_EQ(child<QLineEdit>(w, "e_password")->echoMode(), QLineEdit::Password);
        child<QCheckBox>(w, "cb_show_password")->setChecked(true);
        EXPECT_EQ(child<QLineEdit>(w, "e_password")->echoMode(), QLineEdit::Normal);
        return QDialog::Rejected;
    });
    QString user_name;
    EXPECT_FALSE(run_login_dialog(nullptr, nullptr, user_name));

    struct Case
    {
        const char *user_name;
        const char *password;
        bool enabled;
        const char *status;
    };
    // Login needs a valid name and any non-empty password. The name panel is expected red in every
    // row, and its text appears only for an invalid name.
    const Case cases[] = {
        {"", "", false, ""},
        {"alice", "", false, ""},
        {"", "x", false, ""},
        {"alice", "x", true, ""}, // existing accounts keep short passwords
        {"_a1", "secret", true, ""},
        {"al ice", "x", false, "Invalid account name."},
        {"1alice", "x", false, "Invalid account name."},
        {"al-ice", "x", false, "Invalid account name."},
    };
    for (const Case &c : cases) {
        // Each row opens a fresh dialog, so every row starts with empty edits.
        script.then<Tfrm_username_password>([&](Tfrm_username_password &w) {
            type_into(child<QLineEdit>(w, "e_username"), QString::fromUtf8(c.user_name));
            type_into(child<QLineEdit>(w, "e_password"), QString::fromUtf8(c.password));
            EXPECT_EQ(child<QAction>(w, "ac_login")->isEnabled(), c.enabled) << c.user_name << " / " << c.password;
            EXPECT_EQ(child<QPushButton>(w, "btn_login")->isEnabled(), c.enabled) << c.user_name;
            EXPECT_EQ(status_text(w, "pnl_username_status"), QString::fromUtf8(c.status)) << c.user_name;
            EXPECT_TRUE(status_is_red(w, "pnl_username_status"));
            return QDialog::Rejected;
        });
        EXPECT_FALSE(run_login_dialog(nullptr, nullptr, user_name));
    }
    EXPECT_TRUE(script.done());
}

TEST(AccountForms, ChangeDialogsGiveBackTheConfirmedValue)
{
    InstalledWindows installed;
    WindowScript script;
    script.then<Tfrm_edit_email>([](Tfrm_edit_email &w) {
        EXPECT_EQ(child<QLineEdit>(w, "e_email")->text(), "alice@example.org") << "it starts from the address";
        EXPECT_TRUE(child<QLineEdit>(w, "e_email_confirm")->text().isEmpty());
        EXPECT_FALSE(child<QPushButton>(w, "btnOk")->isEnabled()) << "not confirmed yet";
        type_into(child<QLineEdit>(w, "e_email"), "alice@example.net");
        type_into(child<QLineEdit>(w, "e_email_confirm"), "alice@example.net");
        child<QPushButton>(w, "btnOk")->click();
        return w.result();
    });
    QString email = QStringLiteral("alice@example.org");
    EXPECT_TRUE(edit_email_dialog(email));
    EXPECT_EQ(email, "alice@example.net");

    // The change dialog applies the new-password rule. abc matches its confirmation, yet OK stays
    // off because it is too short.
    script.then<Tfrm_edit_password>([](Tfrm_edit_password &w) {
        EXPECT_TRUE(child<QLineEdit>(w, "e_password")->text().isEmpty());
        type_into(child<QLineEdit>(w, "e_password"), "abc");
        type_into(child<QLineEdit>(w, "e_password_confirm"), "abc");
        EXPECT_FALSE(child<QPushButton>(w, "btnOk")->isEnabled()) << "too short for a new password";
        type_into(child<QLineEdit>(w, "e_password"), "Abc_1234");
        EXPECT_FALSE(child<QPushButton>(w, "btnOk")->isEnabled());
        type_into(child<QLineEdit>(w, "e_password_confirm"), "Abc_1234");
        EXPECT_TRUE(child<QPushButton>(w, "btnOk")->isEnabled());
        QTest::keyClick(child<QLineEdit>(w, "e_password_confirm"), Qt::Key_Return); // OK is the default
        return w.result();
    });
    QString password;
    EXPECT_TRUE(edit_password_dialog(password));
    EXPECT_EQ(password, "Abc_1234");

    // Cancel is clicked after a valid pair, so the dialog returns false and does not write into
    // password.
    script.then<Tfrm_edit_password>([](Tfrm_edit_password &w) {
        type_into(child<QLineEdit>(w, "e_password"), "Abc_1234");
        type_into(child<QLineEdit>(w, "e_password_confirm"), "Abc_1234");
        child<QPushButton>(w, "btnCancel")->click();
        return w.result();
    });
    password.clear();
    EXPECT_FALSE(edit_password_dialog(password));
    EXPECT_TRUE(password.isEmpty()) << "a cancelled change gives nothing back";
    EXPECT_TRUE(script.done());
}

TEST(AccountForms, TheChangeDialogsTakeKeysInTheValueThenWithTabInItsConfirmation)
{
    struct Case
    {
        const char *part;
        bool (*run)(QString &value);
        const char *typed;
    };
    // Both change dialogs take the same keys, and one step typed as QDialog serves each of them.
    const Case cases[] = {
        {"email", &edit_email_dialog, "alice@example.net"},
        {"password", &edit_password_dialog, "Abc_1234"},
    };
    InstalledWindows installed;
    WindowScript script;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        const QByteArray value_edit = QByteArray("e_") + c.part;
        const QByteArray confirm_edit = value_edit + "_confirm";
        script.then<QDialog>([&](QDialog &w) {
            EXPECT_TRUE(activate_window(w));
            // The keys go to the focused widget, so focus must start in the value edit. SelectAll
            // clears the e-mail dialog's starting address before typing.
            press_key(w, QKeySequence::SelectAll);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
            press_key(w, Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
            EXPECT_EQ(child<QLineEdit>(w, value_edit.constData())->text(), c.typed);
            EXPECT_EQ(child<QLineEdit>(w, confirm_edit.constData())->text(), c.typed);
            press_key(w, Qt::Key_Return); // OK is the default
            return w.result();
        });
        // value is passed in and out, and on OK it is overwritten with the typed text.
        QString value = QStringLiteral("alice@example.org");
        EXPECT_TRUE(c.run(value));
        EXPECT_EQ(value, c.typed);
    }
    EXPECT_TRUE(script.done());
}

TEST(AccountForms, RecoveryGivesTheValueOfTheShownPageOnly)
{
    InstalledWindows installed;
    WindowScript script;
    // Recover is enabled by the field of the shown tab only, and the request carries only that
    // tab's value.
    script.then<Tfrm_password_recovery>([](Tfrm_password_recovery &w) {
        auto *recover = child<QPushButton>(w, "btnOk");
        EXPECT_EQ(recover->text(), "Recover");
        EXPECT_FALSE(child<QPushButton>(w, "btnCancel")->isVisible());
        EXPECT_FALSE(recover->isEnabled()) << "the shown page's field is empty";
        type_into(child<QLineEdit>(w, "e_username"), "alice");
        EXPECT_TRUE(recover->isEnabled());
        child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        EXPECT_FALSE(recover->isEnabled()) << "the e-mail page's field is empty";
        type_into(child<QLineEdit>(w, "e_email"), "alice@example.org");
        recover->click();
        return w.result();
    });
    t_password_recovery_request request;
    EXPECT_TRUE(password_recovery_dialog(request));
    EXPECT_TRUE(request.user_name.isEmpty()) << "only the shown page counts";
    EXPECT_EQ(request.email, "alice@example.org");

    // A name is typed but the dialog is closed without Recover, so the request stays empty.
    script.then<Tfrm_password_recovery>([](Tfrm_password_recovery &w) {
        type_into(child<QLineEdit>(w, "e_username"), "alice");
        return int(QDialog::Rejected); // the close box
    });
    t_password_recovery_request closed;
    EXPECT_FALSE(password_recovery_dialog(closed));
    EXPECT_TRUE(closed.user_name.isEmpty());
    EXPECT_TRUE(script.done());
}

TEST(AccountForms, TheWizardsNamePageTakesLowerCaseNamesOfThreeCharacters)
{
    InstalledWindows installed;
    WindowScript script;
    script.then<Tfrm_registration>([](Tfrm_registration &w) {
        auto *name = child<QLineEdit>(w, "e_username");
        auto *next = child<QAction>(w, "ac_forward");
        EXPECT_EQ(next->text(), "Next");
        EXPECT_FALSE(child<QAction>(w, "ac_back")->isEnabled());
        EXPECT_FALSE(child<QTabWidget>(w, "PageControl1")->tabBar()->isVisible()) << "the tabs are hidden";
        EXPECT_FALSE(child<QPushButton>(w, "btnOk")->isVisible());
        EXPECT_EQ(child<QLabel>(w, "pnl_server_name")->text(), "tcp:127.0.0.1:1");

        // The name edit lower-cases what is typed, and Next needs at least three characters with
        // no blank.
        type_into(name, "Dora");
        EXPECT_EQ(name->text(), "dora") << "typed letters become lower case";
        type_into(name, "do");
        EXPECT_FALSE(next->isEnabled()) << "two letters are too few";
        EXPECT_EQ(status_text(w, "pnl_username_status"), "");
        type_into(name, "do ra");
        EXPECT_FALSE(next->isEnabled());
        EXPECT_EQ(status_text(w, "pnl_username_status"), "Invalid username.");
        EXPECT_TRUE(status_is_red(w, "pnl_username_status"));
        type_into(name, "dor");
        EXPECT_TRUE(next->isEnabled());
        EXPECT_EQ(status_text(w, "pnl_username_status"), "");
        return int(QDialog::Rejected);
    });
    t_registration_request request;
    request.server_name = QStringLiteral("tcp:127.0.0.1:1");
    EXPECT_FALSE(registration_dialog(request));
    EXPECT_TRUE(request.user_name.isEmpty());
    EXPECT_TRUE(script.done());
}

TEST(AccountForms, AFailedNameCheckShowsWhyAndTheWizardStays)
{
    InstalledWindows installed;
    WindowScript script;
    t_recording_feedback feedback;
    // A service pointed at loopback port 1 is built first, and failure_text captures the exact
    // failure its name check raises, so the status can be compared word for word.
    const std::unique_ptr<INuvel> dead = create_nuvel_service(QStringLiteral("127.0.0.1"), 1, true, 2000, feedback);
    const QString failure = failure_text([&] { dead->exec_username_exists(QStringLiteral("dora")); });
    ASSERT_NE(failure, "<no failure>");
    script.then<Tfrm_registration>([&](Tfrm_registration &w) {
        type_into(child<QLineEdit>(w, "e_username"), "dora");
        QTest::keyClick(child<QLineEdit>(w, "e_username"), Qt::Key_Return); // Enter acts as Next
        // The wizard stays on its first page and shows the captured failure in red.
        EXPECT_EQ(child<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
        EXPECT_EQ(status_text(w, "pnl_username_status"), failure);
        EXPECT_TRUE(status_is_red(w, "pnl_username_status"));
        return int(QDialog::Rejected);
    });
    // The request carries the failing service, so the name check that Next runs uses it.
    t_registration_request request{dead.get(), QStringLiteral("tcp:127.0.0.1:1"), {}, {}};
    EXPECT_FALSE(registration_dialog(request));
    EXPECT_TRUE(script.done());
}

} // namespace
