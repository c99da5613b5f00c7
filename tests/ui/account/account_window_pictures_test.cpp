// Renders the account windows and the member list into the build's window-pictures folder for
// a look by eye, filled as a user would see them.
#include "account_windows_fixture.h"

#include "ui/account/form_edit_account_value.h"
#include "ui/account/form_nuvel_member_admin.h"
#include "ui/account/form_password_recovery.h"
#include "ui/account/form_registration.h"
#include "ui/account/form_username_password.h"

#include "window_png.h"

#include <QTabWidget>

namespace {

// Saves the window as a PNG under the given name and fails the test, naming the picture, when the
// save returns an empty path. It always returns Rejected, so a script step can end with it and the
// window closes without its command being carried out.
template <class T>
int save_picture(T &window, const char *name)
{
    EXPECT_FALSE(save_window_png(window, QString::fromLatin1(name)).isEmpty()) << name;
    return QDialog::Rejected;
}

// The single login_dialog call drives three queued steps in the order the windows open. The login
// window opens the registration window through btn_register and the recovery window through
// BitBtn1, and each of those is answered before its click returns.
TEST_F(AccountWindows, AccountWindowPictures)
{
    add_member("alice");
    add_member("bob");
    script.then<Tfrm_username_password>([&](Tfrm_username_password &w) {
        type_into(child<QLineEdit>(w, "e_username"), "al ice");
        type_into(child<QLineEdit>(w, "e_password"), "secret");
        // Taken before either button is pressed, so the picture shows the fields exactly as typed.
        save_picture(w, "login_dialog");
        child<QPushButton>(w, "btn_register")->click();
        child<QPushButton>(w, "BitBtn1")->click();
        return int(QDialog::Rejected);
    });
    script.then<Tfrm_registration>([](Tfrm_registration &w) {
        type_into(child<QLineEdit>(w, "e_username"), "alice");
        child<QPushButton>(w, "btn_next")->click();
        // alice was added as a member above, so Next leaves the wizard on its first page with the
        // taken-name status, which is what this picture shows.
        save_picture(w, "registration_name_taken");
        type_into(child<QLineEdit>(w, "e_username"), "dora");
        child<QPushButton>(w, "btn_next")->click();
        type_into(child<QLineEdit>(w, "e_email"), "dora@example.org");
        type_into(child<QLineEdit>(w, "e_email_confirm"), "dora@exa");
        return save_picture(w, "registration_email");
    });
    script.then<Tfrm_password_recovery>([](Tfrm_password_recovery &w) {
        type_into(child<QLineEdit>(w, "e_username"), "alice");
        return save_picture(w, "password_recovery");
    });
    server->login_dialog();

    ASSERT_NE(log_in("alice"), nullptr);
    // The edit steps are used in the order of the calls below. Each step returns Rejected through
    // save_picture, which is why the three change calls are expected to return false.
    script.then<Tfrm_edit_email>([](Tfrm_edit_email &w) {
        type_into(child<QLineEdit>(w, "e_email_confirm"), "alice@example.org");
        return save_picture(w, "edit_email");
    });
    script.then<Tfrm_edit_password>([](Tfrm_edit_password &w) {
        type_into(child<QLineEdit>(w, "e_password"), "Abc_12");
        type_into(child<QLineEdit>(w, "e_password_confirm"), "Abc_x");
        return save_picture(w, "edit_password_short");
    });
    script.then<Tfrm_edit_password>([](Tfrm_edit_password &w) {
        type_into(child<QLineEdit>(w, "e_password"), "Abc_1234");
        type_into(child<QLineEdit>(w, "e_password_confirm"), "Abc_1234");
        return save_picture(w, "edit_password_ok");
    });
    script.then<Tfrm_nuvel_member_admin>([](Tfrm_nuvel_member_admin &w) { return save_picture(w, "member_admin"); });
    // alice is the only login at this point, so she is item 0. As the first member added, she is
    // the administrator that the member list needs.
    auto *alice = qobject_cast<t_root_account *>(server->logins()->item(0));
    EXPECT_FALSE(alice->change_email_address());
    EXPECT_FALSE(alice->change_password());
    EXPECT_FALSE(alice->change_password());
    show_member_admin(server);
    EXPECT_TRUE(script.done());
}

} // namespace
