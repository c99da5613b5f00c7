/*
 * Implements the fake UI services: while an instance lives it is the installed UI services, and
 * each call it receives is appended to calls as a kind with a text. Information, confirmation,
 * question, error and exception texts are recorded masked, while busy messages and dialog texts
 * are recorded as given. Confirmations, questions and save-file choices take queued answers first,
 * then defaults or an empty text. Most dialogs answer through an optional callback and return
 * false when it is unset. The server file dialogs are small objects that log and answer through
 * the services that made them.
 */
#include "fake_ui_services.h"

#include "model/list_able.h"
#include "model/base_server.h"
#include "model/node_able.h"
#include "model/typed_password_masks.h"

namespace {

// A message as the message windows show it: the typed passwords masked.
QString shown(const QString &text)
{
    return typed_password_masks().masked(text);
}

// The scripted server file dialogs: each run is recorded with its initial path and answered by
// the script of the services that made it.
class FakeSaveAsDialog final : public t_server_save_as_dialog
{
public:
    FakeSaveAsDialog(FakeUiServices &ui, std::function<bool(const QString &)> name_is_new)
        : m_ui(ui), m_name_is_new(std::move(name_is_new))
    {}

    bool execute(const QString &initial_path) override
    {
        m_ui.record(QStringLiteral("save_as_dialog"), initial_path);
        m_file_name.clear();
        // The name is cleared first, so a missing or declining script leaves get_filename empty;
        // the script also gets the project-name check to use.
        return m_ui.save_as_answer && m_ui.save_as_answer(initial_path, m_name_is_new, m_file_name);
    }
    QString get_filename() const override { return m_file_name; }
    // Records the current file name, which is the one the latest run's script set.
    void refresh_folder() override { m_ui.record(QStringLiteral("refresh_folder"), m_file_name); }

private:
    // A reference, so the dialog must not outlive the services that made it.
    FakeUiServices &m_ui;
    std::function<bool(const QString &)> m_name_is_new;
    QString m_file_name;
};

class FakeSelectFileDialog final : public t_server_select_file_dialog
{
public:
    explicit FakeSelectFileDialog(FakeUiServices &ui) : m_ui(ui) {}

    bool execute(const QString &initial_path) override
    {
        m_ui.record(QStringLiteral("select_file_dialog"), initial_path);
        m_names.clear();
        return m_ui.select_file_answer && m_ui.select_file_answer(initial_path, m_names);
    }
    int get_selected_count() const override { return int(m_names.size()); }
    // QStringList::value gives an empty text for an index out of range.
    QString get_selected_filename(int index) const override { return m_names.value(index); }

private:
    FakeUiServices &m_ui;
    QStringList m_names;
};

} // namespace

// Saves whichever services were installed before; the destructor puts them back, so nested fakes
// must end in the reverse order of their creation.
FakeUiServices::FakeUiServices()
    : m_previous(installed_ui_services())
{
    set_ui_services(this);
}

FakeUiServices::~FakeUiServices()
{
    set_ui_services(m_previous);
}

// The texts of the calls of one kind, in the order they were made.
QStringList FakeUiServices::texts(const QString &kind) const
{
    QStringList result;
    for (const Call &call : calls) {
        if (call.kind == kind)
            result.append(call.text);
    }
    return result;
}

// Only the logs are emptied; queued answers, callbacks, defaults and busy_count stay as they are.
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
    record(QStringLiteral("information"), shown(text));
}

bool FakeUiServices::confirm(const QString &text)
{
    record(QStringLiteral("confirm"), shown(text));
    // Queued answers are used one per call, front first; once they run out, every confirmation
    // gets default_confirm.
    if (confirm_answers.empty())
        return default_confirm;
    const bool answer = confirm_answers.front();
    confirm_answers.pop_front();
    return answer;
}

int FakeUiServices::ask_yes_no_cancel(const QString &caption, const QString &text)
{
    // Caption and text are joined by "|" before masking, so a test matches both in one entry.
    record(QStringLiteral("question"), shown(caption + QLatin1Char('|') + text));
    if (question_answers.empty())
        return default_question;
    const int answer = question_answers.front();
    question_answers.pop_front();
    return answer;
}

bool FakeUiServices::show_error(const QString &text)
{
    record(QStringLiteral("error"), shown(text));
    // The error window's result is always true here.
    return true;
}

void FakeUiServices::show_exception(const QString &what)
{
    record(QStringLiteral("exception"), shown(what));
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
    // The count rises before the hook runs, so while_busy sees itself inside the busy span.
    ++busy_count;
    record(QStringLiteral("begin_busy"));
    if (while_busy)
        while_busy();
}

void FakeUiServices::end_busy()
{
    // The count is not checked against zero, so an end without a begin shows up as a negative
    // count.
    --busy_count;
    record(QStringLiteral("end_busy"));
}

void FakeUiServices::open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                      const t_item_operation &save_operation, const t_item_operation &can_edit,
                                      const t_editor_bounds &bounds)
{
    // A null item is recorded with an empty name.
    record(QStringLiteral("open_item_editor"), item ? item->name() : QString());
    editor_requests.push_back({list, item, frame_class, save_operation, can_edit, bounds});
}

bool FakeUiServices::new_item_dialog(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                     const t_item_operation &save_operation)
{
    record(QStringLiteral("new_item_dialog"), item ? item->name() : QString());
    new_item_requests.push_back({list, item, frame_class, save_operation});
    // The script gets the stored entry itself, the same one a test later inspects in
    // new_item_requests.
    const NewItemRequest &request = new_item_requests.back();
    if (new_item_answer)
        return new_item_answer(request);
    // Without a script, the dialog succeeds only when a save operation is set and it returns true
    // for the item and list.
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

bool FakeUiServices::choose_from_list(t_node_able *node, t_chosen_items &chosen)
{
    record(QStringLiteral("chooser"), node ? node->name() : QString());
    return chooser_answer && chooser_answer(node, chosen);
}

std::unique_ptr<t_server_save_as_dialog>
FakeUiServices::create_save_as_dialog(t_list_able *, std::function<bool(const QString &name)> project_name_is_new)
{
    // The dialog keeps a reference to these services and the project-name check; the list item
    // argument is ignored.
    return std::make_unique<FakeSaveAsDialog>(*this, std::move(project_name_is_new));
}

std::unique_ptr<t_server_select_file_dialog> FakeUiServices::create_select_file_dialog(t_list_able *)
{
    return std::make_unique<FakeSelectFileDialog>(*this);
}

bool FakeUiServices::project_title_dialog(t_project_title_request &request)
{
    record(QStringLiteral("project_title_dialog"), request.title);
    return title_answer && title_answer(request);
}

bool FakeUiServices::select_com_port(QString &port)
{
    record(QStringLiteral("select_com_port"), port);
    return com_port_answer && com_port_answer(port);
}

void FakeUiServices::edit_target_dialog(const t_build_options_request &request)
{
    record(QStringLiteral("edit_target_dialog"));
    // Both build-options dialogs hand the request to the same callback and ignore whatever it
    // does.
    if (build_options_answer)
        build_options_answer(request);
}

void FakeUiServices::project_build_options_dialog(const t_build_options_request &request)
{
    record(QStringLiteral("project_build_options_dialog"));
    if (build_options_answer)
        build_options_answer(request);
}

QString FakeUiServices::choose_file_to_save(const QString &proposed_name, const QString &default_extension)
{
    // The proposed name and extension are logged as "name|extension"; an empty queue answers an
    // empty text.
    record(QStringLiteral("save_file"), proposed_name + QLatin1Char('|') + default_extension);
    if (save_file_answers.empty())
        return QString();
    const QString answer = save_file_answers.front();
    save_file_answers.pop_front();
    return answer;
}
