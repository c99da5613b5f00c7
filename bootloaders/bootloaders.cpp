/*
 * Exposes the upload as C functions: each call turns the caller's UTF-8 texts into a request for
 * run_tool_upload, adapts the optional C callbacks, and stores the result's command and joined
 * output in one process-wide state. Every entry point takes that state's mutex, so uploads and
 * getters run one at a time, and the getters' pointers lead into strings that the next execute2,
 * execute2_watched or execute replaces.
 */
#include "bootloaders.h"

#include "tool_upload.h"

#include <QString>

#include <exception>
#include <mutex>
#include <string>

namespace {

struct t_library_state
{
    // Held for the whole upload, so a callback that called back into these functions would lock it
    // again from the same thread.
    std::mutex mutex;
    std::string command;
    std::string output;
};

t_library_state &state()
{
    // A function-local static is built once, on first use, so the mutex exists before any entry
    // point locks it.
    static t_library_state instance;
    return instance;
}

QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

void keep(t_library_state &s, const t_tool_upload_result &result)
{
    s.command = result.command.toStdString();
    s.output = result.output.join(QLatin1Char('\n')).toStdString();
}

// The caller's C callbacks as the tool upload takes them.
t_tool_upload_watch watch_of(const bootloaders_watch *watch)
{
    t_tool_upload_watch made;
    if (!watch)
        return made;
    if (watch->on_command)
        made.on_command = [watch](const QString &command) {
            // The UTF-8 bytes live only until this call returns, so the callback must copy
            // whatever it keeps.
            watch->on_command(watch->context, command.toUtf8().constData());
        };
    if (watch->on_line)
        made.on_line = [watch](const QString &line) { watch->on_line(watch->context, line.toUtf8().constData()); };
    if (watch->on_idle)
        made.on_idle = [watch] { return watch->on_idle(watch->context) != 0; };
    return made;
}

} // namespace

extern "C" {

int execute2_watched(const char *command_template, const char *programmer_folder, const char *port,
                     const char *upload_file_name, const char *content, const char *programmer_key,
                     const bootloaders_watch *watch)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    t_tool_upload_result result;
    try {
        result = run_tool_upload(t_tool_upload_request{text(command_template), text(programmer_folder), text(port),
                                                       text(upload_file_name), text(content),
                                                       text(programmer_key)},
                                 watch_of(watch));
    } catch (const std::exception &error) {
        // Any standard exception from the run becomes a tool failure, with its message as the only
        // output line and an empty command.
        result = t_tool_upload_result{bootloaders_tool_failed, QString(), {QString::fromUtf8(error.what())}};
    }
    keep(s, result);
    return result.status;
}

int execute2(const char *command_template, const char *programmer_folder, const char *port,
             const char *upload_file_name, const char *content, const char *programmer_key)
{
    return execute2_watched(command_template, programmer_folder, port, upload_file_name, content, programmer_key,
                            nullptr);
}

const char *get_command(void)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    // The pointer outlives the lock and stays valid until keep next assigns the string.
    return s.command.c_str();
}

const char *get_output(void)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    return s.output.c_str();
}

int execute(void)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    keep(s, t_tool_upload_result{bootloaders_not_supported, QString(),
                                 {QStringLiteral("execute is not supported; uploads go through execute2.")}});
    return bootloaders_not_supported;
}
}
