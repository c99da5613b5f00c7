#pragma once

#include "model/ui_services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// A scripted stand-in for the windows. It records every call (kind and text; a message's text
// as the message windows show it, with the typed passwords masked) and answers
// the confirm, question and new-item windows from queues, falling back to a default when a
// queue is empty. It installs itself as the program's UI services for its lifetime.
class FakeUiServices : public t_ui_services
{
public:
    struct Call
    {
        QString kind; // "beep", "information", "confirm", "question", "error", ...
        QString text;
    };

    struct EditorRequest
    {
        t_list_of_nodes *list;
        t_list_able *item;
        QString frame_class;
        t_item_operation save_operation;
        t_item_operation can_edit;
        t_editor_bounds bounds;
    };

    struct NewItemRequest
    {
        t_list_of_nodes *list;
        t_list_able *item;
        QString frame_class;
        t_item_operation save_operation;
    };

    FakeUiServices();
    ~FakeUiServices() override;

    // The script.
    std::deque<bool> confirm_answers;
    bool default_confirm = true;
    std::deque<int> question_answers;
    int default_question = 2; // Cancel
    // The save-file dialog's answers (a file name; empty for Cancel), then Cancel.
    std::deque<QString> save_file_answers;
    // The new-item window's answer; by default it runs the save operation like a user who
    // pressed Save && Close.
    std::function<bool(const NewItemRequest &)> new_item_answer;
    // The account windows' answers; each window is cancelled while its answer is unset.
    std::function<bool(const t_login_request &)> login_answer;
    std::function<bool(t_registration_request &)> registration_answer;
    std::function<bool(t_password_recovery_request &)> recovery_answer;
    std::function<bool(QString &)> email_answer;
    std::function<bool(QString &)> password_answer;
    // The project's windows; each is cancelled while its answer is unset. The save-as answer
    // gets the initial path and the project's name test and gives the chosen name; the
    // select-file answer gives the chosen names.
    std::function<bool(t_node_able *node, t_chosen_items &chosen)> chooser_answer;
    std::function<bool(const QString &initial_path, const std::function<bool(const QString &)> &name_is_new,
                       QString &file_name)>
        save_as_answer;
    std::function<bool(const QString &initial_path, QStringList &file_names)> select_file_answer;
    std::function<bool(t_project_title_request &)> title_answer;
    std::function<bool(QString &)> com_port_answer;
    std::function<void(const t_build_options_request &)> build_options_answer;
    // Runs at each begin_busy, where the real services process the events waiting (a second
    // click the user made meanwhile).
    std::function<void()> while_busy;

    // What happened.
    std::vector<Call> calls;
    std::vector<EditorRequest> editor_requests;
    std::vector<NewItemRequest> new_item_requests;
    std::vector<t_list_able *> explorer_roots;
    int busy_count = 0;

    QStringList texts(const QString &kind) const;
    int count(const QString &kind) const { return int(texts(kind).size()); }
    void clear();

    void beep() override;
    void show_information(const QString &text) override;
    bool confirm(const QString &text) override;
    int ask_yes_no_cancel(const QString &caption, const QString &text) override;
    bool show_error(const QString &text) override;
    void show_exception(const QString &what) override;
    void show_busy_message(const QString &text) override;
    void start_busy_timer() override;
    void begin_busy() override;
    void end_busy() override;
    void open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                          const t_item_operation &save_operation, const t_item_operation &can_edit,
                          const t_editor_bounds &bounds) override;
    bool new_item_dialog(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                         const t_item_operation &save_operation) override;
    void open_explorer(t_list_able *root) override;
    bool login_dialog(const t_login_request &request) override;
    bool registration_dialog(t_registration_request &request) override;
    bool password_recovery_dialog(t_password_recovery_request &request) override;
    bool edit_email_dialog(QString &email) override;
    bool edit_password_dialog(QString &password) override;
    bool choose_from_list(t_node_able *node, t_chosen_items &chosen) override;
    std::unique_ptr<t_server_save_as_dialog>
    create_save_as_dialog(t_list_able *root, std::function<bool(const QString &name)> project_name_is_new) override;
    std::unique_ptr<t_server_select_file_dialog> create_select_file_dialog(t_list_able *root) override;
    bool project_title_dialog(t_project_title_request &request) override;
    bool select_com_port(QString &port) override;
    void edit_target_dialog(const t_build_options_request &request) override;
    void project_build_options_dialog(const t_build_options_request &request) override;
    QString choose_file_to_save(const QString &proposed_name, const QString &default_extension) override;

    void record(const QString &kind, const QString &text = {});

private:
    t_ui_services *m_previous; // installed again when this one goes
};
