// The road a new user takes from the running IDE against the server inside it: register
// through the login window, log in, change the password, log out and log in with the new
// password, every step through the IDE's own windows as ui_services() opens them.
#include "account_windows_fixture.h"

#include "ui/account/form_edit_account_value.h"
#include "ui/account/form_registration.h"
#include "ui/account/form_username_password.h"
#include "ui/shell/form_klient_explorer.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"

#include "model/base_lists.h"
#include "model/typed_password_masks.h"
#include "server/nuvel_library_binding.h"

#include "free_port.h"
#include "user_input.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using Login = Tfrm_username_password;

class InProcessAccountRoad : public AccountWindowsBase
{
protected:
    void SetUp() override
    {
        qputenv("NUVEL_LIBRARY_DATA", (home.path() + "/server").toUtf8());
        nuvel_library::set_file(QStringLiteral(NUVEL_LIBRARY_FILE));
        server = add_server(client, free_port(), true);
    }
    void TearDown() override
    {
        QString reason;
        client.get_servers()->can_close(reason);
        nuvel_library::unload();
        nuvel_library::set_file({});
    }

    QString outbox() const { return home.path() + "/server/outbox"; }

    t_root_account *account() const
    {
        return server->logins()->count() == 1 ? qobject_cast<t_root_account *>(server->logins()->item(0)) : nullptr;
    }

    // Registers dora through the login window's wizard, then logs her in with the password the
    // server mailed: Alt+R and Alt+L, the keys of the login window's two commands.
    void register_dora()
    {
        script.then<Login>([&](Login &w) {
            press_key(w, QKeySequence(QStringLiteral("Alt+R")));
            type_into(child<QLineEdit>(w, "e_password"), mailed_password(outbox(), "dora"));
            press_key(w, QKeySequence(QStringLiteral("Alt+L")));
            return w.result();
        });
        script.then<Tfrm_registration>([](Tfrm_registration &w) {
            type_into(child<QLineEdit>(w, "e_username"), "dora");
            child<QPushButton>(w, "btn_next")->click();
            type_into(child<QLineEdit>(w, "e_email"), "dora@example.org");
            type_into(child<QLineEdit>(w, "e_email_confirm"), "dora@example.org");
            child<QPushButton>(w, "btn_next")->click();
            return w.result();
        });
        server->login_dialog(); // as the explorer's Login does
        ASSERT_TRUE(script.done());
        ASSERT_NE(account(), nullptr) << script.messages.join('|').toStdString();
        EXPECT_EQ(account()->name(), "dora");
    }

    t_klient client{[this](const QString &line) { keep_log_line(line); }};
    t_server *server = nullptr;
};

TEST_F(InProcessAccountRoad, RegisterLogInChangeThePasswordLogOutAndLogInAgain)
{
    const QString new_password = QStringLiteral("Brand_new_pw8");
    ASSERT_NO_FATAL_FAILURE(register_dora());

    // Change the password through its dialog.
    script.then<Tfrm_edit_password>([&](Tfrm_edit_password &w) {
        type_into(child<QLineEdit>(w, "e_password"), new_password);
        type_into(child<QLineEdit>(w, "e_password_confirm"), new_password);
        child<QPushButton>(w, "btnOk")->click();
        return w.result();
    });
    EXPECT_TRUE(account()->change_password()) << script.messages.join('|').toStdString();

    // Log out (the confirmation is answered OK): the server inside the IDE stops.
    account()->ask_logout();
    EXPECT_EQ(server->logins()->count(), 0);
    EXPECT_FALSE(nuvel_library::loaded());

    // Log in again with the new password.
    script.then<Login>([&](Login &w) {
        type_into(child<QLineEdit>(w, "e_username"), "dora");
        type_into(child<QLineEdit>(w, "e_password"), new_password);
        child<QPushButton>(w, "btn_login")->click();
        return w.result();
    });
    server->login_dialog();
    ASSERT_TRUE(script.done());
    ASSERT_NE(account(), nullptr) << script.messages.join('|').toStdString();
    EXPECT_EQ(account()->name(), "dora");
    expect_never_shown(new_password);
    expect_never_shown(mailed_password(outbox(), "dora"));
}

// A refused login leaves nothing behind; a second login of a name that is logged in already is
// a login of its own, as the login window's advice "Account already logged in." allows.
TEST_F(InProcessAccountRoad, ARefusedLoginLeavesNoEntryAndEachAcceptedOneItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(register_dora());
    account()->ask_logout();
    ASSERT_EQ(server->logins()->count(), 0);
    const int masks = typed_password_masks().count();

    Tfrm_klient_explorer *explorer = create_explorer(&client);
    const QString logins_path = QStringLiteral("\\nuvels\\") + server->name() + QStringLiteral("\\logins");
    ASSERT_TRUE(explorer->browser()->goto_path(logins_path));
    const auto shown_logins = [explorer] {
        QStringList names;
        for (QTreeWidgetItemIterator it(explorer->browser()->tree()->findChild<QTreeWidget *>()); *it; ++it) {
            if ((*it)->parent() && (*it)->parent()->text(0) == QStringLiteral("logins"))
                names << (*it)->text(0);
        }
        return names;
    };
    const auto logged_in = [this] {
        QStringList names;
        for (int i = 0; i < server->logins()->count(); ++i)
            names << server->logins()->item(i)->name();
        return names;
    };
    const QString mailed = mailed_password(outbox(), "dora");
    // The login window, first with a mistyped name (when one is given), then with dora's.
    const auto log_in = [&](const QString &mistyped) {
        script.then<Login>([&, mistyped](Login &w) {
            EXPECT_TRUE(activate_window(w));
            const int before = server->logins()->count();
            if (!mistyped.isEmpty()) {
                type_into(child<QLineEdit>(w, "e_username"), mistyped);
                type_into(child<QLineEdit>(w, "e_password"), mailed);
                press_key(w, QKeySequence(QStringLiteral("Alt+L")));
                EXPECT_TRUE(w.isVisible()) << "refused, the window stays";
                EXPECT_EQ(server->logins()->count(), before) << "a refused login is no entry";
                EXPECT_EQ(typed_password_masks().count(), masks + before) << "and keeps no mask";
            }
            type_into(child<QLineEdit>(w, "e_username"), QStringLiteral("dora"));
            type_into(child<QLineEdit>(w, "e_password"), mailed);
            press_key(w, QKeySequence(QStringLiteral("Alt+L")));
            return w.result();
        });
        server->login_dialog();
        EXPECT_TRUE(script.done());
    };

    log_in(QStringLiteral("doar"));
    EXPECT_EQ(script.messages.last(), "Incorrect Username or Password.");
    EXPECT_EQ(logged_in(), QStringList{"dora"});
    EXPECT_EQ(shown_logins(), QStringList{"dora"});
    EXPECT_EQ(typed_password_masks().count(), masks + 1);

    log_in(QString());
    EXPECT_EQ(logged_in(), (QStringList{"dora", "dora"}));
    EXPECT_EQ(shown_logins(), (QStringList{"dora", "dora"}));
    close_explorers();
}

} // namespace
