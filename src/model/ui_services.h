#pragma once

#include "protocol/call_feedback.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class INuvel;
class t_base_account;
class t_base_directory;
class t_base_list_account;
class t_base_server;
class t_computer_language;
class t_installed_data;
class t_list_able;
class t_list_of_nodes;
class t_node_able;
class t_soap_defined_build;
class t_soap_target;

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

// What the user picked in the modal chooser over a node's children: the list's selected item
// and the item of every selected row, in row order.
struct t_chosen_items
{
    t_list_able *selected = nullptr;
    std::vector<t_list_able *> rows;
};

// The server "Save As" dialog over an account's folders. The name it gives back is the path
// below "my_folders" ("a\b.c" for b.c in the folder a). A caller may run it several times.
class t_server_save_as_dialog
{
public:
    virtual ~t_server_save_as_dialog() = default;

    // Shows the dialog at the path (its folder, and its file when it exists); true for OK.
    virtual bool execute(const QString &initial_path) = 0;
    virtual QString get_filename() const = 0;
    // Reads the chosen folder from the server again, so that a file just saved shows.
    virtual void refresh_folder() = 0;
};

// The server "Select File" dialog over an account's folders: one or more documents. The names
// follow the save-as dialog's rule.
class t_server_select_file_dialog
{
public:
    virtual ~t_server_select_file_dialog() = default;

    virtual bool execute(const QString &initial_path) = 0;
    virtual int get_selected_count() const = 0;
    virtual QString get_selected_filename(int index) const = 0;
};

// The "Project Title" dialog of a new project: the user edits the title only; the folder
// comes back as it was given.
struct t_project_title_request
{
    t_base_account *account = nullptr;
    QString title;
    QString folder_path;
    t_base_directory *folder = nullptr;
};

// The build options editors ("Edit Target" for a target, "Project Build Options" for the
// project's own): they change the options in place and call on_changed at the first change,
// which marks the project (and the target) modified.
struct t_build_options_request
{
    t_soap_defined_build *defined_build = nullptr;
    t_soap_target *target = nullptr;               // none for the project's own options
    t_installed_data *catalogue = nullptr;         // the project's server's, or none
    t_computer_language *language = nullptr;       // whose file types the options are for, or none
    std::function<void()> on_changed;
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

    // The windows of an open project. The chooser lists the node's children, with
    // `chosen.selected` (when set) current at first; true for OK with what was picked in `chosen`.
    virtual bool choose_from_list(t_node_able *node, t_chosen_items &chosen) = 0;
    // The server file dialogs rooted at an account's "my_folders"; the save-as dialog refuses
    // a name for which project_name_is_new answers false (none skips that test).
    virtual std::unique_ptr<t_server_save_as_dialog>
    create_save_as_dialog(t_list_able *root, std::function<bool(const QString &name)> project_name_is_new) = 0;
    virtual std::unique_ptr<t_server_select_file_dialog> create_select_file_dialog(t_list_able *root) = 0;
    // True for OK, with the edited title in the request.
    virtual bool project_title_dialog(t_project_title_request &request) = 0;
    // The COM port choice with the port as its preselection; true for OK, with the chosen port.
    virtual bool select_com_port(QString &port) = 0;
    virtual void edit_target_dialog(const t_build_options_request &request) = 0;
    virtual void project_build_options_dialog(const t_build_options_request &request) = 0;
    // The modal dialog that picks a local file to write, proposing the file name; a name typed
    // without an extension gets the default one (given without its dot). Empty when cancelled.
    virtual QString choose_file_to_save(const QString &proposed_name, const QString &default_extension) = 0;
};

// The one instance the program talks to. The application installs the Qt implementation at
// start-up; tests install a fake. Never null after installation.
t_ui_services &ui_services();
void set_ui_services(t_ui_services *services);
// The installed instance, or none before installation.
t_ui_services *installed_ui_services();

// Raises the hourglass counter for its lifetime, so every path lowers it again.
class t_busy_guard
{
public:
    t_busy_guard() { ui_services().begin_busy(); }
    ~t_busy_guard() { ui_services().end_busy(); }
    t_busy_guard(const t_busy_guard &) = delete;
    t_busy_guard &operator=(const t_busy_guard &) = delete;
};
