/*
 * Implements the uploads of the settings tools. Each one first calls setup with the host, memory,
 * programmer and target, and reads m_settings_row, m_output_content, m_programmer_path and m_board
 * only after setup succeeds. avrdude fills the board's values with the port, upload file and
 * programmer path, then calls prepare_run and run. atprogram prepares a separate erase command and
 * runs it before the programming command. The PC console program uses no template: it writes the
 * output into the cache folder and runs that file.
 */
#include "settings_tools.h"

#include "upload_file.h"
#include "upload_host.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/programmers.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QFile>

int t_settings_programmer::run_with_template(const QString &, const QString &, const QString &, const QString &,
                                             const QString &)
{
    // Settings tools do their work in upload_output, so a template run does nothing and reports 0.
    return 0;
}

// ---- avrdude ----

int t_avrdude_settings_programmer::upload_output(const t_upload_host &host, int memory_type,
                                                 const t_programmer &programmer, const t_soap_target &target,
                                                 const QString &port)
{
    // -1 is the result of every refusal in this file; when setup fails, none of the members it
    // would fill are read.
    if (!setup(host, memory_type, programmer, target))
        return -1;
    const QString file_name = get_upload_filename(host);
    t_command_values values = board_values();
    values.com_port = port;
    values.file_name = file_name;
    values.programmer_path = m_programmer_path;
    // The command comes from the settings row's flags; prepare_run also gets the output bytes and
    // the file name they are written to.
    if (!prepare_run(m_settings_row->flags(), values, m_programmer_path, m_output_content->content, file_name))
        return -1;
    return run();
}

QString t_avrdude_settings_programmer::get_exe_name() const
{
    return QStringLiteral("avrdude");
}

QString t_avrdude_settings_programmer::get_upload_filename(const t_upload_host &host) const
{
    return with_hex_extension(host.upload_file_name());
}

// ---- atprogram ----

int t_programmer_atprogram_avrispmk2::upload_output(const t_upload_host &host, int memory_type,
                                                    const t_programmer &programmer, const t_soap_target &target,
                                                    const QString &)
{
    // The question comes before setup, so declining costs no lookup and returns -1 like any other
    // refusal.
    if (!ui_services().confirm(QStringLiteral("Warning: Completely erase chip - including any bootloader?")))
        return -1;
    if (!setup(host, memory_type, programmer, target))
        return -1;
    // The erase is filled with the board's values only; it names no port and no file.
    t_command_values erase_values;
    // Only the board's fields are substituted; erase_values sets no port, file or programmer path,
    // so the erase command can name none of them.
    erase_values.fill_fields = [this](const QString &argument) {
        return m_board->field_values()->substitute_fields(argument);
    };
    std::optional<QStringList> erase =
        make_arguments(QStringLiteral(" -t avrispmk2  -d $(_BOARD_build_mcu) -i isp chiperase"), erase_values);
    const QString file_name = get_upload_filename(host);
    t_command_values values = board_values();
    values.file_name = file_name;
    values.programmer_path = m_programmer_path;
    // The erase is checked against bounds that give only the programmer path; a failed check or a
    // failed preparation stops both commands.
    if (!erase || !check_arguments(*erase, {QString(), QString(), m_programmer_path})
        || !prepare_run(m_settings_row->flags(), values, m_programmer_path, m_output_content->content, file_name))
        return -1;
    // prepare_run left the programming arguments in m_arguments; they are saved, swapped for the
    // erase arguments for one run, then put back.
    const QStringList program = m_arguments;
    m_arguments = *erase;
    run(); // the programming runs whatever the erase gave
    m_arguments = program;
    // The upload's result is that of the programming run; the erase run's result is dropped.
    return run();
}

QString t_programmer_atprogram_avrispmk2::get_exe_name() const
{
    return QStringLiteral("atprogram");
}

QString t_programmer_atprogram_avrispmk2::get_upload_filename(const t_upload_host &host) const
{
    return with_hex_extension(host.upload_file_name());
}

void t_programmer_atprogram_avrispmk2::adjust_preview_values(t_command_values &values) const
{
    // Clearing com_port keeps the preview equal to the real command, whose values never set a
    // port.
    values.com_port.reset(); // atprogram's template never gets a port
}

// ---- a program for this PC ----

int t_programmer_exec_ide_console::upload_output(const t_upload_host &host, int memory_type,
                                                 const t_programmer &programmer, const t_soap_target &target,
                                                 const QString &)
{
    if (!setup(host, memory_type, programmer, target))
        return -1;
    QString error_text;
    // The cache folder must exist and pass is_private_folder before an executable is written into
    // it; refuse shows the text of either failure.
    if (!ensure_cache_folder(host, error_text) || !is_private_folder(cache_folder(host), error_text))
        return refuse(error_text);
    const QString file_name = cache_file_path(host);
    if (!write_content(m_output_content->content, file_name))
        return -1;
    // Only the owner gets read, write and execute; group and others get no permission.
    if (!QFile::setPermissions(file_name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return refuse(QStringLiteral("Cannot make %1 executable.").arg(file_name));
    // m_program is set directly and the arguments are cleared, so run executes the written output
    // itself, with no tool and no time limit.
    process().set_no_timeout(true);
    m_program = file_name;
    m_arguments.clear();
    return run();
}

QString t_programmer_exec_ide_console::get_exe_name() const
{
    return QString();
}

QString t_programmer_exec_ide_console::command_preview(const t_upload_host &host, int, const t_programmer &,
                                                       const t_soap_target &) const
{
    // The preview shows the same cache file path that upload_output writes and runs, with no
    // arguments.
    return command_display_text(cache_file_path(host), QStringList());
}
