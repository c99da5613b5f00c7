/*
 * Modal dialogs that change an account's e-mail address or password. The shared base lays out a
 * "Details" group with OK and Cancel. Each subclass constructor passes its confirmed-entry frame
 * to set_frame, and this must happen before execute, because both execute and the OK state go
 * through that frame.
 */
#include "form_edit_account_value.h"

#include "frame_edit_email.h"
#include "frame_edit_password.h"
#include "ui/common/action_button.h"
#include "ui/common/dialog_window.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>

namespace {

constexpr int window_width = 420;

} // namespace

t_account_value_dialog::t_account_value_dialog(const char *name, const QString &caption)
{
    prepare_dialog_window(this, name, caption, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // not sized by the user
    m_details = named(new QGroupBox(QStringLiteral("Details"), this), "gb_details");
    m_details->setMinimumWidth(window_width);
    new QVBoxLayout(m_details);
    layout->addWidget(m_details, 1);

    ac_ok = make_image_action(this, -1, "OK", "ac_ok");
    // OK stays disabled until the frame emits changed while is_ok is true.
    ac_ok->setEnabled(false);
    connect(ac_ok, &QAction::triggered, this, &QDialog::accept);
    auto *bottom = new QFrame(this);
    auto *buttons = new QWidget(bottom);
    btnOk = make_action_button(ac_ok, buttons, "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    // With Cancel not auto-default, Enter does not press Cancel even when Cancel has the focus.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    arrange_modal_buttons(btnOk, btnCancel, buttons);
    layout->addWidget(bottom);
}

void t_account_value_dialog::set_frame(t_confirmed_entry_frame *frame)
{
    m_frame = frame;
    m_details->layout()->addWidget(frame);
    connect(frame, &t_confirmed_entry_frame::changed, this, [this] { ac_ok->setEnabled(m_frame->is_ok()); });
}

bool t_account_value_dialog::execute(QString &value)
{
    m_frame->set_value(value);
    // The keys go to the value first; Tab takes them on to its confirmation.
    m_frame->focus_value();
    centre_on_screen(this);
    if (exec() != QDialog::Accepted)
        return false;
    // The caller's value is written only on OK; Cancel or closing the window leaves it as it was.
    value = m_frame->value();
    return true;
}

Tfrm_edit_email::Tfrm_edit_email()
    : t_account_value_dialog("frm_edit_email", QStringLiteral("Modify E-Mail Address"))
{
    set_frame(named(new Tfr_edit_email(details()), "fr_edit_email"));
}

Tfrm_edit_password::Tfrm_edit_password()
    : t_account_value_dialog("frm_edit_password", QStringLiteral("Modify Password"))
{
    set_frame(named(new Tfr_edit_password(details()), "fr_edit_password"));
}

bool edit_email_dialog(QString &email)
{
    Tfrm_edit_email dialog;
    // A fresh dialog is made for each call and destroyed on return, so no state carries over from
    // one edit to the next.
    return dialog.execute(email);
}

bool edit_password_dialog(QString &password)
{
    Tfrm_edit_password dialog;
    return dialog.execute(password);
}
