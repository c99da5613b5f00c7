/*
 * Runs the build steps. Each entry point fills a t_build_result by resolving project files,
 * gathering the member's checked options and running tools through run_recorded. run_recorded
 * finds the program, wraps it in the request's sandbox, runs it in the work folder and appends one
 * t_tool_run whose output has the server's project path stripped. Compile, preprocess and syntax
 * check share run_compile_step and differ only in their flag and in the result text. link_target
 * recompiles stale objects, links, runs the post-link steps with $(ELF) and $(OUTPUT) filled in,
 * then reads the output files per memory type. A refusing sandbox stops every step before any
 * program runs.
 */
#include "build_runner.h"

#include "option_text.h"
#include "source_path.h"
#include "tool_process.h"

#include "tables/text_split.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Selects the compiler flag: object gives -c with -o, preprocess gives -E, and syntax_check gives
// -fsyntax-only.
enum class t_compile_mode { object, preprocess, syntax_check };

// Builds the command text shown in a run. An argument holding a blank is quoted, so gcc with the
// argument "-I my inc" shows as gcc "-I my inc". In this file it is only displayed, never started.
QString display_command(const QString &program, const QStringList &arguments)
{
    QStringList parts{program};
    for (const QString &a : arguments)
        parts.append(a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

// A run with a name, no command and the message as its only error line; it records a step that
// stopped before any program ran.
t_tool_run refusal(const QString &name, const QString &message)
{
    t_tool_run run;
    run.name = name;
    run.std_error.append(message);
    return run;
}

// A tool's output as the member sees it: the project's folder on the server is never shown,
// only paths relative to the project.
QString without_work_folder(QString text, const QString &work_folder)
{
    // Strips the cleaned path and, when it differs, the canonical path (for example, through a
    // symlink), because a tool may print either form.
    QStringList folders{QDir::cleanPath(work_folder)};
    const QString canonical = QFileInfo(work_folder).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != folders.first())
        folders.append(canonical);
    for (const QString &folder : folders) {
        // Every "folder/" prefix is dropped first, so "/srv/p/src/a.c" becomes "src/a.c". The bare
        // folder then becomes ".", but "/srv/p2" stays as it is, because the lookahead refuses a
        // following word character, dot or hyphen.
        text.replace(folder + QLatin1Char('/'), QString());
        // The folder itself, where it is not the start of a longer name.
        text.replace(QRegularExpression(QRegularExpression::escape(folder) + QStringLiteral("(?![\\w.-])")),
                     QStringLiteral("."));
    }
    return text;
}

// Splits the raw output with output_lines and strips the work folder from each line separately.
QStringList tool_lines(const QByteArray &bytes, const QString &work_folder)
{
    QStringList lines = output_lines(bytes);
    for (QString &line : lines)
        line = without_work_folder(line, work_folder);
    return lines;
}

// The folders a tool must see besides the system's and the project: its own.
QStringList tool_folders(const QString &program)
{
    // A tool under a system folder adds nothing. Any other tool adds its own folder, which wrap
    // passes on as read-only.
    const QString folder = QFileInfo(program).absolutePath();
    return is_system_folder(folder) ? QStringList() : QStringList{folder};
}

// Runs one program in the project's folder, inside the request's sandbox, and records it;
// true when it ran and exited with 0.
bool run_recorded(const QString &name, const QString &kind, const QString &folder, const QString &executable,
                  const QStringList &arguments, const t_build_request &request, t_build_result &result,
                  QByteArray *std_out_bytes = nullptr)
{
    // An empty result from find_tool means the program is missing; that becomes a refusal and
    // nothing runs.
    const QString program = find_tool(folder, executable);
    if (program.isEmpty()) {
        result.runs.append(refusal(name, QStringLiteral("%1 %2 is not installed on the server").arg(kind, executable)));
        return false;
    }
    t_tool_run run;
    run.name = name;
    // The shown command is the unwrapped one, so the sandbox program and its arguments never
    // appear to the member.
    run.command = without_work_folder(display_command(executable, arguments), request.work_folder);
    QString started;
    QStringList started_arguments;
    // For a sandboxed request, wrap puts the sandbox program and its arguments in front of the
    // tool. Otherwise the program and arguments pass through unchanged.
    request.sandbox.wrap(program, arguments, request.work_folder, tool_folders(program), started, started_arguments);
    const t_process_outcome outcome = run_tool(started, started_arguments, request.work_folder, request.time_limit_ms);
    run.std_out = tool_lines(outcome.std_out, request.work_folder);
    run.std_error = tool_lines(outcome.std_error, request.work_folder);
    // At most one reason is added, checked in order: not started, then timed out, then nonzero
    // exit. The time limit is shown in seconds: 60000 ms prints as 60.
    if (!outcome.started)
        run.std_error.append(QStringLiteral("%1 %2 could not be started").arg(kind, executable));
    else if (outcome.timed_out)
        run.std_error.append(QStringLiteral("%1 was stopped after the time limit of %2 s")
                                 .arg(executable).arg(request.time_limit_ms / 1000.0));
    else if (outcome.exit_code != 0)
        run.std_error.append(QStringLiteral("%1 ended with exit code %2").arg(executable).arg(outcome.exit_code));
    // Hands back the raw output bytes, not the split lines, so preprocessed text keeps its exact
    // content.
    if (std_out_bytes)
        *std_out_bytes = outcome.std_out;
    // The run is recorded whatever its outcome, so failed runs appear in the result too.
    result.runs.append(run);
    return outcome.succeeded();
}

// The member's link options and library folders, checked.
bool link_arguments(const t_build_request &request, QStringList &arguments, QString &error)
{
    // Each option text may expand to several arguments. The first text that fails its check stops
    // with that error.
    for (const QString &text : request.options.link_options) {
        if (!request_arguments(text, request.toolchain, arguments, error))
            return false;
    }
    // Library folders come after the options, each as a -L argument.
    return request_value_arguments(request.options.link_includes, QStringLiteral("-L"), request.toolchain, arguments,
                                   error);
}

// The member's options for one file type, defines and include folders, checked.
bool compile_arguments(const t_build_request &request, const QString &file_type_key, QStringList &arguments,
                       QString &error)
{
    // Only entries whose file type matches the action's, compared without letter case, apply.
    // Several matching entries all apply, in list order.
    for (const t_file_type_options &options : request.options.file_options) {
        if (options.file_type_key.compare(file_type_key, Qt::CaseInsensitive) == 0
            && !request_arguments(options.options, request.toolchain, arguments, error))
            return false;
    }
    // Defines are added before include folders, and both are checked the same way; the first
    // failure ends with false.
    return request_value_arguments(request.options.defines, QStringLiteral("-D"), request.toolchain, arguments, error)
        && request_value_arguments(request.options.compiler_includes, QStringLiteral("-I"), request.toolchain,
                                   arguments, error);
}

QString object_path(const t_build_request &request, const QString &relative)
{
    // Mirrors the source's relative path under obj/. With suffix ".o", "src/a.c" becomes "<build
    // folder>/obj/src/a.c.o", so same-named files in different folders get different objects.
    return QDir(request.effective_build_folder()).filePath(QStringLiteral("obj/") + relative
                                                           + request.toolchain.object_suffix);
}

// Compiles, preprocesses or checks one file; a file without a compile action succeeds.
bool run_compile_step(const t_build_request &request, const QString &file_name, t_compile_mode mode, t_build_result &result)
{
    const QString run_name = (mode == t_compile_mode::preprocess ? QStringLiteral("Preprocess ")
                              : mode == t_compile_mode::syntax_check ? QStringLiteral("Syntax check ")
                                                                      : QStringLiteral("Compile "))
        + file_name;
    QString source;
    QString relative;
    QString error;
    // A file name that resolve_project_file rejects becomes this step's refusal, carrying its
    // error.
    if (!resolve_project_file(request.work_folder, file_name, source, relative, error)) {
        result.runs.append(refusal(run_name, error));
        return false;
    }
    // The action is chosen from the relative name. When there is none, a note goes to standard
    // output and the step counts as success, so a header in the list does not fail a link.
    const t_compile_action *action = request.toolchain.action_for(relative);
    if (!action) {
        t_tool_run run;
        run.name = run_name;
        run.std_out.append(QStringLiteral("%1 is not compiled by %2").arg(relative, request.toolchain.compiler_name));
        result.runs.append(run);
        return true;
    }
    // Existence is checked only once an action is found, so files that are not compiled need not
    // exist.
    if (!QFileInfo(source).isFile()) {
        result.runs.append(refusal(run_name, QStringLiteral("The file %1 does not exist on the server").arg(relative)));
        return false;
    }

    QStringList arguments;
    if (!compile_arguments(request, action->file_type_key, arguments, error)) {
        result.runs.append(refusal(run_name, error));
        return false;
    }

    // Files are named relative to the project's folder, in which every tool runs.
    const QString source_argument = project_relative(request.work_folder, source);
    switch (mode) {
    case t_compile_mode::object: {
        const QString object_file = object_path(request, relative);
        // The build folder is checked before anything is created. mkpath then makes the nested obj
        // subfolders the object needs.
        if (!check_build_folder(request.work_folder, request.effective_build_folder(), error)) {
            result.runs.append(refusal(run_name, error));
            return false;
        }
        if (!QDir().mkpath(QFileInfo(object_file).absolutePath())) {
            result.runs.append(refusal(run_name, QStringLiteral("The build folder cannot be created")));
            return false;
        }
        arguments << QStringLiteral("-c") << source_argument << QStringLiteral("-o")
                  << project_relative(request.work_folder, object_file);
        break;
    }
    case t_compile_mode::preprocess:
        arguments << QStringLiteral("-E") << source_argument;
        break;
    case t_compile_mode::syntax_check:
        arguments << QStringLiteral("-fsyntax-only") << source_argument;
        break;
    }

    QByteArray text;
    const bool ok = run_recorded(run_name, QStringLiteral("compiler"), request.toolchain.root, action->executable,
                                 arguments, request, result, &text);
    // A successful preprocess keeps the decoded, path-stripped text as the result. A failed one
    // has its partial output cleared, so only the error lines remain.
    if (mode == t_compile_mode::preprocess && ok)
        result.text = without_work_folder(QString::fromUtf8(text), request.work_folder);
    else if (mode == t_compile_mode::preprocess)
        result.runs.last().std_out.clear();
    return ok;
}

// A sandbox that refuses builds answers every step with its reason.
bool refused_by_sandbox(const t_build_request &request, const QString &step, t_build_result &result)
{
    // Only the refused kind stops a step; direct and sandboxed requests go on.
    if (request.sandbox.kind() != t_build_sandbox::t_kind::refused)
        return false;
    result.runs.append(refusal(step, request.sandbox.refusal()));
    return true;
}

t_build_result compile_one(const t_build_request &request, t_compile_mode mode)
{
    t_build_result result;
    // ok stays false when the sandbox refuses.
    if (!refused_by_sandbox(request, request.file_name, result))
        result.ok = run_compile_step(request, request.file_name, mode, result);
    return result;
}

QString output_name(const t_toolchain &toolchain, int memory_type)
{
    // The first configured output file of the memory type gives the name. Without one, the ELF
    // gets "program" plus elf_ext, and memory type 3 gets "output_3".
    for (const t_output_file &file : toolchain.output_files) {
        if (file.memory_type == memory_type)
            return file.file_name;
    }
    return memory_type == memory_elf ? QStringLiteral("program") + toolchain.elf_ext
                                     : QStringLiteral("output_%1").arg(memory_type);
}

// An Intel hex text whose records hold no data (only the end record) describes an empty memory.
bool is_empty_hex(const QByteArray &bytes)
{
    // Text that does not start with ':' is not Intel hex, so it is never treated as empty. In each
    // record, characters 7–8 are the record type and 1–2 the byte count. ":10000000…" (16 data
    // bytes, type 00) means the memory has data, while the end record ":00000001FF" does not.
    if (!bytes.startsWith(':'))
        return false;
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray record = line.trimmed();
        if (record.size() >= 9 && record.mid(7, 2) == "00" && record.mid(1, 2) != "00")
            return false;
    }
    return true;
}

// An object is stale when it is missing or older than its source.
bool is_stale(const QString &object, const QString &source)
{
    const QFileInfo o(object);
    return !o.exists() || o.lastModified() < QFileInfo(source).lastModified();
}

} // namespace

t_build_result compile_file(const t_build_request &request)
{
    return compile_one(request, t_compile_mode::object);
}

t_build_result preprocess_file(const t_build_request &request)
{
    t_build_result result = compile_one(request, t_compile_mode::preprocess);
    // The run's output is replaced by the kept text's lines, so what is shown matches result.text.
    if (result.ok && !result.runs.isEmpty())
        result.runs.last().std_out = output_lines(result.text.toUtf8());
    return result;
}

t_build_result syntax_check_file(const t_build_request &request)
{
    return compile_one(request, t_compile_mode::syntax_check);
}

t_build_result link_target(const t_build_request &request)
{
    t_build_result result;
    const t_toolchain &toolchain = request.toolchain;
    const QString link_name = QStringLiteral("Link");
    if (refused_by_sandbox(request, link_name, result))
        return result;

    QStringList objects;
    // Every listed file is resolved, and one that cannot be resolved stops the link. Files without
    // an action are skipped. Stale objects are compiled as their own recorded runs before the
    // link.
    for (const QString &file_name : request.file_names) {
        QString source;
        QString relative;
        QString error;
        if (!resolve_project_file(request.work_folder, file_name, source, relative, error)) {
            result.runs.append(refusal(link_name, error));
            return result;
        }
        if (!toolchain.action_for(relative))
            continue;
        const QString object = object_path(request, relative);
        if (is_stale(object, source) && !run_compile_step(request, file_name, t_compile_mode::object, result))
            return result;
        objects.append(project_relative(request.work_folder, object));
    }
    // The linker is not started without objects; this is refused with its own message.
    if (objects.isEmpty()) {
        result.runs.append(refusal(link_name, QStringLiteral("Nothing to link: no file of the project is compiled by %1")
                                                  .arg(toolchain.compiler_name)));
        return result;
    }

    const QDir build(request.effective_build_folder());
    QString error;
    if (!check_build_folder(request.work_folder, build.path(), error)) {
        result.runs.append(refusal(link_name, error));
        return result;
    }
    // Outputs of an earlier link are removed, so a step that fails to write one leaves no stale
    // file to be read at the end.
    QDir().mkpath(build.path());
    for (const t_output_file &file : toolchain.output_files)
        QFile::remove(build.filePath(file.file_name));
    // The ELF path is relative to the project, because every tool runs in the work folder.
    const QString elf = project_relative(request.work_folder, build.filePath(output_name(toolchain, memory_elf)));

    // Argument order: the objects, then the link options and -L folders, then -o with the ELF.
    QStringList arguments = objects;
    if (!link_arguments(request, arguments, error)) {
        result.runs.append(refusal(link_name, error));
        return result;
    }
    arguments << QStringLiteral("-o") << elf;
    if (!run_recorded(link_name, QStringLiteral("compiler"), toolchain.root, toolchain.linker_exe, arguments, request,
                      result))
        return result;

    // Each step's flags are split with quoting kept, board and device fields are filled in, and
    // $(ELF) and $(OUTPUT) are replaced. The first failing step ends the link with ok false.
    for (const t_post_link_step &step : toolchain.post_link_steps) {
        QStringList step_arguments;
        for (const QString &part : split_quoted_arguments(step.flags)) {
            QString argument = fill_field_values(part, toolchain.board_fields, toolchain.device_fields);
            argument.replace(QStringLiteral("$(ELF)"), elf);
            argument.replace(QStringLiteral("$(OUTPUT)"), project_relative(request.work_folder,
                                                                           build.filePath(output_name(toolchain, step.memory_type))));
            step_arguments.append(argument);
        }
        if (!run_recorded(step.name, QStringLiteral("tool"), toolchain.root, step.task, step_arguments, request, result))
            return result;
    }

    // Symlinked or unreadable outputs are skipped, and so are empty files and Intel hex files
    // without data.
    for (const t_output_file &file : toolchain.output_files) {
        QFile output(build.filePath(file.file_name));
        if (QFileInfo(output).isSymLink() || !output.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = output.readAll();
        if (!bytes.isEmpty() && !is_empty_hex(bytes))
            result.outputs.insert(file.memory_type, bytes);
    }
    // ok is set only here, after the link and all post-link steps succeeded.
    result.ok = true;
    return result;
}
