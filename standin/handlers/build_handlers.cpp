/*
 * Answers the build operations: each handler finds the project folder through the session in the
 * compile base data, picks the toolchain that the target's board and compiler keys name, runs one
 * step from the build runner, and writes its tool runs (and, for links, outputs) back into the
 * target record it answers. One service object, shared by every handler, holds the catalogue,
 * session directory, sandbox and time limit. It also holds one mutex per project folder, so that
 * steps on the same folder run one after another.
 */
#include "build_handlers.h"

#include "session_guard.h"
#include "target_record.h"
#include "standin/common/wire_values.h"

#include "standin/build/build_runner.h"
#include "standin/build/source_path.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>

namespace standin {
namespace {

// The folder, inside the project folder, that holds the products of every board and compiler pair,
// and that clean_project removes whole.
const QString build_products_folder = QStringLiteral(".build");

// One mutex per project folder, so that two requests never build in the same folder at once.
class t_project_locks
{
public:
    // The map never drops an entry, so a folder keeps the same mutex for the service's whole life;
    // the shared_ptr keeps the mutex usable after the map lock is released.
    std::shared_ptr<std::mutex> lock_for(const QString &folder)
    {
        std::lock_guard lock(m_mutex);
        std::shared_ptr<std::mutex> &entry = m_locks[folder];
        if (!entry)
            entry = std::make_shared<std::mutex>();
        return entry;
    }

private:
    std::mutex m_mutex;
    std::map<QString, std::shared_ptr<std::mutex>> m_locks;
};

// Shared by the handler closures through one shared_ptr, so it lives as long as any installed
// handler.
struct t_build_service
{
    t_build_service(const t_fixture_catalogue &c, const t_session_directory &d, t_build_sandbox s, int limit)
        : catalogue(c), directory(d), sandbox(std::move(s)), time_limit_ms(limit)
    {}

    const t_fixture_catalogue &catalogue;
    const t_session_directory &directory;
    t_build_sandbox sandbox;
    int time_limit_ms;
    t_project_locks locks;
};

// A catalogue key as one folder name: letters, digits, "_" and "-" only.
QString folder_name_of(const QString &key)
{
    QString name;
    for (const QChar c : key) {
        // Only ASCII letters and digits pass as they are; for example "äb c-1" becomes "_b_c-1",
        // and an empty key becomes "_", so the name never leaves its parent folder.
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('-');
        name.append(plain ? c : QLatin1Char('_'));
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// A result that carries one run, named after the step, with the reason as its error output, so the
// client sees why nothing ran.
t_build_result refused(const QString &step, const QString &reason)
{
    t_tool_run run;
    run.name = step;
    run.std_error.append(reason);
    t_build_result result;
    result.runs.append(run);
    return result;
}

const t_wire_node *compile_base_data(const t_call &call)
{
    const t_wire_node *node = call.param("a_compile_base_data");
    // A nil or non-record parameter is treated as absent; the field readers then read its session
    // and project header as empty.
    return node && node->is_object() && !node->nil ? node : nullptr;
}

// The folder of the project that the compile base data names, checked against its session.
bool project_folder_of(const t_build_service &service, const t_call &call, QString &folder, QString &error)
{
    const t_wire_node *base = compile_base_data(call);
    const std::optional<t_member_view> member = member_of_session(service.directory, record_field(base, "session"));
    if (!member) {
        error = invalid_session_text;
        return false;
    }
    const QString project_key = text_field(record_field(base, "project_header"), "key");
    // An empty project key is refused here without asking the directory.
    folder = project_key.isEmpty() ? QString() : service.directory.project_folder(*member, project_key);
    if (folder.isEmpty()) {
        error = QStringLiteral("The project is not known to the server.");
        return false;
    }
    // The tools cannot follow the server's own name of its data folder (data_folder_lock.h):
    // they are given the folder's present one.
    if (const QString present = QFileInfo(folder).canonicalFilePath(); !present.isEmpty())
        folder = present;
    return true;
}

// Everything a step for the target needs but the file names.
bool prepare(const t_build_service &service, const t_call &call, const t_wire_node &target, t_build_request &request,
             QString &error)
{
    if (!project_folder_of(service, call, request.work_folder, error))
        return false;
    if (!service.catalogue.toolchain_for(board_key_of(target), compiler_key_of(target), request.toolchain, error))
        return false;
    // For board key "a/b" and compiler key "gcc", the products go to "<project>/.build/a_b_gcc",
    // one folder per pair.
    request.build_folder = QDir(request.work_folder)
                               .filePath(build_products_folder + QLatin1Char('/')
                                         + folder_name_of(request.toolchain.board_key) + QLatin1Char('_')
                                         + folder_name_of(request.toolchain.compiler_key));
    request.options = build_options_of(record_field(compile_base_data(call), "project_header"), &target);
    request.time_limit_ms = service.time_limit_ms;
    request.sandbox = service.sandbox;
    return true;
}

t_build_result run_locked(t_build_service &service, const t_build_request &request,
                          t_build_result (*step)(const t_build_request &))
{
    // Locks by work folder, the same key that clean_project locks, so a clean never runs while a
    // step builds in that folder.
    const std::shared_ptr<std::mutex> folder_lock = service.locks.lock_for(request.work_folder);
    std::lock_guard lock(*folder_lock);
    return step(request);
}

t_build_result clean_build(const t_build_request &request)
{
    QString error;
    // The old products are removed first; if that fails, nothing is linked and the failure is
    // reported as a "Build target" run.
    if (!remove_build_products(request.work_folder, request.build_folder, error))
        return refused(QStringLiteral("Build target"), error);
    return link_target(request);
}

// --- operations ---

enum class t_file_step { compile, preprocess, syntax_check };

t_reply one_file(t_build_service &service, const t_call &call, t_file_step kind)
{
    // Both tables are indexed by the t_file_step value, so their order must match the enum's:
    // compile, preprocess, syntax check.
    static const QString labels[] = {QStringLiteral("Compile file"), QStringLiteral("Preprocess file"),
                                     QStringLiteral("Syntax check file")};
    static t_build_result (*const steps[])(const t_build_request &) = {compile_file, preprocess_file, syntax_check_file};
    const auto index = static_cast<std::size_t>(kind);

    t_wire_node target = record_or_blank(call.param("a_target"), "t_soap_target", "a_target");
    t_build_request request;
    QString error;
    t_build_result result;
    if (prepare(service, call, target, request, error)) {
        request.file_name = text_param(call, "a_filename");
        result = run_locked(service, request, steps[index]);
    } else {
        result = refused(labels[index], error);
    }
    // Runs are written even for a refused request, so the target always carries the reason.
    put_executions(target, result.runs);
    std::vector<t_wire_node> values;
    values.push_back(std::move(target));
    // Only preprocess answers the produced text, after the target, as its operation's order
    // requires.
    if (kind == t_file_step::preprocess)
        values.push_back(t_wire_node::text("a_text", to_wire(result.text)));
    return result_reply(result.ok, std::move(values));
}

// Links (or, clean first, builds) one target with the request's file names; writes the
// executions and outputs into the target and answers the step's success.
bool link_into(t_build_service &service, const t_call &call, t_wire_node &target, bool clean_first)
{
    t_build_request request;
    QString error;
    t_build_result result;
    if (prepare(service, call, target, request, error)) {
        request.file_names = text_items(call.param("a_array_filename"));
        result = run_locked(service, request, clean_first ? clean_build : link_target);
    } else {
        result = refused(clean_first ? QStringLiteral("Build target") : QStringLiteral("Link target"), error);
    }
    put_executions(target, result.runs);
    // A failed link answers an empty output map, so outputs from an earlier successful build are
    // not returned as current.
    put_outputs(target, result.ok ? result.outputs : QMap<int, QByteArray>());
    return result.ok;
}

t_reply link(t_build_service &service, const t_call &call, bool clean_first)
{
    t_wire_node target = record_or_blank(call.param("a_target"), "t_soap_target", "a_target");
    const bool ok = link_into(service, call, target, clean_first);
    return result_reply(ok, {std::move(target)});
}

t_reply build_project(t_build_service &service, const t_call &call)
{
    const t_wire_node *sent = call.param("a_array_target");
    // Without a target list there is nothing to answer back, so the reply carries the false result
    // alone.
    if (!sent || !sent->is_array())
        return result_reply(false, {});
    t_wire_node targets = *sent;
    const t_wire_node *stop_node = call.param("a_stop_on_error");
    const bool stop_on_error = stop_node && stop_node->as_bool();
    bool all_ok = true;
    bool any_built = false;
    for (t_wire_node &target : targets.children) {
        // A deleted target is skipped and answered back unchanged.
        if (bool_field(&target, "is_deleted"))
            continue;
        any_built = true;
        // link_into runs before the && so that each remaining target is still built after a
        // failure; only stop_on_error ends the loop early.
        all_ok = link_into(service, call, target, true) && all_ok;
        if (!all_ok && stop_on_error)
            break;
    }
    // A list that is empty, or whose targets are all deleted, answers false.
    return result_reply(any_built && all_ok, {std::move(targets)});
}

t_reply clean_project(t_build_service &service, const t_call &call)
{
    QString folder;
    QString error;
    if (!project_folder_of(service, call, folder, error))
        return result_reply(false, {});
    const std::shared_ptr<std::mutex> folder_lock = service.locks.lock_for(folder);
    std::lock_guard lock(*folder_lock);
    // Removes the whole build products folder, for every board and compiler, under the same folder
    // lock as the build steps.
    return result_reply(remove_build_products(folder, QDir(folder).filePath(build_products_folder), error), {});
}

} // namespace

void install_build_handlers(t_operation_dispatcher &dispatcher, const t_fixture_catalogue &catalogue,
                            const t_session_directory &directory, const t_build_sandbox &sandbox,
                            int tool_time_limit_ms)
{
    auto service = std::make_shared<t_build_service>(catalogue, directory, sandbox, tool_time_limit_ms);
    dispatcher.set_handler("exec_compile_file",
                           [service](const t_call &call) { return one_file(*service, call, t_file_step::compile); });
    dispatcher.set_handler("exec_preprocess_file",
                           [service](const t_call &call) { return one_file(*service, call, t_file_step::preprocess); });
    dispatcher.set_handler("exec_syntax_check_file", [service](const t_call &call) {
        return one_file(*service, call, t_file_step::syntax_check);
    });
    dispatcher.set_handler("exec_link_target", [service](const t_call &call) { return link(*service, call, false); });
    dispatcher.set_handler("exec_build_target", [service](const t_call &call) { return link(*service, call, true); });
    dispatcher.set_handler("exec_build_project", [service](const t_call &call) { return build_project(*service, call); });
    dispatcher.set_handler("exec_clean_project", [service](const t_call &call) { return clean_project(*service, call); });
}

} // namespace standin
