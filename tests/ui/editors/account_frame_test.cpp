// The account frame over alice's account on the stand-in: the names go to the server through
// the login list's save; the e-mail address and the password change at once.
#include "standin_catalogue.h"

#include "ui/editors/form_listable_edit_base.h"
#include "ui/editors/frame_user_edit.h"

#include "standin/fault_plan.h"

#include "find_child.h"
#include "window_script.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds on the catalogue fixture; after each test it closes every item editor window the test
// opened.
class AccountFrame : public StandinCatalogue
{
protected:
    void TearDown() override { close_item_editor_windows(); }

    // The account's viewer, as the login list's Properties opens it.
    Tfrm_listable_edit_base *open_viewer()
    {
        // The factory gives the editor window a user edit frame as its content.
        const t_edit_frame_factory factory = [](QWidget *parent) -> Tfr_listable_edit_base * {
            return new Tfr_user_edit(parent);
        };
        // Opens the login list's editor over the account with the list's save and can-edit
        // operations. It then returns the first visible list editor among the top-level widgets
        // whose item is that account, or nullptr if there is none.
        open_item_editor_window({server->logins(), alice, QStringLiteral("Tfr_user_edit"),
                                 &t_list_of_nodes::save_item_operation, &t_list_of_nodes::can_edit_operation,
                                 default_editor_rect},
                                factory);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *editor = qobject_cast<Tfrm_listable_edit_base *>(window);
            if (editor && editor->isVisible() && editor->item() == alice)
                return editor;
        }
        return nullptr;
    }

    // Edits the surname and presses Apply.
    void apply_surname(Tfrm_listable_edit_base *viewer, const QString &surname, QString *title_after = nullptr)
    {
        WindowScript windows;
        // The script handles the next list editor window that opens, which is the one the Unlock
        // click below brings up. The handler edits the surname and presses Apply. It records the
        // title with "closed" or "open" from the dialog result and cancels when the result is not
        // Accepted.
        windows.then<Tfrm_listable_edit_base>([&](Tfrm_listable_edit_base &editor) {
            EXPECT_FALSE(child<QLineEdit>(editor, "e_first_name")->isReadOnly());
            child<QLineEdit>(editor, "e_surname")->setText(surname);
            child<QPushButton>(editor, "btn_apply")->click();
            if (title_after)
                *title_after = editor.windowTitle() + (editor.result() == QDialog::Accepted ? " closed" : " open");
            if (editor.result() != QDialog::Accepted)
                child<QPushButton>(editor, "btn_cancel_changes")->click();
            return editor.result();
        });
        // Unlocking the viewer opens the editing window that the script is waiting for.
        child<QPushButton>(*viewer, "btn_unlock")->click();
    }
};

TEST_F(AccountFrame, TheServerTakesTheNamesOrTheAccountKeepsItsOwn)
{
    Tfrm_listable_edit_base *viewer = open_viewer();
    ASSERT_NE(viewer, nullptr);
    // While the viewer is locked, the surname is read-only and the password action is disabled.
    EXPECT_EQ(child<QLineEdit>(*viewer, "e_email")->text(), "alice@example.org");
    EXPECT_TRUE(child<QLineEdit>(*viewer, "e_surname")->isReadOnly());
    EXPECT_FALSE(child<QAction>(*viewer, "ac_edit_password")->isEnabled());

    apply_surname(viewer, QStringLiteral("Smith"));
    EXPECT_EQ(alice->last_name(), "Smith") << "sent with exec_edit_user and taken";

    // Clears the recorded messages so the count below sees only the refused save.
    ui.clear();
    // From here on, exec_edit_user fails with the message "not now".
    standin.service->server().faults().add("exec_edit_user", standin::t_fault::fault("Server", "not now"));
    QString after;
    ui.confirm_answers = {true}; // "Lose changes?"
    apply_surname(open_viewer(), QStringLiteral("Jones"), &after);
    EXPECT_EQ(after, "Editing : alice open") << "a refused save leaves the editor";
    EXPECT_EQ(alice->last_name(), "Smith") << "and the account as it was";
    // The account's pending edited member also keeps the earlier surname.
    EXPECT_EQ(alice->edited_member().last_name, "Smith") << "the refused edit is not kept pending";
    ASSERT_EQ(ui.count("information"), 1);
    EXPECT_TRUE(ui.texts("information").at(0).contains("not now"));
}

TEST_F(AccountFrame, ANewEmailAddressReachesTheServerAtOnce)
{
    // A bare frame outside any window: the e-mail and password actions act at once, without Apply.
    Tfr_user_edit frame;
    frame.set_list(server->logins());
    frame.set_item(alice);
    frame.unlock();
    // The e-mail dialog's answer sees the current address, returns a new one and accepts.
    ui.email_answer = [](QString &email) {
        EXPECT_EQ(email, "alice@example.org") << "the dialog starts from the current address";
        email = QStringLiteral("alice@example.net");
        return true;
    };
    child<QAction>(frame, "ac_edit_email_address")->trigger();
    EXPECT_EQ(alice->email(), "alice@example.net");
    EXPECT_EQ(child<QLineEdit>(frame, "e_email")->text(), "alice@example.net");

    ui.password_answer = [](QString &password) {
        password = QStringLiteral("New_secret_9");
        return true;
    };
    child<QAction>(frame, "ac_edit_password")->trigger();
    // No information message means the password change reported no error.
    EXPECT_EQ(ui.count("information"), 0) << ui.texts("information").join('|').toStdString();
    QString error;
    t_base_account *again = nullptr;
    QString reason;
    // Logging out and then logging in with the new password shows the server holds the new
    // password.
    ASSERT_TRUE(alice->logout(reason));
    EXPECT_TRUE(server->login(error, again, QStringLiteral("alice"), QStringLiteral("New_secret_9")))
        << "the new password logs in";
}

} // namespace
