/*
 * Builds the login details frame and keeps its name status current: each change of the name
 * re-runs user_name_changed and then emits input_changed, while a password change emits
 * input_changed alone. The owner reads the edits through the getters and decides with is_valid
 * whether a login may be tried. It resets the form between tries with clear, clear_password and
 * the focus methods.
 */
#include "frame_username_password.h"

#include "ui/common/named_child.h"
#include "ui/common/status_panel.h"

#include "model/base_lists.h"
#include "tables/utility_routines.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

Tfr_username_password::Tfr_username_password(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gb_details = named(new QGroupBox(QStringLiteral("Enter your login details"), this), "gb_details");
    layout->addWidget(gb_details);

    auto *details = new QVBoxLayout(gb_details);
    details->addWidget(new QLabel(QStringLiteral("Account Name"), gb_details));
    e_username = named(new QLineEdit(gb_details), "e_username");
    details->addWidget(e_username);
    pnl_username_status = make_status_panel(gb_details, "pnl_username_status");
    details->addWidget(pnl_username_status);
    details->addWidget(new QLabel(QStringLiteral("Password"), gb_details));
    e_password = named(new QLineEdit(gb_details), "e_password");
    e_password->setEchoMode(QLineEdit::Password);
    details->addWidget(e_password);
    cb_show_password = named(new QCheckBox(QStringLiteral("Show Password Text"), gb_details), "cb_show_password");
    details->addWidget(cb_show_password);

    // The status is set before input_changed, so a listener already sees the new advice.
    connect(e_username, &QLineEdit::textChanged, this, [this] {
        user_name_changed();
        emit input_changed();
    });
    connect(e_password, &QLineEdit::textChanged, this, &Tfr_username_password::input_changed);
    connect(cb_show_password, &QCheckBox::toggled, this, [this](bool shown) {
        e_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // Starts with empty edits and an empty status line.
    clear();
}

QString Tfr_username_password::get_user_name() const
{
    return e_username->text();
}

QString Tfr_username_password::get_password() const
{
    return e_password->text();
}

void Tfr_username_password::set_user_name(const QString &user_name)
{
    e_username->setText(user_name);
}

bool Tfr_username_password::is_valid() const
{
    // Only the name's form is checked; any non-empty password passes here and is left for the
    // server to judge.
    return is_identifier(get_user_name()) && !get_password().isEmpty();
}

void Tfr_username_password::clear()
{
    e_username->clear();
    e_password->clear();
    set_status(pnl_username_status, QString(), t_status_colour::red);
}

void Tfr_username_password::clear_password()
{
    e_password->clear();
}

void Tfr_username_password::focus_user_name()
{
    e_username->setFocus();
}

void Tfr_username_password::focus_password()
{
    e_password->setFocus();
}

void Tfr_username_password::user_name_changed()
{
    const QString name = get_user_name();
    QString status;
    // m_logins stays null until set_logins is called, and while it is null no logged-in check is
    // made.
    if (m_logins && !name.isEmpty() && m_logins->find_by_name(name))
        status = QStringLiteral("Account already logged in.");
    // Checked after the logged-in test, so when a name fails both checks the invalid-name text
    // wins; an empty name leaves the status empty.
    if (!name.isEmpty() && !is_identifier(name))
        status = QStringLiteral("Invalid account name.");
    set_status(pnl_username_status, status, t_status_colour::red);
}
