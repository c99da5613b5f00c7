#pragma once

#include <QDialog>

class INuvel;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class Tfr_edit_email;
struct t_registration_request;

// The two-page registration wizard: a user name, checked with the server before the second
// page shows, then the e-mail address to which the server mails the password.
class Tfrm_registration : public QDialog
{
    Q_OBJECT

public:
    Tfrm_registration();

    // Shows the wizard for the request's server; with Finish the request gets the user name
    // (lower case) and the e-mail address. True for Finish.
    bool execute(t_registration_request &request);

private:
    void build_layout();
    void show_page(int page);
    void update_actions();
    void user_name_changed();
    void forward();
    void back();
    // Asks the server whether the name is free; the reason when it is not, or the call failed.
    bool username_available(QString &reason) const;

    INuvel *m_service = nullptr; // the caller's, while the wizard runs
    QAction *ac_back = nullptr;
    QAction *ac_forward = nullptr;
    QLabel *lbl_title = nullptr;
    QFrame *pnl_server = nullptr;
    QLabel *pnl_server_name = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tab_username = nullptr;
    QWidget *tab_email = nullptr;
    QLineEdit *e_username = nullptr;
    QLabel *pnl_username_status = nullptr;
    Tfr_edit_email *m_email_frame = nullptr;
    QFrame *pnl_next_back = nullptr;
    QPushButton *btn_back = nullptr;
    QPushButton *btn_next = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The registration wizard for the request; true with the user name and e-mail address filled.
bool registration_dialog(t_registration_request &request);
