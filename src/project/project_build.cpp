// Compile, preprocess and syntax-check single files, link and build targets on the server.
// The IDE builds a target itself, file by file, then links it; the server's own build
// operations are not used.
#include "project_client.h"

#include "project_busy_guard.h"

#include "model/base_app.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/language_lists.h"
#include "model/typed_password_masks.h"
#include "model/ui_services.h"
#include "protocol/call_routine.h"
#include "protocol/nuvel.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/service_time_out.h"
#include "server/root_account_class.h"

#include <QCoreApplication>

#include <exception>

namespace {

// A step whose server answers with time-outs is tried this often before it fails.
constexpr int time_out_attempts = 3;
// How many beeps sound, one after another, for each timed-out attempt.
constexpr int beeps_per_time_out = 6;

// One row per t_file_step, indexed by int(step), so the rows must stay in the enum's order;
// preprocessing shares the compile caption.
struct t_step_names
{
    const char *caption; // the task's caption word
    const char *operation; // the communication error record's name
};

const t_step_names step_names[] = {
    {"Compile File : ", "Compile file."},
    {"Compile File : ", "Preprocess file."},
    {"Syntax Check File : ", "Syntax check file."},
};

// The one record a failed call leaves in the target: the operation, "Communication error."
// and the failure's text on one line. The typed passwords are masked before the line ends go,
// while they can still be found across them.
void record_communication_error(t_soap_target &target, const QString &message, const QString &operation)
{
    // Passwords are masked while the text still has its line ends, so a password split across
    // lines is still found.
    QString text = typed_password_masks().masked(message);
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    t_soap_array_execution &executions = *target.array_execution;
    // The target ends with exactly one execution record: an empty list gets one appended, and a
    // longer one is cut to its first.
    if (executions.length() == 0)
        executions.append();
    executions.set_length(1);
    t_soap_execution &record = executions.get_item(0);
    record.name = operation;
    record.execute = QStringLiteral("Communication error.");
    // The standard error list is emptied and then gets the single line, and the standard output
    // list is left empty.
    record.array_std_error->set_length(0);
    record.array_std_error->append(text);
    record.array_std_out->set_length(0);
}

// What the user reads under a step that timed out on every attempt: how often the request went
// out (the call routine sends each attempt twice) and the time-out each waited.
QString time_out_advice(int attempts)
{
    // The assertion ties the wording below to the call routine's two sends per attempt.
    static_assert(call_attempts_on_time_out == 2, "the advice says each attempt was sent twice");
    // The service time-out is read in milliseconds and shown in seconds, e.g. 30000 ms shows as
    // 30.
    const double seconds = tcp_time_out_ms(service_time_out_text()) / 1000.0;
    // For attempts = 3 this reads "the request was sent 6 times (3 attempts, each sent twice)".
    const QString sent = attempts == 1
        ? QStringLiteral("the request was sent twice")
        : QStringLiteral("the request was sent %1 times (%2 attempts, each sent twice)")
              .arg(attempts * call_attempts_on_time_out)
              .arg(attempts);
    return QStringLiteral("The server did not answer in time: %1; the service time-out is %2 seconds "
                          "(Help > Default Timout).")
        .arg(sent)
        .arg(seconds);
}

void beep_for_time_out()
{
    for (int i = 0; i < beeps_per_time_out; ++i)
        ui_services().beep();
}

} // namespace

// A client without a window runs headless, so every window call in this file is guarded.
void t_project_client::task_begin(const QString &text, int step_count)
{
    if (m_window)
        m_window->task_begin(text, step_count);
}

std::unique_ptr<t_soap_compile_base_data> t_project_client::make_compile_base_data() const
{
    auto data = std::make_unique<t_soap_compile_base_data>();
    // The base data carries the account's session and group account info and the project header
    // into each server call.
    t_root_account &owner = account();
    data->session->assign(*owner.session());
    data->group_account_info->assign(*owner.group_account_info());
    data->project_header->assign(*project_header);
    return data;
}

// Without a catalogue the result is null rather than empty, so callers can tell that the file
// types are unknown; otherwise only live files with a known file type are listed.
std::unique_ptr<TArrayOfStringRemotable> t_project_client::get_compilable_file_names() const
{
    const t_installed_data *catalogue = get_catalogue();
    if (!catalogue)
        return nullptr;
    auto names = std::make_unique<TArrayOfStringRemotable>();
    for (int i = 0; i < array_source->length(); ++i) {
        const t_soap_source &file = array_source->get_item(i);
        if (!file.is_deleted && catalogue->file_types()->has_file_type_for(file.name))
            names->append(file.name);
    }
    return names;
}

bool t_project_client::compile_file(t_soap_source &file, t_soap_target &target)
{
    return run_file_step(t_file_step::compile, file, target);
}

bool t_project_client::preprocess_file(t_soap_source &file, t_soap_target &target)
{
    return run_file_step(t_file_step::preprocess, file, target);
}

bool t_project_client::syntax_check_file(t_soap_source &file, t_soap_target &target)
{
    return run_file_step(t_file_step::syntax_check, file, target);
}

bool t_project_client::compile_with_selected_target(t_soap_source &file)
{
    // Without a window no target can be selected, so this case falls into the same message as an
    // unselected target.
    t_soap_target *target = m_window ? m_window->get_selected_target() : nullptr;
    if (!target) {
        ui_services().show_information(QStringLiteral("You need to select/create a target before attempting to compile."));
        return false;
    }
    return compile_file(file, *target);
}

// The caption shows the file name with the architecture id replaced case-insensitively and then
// the board's field values substituted; without a board or architecture the plain name is shown.
QString t_project_client::caption_name(const t_soap_source &file, const t_soap_target &target) const
{
    QString name = file.name;
    const t_installed_data *catalogue = get_catalogue();
    const auto *board =
        catalogue ? qobject_cast<const t_board *>(catalogue->boards()->find_key(target.object_field_board->key)) : nullptr;
    const t_environment *architecture = board ? board->architecture() : nullptr;
    if (!architecture)
        return name; // the board or its chain is missing: the name stays
    name.replace(QStringLiteral("$(ARCHITECTURE_ID)"), architecture->id(), Qt::CaseInsensitive);
    return board->field_values()->substitute_fields(name);
}

bool t_project_client::run_file_step(t_file_step step, t_soap_source &file, t_soap_target &target)
{
    // The busy guard refuses a step while another project operation runs, returning false before
    // anything is saved.
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return false;
    // Unsaved edits are stored first so the server compiles what the editor shows; a failed save
    // ends before any task begins.
    if (file.is_modified && !store_source(file)) {
        ui_services().show_information(QStringLiteral("Could not save file."));
        return false;
    }
    const QString board_name = target.object_field_board->name;
    // The caption reads, for a syntax check, "Syntax Check File : " then the board's name, " , "
    // and the caption name.
    task_begin(QString::fromLatin1(step_names[int(step)].caption) + board_name + QStringLiteral(" , ")
                   + caption_name(file, target),
               1);
    if (m_window)
        m_window->subtask_begin(board_name, 1);
    bool ok = false;
    try {
        // Exceptions that escape the step, such as one from building the base data, are recorded
        // as the step's communication error and the task ends as failed.
        ok = file_step_on_server(step, file, target, *make_compile_base_data());
    } catch (const std::exception &e) {
        record_communication_error(target, QString::fromUtf8(e.what()), QString::fromLatin1(step_names[int(step)].operation));
    }
    return end_task(ok);
}

bool t_project_client::end_task(bool ok)
{
    if (m_window) {
        m_window->task_result(ok);
        m_window->task_end();
    }
    return ok;
}

bool t_project_client::file_step_on_server(t_file_step step, const t_soap_source &file, t_soap_target &target,
                                           const t_soap_compile_base_data &data)
{
    // The loop ends only by returning; each attempt asks for a new service object.
    for (int attempt = 1;; ++attempt) {
        try {
            const std::unique_ptr<INuvel> service = new_service();
            QString text; // what a preprocess or syntax check sends back is not used
            bool ok = false;
            switch (step) {
            case t_file_step::compile:
                ok = service->exec_compile_file(data, target, file.name);
                break;
            case t_file_step::preprocess:
                ok = service->exec_preprocess_file(data, target, text, file.name);
                break;
            case t_file_step::syntax_check:
                ok = service->exec_syntax_check_file(data, target, text, file.name);
                break;
            }
            // Missing parts are filled before the window shows the target's result.
            fill_missing_parts(target);
            if (m_window)
                m_window->show_target_result(&target);
            return ok;
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            const QString operation = QString::fromLatin1(step_names[int(step)].operation);
            // Only time-outs are retried: attempts 1 and 2 beep and go round again, and a third
            // time-out is reported with attempts = 3. Any other failure is recorded at once.
            if (is_time_out_text(message)) {
                beep_for_time_out();
                if (attempt < time_out_attempts)
                    continue;
                report_time_out(target, message, operation, file.name, attempt);
                return false;
            }
            fill_missing_parts(target);
            record_communication_error(target, message, operation);
            if (m_window)
                m_window->show_target_result(&target);
            return false;
        }
    }
}

bool t_project_client::link_on_server(t_soap_target &target)
{
    const std::unique_ptr<TArrayOfStringRemotable> names = get_compilable_file_names();
    // Link is not attempted when the file list cannot be built.
    if (!names)
        return false; // without a catalogue the files to link are unknown
    bool ok = false;
    try {
        const std::unique_ptr<t_soap_compile_base_data> data = make_compile_base_data();
        // The server links the same file list that get_compilable_file_names built.
        ok = new_service()->exec_link_target(*data, target, *names);
        fill_missing_parts(target);
        if (m_window)
            m_window->show_target_result(&target);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        const QString operation = QStringLiteral("Link Target");
        if (is_time_out_text(message)) {
            // A link is tried once, so its advice says the request was sent twice.
            report_time_out(target, message, operation, target.object_field_board->name, 1);
            return false;
        }
        // Listed with the window's next listing; the call routine showed the failure.
        fill_missing_parts(target);
        record_communication_error(target, message, operation);
        return false;
    }
    return ok;
}

void t_project_client::report_time_out(t_soap_target &target, const QString &message, const QString &operation,
                                       const QString &subject, int attempts)
{
    // record_communication_error guarantees item 0, so the advice lands as the second standard
    // error line of the single record.
    fill_missing_parts(target);
    record_communication_error(target, message, operation);
    const QString advice = time_out_advice(attempts);
    target.array_execution->get_item(0).array_std_error->append(advice);
    // The log line joins operation, subject, message and advice, as in "Link Target BOARD :
    // message advice".
    account().log(QStringLiteral("%1 %2 : %3 %4").arg(operation, subject, message, advice));
    if (m_window)
        m_window->show_target_result(&target);
}

bool t_project_client::build_target_files(t_soap_target &target)
{
    if (!store_modified_files())
        return false;
    // The change count is taken after the files are stored and before compiling, so a change made
    // during the build still makes needs_build true.
    const quint64 file_changes = m_file_changes;
    if (m_window)
        m_window->subtask_begin(target.object_field_board->name, array_source->length());
    // Cleared first so a failed or stopped build leaves the target marked unbuilt.
    target.is_built_ok = false;
    bool compiled = false;
    bool ok = false;
    try {
        const std::unique_ptr<t_soap_compile_base_data> data = make_compile_base_data();
        for (int i = 0; i < array_source->length(); ++i) {
            const t_soap_source &file = array_source->get_item(i);
            if (file.is_deleted)
                continue;
            compiled = true;
            ok = file_step_on_server(t_file_step::compile, file, target, *data);
            // Stop lets the file under way finish.
            if (!ok || !m_do_continue)
                break;
        }
    } catch (const std::exception &e) {
        // Exceptions that escape the compile loop are recorded under the compile operation's name.
        record_communication_error(target, QString::fromUtf8(e.what()), QStringLiteral("Compile file."));
        ok = false;
    }
    // A project without a live file has nothing to link.
    const bool result = compiled && ok && link_on_server(target);
    target.is_built_ok = result;
    // The change count is stored even when the build failed; the is_built_ok flag decides that
    // case.
    m_built_at[&target] = file_changes;
    if (m_window)
        m_window->task_result(result);
    return result;
}

bool t_project_client::needs_build(const t_soap_target &target) const
{
    if (!target.is_built_ok || any_file_modified())
        return true;
    // A target built before the project was opened counts as built from the files it opened with.
    const auto built = m_built_at.find(&target);
    // A target absent from the map counts as built at change count 0; with is_built_ok set, no
    // modified files and m_file_changes at 0, it needs no build.
    return (built == m_built_at.end() ? 0 : built->second) != m_file_changes;
}

bool t_project_client::link_target(t_soap_target &target)
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return false;
    const QString board_name = target.object_field_board->name;
    task_begin(QStringLiteral("Link Target : ") + board_name, array_source->length());
    if (m_window)
        m_window->subtask_begin(board_name, array_source->length());
    // The continue flag is reset so an earlier Stop does not carry over into this link.
    m_do_continue = true;
    return end_task(link_on_server(target));
}

bool t_project_client::build_target(t_soap_target &target)
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return false;
    task_begin(QStringLiteral("Build Target : ") + target.object_field_board->name, array_source->length());
    m_do_continue = true;
    return end_task(build_target_files(target));
}

bool t_project_client::build_project(bool stop_on_error)
{
    const t_project_busy_guard busy(*this);
    return busy.entered() && run_build_project(stop_on_error);
}

bool t_project_client::run_build_project(bool stop_on_error)
{
    // The step count is (targets + 1) × (files + 1), e.g. 2 targets and 3 files give 12.
    task_begin(QStringLiteral("Build Project"), (array_target->length() + 1) * (array_source->length() + 1));
    bool ok = false;
    for (int i = 0; i < array_target->length(); ++i) {
        t_soap_target &target = array_target->get_item(i);
        if (target.is_deleted)
            continue;
        ok = build_target_files(target);
        // Without stop_on_error the loop goes on past failures, and ok holds only the last built
        // target's result; a Stop ends the loop after the current target.
        if ((!ok && stop_on_error) || !m_do_continue)
            break;
    }
    // Each target already reported its own result, so only the task's end is signalled here.
    if (m_window)
        m_window->task_end();
    return ok;
}

bool t_project_client::build_all_targets(bool stop_on_error)
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return false;
    m_do_continue = true;
    // Pending window messages are processed before any confirmation dialog opens.
    QCoreApplication::processEvents();
    if (count_targets() == 0) {
        // Declining, or adding no targets, ends the build with false.
        if (!ui_services().confirm(QStringLiteral("No targets defined for this project..\r\n\r\nAdd target now?"))
            || !add_targets())
            return false;
    }
    // run_build_project is called directly because this method already holds the busy guard.
    return store_modified_files() && run_build_project(stop_on_error);
}
