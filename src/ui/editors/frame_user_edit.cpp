/*
 * Builds a two-tab frame that shows a logged-in account's e-mail address, first name and surname,
 * and writes edits into the account's edited member record. Every box filled by load_item or by an
 * e-mail change goes through show_text, which records the exact text in m_shown. save_item
 * compares each box with that record, so an untouched box sends the server's own value rather than
 * the displayed one. The boxes and actions start locked, and only unlock() or update_controls()
 * opens them, while snapshot_item gives the base a closure that discards the edited record.
 */
#include "frame_user_edit.h"

#include "frame_generic_edit.h"
#include "ui/common/action_button.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"

#include "protocol/soap_records.h"
#include "server/root_account_class.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Starting size of the frame, applied once in the constructor before the layouts are filled.
constexpr int frame_width = 460;
constexpr int frame_height = 300;

// The frame shows the account's details with the typed passwords masked: a field that still
// shows what it was given goes back as the server sent it.
void take_edit(t_soap_member &edited, QString t_soap_member::*field, const t_root_account &account,
               const QLineEdit *edit, const QString &shown)
{
    // With no login reply there is no server value, so an untouched box saves an empty string.
    const QString sent = account.login_reply() ? (*account.login_reply()->member).*field : QString();
    // Example: the box was shown "Ann"; if it still reads "Ann" the field takes the login reply's
    // value, and if the user typed "Anna" it takes "Anna". A box never passed to show_text is
    // compared with an empty string, so an empty box also takes the server value.
    edited.*field = edit->text() == shown ? sent : edit->text();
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
    // The two actions start disabled and, like the name boxes, follow editable() in
    // update_controls.
    ac_edit_email_address->setEnabled(false);
    ac_edit_password->setEnabled(false);
    auto *email = new QGroupBox(QStringLiteral("E-Mail Address"), tab_registration);
    auto *email_layout = new QVBoxLayout(email);
    e_email = named(new QLineEdit(email), "e_email");
    // The e-mail box stays read-only in every state, since update_controls never touches it; its
    // text changes only through show_text.
    set_edit_read_only(e_email, true);
    email_layout->addWidget(e_email);
    email_layout->addWidget(make_action_tool_button(ac_edit_email_address, email));
    registration->addWidget(email);
    auto *password = new QGroupBox(QStringLiteral("Password"), tab_registration);
    auto *password_layout = new QVBoxLayout(password);
    password_layout->addWidget(make_action_tool_button(ac_edit_password, password));
    registration->addWidget(password);
    registration->addStretch();
    PageControl1->addTab(tab_registration, QStringLiteral("Registration"));

    // setText from show_text fires these signals too, which is why load_item clears the modified
    // flag afterwards.
    connect(e_first_name, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(e_surname, &QLineEdit::textChanged, this, [this] { mark_modified(); });
    connect(ac_edit_email_address, &QAction::triggered, this, &Tfr_user_edit::change_email_address);
    connect(ac_edit_password, &QAction::triggered, this, &Tfr_user_edit::change_password);
}

t_root_account *Tfr_user_edit::account() const
{
    // Null when the frame has no item or its item is not a t_root_account; every caller checks for
    // that.
    return qobject_cast<t_root_account *>(item());
}

void Tfr_user_edit::load_item()
{
    // With no account the boxes keep their previous text and m_shown is not updated.
    if (const t_root_account *shown = account()) {
        show_text(e_email, shown->email());
        show_text(e_first_name, shown->first_name());
        show_text(e_surname, shown->last_name());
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
    // Editing is switched on first, and update_controls then applies the matching read-only and
    // enabled states.
    set_editable(true);
    update_controls();
}

void Tfr_user_edit::save_item()
{
    t_root_account *edited = account();
    if (!edited)
        return;
    // The fields go into the edited member record, not into the login reply, so the server's
    // values stay available to take_edit.
    t_soap_member &member = edited->edited_member();
    take_edit(member, &t_soap_member::email_address, *edited, e_email, m_shown.value(e_email));
    take_edit(member, &t_soap_member::first_name, *edited, e_first_name, m_shown.value(e_first_name));
    take_edit(member, &t_soap_member::last_name, *edited, e_surname, m_shown.value(e_surname));
}

std::function<void()> Tfr_user_edit::snapshot_item()
{
    // The account's own member record changes only when the server took the edit: a refused
    // save leaves nothing but the pending edit, which goes.
    QPointer<t_root_account> edited = account();
    // The closure holds a QPointer, so it does nothing if the account is destroyed before the base
    // runs it.
    return [edited] {
        if (edited)
            edited->drop_edited_member();
    };
}

void Tfr_user_edit::change_email_address()
{
    t_root_account *changed = account();
    // The box is refreshed only when the account reports success; going through show_text makes
    // the new address count as untouched at the next save.
    if (changed && changed->change_email_address())
        show_text(e_email, changed->email());
}

void Tfr_user_edit::show_text(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    // The text is recorded exactly as set, so save_item can tell an untouched box from an edited
    // one by plain comparison.
    m_shown.insert(edit, text);
}

void Tfr_user_edit::change_password()
{
    // Nothing is shown afterwards, as the frame holds no password box.
    if (t_root_account *changed = account())
        changed->change_password();
}
