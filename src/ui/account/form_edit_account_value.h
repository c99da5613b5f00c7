#pragma once

#include <QDialog>

class QAction;
class QGroupBox;
class QPushButton;
class Tfr_edit_email;
class Tfr_edit_password;
class t_confirmed_entry_frame;

// A small dialog that changes one value of a logged-in account: the value's frame in the group
// "Details", OK (enabled once the value is confirmed) and Cancel.
class t_account_value_dialog : public QDialog
{
    Q_OBJECT

public:
    // Puts the value into the frame's first edit (the confirmation stays empty), shows the
    // dialog modally and with OK gives back the first edit. True for OK.
    bool execute(QString &value);

protected:
    t_account_value_dialog(const char *name, const QString &caption);
    // Places the frame (made with details() as its parent) inside "Details".
    void set_frame(t_confirmed_entry_frame *frame);
    QGroupBox *details() const { return m_details; }

private:
    QGroupBox *m_details = nullptr;
    t_confirmed_entry_frame *m_frame = nullptr;
    QAction *ac_ok = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// "Modify E-Mail Address".
class Tfrm_edit_email : public t_account_value_dialog
{
    Q_OBJECT

public:
    Tfrm_edit_email();
};

// "Modify Password".
class Tfrm_edit_password : public t_account_value_dialog
{
    Q_OBJECT

public:
    Tfrm_edit_password();
};

// The change dialogs: true with the new value typed twice alike.
bool edit_email_dialog(QString &email);
bool edit_password_dialog(QString &password);
