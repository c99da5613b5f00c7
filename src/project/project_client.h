#pragma once

#include "project/programmer_upload.h"
#include "project/source_file_host.h"
#include "project/upload_host.h"
#include "protocol/soap_records.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class INuvel;
class QDateTime;
class QLocale;
class t_base_app;
class t_board;
class t_client_library;
class t_compiler;
class t_computer_language;
class t_directory;
class t_document;
class t_installed_data;
class t_list_able;
class t_node_able;
class t_programmer;
class t_programmer_flags;
class t_programmer_software;
class t_root_account;
class t_server;
class t_server_select_file_dialog;

// The open project: one ".project" document of an account's server folders, read from the
// server. It is the project record the server fills and takes back whole (header, targets,
// source files), and the state of the open project around it: the document, the window that
// shows it (which owns it), its language and the busy, executing and continue flags.
//
// The account, its session and its server are reached through the document at each use; an
// account with open projects cannot log out. Every server call takes a fresh service proxy.
// Files and targets never leave their arrays: removing one marks it deleted, and what walks
// the arrays skips such entries unless said otherwise.
//
// Every entry point that starts server work holds the project busy while it runs and refuses
// to start while the project is busy already, so that a key pressed while a build processes
// window messages (or while an upload's tool runs) cannot start a second one.
class t_project_client : public t_soap_project_base, public t_source_file_host, public t_upload_host
{
public:
    ~t_project_client() override;

    // ---- Opening, creating and closing ----

    // A project for the document, to be read from the server: header name = the document's
    // server path; the project message carries the account's session id.
    static std::unique_ptr<t_project_client> create_for_document(t_document &document);
    // Looks the header's language up in the catalogue; a language the catalogue lacks leaves
    // none, quietly.
    void set_language();
    // Hands an opened project to a new project window, which keeps it, and registers the window
    // with the account. Without a project window the project is freed after an "Internal
    // Error" and the answer is none.
    static t_project_client *open_window(std::unique_ptr<t_project_client> project);
    // The new-project road of an account: template, default folder, title, folder, creation on
    // the server, then the project opens in its window. A creation the server refuses ends the
    // road after its message; no document is added for it.
    static void create_new_project(t_root_account &account);

    // The project window calls it first when it is made, so that the project reports to it.
    void set_window(t_base_app *window) { m_window = window; }
    t_base_app *window() const { return m_window; }

    t_document *owner_document() const;
    // The account the project works for, and its server; none only if the document has lost
    // its account (which a logout with open projects cannot do).
    t_root_account *root_account() const;
    t_server *server() const;
    // The catalogue of the project's server; none after "known bug : project is missing
    // internal data , caused by dual server logins" in the information window.
    t_installed_data *get_catalogue() const;
    t_computer_language *language() const;
    const t_soap_project_message &project_message() const { return *m_project_message; }

    bool is_modified() const;
    // Marks the header and refreshes the window.
    void set_modified(bool value);
    void refresh_window();

    bool is_busy() const { return m_is_busy; }
    // A programmer tool runs: the window blinks and refuses to close.
    bool is_executing() const;
    bool do_continue() const override { return m_do_continue; }
    // Stop (Esc): a build ends after the file or target under way.
    void set_do_continue(bool value) { m_do_continue = value; }

    // The save prompt: Yes saves, No gives true, Cancel false. True at once when nothing is
    // modified.
    bool ask_save_project();
    // The save prompt agreed and the project is not busy.
    bool can_close();
    // Saves the modified files, then the project record; the reply is taken into the
    // project's records in place.
    bool save_project();
    // Saves every source file that is modified and loaded and not marked deleted, then the
    // window's own files; false at the first failure.
    bool save_modified_files();

    // ---- Source files ----

    // Reads the file's text from the server unless it is loaded; marks it loaded. A failure
    // shows the error window and answers false.
    bool fetch_source(t_soap_source &file) override;
    // Saves the file (a new file through the save-as dialog); clears its modified mark and the
    // "*" of its page.
    bool save_source(t_soap_source &file);
    // "File Modified" prompt for a modified file: Yes saves, No gives true, Cancel false.
    bool ask_save_source(t_soap_source &file);
    // Saves the file under a name chosen in the server save-as dialog; the name becomes
    // relative to the project's folder.
    bool save_file_as(t_soap_source &file);
    // A new file from a source template, saved under a chosen name and opened in a page.
    t_soap_source *new_file_from_template();
    QString make_unique_file_name(const QString &extension) const;
    // "$(file_title)" and "$(time)" (the given moment, the locale's month and day names)
    // filled in; both matched exactly.
    static QString expand_source_template(const QString &text, const QString &title, const QDateTime &when,
                                          const QLocale &locale);
    static QString expand_source_template(const QString &text, const QString &title);
    // Adds the files chosen in the select-file dialog (one the project has already is
    // skipped); the last added, or none.
    t_soap_source *import_files();
    bool close_file(t_soap_source &file);
    void remove_file(t_soap_source *file);
    void open_file_page(t_soap_source &file);
    void refresh_file_caption(t_soap_source &file);
    int count_files() const;
    bool any_file_modified() const;
    // No live file has the name (last path part of each, both lower-cased).
    bool is_new_file_name(const QString &name) const;
    // 20 for a library project, 19 for a program.
    int get_image_index() const;

    // ---- Compile, link and build ----

    bool compile_file(t_soap_source &file, t_soap_target &target);
    bool preprocess_file(t_soap_source &file, t_soap_target &target);
    bool syntax_check_file(t_soap_source &file, t_soap_target &target);
    // The window's selected target; without one the user is told to select or create one.
    bool compile_with_selected_target(t_soap_source &file);
    bool link_target(t_soap_target &target);
    bool build_target(t_soap_target &target);
    // Whether Run and Upload "EEPROM" build the target before they upload it: it is not built,
    // or a live file was edited (saved or not), added or removed after its last build, so its
    // outputs are no longer the project's program.
    bool needs_build(const t_soap_target &target) const;
    bool build_project(bool stop_on_error);
    bool build_all_targets(bool stop_on_error);
    // The names of the live files whose extension a catalogue file type takes, in file order;
    // none without a catalogue.
    std::unique_ptr<TArrayOfStringRemotable> get_compilable_file_names() const;
    void task_begin(const QString &text, int step_count) override;

    // ---- Targets, libraries and build options ----

    // The board chooser, then a target for each chosen board with its architecture's default
    // compiler; true when the chooser was confirmed.
    bool add_targets();
    t_soap_target *add_target_for_board(const t_board &board, const t_compiler *compiler);
    void delete_target(t_soap_target &target);
    void delete_all_targets();
    void edit_target(t_soap_target &target);
    bool select_com_port(t_soap_target &target) override;
    int count_targets() const;
    void show_board_info(const t_soap_target &target);
    t_list_able *find_registered_library() const;
    bool register_library();
    void edit_build_options();

    // ---- Uploads ----

    // What the upload roads ask of the project: the client's tools folder and upload file,
    // the catalogue (quietly none), the project's place in the local project cache (server,
    // account, folder, document), the window's output and task lines, the Stop flag. Busy is
    // held by the entry points below, so set_busy leaves it to them.
    QString tools_folder() const override;
    QString upload_file_name() const override;
    t_installed_data *catalogue() const override;
    t_project_cache_key cache_key() const override;
    void begin_output_section(const QString &text) override;
    void add_output_line(const QString &text) override;
    void subtask_begin(const QString &text, int step_count) override;
    void task_result(bool ok) override;
    void task_end() override;
    void set_busy(bool busy) override;
    void set_continue(bool do_continue) override;

    // Run in the targets panel: the output of the row's memory through the programmer's tool;
    // returns when the tool has ended (stop_execution ends it sooner).
    void upload_with_programmer(t_soap_target &target, const t_programmer &programmer,
                                const t_programmer_flags &settings_row);
    // The command line that upload would run, for the targets panel; empty when the programmer
    // has no tool or the board is not in the catalogue.
    QString get_programmer_command(const t_soap_target &target, const t_programmer &programmer,
                                   const t_programmer_flags &settings_row) const;
    // Upload "EEPROM" in the targets panel: one memory through the bootloader library as a task
    // of its own. The library's result, -1 when nothing was called.
    int upload_memory(t_soap_target &target, const QString &memory_name);
    int upload_memory_through_upload_class(t_soap_target &target, const QString &memory_name);
    bool has_output_memory(const t_soap_target &target, const QString &memory_name) const;
    // The program output written to the file; false after an error window.
    bool save_output_locally(const t_soap_target &target, const QString &file_name) const;
    // Save Hex: the file asked for in the save-file dialog, then save_output_locally.
    bool save_hex(const t_soap_target &target) const;
    QString get_cache_folder() const;
    QString get_cache_file_path() const;
    // Makes the cache folder (the user's alone) when missing; false with the reason.
    bool ensure_cache_folder(QString &error_text) const;
    void start_simulator();
    // Ends a running programmer tool; a beep when none runs.
    void stop_execution();
    t_programmer_software *running_programmer() const;

private:
    friend class t_project_busy_guard;
    friend class t_project_callback_scope;

    enum class t_file_step { compile, preprocess, syntax_check };

    explicit t_project_client(t_document &document);

    // Server work without the busy guard, for the entry points that hold it.
    std::unique_ptr<INuvel> new_service() const;
    t_root_account &account() const;
    // Saves the file (a new one through the save-as dialog) and refreshes its page's caption.
    bool store_source(t_soap_source &file);
    // Writes a file that has its name on the server; clears its modified flag on success.
    bool send_source(t_soap_source &file);
    bool store_file_as(t_soap_source &file);
    bool store_modified_files();
    bool run_file_step(t_file_step step, t_soap_source &file, t_soap_target &target);
    bool file_step_on_server(t_file_step step, const t_soap_source &file, t_soap_target &target,
                             const t_soap_compile_base_data &data);
    bool link_on_server(t_soap_target &target);
    // A step that timed out on every attempt: its communication error record (the failure's own
    // text, how often it was tried and the time-out that the user can raise), listed and logged.
    void report_time_out(t_soap_target &target, const QString &message, const QString &operation,
                         const QString &subject, int attempts);
    bool build_target_files(t_soap_target &target);
    // The window ends the task's item with the result, then the task; answers the result.
    bool end_task(bool ok);
    bool run_build_project(bool stop_on_error);
    std::unique_ptr<t_soap_compile_base_data> make_compile_base_data() const;
    QString caption_name(const t_soap_source &file, const t_soap_target &target) const;
    // The catalogue group node ("boards", "source_templates", ...) for a chooser; none after
    // telling the user.
    t_node_able *catalogue_group(const QString &name) const;
    // Takes a save reply into the project's own records (see project_records_merge.h).
    void take_saved_records(t_soap_project_base &reply);

    QPointer<t_document> m_owner_document;
    QPointer<t_computer_language> m_language;
    std::unique_ptr<t_soap_project_message> m_project_message;
    std::unique_ptr<t_server_select_file_dialog> m_file_dialog;
    // Entries a server reply no longer listed: out of the arrays, kept alive for whatever
    // still points at them.
    std::vector<std::unique_ptr<t_soap_record>> m_retired;
    t_base_app *m_window = nullptr; // the window owns the project
    bool m_is_busy = false;
    int m_callbacks_admitted = 0;
    bool m_do_continue = false;
    // Counts the changes of the project's files on the server (saves, additions, removals);
    // each target keeps the count its last build started from.
    quint64 m_file_changes = 0;
    std::unordered_map<const t_soap_target *, quint64> m_built_at;
    t_programmer_upload m_upload{*this};
};
