/*
 * Turns one upload request into a run of the programmer's tool, or refuses it with a status and a
 * single message at the first check that fails. The checks run in a fixed order: the key must name
 * a tool, the template must fill with the port's device, the port must not be refused, the tool
 * must be found, the content must decode and the arguments must pass the tool's allow-list. Only
 * then is the upload file written and the tool started, and its callbacks both fill the result and
 * forward to the watch.
 */
#include "tool_upload.h"

#include "bootloaders.h"
#include "tables/atomic_file.h"
#include "tables/quorbix_error.h"
#include "project/command_template.h"
#include "project/piped_process.h"
#include "project/tool_location.h"
#include "project/tool_port.h"
#include "project/upload_arguments.h"
#include "project/upload_file.h"

namespace {

struct t_tool
{
    const char *programmer_key;
    const char *executable;
};

// The tools this library runs, by the exact programmer key.
constexpr t_tool tools[] = {
    {"WIRING_KEY", "avrdude"},
    {"CHIPKIT_KEY", "avrdude"},
    {"arduino_isp_key", "avrdude"},
    {"avrispmk2_key", "avrdude"},
    {"avrisp_key", "avrdude"},
    {"parallel_programmer_key", "avrdude"},
    {"usb_asp_key", "avrdude"},
    {"usb_tiny_isp_key", "avrdude"},
    {"atprogram_avrispmk2_key", "atprogram"},
    {"BOSSAC_KEY", "bossac"},
    {"DFUTIL_KEY", "dfu-util"},
    {"MSPDEBUG_KEY", "mspdebug"},
};

// Compares the whole key case-sensitively: "avrisp_key" gives "avrdude", while "AVRISP_KEY" or an
// empty key gives an empty name, which the caller reports as bootloaders_no_tool.
QString executable_for(const QString &programmer_key)
{
    for (const t_tool &tool : tools) {
        if (programmer_key == QLatin1String(tool.programmer_key))
            return QString::fromLatin1(tool.executable);
    }
    return QString();
}

// A refused result carries no command, so get_command then returns an empty text.
t_tool_upload_result refused(int status, const QString &message)
{
    t_tool_upload_result result;
    result.status = status;
    result.output.append(message);
    return result;
}

} // namespace

t_tool_upload_result run_tool_upload(const t_tool_upload_request &request, const t_tool_upload_watch &watch)
{
    const QString executable = executable_for(request.programmer_key);
    if (executable.isEmpty())
        return refused(bootloaders_no_tool,
                       QStringLiteral("No upload tool for the programmer \"%1\".").arg(request.programmer_key));

    // The port is checked as the device it leads to, and that device fills the command.
    const t_tool_port port = tool_port(request.port);
    t_command_values values;
    values.com_port = port.device;
    values.programmer_path = request.programmer_folder;
    values.file_name = request.upload_file_name;
    values.mspdebug_lib = true;
    QStringList arguments;
    try {
        arguments = fill_command_template(request.command_template, values);
    } catch (const t_error &error) {
        return refused(bootloaders_bad_request, error.text());
    }
    // Checked only after the template filled, so a template error is reported in preference to the
    // port's refusal.
    if (!port.refusal.isEmpty())
        return refused(bootloaders_bad_request, port.refusal);

    const QString program = locate_tool(executable, request.programmer_folder);
    if (program.isEmpty())
        return refused(bootloaders_no_tool, tool_not_found_text(executable, request.programmer_folder));

    QByteArray bytes;
    QString error_text;
    // Only decodes the content; writing waits until the arguments pass, so a refused request
    // leaves the upload file as it was.
    if (!upload_file_bytes(request.content, request.upload_file_name, bytes, error_text))
        return refused(bootloaders_file_not_written, error_text);

    const QString arguments_refused = upload_arguments_refusal(
        executable, arguments, {port.device, request.upload_file_name, request.programmer_folder});
    if (!arguments_refused.isEmpty())
        return refused(bootloaders_bad_request, arguments_refused);

    link_system_tool_configuration(program, request.programmer_folder);
    if (!write_file_atomically(request.upload_file_name, bytes, error_text))
        return refused(bootloaders_file_not_written, error_text);

    t_tool_upload_result result;
    TPipedProcess process;
    // These lambdas hold references to result and watch, which stay alive until execute_piped
    // returns.
    process.set_on_command([&result, &watch](const QString &command) {
        result.command = command;
        if (watch.on_command)
            watch.on_command(command);
    });
    process.set_on_line([&result, &watch](const QString &line) {
        result.output.append(line);
        if (watch.on_line)
            watch.on_line(line);
    });
    if (watch.on_idle) {
        // Ends the tool from within its own poll loop as soon as the watch answers true.
        process.set_on_idle([&process, &watch] {
            if (watch.on_idle())
                process.terminate();
        });
    }
    set_programmer_working_folder(process, request.programmer_folder);
    process.execute_piped(program, arguments);
    result.status = process.exit_code();
    return result;
}
