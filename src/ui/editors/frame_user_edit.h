#pragma once

#include "frame_listable_edit_base.h"

#include <QHash>
#include <QString>

class QAction;
class QLineEdit;
class QTabWidget;
class t_root_account;

// A logged-in account: the user's first name and surname (written into the account's edited
// member record, which the login list's save sends), the e-mail address, and the two account
// forms that change the e-mail address and the password on the server at once.
class Tfr_user_edit : public Tfr_listable_edit_base
{
    Q_OBJECT

public:
    explicit Tfr_user_edit(QWidget *parent = nullptr);

    void load_item() override;
    void update_controls() override;
    void prepare() override;
    void unlock() override;
    void save_item() override;
    std::function<void()> snapshot_item() override;

private:
    t_root_account *account() const;
    void change_email_address();
    void change_password();
    void show_text(QLineEdit *edit, const QString &text);

    QTabWidget *PageControl1 = nullptr;
    QWidget *tab_personal = nullptr;
    QWidget *tab_registration = nullptr;
    QLineEdit *e_first_name = nullptr;
    QLineEdit *e_surname = nullptr;
    QLineEdit *e_email = nullptr;
    QAction *ac_edit_email_address = nullptr;
    QAction *ac_edit_password = nullptr;
    // What each box was given to show (the typed passwords masked): a box that still shows it
    // goes back as the server sent it, whatever masks are held by the time it is saved.
    QHash<const QLineEdit *, QString> m_shown;
};
