/*
 * Specializes the twice-typed entry for an e-mail address: is_valid_email is the rule both for
 * is_ok and for the value's status line.
 */
#include "frame_edit_email.h"

#include "ui/common/status_panel.h"

#include "tables/utility_routines.h"

Tfr_edit_email::Tfr_edit_email(QWidget *parent)
    : t_confirmed_entry_frame(parent, QStringLiteral("email"), QStringLiteral("Please enter your E-Mail address"),
                              QStringLiteral("Confirm your E-Mail address"),
                              QStringLiteral("E-Mail confirm does not match E-Mail"))
{
}

bool Tfr_edit_email::is_ok() const
{
    // Both must hold: a valid address, and a confirmation equal to it character for character.
    return is_valid_email(get_email()) && confirmation() == get_email();
}

void Tfr_edit_email::show_value_status()
{
    if (is_valid_email(get_email()))
        set_status(value_status(), QString(), t_status_colour::black);
    else
        set_status(value_status(), QStringLiteral("Invalid, or incomplete E-Mail address"), t_status_colour::red);
}
