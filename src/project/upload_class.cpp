#include "upload_class.h"

#include "bootloader_library.h"
#include "command_template.h"
#include "programmer_folder.h"
#include "target_output.h"
#include "tool_port.h"
#include "upload_host.h"

#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmer_lists.h"
#include "model/catalogue/programmers.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QCoreApplication>
#include <QDir>

t_upload_class::t_upload_class(t_upload_host &host)
    : m_host(host)
{}

int t_upload_class::run(t_soap_target &target, const QString &memory_name)
{
    m_target = &target;
    m_memory_name = memory_name;
    select_memory();
    if (!resolve_bootloader())
        return -1;
    return call_bootloader_dll();
}

void t_upload_class::select_memory()
{
    m_command_line.clear();
    m_environment = nullptr;
    m_board = nullptr;
    m_programmer = nullptr;
    m_output_content = nullptr;
    m_memory_type = 0;
    const qsizetype memory = t_programmer_flags::memory_names().indexOf(m_memory_name);
    if (memory < 0)
        return;
    m_memory_type = int(memory);
    m_output_content = find_output_content(*m_target, m_memory_type);
}

bool t_upload_class::resolve_bootloader()
{
    const t_installed_data *catalogue = m_host.catalogue();
    if (!catalogue)
        throw t_error(QStringLiteral("The server's catalogue is not loaded."));
    m_board = static_cast<const t_board *>(catalogue->boards()->find_by_key(m_target->object_field_board->key));
    m_environment = m_board->architecture();
    m_template.clear();
    m_programmer_folder.clear();
    m_port.clear();
    if (m_environment && m_environment->programmers()->count() > 0) {
        m_programmer = m_board->programmer();
        QString error_text;
        if (m_programmer && !::programmer_folder(m_host.tools_folder(), m_programmer->exe_path(), m_programmer_folder,
                                                 error_text))
            return refuse(error_text);
    }
    const t_programmer_flags *row =
        m_programmer ? m_programmer->settings()->find_by_memory_type(m_memory_type, m_environment) : nullptr;
    if (row)
        m_template = row->flags();
    if (m_template.contains(QLatin1String("COM_PORT")) && m_target->upload_port.isEmpty())
        return refuse(QStringLiteral("Please select a COM port before uploading."));
    // The board's field values, then its device's, as on the programmer tool's road. The library
    // parts the template into arguments again: each value stays inside the argument it fills.
    try {
        m_template = fill_each_argument(m_template, field_filler(*m_board));
    } catch (const t_error &error) {
        return refuse(error.text());
    }
    if (m_programmer)
        m_command_line = QDir(m_programmer_folder).filePath(m_programmer->exe_name()) + QLatin1Char(' ') + m_template;
    if (!m_environment || !m_programmer)
        return false;
    // Without a row for the memory there is no command to run: the tool would run without the
    // upload's arguments.
    if (!row)
        return refuse(QStringLiteral("Programmer settings could not be located"));
    if (!m_output_content)
        return refuse(no_output_text(m_memory_type));
    // The library's tool is given the device the port was checked as.
    const t_tool_port port = tool_port(m_target->upload_port);
    if (!port.refusal.isEmpty())
        return refuse(port.refusal);
    m_port = port.device;
    return true;
}

bool t_upload_class::refuse(const QString &text)
{
    ui_services().show_information(text);
    m_host.begin_output_section(text);
    return false;
}

int t_upload_class::call_bootloader_dll()
{
    if (!load_bootloaders_dll()) {
        ui_services().show_error(QStringLiteral("Could not load library : \r\n") + bootloader_library::file());
        return -1;
    }
    // The tool's command and output go to the window as they come, and the window works on
    // while the tool runs, so that Stop (which clears the host's continue flag) can end it. A
    // library that reports nothing while it runs, and an upload it refuses before a tool starts,
    // show what the library tells afterwards.
    bool reported = false;
    const bootloader_library::t_watch watch{
        [this, &reported](const QString &command) {
            reported = true;
            m_host.begin_output_section(command);
        },
        [this](const QString &line) { m_host.add_output_line(line); },
        [this] {
            QCoreApplication::processEvents();
            return !m_host.do_continue();
        }};
    const int result = bootloader_library::execute2(m_template, m_programmer_folder, m_port,
                                                    m_host.upload_file_name(), m_output_content->content,
                                                    m_programmer->key(), watch);
    if (!reported) {
        // A library that started nothing tells why: the reason heads the section.
        const QString command = bootloader_library::get_command();
        m_host.begin_output_section(command.isEmpty() ? bootloader_library::get_output() : command);
        if (!command.isEmpty())
            m_host.add_output_line(bootloader_library::get_output());
    }
    return result;
}

int upload_with_bootloader(t_upload_host &host, t_soap_target &target, const QString &memory_name)
{
    t_upload_class upload(host);
    return upload.run(target, memory_name);
}

int upload_memory(t_upload_host &host, t_soap_target &target, const QString &memory_name)
{
    const t_board *board = find_target_board(host.catalogue(), target);
    const QString board_name = board ? board->name() : QString();
    host.task_begin(QStringLiteral("Uploading Memory : ") + board_name + QStringLiteral(" , ") + memory_name, 1);
    host.subtask_begin(board_name, 1);
    host.set_busy(true);
    host.set_continue(true);
    int result = -1;
    try {
        result = upload_with_bootloader(host, target, memory_name);
    } catch (const t_error &error) {
        ui_services().show_exception(error.text());
    }
    host.task_result(result == 0);
    host.task_end();
    host.set_busy(false);
    return result;
}

bool has_output_memory(const t_soap_target &target, const QString &memory_name)
{
    const int memory = memory_name.toLower() == QLatin1String("program") ? om_program : om_eeprom;
    return find_output_content(target, memory) != nullptr;
}
