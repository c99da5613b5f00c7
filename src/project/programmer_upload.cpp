/*
 * Runs an upload through a programmer tool and the related panel actions. upload_with_programmer
 * checks the cache folder, board and port before opening a task. It then creates the tool for the
 * programmer's key, routes the tool's command, output and refusal to the host and calls both of
 * the tool's entry points. t_upload_task ties the host's busy state, the task and the
 * m_running/m_executing members to one scope, so each return and exception path clears them.
 * stop_execution reads those two members to choose between cancelling a tool, telling the
 * bootloader library to stop, or beeping.
 */
#include "programmer_upload.h"

#include "command_template.h"
#include "create_programmer.h"
#include "programmer_folder.h"
#include "programmer_software.h"
#include "target_output.h"
#include "tool_port.h"
#include "upload_class.h"
#include "upload_host.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/programmers.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QDir>
#include <QProcess>
#include <QScopedValueRollback>

namespace {

// Refusals before the task exists only beep and show the text; nothing is added under an item.
void refuse(const QString &text)
{
    ui_services().beep();
    ui_services().show_information(text);
}

// The upload's task with its one item; ends both and clears the upload's state however the
// upload ends. The item fails unless the tool was seen to succeed.
class t_upload_task
{
public:
    // References to the upload's members are held so the destructor can reset them however the
    // scope is left.
    t_upload_task(t_upload_host &host, const QString &board_name, t_programmer_software *&running, bool &executing)
        : m_host(host)
        , m_running(running)
        , m_executing(executing)
    {
        m_host.set_busy(true);
        m_host.task_begin(QStringLiteral("Uploading Target : ") + board_name, 1);
        m_host.subtask_begin(board_name, 1);
    }
    // Teardown reverses the constructor: the item's result, the task's end, then busy off; m_ok
    // stays false unless set_ok was called.
    ~t_upload_task()
    {
        m_running = nullptr;
        m_host.task_result(m_ok);
        m_host.task_end();
        m_host.set_busy(false);
        m_executing = false;
    }
    t_upload_task(const t_upload_task &) = delete;
    t_upload_task &operator=(const t_upload_task &) = delete;

    void set_ok(bool ok) { m_ok = ok; }

private:
    t_upload_host &m_host;
    t_programmer_software *&m_running;
    bool &m_executing;
    bool m_ok = false;
};

} // namespace

t_programmer_upload::t_programmer_upload(t_upload_host &host)
    : m_host(host)
{}

t_programmer_upload::~t_programmer_upload() = default;

void t_programmer_upload::upload_with_programmer(t_soap_target &target, const t_programmer &programmer,
                                                 const t_programmer_flags &settings_row)
{
    QString error_text;
    if (!ensure_cache_folder(m_host, error_text)) {
        refuse(error_text);
        return;
    }
    const t_board *board = find_target_board(m_host.catalogue(), target);
    if (!board) {
        refuse(QStringLiteral("The target board could not be located"));
        return;
    }
    // The port is asked for only when the template uses the port placeholder; a cancelled dialog
    // or a still empty port ends the upload before any task opens.
    if (settings_row.flags().contains(placeholder::com_port) && target.upload_port.isEmpty()) {
        ui_services().beep();
        if (!m_host.select_com_port(target) || target.upload_port.isEmpty())
            return;
    }

    // From here each return, including the refusals below, ends the task with a failed item
    // because m_ok is still false.
    t_upload_task task(m_host, board->name(), m_running, m_executing);
    m_host.set_continue(true);
    // From here on a refusal shows under the upload's item too.
    const auto refuse_in_item = [this](const QString &text) {
        refuse(text);
        m_host.begin_output_section(text);
    };
    try {
        // Every tool is given the device the port was checked as.
        const t_tool_port port = tool_port(target.upload_port);
        if (!port.refusal.isEmpty()) {
            refuse_in_item(port.refusal);
            return;
        }
        const t_soap_target_output_content *output = find_output_content(target, settings_row.memory_type());
        if (!output) {
            refuse_in_item(no_output_text(settings_row.memory_type()));
            return;
        }
        // A key with no tool only adds an output line; it neither beeps nor shows a window.
        const std::unique_ptr<t_programmer_software> tool = create_programmer(programmer.key());
        if (!tool) {
            m_host.add_output_line(QStringLiteral("No programmer tool for the key \"%1\".").arg(programmer.key()));
            return;
        }
        QString folder;
        if (!programmer_folder(m_host.tools_folder(), programmer.exe_path(), folder, error_text)) {
            refuse_in_item(error_text);
            return;
        }
        // The template tools are handed the template with the field values filled in, each
        // inside its argument.
        const QString text = fill_each_argument(settings_row.flags(), field_filler(*board));
        tool->set_on_command([this](const QString &command) { m_host.begin_output_section(command); });
        tool->set_on_output([this](const QString &line) { m_host.add_output_line(line); });
        tool->set_on_refusal([this](const QString &text) { m_host.begin_output_section(text); });
        if (m_touches)
            tool->set_serial_touches(*m_touches);
        // m_running is set before the tool runs, so stop_execution can cancel this tool while it
        // processes window messages.
        m_running = tool.get();
        m_executing = true;
        // Each tool works in one of the two; a tool that could not run, or whose run ended with
        // an exit code other than 0, fails the upload.
        const int templated = tool->run_with_template(text, folder, output->content, cache_file_path(m_host), port.device);
        // Both entry points are always called, and the item succeeds only when both return 0; for
        // example 0 from one and -1 from the other fails the item.
        const int set_up = tool->upload_output(m_host, settings_row.memory_type(), programmer, target, port.device);
        task.set_ok(templated == 0 && set_up == 0);
    } catch (const t_error &error) {
        // A t_error, for example from tool_port, shows under the item, and the task still ends as
        // failed.
        refuse_in_item(error.text());
    }
}

QString t_programmer_upload::get_programmer_command(const t_soap_target &target, const t_programmer &programmer,
                                                    const t_programmer_flags &settings_row) const
{
    const std::unique_ptr<t_programmer_software> tool = create_programmer(programmer.key());
    if (!tool)
        return QString();
    return build_programmer_command_preview(*tool, m_host, settings_row.memory_type(), programmer, target);
}

int t_programmer_upload::upload_memory(t_soap_target &target, const QString &memory_name)
{
    // The rollback restores the previous value when the library's upload returns, so
    // stop_execution meanwhile takes the m_executing branch.
    const QScopedValueRollback executing(m_executing, true);
    return ::upload_memory(m_host, target, memory_name);
}

void t_programmer_upload::stop_execution()
{
    // A running programmer tool is cancelled first; otherwise a library upload is stopped through
    // the host's continue flag; with neither, the click only beeps.
    if (m_running)
        m_running->cancel();
    else if (m_executing)
        m_host.set_continue(false); // the bootloader library ends its tool at its next poll
    else
        ui_services().beep();
}

void t_programmer_upload::start_simulator()
{
    const QString tools = m_host.tools_folder();
    if (tools.isEmpty()) {
        ui_services().show_exception(QStringLiteral("Cannot start the simulator: no tools folder is set (PATH_EXECUTE)."));
        return;
    }
    QProcess simulator;
    simulator.setProgram(QDir(tools).filePath(QStringLiteral("quorbix_simulator")));
    // The detached simulator gets the null device as standard input instead of sharing the IDE's.
    simulator.setStandardInputFile(QProcess::nullDevice());
    // Busy is shown only around the start call; the simulator is not waited for.
    m_host.set_busy(true);
    const bool started = simulator.startDetached();
    m_host.set_busy(false);
    // errorString gives QProcess's reason why the start failed.
    if (!started)
        ui_services().show_exception(
            QStringLiteral("Cannot start the simulator %1: %2").arg(simulator.program(), simulator.errorString()));
}
