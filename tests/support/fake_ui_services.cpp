#include "fake_ui_services.h"

#include "model/list_able.h"
#include "model/base_server.h"

FakeUiServices::FakeUiServices()
{
    set_ui_services(this);
}

FakeUiServices::~FakeUiServices()
{
    set_ui_services(nullptr);
}

QStringList FakeUiServices::texts(const QString &kind) const
{
    QStringList result;
    for (const Call &call : calls) {
        if (call.kind == kind)
            result.append(call.text);
    }
    return result;
}

void FakeUiServices::clear()
{
    calls.clear();
    editor_requests.clear();
    new_item_requests.clear();
    explorer_roots.clear();
}

void FakeUiServices::record(const QString &kind, const QString &text)
{
    calls.push_back({kind, text});
}

void FakeUiServices::beep()
{
    record(QStringLiteral("beep"));
}

void FakeUiServices::show_information(const QString &text)
{
    record(QStringLiteral("information"), text);
}

bool FakeUiServices::confirm(const QString &text)
{
    record(QStringLiteral("confirm"), text);
    if (confirm_answers.empty())
        return default_confirm;
    const bool answer = confirm_answers.front();
    confirm_answers.pop_front();
    return answer;
}

int FakeUiServices::ask_yes_no_cancel(const QString &caption, const QString &text)
{
    record(QStringLiteral("question"), caption + QLatin1Char('|') + text);
    if (question_answers.empty())
        return default_question;
    const int answer = question_answers.front();
    question_answers.pop_front();
    return answer;
}

bool FakeUiServices::show_error(const QString &text)
{
    record(QStringLiteral("error"), text);
    return true;
}

void FakeUiServices::show_exception(const QString &what)
{
    record(QStringLiteral("exception"), what);
}

void FakeUiServices::show_busy_message(const QString &text)
{
    record(QStringLiteral("busy_message"), text);
}

void FakeUiServices::start_busy_timer()
{
    record(QStringLiteral("busy_timer"));
}

void FakeUiServices::begin_busy()
{
    ++busy_count;
    record(QStringLiteral("begin_busy"));
}

void FakeUiServices::end_busy()
{
    --busy_count;
    record(QStringLiteral("end_busy"));
}

void FakeUiServices::open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                      const t_item_operation &save_operation, const t_item_operation &can_edit,
                                      const t_editor_bounds &bounds)
{
    record(QStringLiteral("open_item_editor"), item ? item->name() : QString());
    editor_requests.push_back({list, item, frame_class, save_operation, can_edit, bounds});
}

bool FakeUiServices::new_item_dialog(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                     const t_item_operation &save_operation)
{
    record(QStringLiteral("new_item_dialog"), item ? item->name() : QString());
    new_item_requests.push_back({list, item, frame_class, save_operation});
    const NewItemRequest &request = new_item_requests.back();
    if (new_item_answer)
        return new_item_answer(request);
    return request.save_operation && request.save_operation(item, list);
}

void FakeUiServices::open_explorer(t_list_able *root)
{
    record(QStringLiteral("open_explorer"), root ? root->name() : QString());
    explorer_roots.push_back(root);
}

bool FakeUiServices::login_dialog(const t_login_request &request)
{
    record(QStringLiteral("login_dialog"), request.server ? request.server->name() : QString());
    return login_answer && login_answer(request);
}

bool FakeUiServices::registration_dialog(t_registration_request &request)
{
    record(QStringLiteral("registration_dialog"), request.server_name);
    return registration_answer && registration_answer(request);
}

bool FakeUiServices::password_recovery_dialog(t_password_recovery_request &request)
{
    record(QStringLiteral("password_recovery_dialog"));
    return recovery_answer && recovery_answer(request);
}

bool FakeUiServices::edit_email_dialog(QString &email)
{
    record(QStringLiteral("edit_email_dialog"), email);
    return email_answer && email_answer(email);
}

bool FakeUiServices::edit_password_dialog(QString &password)
{
    record(QStringLiteral("edit_password_dialog"));
    return password_answer && password_answer(password);
}
