#pragma once

#include "protocol/call_feedback.h"

#include <QString>

#include <exception>
#include <functional>

class INuvel;
class t_base_list_account;
class t_base_server;
class t_list_able;
class t_list_of_nodes;

// A list's own test or save operation as the item windows call it: (item, list).
using t_item_operation = std::function<bool(t_list_able *item, t_list_of_nodes *list)>;

// Where an item editor window appears: Left, Top, Right, Bottom. Top and Bottom both 0 asks
// for the next cascade position.
struct t_editor_bounds
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool cascades() const { return top == 0 && bottom == 0; }
};

// The placement callers pass when they have no position to restore.
inline constexpr t_editor_bounds default_editor_rect{};

// The login dialog on one server, opened once the server answers. The window logs in itself
// through the server's login (and starts registration and password recovery through the
// server's register_member and recover_password); it closes after a successful login. The
// login list tells it who is logged in already.
struct t_login_request
{
    t_base_server *server = nullptr;
    t_base_list_account *logins = nullptr;
};

// The registration wizard. The window checks a chosen name with the service's
// exec_username_exists and, when the user finishes, gives back the user name (lower case) and
// the e-mail address.
struct t_registration_request
{
    INuvel *service = nullptr; // the caller's, for the length of the call
    QString server_name;
    QString user_name;
    QString email;
};

// The password-recovery dialog: it gives back either a user name or an e-mail address, from the
// page the user chose; the other stays empty.
struct t_password_recovery_request
{
    QString user_name;
    QString email;
};

// Everything the core (model, server, project) asks of windows. The Qt implementation lives
// in the UI layer; tests install a scripted fake. The core never includes a widget header.
class t_ui_services : public t_call_feedback
{
public:
    // Modal message windows. confirm: true for OK; ask_yes_no_cancel: 0 Yes, 1 No, 2 Cancel.
    virtual bool confirm(const QString &text) = 0;
    virtual int ask_yes_no_cancel(const QString &caption, const QString &text) = 0;
    virtual bool show_error(const QString &text) = 0;
    void show_message(const QString &text) { show_information(text); }

    // The exception window ("System Error") for an exception that escaped an event handler.
    virtual void show_exception(const QString &what) = 0;

    // The busy window of a catalogue pull and its delayed hide.
    virtual void show_busy_message(const QString &text) = 0;
    virtual void start_busy_timer() = 0;

    // The hourglass counter; pair them with t_busy_guard.
    virtual void begin_busy() = 0;
    virtual void end_busy() = 0;

    // The item editor window: shows the item in a viewer that the can-edit test may turn into
    // an editor, or brings the window that already shows the item to the front. The frame
    // class names the edit frame to host ("Tfr_generic_edit", ...). Either operation may be
    // empty: without a can-edit test Edit does nothing; without a save operation Apply only
    // copies the controls into the item.
    virtual void open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                  const t_item_operation &save_operation, const t_item_operation &can_edit,
                                  const t_editor_bounds &bounds) = 0;

    // The modal "New Item" window over an item that the caller made and still owns. True when
    // the user saved and the save operation accepted the item.
    virtual bool new_item_dialog(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                 const t_item_operation &save_operation) = 0;

    // A new explorer window rooted at the item (a server folder).
    virtual void open_explorer(t_list_able *root) = 0;

    // The account windows. Each answers true when the user went through with it (for the login
    // dialog: logged in); false for Cancel or the close box.
    virtual bool login_dialog(const t_login_request &request) = 0;
    virtual bool registration_dialog(t_registration_request &request) = 0;
    virtual bool password_recovery_dialog(t_password_recovery_request &request) = 0;
    // The change dialogs of a logged-in account: given the current value (the e-mail address;
    // an empty password), they give back the new one, typed twice to match.
    virtual bool edit_email_dialog(QString &email) = 0;
    virtual bool edit_password_dialog(QString &password) = 0;
};

// The one instance the program talks to. The application installs the Qt implementation at
// start-up; tests install a fake. Never null after installation.
t_ui_services &ui_services();
void set_ui_services(t_ui_services *services);

// Raises the hourglass counter for its lifetime, so every path lowers it again.
class t_busy_guard
{
public:
    t_busy_guard() { ui_services().begin_busy(); }
    ~t_busy_guard() { ui_services().end_busy(); }
    t_busy_guard(const t_busy_guard &) = delete;
    t_busy_guard &operator=(const t_busy_guard &) = delete;
};
