/*
 * Implements the steps shared by every programmer tool. setup looks up what a settings tool needs,
 * and prepare_run turns a template into checked arguments, finds the executable and writes the
 * upload file. run then executes the stored program and arguments through the piped process. Each
 * failing step goes through refuse, which beeps, shows the text, calls the refusal callback and
 * yields -1. command_preview repeats the lookups into locals, filling whatever it finds and
 * falling back to a bare executable path when the program is not found.
 */
#include "programmer_software.h"

#include "port_name.h"
#include "programmer_folder.h"
#include "target_output.h"
#include "tool_location.h"
#include "upload_file.h"
#include "upload_host.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/programmers.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QCoreApplication>
#include <QDir>

t_programmer_software::t_programmer_software() = default;

t_programmer_software::~t_programmer_software() = default;

QString t_programmer_software::get_upload_filename(const t_upload_host &host) const
{
    return cache_file_path(host);
}

bool t_programmer_software::setup(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                                  const t_soap_target &target)
{
    // The setters only store the callbacks in members, so they are handed to the process here and
    // again in prepare_run, whichever of the two a tool calls.
    m_process.set_on_line(m_on_output);
    m_process.set_on_command(m_on_command);
    QString error_text;
    if (!programmer_folder(host.tools_folder(), programmer.exe_path(), m_programmer_path, error_text)) {
        refuse(error_text);
        return false;
    }
    // The lookups run in this order because the settings row is chosen by the board's
    // architecture; each failure stops before the next lookup.
    m_board = find_target_board(host.catalogue(), target);
    if (!m_board) {
        refuse(QStringLiteral("Information for the target board could not be located"));
        return false;
    }
    m_settings_row = programmer.settings()->find_by_memory_type(memory_type, m_board->architecture());
    if (!m_settings_row) {
        refuse(QStringLiteral("Programmer settings could not be located"));
        return false;
    }
    m_output_content = find_output_content(target, memory_type);
    if (!m_output_content) {
        refuse(no_output_text(memory_type));
        return false;
    }
    return true;
}

t_command_values t_programmer_software::board_values() const
{
    t_command_values values;
    values.fill_fields = field_filler(*m_board);
    return values;
}

std::optional<QStringList> t_programmer_software::make_arguments(const QString &command_template,
                                                                 const t_command_values &values) const
{
    try {
        // fill_command_template reports a refused value by throwing t_error; that becomes a
        // refusal and an empty result, so callers only test the optional.
        return fill_command_template(command_template, values);
    } catch (const t_error &error) {
        refuse(error.text());
        return std::nullopt;
    }
}

bool t_programmer_software::check_arguments(QStringList &arguments, const t_upload_bounds &bounds) const
{
    // An empty refusal text means the arguments are accepted.
    const QString refused = upload_arguments_refusal(get_exe_name(), arguments, bounds);
    if (refused.isEmpty())
        return true;
    refuse(refused);
    return false;
}

QString t_programmer_software::find_program(const QString &programmer_path) const
{
    return locate_tool(get_exe_name(), programmer_path);
}

QString t_programmer_software::program_not_found_text(const QString &programmer_path) const
{
    return tool_not_found_text(get_exe_name(), programmer_path);
}

bool t_programmer_software::locate(const QString &programmer_path)
{
    m_program = find_program(programmer_path);
    if (m_program.isEmpty()) {
        refuse(program_not_found_text(programmer_path));
        return false;
    }
    // This runs only once an executable was found, with the program path and folder it was found
    // for.
    link_system_tool_configuration(m_program, programmer_path);
    return true;
}

bool t_programmer_software::write_content(const QString &content, const QString &file_name) const
{
    QString error_text;
    if (write_upload_file(content, file_name, error_text))
        return true;
    refuse(error_text);
    return false;
}

bool t_programmer_software::prepare_run(const QString &command_template, const t_command_values &values,
                                                 const QString &programmer_path, const QString &content,
                                                 const QString &file_name)
{
    m_process.set_on_line(m_on_output);
    m_process.set_on_command(m_on_command);
    std::optional<QStringList> arguments = make_arguments(command_template, values);
    // The || chain short-circuits: arguments are made, checked against the port (empty when none
    // is set), file and folder, then the executable is located, and the file is written last, only
    // when everything else passed.
    if (!arguments || !check_arguments(*arguments, {values.com_port.value_or(QString()), file_name, programmer_path})
        || !locate(programmer_path) || !write_content(content, file_name))
        return false;
    // The arguments are stored only after every check passed.
    m_arguments = std::move(*arguments);
    set_programmer_working_folder(m_process, programmer_path);
    return true;
}

void t_programmer_software::cancel()
{
    // The flag is set before terminating, so a run that has not started yet returns -1 without
    // starting; nothing in this class clears it again.
    m_cancelled = true;
    m_process.terminate();
}

int t_programmer_software::run()
{
    if (m_cancelled)
        return -1;
    // Window messages are processed while the process waits, which is how a Stop click reaches
    // cancel during execute_piped.
    m_process.set_on_idle([] { QCoreApplication::processEvents(); });
    m_process.execute_piped(m_program, m_arguments);
    return m_process.exit_code();
}

int t_programmer_software::refuse(const QString &text) const
{
    ui_services().beep();
    ui_services().show_information(text);
    if (m_on_refusal)
        m_on_refusal(text);
    // Always -1, so a caller can return the result of refuse directly as its exit code.
    return -1;
}

void t_programmer_software::adjust_preview_values(t_command_values &) const {}

QString t_programmer_software::command_preview(const t_upload_host &host, int memory_type,
                                               const t_programmer &programmer, const t_soap_target &target) const
{
    const t_board *board = find_target_board(host.catalogue(), target);
    if (!board)
        return QString();
    // The row may be missing; the preview then fills an empty template instead of failing.
    const t_programmer_flags *row = programmer.settings()->find_by_memory_type(memory_type, board->architecture());

    t_command_values values;
    values.fill_fields = field_filler(*board);
    if (is_valid_port_name(target.upload_port))
        values.com_port = command_port(target.upload_port);
    values.file_name = get_upload_filename(host);
    QString folder;
    QString ignored;
    // A refused folder leaves folder empty and programmer_path unset; the reason is dropped
    // because a preview shows no message.
    if (programmer_folder(host.tools_folder(), programmer.exe_path(), folder, ignored))
        values.programmer_path = folder;
    adjust_preview_values(values);

    QString program = find_program(folder);
    // Without a found executable the preview still shows a command, naming the executable inside
    // the programmer's folder.
    if (program.isEmpty())
        program = QDir(folder).filePath(get_exe_name());
    return command_display_text(program, fill_command_template(row ? row->flags() : QString(), values));
}
