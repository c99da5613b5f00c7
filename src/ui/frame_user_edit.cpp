/*
 * Builds a two-tab account frame over the member record inside the account's login reply, reading
 * and writing that record directly. member() is the only route to the record. It is null when the
 * item is not a t_base_root_account or has no login reply, so load_item, save_item and
 * snapshot_item do nothing then. save_item copies the three boxes straight into the record, and
 * snapshot_item captures the record's current values in a closure that copies them back. The boxes
 * and actions start locked until unlock() or update_controls() opens them.
 */
#include "frame_user_edit.h"

#include "frame_generic_edit.h"
#include "image_list.h"
#include "named_child.h"

#include "model/base_account.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 460;
constexpr int frame_height = 300;

// The button takes its icon, text and enabled state from the action, so disabling the action
// disables the button, and it shows the text beside the icon.
QToolButton *button_for(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// The account forms that change the e-mail address and the password come with the login
// windows; until then each road says so.
void report_form_missing(const t_list_able *account, const QString &form)
{
    const QString text = QStringLiteral("Internal Error: the ") + form + QStringLiteral(" form is not built yet");
    if (account)
        account->log(text);
    ui_services().show_error(text);
}

} // namespace

Tfr_user_edit::Tfr_user_edit(QWidget *parent)
    : Tfr_listable_edit_base(parent)
{
    setObjectName(QStringLiteral("fr_user_edit"));
    resize(frame_width, frame_height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);

    tab_personal = named(new QWidget, "tab_personal");
    auto *personal = new QVBoxLayout(tab_personal);
    auto *details = new QGroupBox(QStringLiteral("Details"), tab_personal);
    auto *details_form = new QFormLayout(details);
    e_first_name = named(new QLineEdit(details), "e_first_name");
    details_form->addRow(QStringLiteral("First Name"), e_first_name);
    e_surname = named(new QLineEdit(details), "e_surname");
    details_form->addRow(QStringLiteral("Surname"), e_surname);
    // Both name boxes start read-only; update_controls opens them once the frame is editable.
    set_edit_read_only(e_first_name, true);
    set_edit_read_only(e_surname, true);
    personal->addWidget(details);
    personal->addStretch();
    PageControl1->addTab(tab_personal, QStringLiteral("Personal"));

    tab_registration = named(new QWidget, "tab_registration");
    auto *registration = new QVBoxLayout(tab_registration);
    auto *note = new QLabel(QStringLiteral("Note: The \"cancel changes\" button does not undo these changes."),
                            tab_registration);
    note->setWordWrap(true);
    registration->addWidget(note);
    ac_edit_email_address = named(new QAction(image_list_icon(369), QStringLiteral("Change E-Mail Address"), this),
                                  "ac_edit_email_address");
    ac_edit_password = named(new QAction(image_list_icon(99), QStringLiteral("Change Password"), this),
                             "ac_edit_password");
    // The two actions start disabled and follow editable() in update_controls, like the name
    // boxes.
    ac_edit_email_address->setEnabled(false);
    ac_edit_password->setEnabled(false);
    auto *email = new QGroupBox(QStringLiteral("E-Mail Address"), tab_registration);
    auto *email_layout = new QVBoxLayout(email);
    e_email = named(new QLineEdit(email), "e_email");
    // The e-mail box stays read-only in every state, so save_item writes back whatever load_item
    // put there.
    set_edit_read_only(e_email, true);
    email_layout->addWidget(e_email);
    email_layout->addWidget(button_for(ac_edit_email_address, email));
    registration->addWidget(email);
    auto *password = new QGroupBox(QStringLiteral("Password"), tab_registration);
    auto *password_layout = new QVBoxLayout(password);
    password_layout->addWidget(button_for(ac_edit_password, password));
    registration->addWidget(password);
    registration->addStretch();
    PageControl1->addTab(tab_registration, QStringLiteral("Registration"));

    // setText in load_item fires these signals too, which is why load_item clears the modified
    // flag afterwards.
    connect(e_first_name, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(e_surname, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(ac_edit_email_address, &QAction::triggered, this, &Tfr_user_edit::change_email_address);
    connect(ac_edit_password, &QAction::triggered, this, &Tfr_user_edit::change_password);
}

t_soap_member *Tfr_user_edit::member() const
{
    // Both the item's type and its login reply are checked; either one missing gives null.
    const auto *account = qobject_cast<const t_base_root_account *>(item());
    return account && account->login_reply() ? account->login_reply()->member.get() : nullptr;
}

void Tfr_user_edit::load_item()
{
    // With no record the boxes keep their previous text.
    if (const t_soap_member *shown = member()) {
        e_email->setText(shown->email_address);
        e_first_name->setText(shown->first_name);
        e_surname->setText(shown->last_name);
    }
    // Cleared after the setText calls, whose textChanged signals would otherwise leave the frame
    // marked modified right after loading.
    set_modified(false);
}

void Tfr_user_edit::update_controls()
{
    set_edit_read_only(e_first_name, !editable());
    set_edit_read_only(e_surname, !editable());
    ac_edit_email_address->setEnabled(editable());
    ac_edit_password->setEnabled(editable());
}

void Tfr_user_edit::prepare()
{
    PageControl1->setCurrentWidget(tab_personal);
}

void Tfr_user_edit::unlock()
{
    set_editable(true);
    update_controls();
}

void Tfr_user_edit::save_item()
{
    // Writes straight into the login reply's member record, with no separate pending copy.
    if (t_soap_member *edited = member()) {
        edited->email_address = e_email->text();
        edited->first_name = e_first_name->text();
        edited->last_name = e_surname->text();
    }
}

std::function<void()> Tfr_user_edit::snapshot_item()
{
    QPointer<t_list_able> account = item();
    t_soap_member *record = member();
    // With no record there is nothing to restore, and an empty closure still gives the caller
    // something to call.
    if (!record)
        return [] {};
    // The three values are copied now, so later writes by save_item do not change what the closure
    // restores.
    const QString email = record->email_address;
    const QString first = record->first_name;
    const QString last = record->last_name;
    return [this, account, email, first, last] {
        // If the account has been destroyed the closure does nothing; otherwise it looks the
        // record up again through member() instead of keeping a raw pointer to it.
        if (!account)
            return;
        if (t_soap_member *edited = member()) {
            edited->email_address = email;
            edited->first_name = first;
            edited->last_name = last;
        }
    };
}

void Tfr_user_edit::change_email_address()
{
    report_form_missing(item(), QStringLiteral("e-mail address"));
}

void Tfr_user_edit::change_password()
{
    report_form_missing(item(), QStringLiteral("password"));
}
