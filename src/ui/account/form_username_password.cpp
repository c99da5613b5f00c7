/*
 * Builds and runs the modal login window for one server: a header with the server's picture and
 * name, the Tfr_username_password details frame, and a group of buttons bound to the login,
 * register and recover actions. execute calls prepare to bind the server and login list and reset
 * the frame, then runs the dialog. The frame's input_changed signal drives update_actions, so the
 * login action and its button are enabled only while the frame accepts the input. login disables
 * the window around the server call and is the only code here that accepts the dialog, which is
 * what makes execute return true and read back the user name.
 */
#include "form_username_password.h"

#include "frame_username_password.h"
#include "ui/common/action_button.h"
#include "ui/common/dialog_window.h"
#include "ui/common/image_list.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/base_lists.h"
#include "model/base_server.h"
#include "model/ui_services.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace {

// Passed to set_font_colour, which reads the number in blue-green-red order, as the colour of the
// window's text.
constexpr quint32 navy = 0x800000;
constexpr int logo_size = 48;
constexpr int server_name_point_size = 14;
// Minimum width of the header frame; with the layout's fixed size constraint it sets the least
// width of the whole window.
constexpr int window_width = 420;

// Enables the window again when it goes, however the call it guards ended.
class t_disabled_while
{
public:
    // The constructor disables the window and the destructor enables it again, so an exception
    // leaving the guarded scope still leaves the window usable; copying is deleted so only one
    // object ever re-enables it.
    explicit t_disabled_while(QWidget *window)
        : m_window(window)
    {
        m_window->setEnabled(false);
    }
    ~t_disabled_while() { m_window->setEnabled(true); }
    t_disabled_while(const t_disabled_while &) = delete;
    t_disabled_while &operator=(const t_disabled_while &) = delete;

private:
    QWidget *m_window;
};

} // namespace

Tfrm_username_password::Tfrm_username_password()
{
    prepare_dialog_window(this, "frm_username_password", QStringLiteral("Login or register with nuvel server"), 2);
    set_font_colour(this, navy);

    // The numbers pick pictures from the shared image list; the Alt shortcuts only work because
    // addActions below adds the actions to the window.
    ac_login = make_image_action(this, 960, "Login", "ac_login");
    ac_login->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    ac_register = make_image_action(this, 99, "Register", "ac_register");
    ac_register->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    ac_password_recover = make_image_action(this, 375, "Recover Password", "ac_password_recover");
    addActions({ac_login, ac_register, ac_password_recover});
    connect(ac_login, &QAction::triggered, this, &Tfrm_username_password::login);
    connect(ac_register, &QAction::triggered, this, &Tfrm_username_password::register_member);
    connect(ac_password_recover, &QAction::triggered, this, &Tfrm_username_password::recover_password);

    // Runs after the actions exist, because make_action_button reads each action's icon, text and
    // enabled state.
    build_layout();
}

void Tfrm_username_password::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog border: not sized by the user

    pnl_address = named(new QFrame(this), "pnl_address");
    pnl_address->setMinimumWidth(window_width);
    auto *address = new QHBoxLayout(pnl_address);
    img_logo = named(new QLabel(pnl_address), "img_logo");
    img_logo->setPixmap(window_picture(t_window_picture::server).pixmap(logo_size, logo_size));
    address->addWidget(img_logo);
    pnl_server_name = named(new QLabel(pnl_address), "pnl_server_name");
    pnl_server_name->setTextFormat(Qt::PlainText);
    QFont bold = pnl_server_name->font();
    bold.setBold(true);
    bold.setPointSize(server_name_point_size);
    pnl_server_name->setFont(bold);
    address->addWidget(pnl_server_name, 1);
    layout->addWidget(pnl_address);

    m_frame = named(new Tfr_username_password(this), "fr_username_password");
    // Every edit in the frame re-runs update_actions, so the login action's enabled state follows
    // the input.
    connect(m_frame, &Tfr_username_password::input_changed, this, &Tfrm_username_password::update_actions);
    layout->addWidget(m_frame, 1);

    gb_login_settings = named(new QGroupBox(QStringLiteral("Login Actions"), this), "gb_login_settings");
    auto *actions = new QHBoxLayout(gb_login_settings);
    btn_login = make_action_button(ac_login, gb_login_settings, "btn_login");
    btn_login->setMinimumHeight(48);
    // Login is the default button, so Enter logs in; the other two have auto-default turned off so
    // that focusing them does not take Enter away from login.
    btn_login->setDefault(true);
    actions->addWidget(btn_login, 1);
    auto *right = new QVBoxLayout;
    BitBtn1 = make_action_button(ac_password_recover, gb_login_settings, "BitBtn1");
    btn_register = make_action_button(ac_register, gb_login_settings, "btn_register");
    BitBtn1->setAutoDefault(false);
    btn_register->setAutoDefault(false);
    right->addWidget(BitBtn1);
    right->addWidget(btn_register);
    actions->addLayout(right);
    layout->addWidget(gb_login_settings);

    // The OK and Cancel row stays hidden: the window closes by a login or its close box.
    Panel2 = named(new QFrame(this), "Panel2");
    auto *buttons = new QWidget(Panel2);
    btnOk = named(new QPushButton(QStringLiteral("&OK"), buttons), "btnOk");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    arrange_modal_buttons(btnOk, btnCancel, buttons);
    Panel2->hide();
    layout->addWidget(Panel2);
}

// A null server leaves the name empty and makes login, register and recover do nothing. clear runs
// before update_actions so the login action starts disabled (the password is empty); focus then
// goes to the name edit.
void Tfrm_username_password::prepare(t_base_list_account *logins, t_base_server *server)
{
    m_server = server;
    btnOk->hide();
    btnOk->setEnabled(false);
    btnCancel->show();
    pnl_server_name->setText(server ? server->name() : QString());
    m_frame->set_logins(logins);
    m_frame->clear();
    update_actions();
    m_frame->focus_user_name();
}

bool Tfrm_username_password::execute(t_base_list_account *logins, t_base_server *server, QString &user_name)
{
    prepare(logins, server);
    centre_on_screen(this);
    // Only login calls accept in this file, so getting past this test means the server accepted
    // the login; the name is read while the window still exists.
    if (exec() != QDialog::Accepted)
        return false;
    user_name = m_frame->get_user_name();
    return true;
}

void Tfrm_username_password::update_actions()
{
    ac_login->setEnabled(m_frame->is_valid());
}

void Tfrm_username_password::login()
{
    // Does nothing without a server or with input the frame rejects.
    if (!m_server || !m_frame->is_valid())
        return;
    bool logged_in = false;
    {
        // The guard lives in its own scope so the window is enabled again before accept or the
        // password focus below; an edit in a disabled window cannot take focus.
        const t_disabled_while disabled(this);
        QString error;
        t_base_account *account = nullptr;
        try {
            // The server shows why a login failed; the window only stays usable.
            logged_in = m_server->login(error, account, m_frame->get_user_name(), m_frame->get_password());
        } catch (const std::exception &e) {
            // A thrown std::exception is reported and leaves logged_in false, so it ends like a
            // refused login; the guard still re-enables the window for any other exception type.
            ui_services().show_exception(QString::fromUtf8(e.what()));
        }
    }
    if (logged_in) {
        accept();
        return;
    }
    // A refused or failed login keeps the name and empties the password for another try.
    m_frame->clear_password();
    m_frame->focus_password();
}

void Tfrm_username_password::register_member()
{
    if (!m_server)
        return;
    QString user_name;
    QString email;
    // The server runs the registration; when it returns false the window stays as it was.
    if (!m_server->register_member(user_name, email))
        return;
    // Setting the name fires the frame's change signals, so the status line and the login action
    // update; login stays disabled until a password is typed, because the password is emptied
    // next.
    m_frame->set_user_name(user_name);
    m_frame->clear_password();
    // Enter goes back to login, now for the newly registered name.
    btn_login->setDefault(true);
    btn_register->setDefault(false);
}

void Tfrm_username_password::recover_password()
{
    if (m_server)
        m_server->recover_password();
}

bool run_login_dialog(t_base_list_account *logins, t_base_server *server, QString &user_name)
{
    // The window lives on the stack only for this call.
    Tfrm_username_password window;
    return window.execute(logins, server, user_name);
}
