/*
 * A two-step modal wizard that creates an account on one server. The first step takes a user name,
 * which is checked with the server before moving on; the second takes an e-mail address typed
 * twice. The tab bar is hidden, so only Back and Next/Finish move between pages, and show_page
 * keeps the forward caption and the actions in step with the page. execute provides the service
 * for the name check only while the dialog runs, and on Finish copies the name and address into
 * the request.
 */
#include "form_registration.h"

#include "frame_edit_email.h"
#include "ui/common/action_button.h"
#include "ui/common/dialog_window.h"
#include "ui/common/image_list.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/status_panel.h"
#include "ui/common/window_placement.h"

#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "tables/utility_routines.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QValidator>

#include <exception>

namespace {

constexpr quint32 navy = 0x800000;
constexpr quint32 blue = 0xFF0000;
constexpr int logo_size = 48;
constexpr int title_point_size = 16;
constexpr int window_width = 460;
constexpr int user_name_page = 0;
constexpr int email_page = 1;

// Turns every letter typed into lower case.
class t_lower_case_validator : public QValidator
{
public:
    using QValidator::QValidator;

    // The result is always Acceptable: the validator only rewrites the input, so any character may
    // be typed and the edit's text is always lower case.
    State validate(QString &input, int &) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};

QLabel *bold_label(const QString &text, int point_size, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    // A point size of 0 or less keeps the label's inherited size, as the server name's label does.
    if (point_size > 0)
        font.setPointSize(point_size);
    label->setFont(font);
    return label;
}

} // namespace

Tfrm_registration::Tfrm_registration()
{
    prepare_dialog_window(this, "frm_registration", QStringLiteral("Registration"), 2);
    set_font_colour(this, navy);

    ac_back = make_image_action(this, 46, "Back", "ac_back");
    ac_forward = make_image_action(this, 52, "Next", "ac_forward");
    connect(ac_back, &QAction::triggered, this, &Tfrm_registration::back);
    connect(ac_forward, &QAction::triggered, this, &Tfrm_registration::forward);
    build_layout();
    show_page(user_name_page);
}

void Tfrm_registration::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog border: not sized by the user
    lbl_title = bold_label(QStringLiteral("Create Account"), title_point_size, this, "lbl_title");
    layout->addWidget(lbl_title);

    pnl_server = named(new QFrame(this), "pnl_server");
    auto *server = new QHBoxLayout(pnl_server);
    auto *logo = named(new QLabel(pnl_server), "img_logo");
    logo->setPixmap(window_picture(t_window_picture::server).pixmap(logo_size, logo_size));
    server->addWidget(logo);
    pnl_server_name = bold_label(QString(), 0, pnl_server, "pnl_server_name");
    set_font_colour(pnl_server_name, blue);
    server->addWidget(pnl_server_name, 1);
    layout->addWidget(pnl_server);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->setMinimumWidth(window_width);
    // With the tab bar hidden, pages change only through show_page.
    PageControl1->tabBar()->hide();
    tab_username = named(new QWidget(PageControl1), "tab_username");
    auto *user_page = new QVBoxLayout(tab_username);
    for (const char *text : {"Please select your username", "Must begin with a letter, can contain numbers and letters.",
                             "Must be at least 3 characters in length."})
        user_page->addWidget(new QLabel(QString::fromLatin1(text), tab_username));
    e_username = named(new QLineEdit(tab_username), "e_username");
    // The validator is parented to the edit, so Qt deletes it together with the edit.
    e_username->setValidator(new t_lower_case_validator(e_username));
    user_page->addWidget(e_username);
    pnl_username_status = make_status_panel(tab_username, "pnl_username_status");
    user_page->addWidget(pnl_username_status);
    user_page->addStretch(1);
    PageControl1->addTab(tab_username, QStringLiteral("Account Name"));

    tab_email = named(new QWidget(PageControl1), "tab_email");
    auto *email_page_layout = new QVBoxLayout(tab_email);
    email_page_layout->addWidget(new QLabel(QStringLiteral("The E-Mail address is used to send you your password."), tab_email));
    m_email_frame = named(new Tfr_edit_email(tab_email), "fr_edit_email");
    email_page_layout->addWidget(m_email_frame);
    email_page_layout->addStretch(1);
    PageControl1->addTab(tab_email, QStringLiteral("Email"));
    layout->addWidget(PageControl1, 1);

    pnl_next_back = named(new QFrame(this), "pnl_next_back");
    auto *next_back = new QHBoxLayout(pnl_next_back);
    btn_back = make_action_button(ac_back, pnl_next_back, "btn_back");
    // Enter presses Next/Finish, which is the default button, and never Back.
    btn_back->setAutoDefault(false);
    btn_next = make_action_button(ac_forward, pnl_next_back, "btn_next");
    btn_next->setDefault(true);
    next_back->addWidget(btn_back);
    next_back->addStretch(1);
    next_back->addWidget(btn_next);
    layout->addWidget(pnl_next_back);

    auto *bottom = new QFrame(this);
    auto *buttons = new QWidget(bottom);
    btnOk = named(new QPushButton(QStringLiteral("&OK"), buttons), "btnOk");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    arrange_modal_buttons(btnOk, btnCancel, buttons);
    // OK is hidden: the wizard ends through Finish, which calls accept, or through Cancel.
    btnOk->hide();
    layout->addWidget(bottom);

    connect(e_username, &QLineEdit::textChanged, this, &Tfrm_registration::user_name_changed);
    // Each change in the e-mail frame's entries re-evaluates whether Finish is enabled.
    connect(m_email_frame, &Tfr_edit_email::changed, this, &Tfrm_registration::update_actions);
}

bool Tfrm_registration::execute(t_registration_request &request)
{
    // The service is held only while the dialog runs; username_available refuses to check without
    // it.
    m_service = request.service;
    pnl_server_name->setText(request.server_name);
    show_page(user_name_page);
    e_username->setFocus();
    centre_on_screen(this);
    const bool finished = exec() == QDialog::Accepted;
    m_service = nullptr;
    // On Cancel the request keeps its earlier values.
    if (!finished)
        return false;
    request.user_name = e_username->text();
    request.email = m_email_frame->get_email();
    return true;
}

void Tfrm_registration::show_page(int page)
{
    PageControl1->setCurrentIndex(page);
    ac_forward->setText(page == email_page ? QStringLiteral("Finish") : QStringLiteral("Next"));
    update_actions();
}

void Tfrm_registration::update_actions()
{
    const bool on_email_page = PageControl1->currentIndex() == email_page;
    ac_back->setEnabled(on_email_page);
    // Next needs a valid user name of three or more characters, and Finish needs the frame's
    // is_ok. Back is usable only from the e-mail page.
    ac_forward->setEnabled(on_email_page ? m_email_frame->is_ok() : is_valid_username(e_username->text()));
}

void Tfrm_registration::user_name_changed()
{
    const QString name = e_username->text();
    // Names of one or two characters are identifiers, so they show no message, yet Next stays
    // disabled until a third character is typed.
    if (name.isEmpty() || is_identifier(name))
        set_status(pnl_username_status, QString(), t_status_colour::black);
    else
        set_status(pnl_username_status, QStringLiteral("Invalid username."), t_status_colour::red);
    update_actions();
}

void Tfrm_registration::forward()
{
    if (PageControl1->currentIndex() == email_page) {
        // On the e-mail page, only a confirmed address ends the dialog.
        if (m_email_frame->is_ok())
            accept();
        return;
    }
    QString reason;
    // The server is asked at each press of Next, not while typing. A taken name or a failed call
    // keeps the first page shown, with the reason in red.
    if (!username_available(reason)) {
        set_status(pnl_username_status, reason, t_status_colour::red);
        return;
    }
    set_status(pnl_username_status, QStringLiteral("OK"), t_status_colour::black);
    show_page(email_page);
    // The focus goes to the first of the frame's two entries.
    m_email_frame->focus_value();
}

void Tfrm_registration::back()
{
    show_page(user_name_page);
    // The focus returns to the name so it can be corrected before the next check.
    e_username->setFocus();
}

bool Tfrm_registration::username_available(QString &reason) const
{
    const QString name = e_username->text();
    if (!is_identifier(name)) {
        reason = QStringLiteral("Username not valid");
        return false;
    }
    if (!m_service) {
        reason = QStringLiteral("Internal Error: the registration window has no service");
        return false;
    }
    try {
        // The guard lives until the end of the try block, so it covers the whole server call.
        const t_busy_guard hourglass;
        if (m_service->exec_username_exists(name)) {
            reason = QStringLiteral("Username already registered on Nuvel server");
            return false;
        }
    } catch (const std::exception &e) {
        // A failed call is reported like a taken name: the check returns false, with the
        // exception's text as the reason.
        reason = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool registration_dialog(t_registration_request &request)
{
    Tfrm_registration wizard;
    return wizard.execute(request);
}
