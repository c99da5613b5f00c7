/*
 * A small modal dialog that asks for either a user name or an e-mail address to recover a password
 * with, each on its own tab. The tab shown when Recover is pressed decides which field of the
 * request is filled. Recover is enabled only while the shown tab's edit holds text, and this is
 * recomputed on every tab switch and every keystroke in either edit.
 */
#include "form_password_recovery.h"

#include "ui/common/action_button.h"
#include "ui/common/dialog_window.h"
#include "ui/common/image_list.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/ui_services.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The user-name tab is added first, so its index is 0.
constexpr int account_name_page = 0;
constexpr int window_width = 380;

// A page holding one group with one edit.
QLineEdit *add_page(QTabWidget *pages, QWidget *page, int picture, const QString &tab, const QString &group,
                    const char *edit_name)
{
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(group, page);
    auto *box_layout = new QVBoxLayout(box);
    auto *edit = named(new QLineEdit(box), edit_name);
    box_layout->addWidget(edit);
    layout->addWidget(box);
    layout->addStretch(1);
    // Tabs are added in call order, and that order fixes their indices.
    pages->addTab(page, image_list_icon(picture), tab);
    return edit;
}

} // namespace

Tfrm_password_recovery::Tfrm_password_recovery()
{
    prepare_dialog_window(this, "frm_password_recovery", QStringLiteral("Password Recovery"), 2);

    ac_recover = make_image_action(this, 499, "Recover", "ac_recover");
    connect(ac_recover, &QAction::triggered, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog border: not sized by the user
    pnl_title = named(new QLabel(QStringLiteral("Choose a method of recovery"), this), "pnl_title");
    pnl_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(pnl_title);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->setMinimumWidth(window_width);
    tab_account_name = named(new QWidget(PageControl1), "tab_account_name");
    e_username = add_page(PageControl1, tab_account_name, 966, QStringLiteral("Username"),
                          QStringLiteral("Enter your username"), "e_username");
    tab_email = named(new QWidget(PageControl1), "tab_email");
    e_email = add_page(PageControl1, tab_email, 369, QStringLiteral("E-Mail Address"),
                       QStringLiteral("Enter your E-Mail address"), "e_email");
    layout->addWidget(PageControl1, 1);

    auto *bottom = new QFrame(this);
    auto *buttons = new QWidget(bottom);
    btnOk = make_action_button(ac_recover, buttons, "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    arrange_modal_buttons(btnOk, btnCancel, buttons);
    // Cancel is hidden, yet the dialog can still be rejected the ways QDialog allows, such as with
    // Escape.
    btnCancel->hide();
    layout->addWidget(bottom);

    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrm_password_recovery::update_actions);
    connect(e_username, &QLineEdit::textChanged, this, &Tfrm_password_recovery::update_actions);
    connect(e_email, &QLineEdit::textChanged, this, &Tfrm_password_recovery::update_actions);
    // Sets Recover's starting state, since the connected signals fire only on later changes.
    update_actions();
    e_username->setFocus();
}

QLineEdit *Tfrm_password_recovery::shown_edit() const
{
    return PageControl1->currentIndex() == account_name_page ? e_username : e_email;
}

void Tfrm_password_recovery::update_actions()
{
    // A text of blanks counts as not empty.
    ac_recover->setEnabled(!shown_edit()->text().isEmpty());
}

bool Tfrm_password_recovery::execute(t_password_recovery_request &request)
{
    // Each run starts on the user-name tab, whichever tab was shown before.
    PageControl1->setCurrentIndex(account_name_page);
    centre_on_screen(this);
    if (exec() != QDialog::Accepted)
        return false;
    // Only the shown tab's text is copied; anything typed on the other tab is ignored.
    if (PageControl1->currentIndex() == account_name_page)
        request.user_name = e_username->text();
    else
        request.email = e_email->text();
    return true;
}

bool password_recovery_dialog(t_password_recovery_request &request)
{
    Tfrm_password_recovery dialog;
    return dialog.execute(request);
}
