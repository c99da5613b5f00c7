#pragma once

#include "model/ui_services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// A scripted stand-in for the windows. It records every call (kind and text) and answers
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
    // The new-item window's answer; by default it runs the save operation like a user who
    // pressed Save && Close.
    std::function<bool(const NewItemRequest &)> new_item_answer;
    // The account windows' answers; each window is cancelled while its answer is unset.
    std::function<bool(const t_login_request &)> login_answer;
    std::function<bool(t_registration_request &)> registration_answer;
    std::function<bool(t_password_recovery_request &)> recovery_answer;
    std::function<bool(QString &)> email_answer;
    std::function<bool(QString &)> password_answer;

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

private:
    void record(const QString &kind, const QString &text = {});
};
