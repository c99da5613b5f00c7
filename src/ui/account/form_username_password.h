#pragma once

#include <QDialog>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class Tfr_username_password;
class t_base_list_account;
class t_base_server;

// The login window of one server: the user logs in (the window closes by itself once the
// server accepts the login), or starts the registration of a new account or the recovery of a
// password on the server. A refused or failed login leaves the window open with the typed
// name; the password field is emptied.
class Tfrm_username_password : public QDialog
{
    Q_OBJECT

public:
    Tfrm_username_password();

    // Prepares the window for the server, shows it modally and answers true after a
    // successful login, with the user name that logged in. The password never leaves the
    // window.
    bool execute(t_base_list_account *logins, t_base_server *server, QString &user_name);

private:
    void build_layout();
    void prepare(t_base_list_account *logins, t_base_server *server);
    void update_actions();
    void login();
    void register_member();
    void recover_password();

    t_base_server *m_server = nullptr;
    QAction *ac_login = nullptr;
    QAction *ac_register = nullptr;
    QAction *ac_password_recover = nullptr;
    QFrame *pnl_address = nullptr;
    QLabel *img_logo = nullptr;
    QLabel *pnl_server_name = nullptr;
    Tfr_username_password *m_frame = nullptr;
    QGroupBox *gb_login_settings = nullptr;
    QPushButton *btn_login = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btn_register = nullptr;
    QFrame *Panel2 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The login window for the server and its login list; true after a successful login.
bool run_login_dialog(t_base_list_account *logins, t_base_server *server, QString &user_name);
