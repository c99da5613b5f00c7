#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class t_base_list_account;

// The login details of the login window: account name and password, with a status line that
// advises on the name (already logged in, not a valid name) and a box that shows the password.
class Tfr_username_password : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_username_password(QWidget *parent = nullptr);

    // The accounts already logged in on the server, for the status advice.
    void set_logins(const t_base_list_account *logins) { m_logins = logins; }

    QString get_user_name() const;
    QString get_password() const;
    void set_user_name(const QString &user_name);
    // The account name is a valid identifier and the password is not empty.
    bool is_valid() const;
    // Empties both edits; the status text stays red.
    void clear();
    void clear_password();
    void focus_user_name();
    void focus_password();

signals:
    // Either edit changed.
    void input_changed();

private:
    void user_name_changed();

    const t_base_list_account *m_logins = nullptr;
    QGroupBox *gb_details = nullptr;
    QLineEdit *e_username = nullptr;
    QLabel *pnl_username_status = nullptr;
    QLineEdit *e_password = nullptr;
    QCheckBox *cb_show_password = nullptr;
};
