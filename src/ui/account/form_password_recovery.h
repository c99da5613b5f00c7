#pragma once

#include <QDialog>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
struct t_password_recovery_request;

// Asks how to find the account whose password the server should mail again: by user name or by
// e-mail address, one page each.
class Tfrm_password_recovery : public QDialog
{
    Q_OBJECT

public:
    Tfrm_password_recovery();

    // Shows the dialog on its first page; with Recover the request gets the text of the page
    // shown (the user name or the e-mail address), the other value stays as it was.
    bool execute(t_password_recovery_request &request);

private:
    void update_actions();
    QLineEdit *shown_edit() const;

    QAction *ac_recover = nullptr;
    QLabel *pnl_title = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tab_account_name = nullptr;
    QWidget *tab_email = nullptr;
    QLineEdit *e_username = nullptr;
    QLineEdit *e_email = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The recovery dialog; true with exactly one of the two values filled.
bool password_recovery_dialog(t_password_recovery_request &request);
