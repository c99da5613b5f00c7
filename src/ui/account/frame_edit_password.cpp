/*
 * Specializes the twice-typed entry for a new password: both edits hide their text until the check
 * box shows it, is_valid_new_password decides is_ok, and the status line shows the rule in black
 * once it is met.
 */
#include "frame_edit_password.h"

#include "ui/common/named_child.h"
#include "ui/common/status_panel.h"

#include "tables/utility_routines.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// No window names the user for the rule's "not part of the user name" test.
const QString no_user_name;

} // namespace

Tfr_edit_password::Tfr_edit_password(QWidget *parent)
    : t_confirmed_entry_frame(parent, QStringLiteral("password"), QStringLiteral("Choose  your password"),
                              QStringLiteral("Confirm your password"),
                              QStringLiteral("Confirmation does not match password"))
{
    // Both edits start hidden, and the check box switches the two together, so they never differ
    // in how they show text.
    entry()->setEchoMode(QLineEdit::Password);
    confirm_entry()->setEchoMode(QLineEdit::Password);
    cb_show_password = named(new QCheckBox(QStringLiteral("Show Password Text"), this), "cb_show_password");
    frame_layout()->addWidget(cb_show_password);
    connect(cb_show_password, &QCheckBox::toggled, this, [this](bool shown) {
        const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::Password;
        entry()->setEchoMode(mode);
        confirm_entry()->setEchoMode(mode);
    });
}

bool Tfr_edit_password::is_ok() const
{
    return is_valid_new_password(no_user_name, get_password()) && confirmation() == get_password();
}

void Tfr_edit_password::show_value_status()
{
    // The advice names the whole rule; it turns red while the password is still too short.
    const QString password = get_password();
    // Three cases: a password the new-password rule accepts shows the rule in black; one that only
    // is_valid_password accepts shows the same rule in red; any other password shows "Invalid
    // password" in red.
    if (is_valid_new_password(no_user_name, password))
        set_status(value_status(), QStringLiteral("Must be at least 8 characters, no spaces. Not part username."),
                   t_status_colour::black);
    else if (is_valid_password(no_user_name, password))
        set_status(value_status(), QStringLiteral("Must be at least 8 characters, no spaces. Not part username."),
                   t_status_colour::red);
    else
        set_status(value_status(), QStringLiteral("Invalid password"), t_status_colour::red);
}
