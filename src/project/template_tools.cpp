/*
 * Implements the template tools. run_with_template fills the template's values with
 * template_values, which subclasses extend. It then prepares the command with prepare_run and
 * hands it to run_prepared, the hook each tool overrides to add steps around run. dude and bossac
 * touch the port at 1200 baud before the run and open and close it afterwards; dfu-util first
 * resets the board with DTR and its reset text; winbatch starts its script detached; galileo lets
 * the shell run only a script inside the programmer folder. A port that is not a valid port name
 * is never touched.
 */
#include "template_tools.h"

#include "port_name.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// The device file of a port for the serial touches; none for a port that is no port name, so
// a touch never opens a file the user did not name as a port.
std::optional<QString> touch_path(const QString &port)
{
    // A name that fails is_valid_port_name skips the touch but still lets the tool run, unlike a
    // named path that turns out not to be a serial port.
    if (!is_valid_port_name(port))
        return std::nullopt;
    return port_device_path(port);
}

} // namespace

// ---- Shared ----

int t_template_programmer::run_with_template(const QString &command_template, const QString &programmer_path,
                                             const QString &content, const QString &file_name, const QString &port)
{
    if (!prepare_run(command_template, template_values(programmer_path, file_name, port), programmer_path, content,
                     file_name))
        return -1;
    return run_prepared(port);
}

int t_template_programmer::upload_output(const t_upload_host &, int, const t_programmer &, const t_soap_target &,
                                         const QString &)
{
    // Template tools do their work through run_with_template, so upload_output does nothing and
    // reports 0.
    return 0;
}

t_command_values t_template_programmer::template_values(const QString &programmer_path, const QString &file_name,
                                                        const QString &port) const
{
    t_command_values values;
    values.com_port = port;
    values.programmer_path = programmer_path;
    values.file_name = file_name;
    return values;
}

int t_template_programmer::run_prepared(const QString &)
{
    // The default hook runs the prepared command without touching the port.
    return run();
}

int t_template_programmer::run_touched(const QString &port)
{
    const std::optional<QString> device = touch_path(port);
    // Only not_a_serial_port stops the upload; not_opened (no board plugged in) still runs the
    // tool.
    if (device && touches().touch_at_1200_baud(*device) == t_touch_result::not_a_serial_port)
        return refuse(not_a_serial_port_text(port));
    const int result = run();
    // The port is opened and closed after the run only if it was touched before it; the result of
    // that step is ignored and the tool's result is returned.
    if (device)
        touches().open_and_close_port(*device);
    return result;
}

// ---- dude ----

int t_programmer_dude::upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                                     const t_soap_target &target, const QString &)
{
    // Only setup happens here, giving 0 on success and -1 on failure; no command is started.
    return setup(host, memory_type, programmer, target) ? 0 : -1;
}

QString t_programmer_dude::get_exe_name() const
{
    return QStringLiteral("avrdude");
}

int t_programmer_dude::run_prepared(const QString &port)
{
    return run_touched(port);
}

// ---- bossac ----

QString t_programmer_bossac::get_exe_name() const
{
    return QStringLiteral("bossac");
}

int t_programmer_bossac::run_prepared(const QString &port)
{
    return run_touched(port);
}

// ---- galileo ----

QString t_programmer_galileo::get_exe_name() const
{
    return QStringLiteral("bash");
}

bool t_programmer_galileo::check_arguments(QStringList &arguments, const t_upload_bounds &bounds) const
{
    const QString &programmer_path = bounds.programmer_folder;
    // Canonical paths resolve links and "..": with folder /opt/p, the argument "../x.sh" resolves
    // to /opt/x.sh and is refused.
    const QString folder = QFileInfo(programmer_path).canonicalFilePath();
    const QString given = arguments.value(0);
    const QFileInfo script(QDir(programmer_path).absoluteFilePath(given));
    const QString path = script.canonicalFilePath();
    // The trailing "/" stops a sibling such as /opt/p2 from passing as inside /opt/p; a missing
    // script or folder canonicalises to empty and fails as well.
    if (given.isEmpty() || folder.isEmpty() || !script.isFile() || !path.startsWith(folder + QLatin1Char('/'))) {
        refuse(QStringLiteral("The shell tool runs only a script of the programmer's folder \"%1\", not \"%2\".")
                   .arg(programmer_path, given));
        return false;
    }
    // The first argument is replaced by its resolved path, so the shell runs exactly the file that
    // was checked, and then the base checks run.
    arguments.first() = path;
    return t_template_programmer::check_arguments(arguments, bounds);
}

// ---- dfutil ----

t_programmer_dfutil::t_programmer_dfutil(QByteArray reset_text)
    : m_reset_text(std::move(reset_text))
{}

QString t_programmer_dfutil::get_exe_name() const
{
    return QStringLiteral("dfu-util");
}

int t_programmer_dfutil::run_prepared(const QString &port)
{
    const std::optional<QString> device = touch_path(port);
    // As in run_touched, only a path that is not a serial port refuses the run; reset_with_dtr
    // returns before the tool starts, and the port is not opened again afterwards.
    if (device && touches().reset_with_dtr(*device, m_reset_text) == t_touch_result::not_a_serial_port)
        return refuse(not_a_serial_port_text(port));
    return run();
}

// ---- mspdebug ----

QString t_programmer_mspdebug_tilib::get_exe_name() const
{
    return QStringLiteral("mspdebug");
}

t_command_values t_programmer_mspdebug_tilib::template_values(const QString &programmer_path,
                                                              const QString &file_name, const QString &port) const
{
    t_command_values values = t_template_programmer::template_values(programmer_path, file_name, port);
    // Real runs set mspdebug_lib here and previews set it in adjust_preview_values, so the two
    // commands match.
    values.mspdebug_lib = true;
    return values;
}

void t_programmer_mspdebug_tilib::adjust_preview_values(t_command_values &values) const
{
    values.mspdebug_lib = true;
}

// ---- winbatch ----

QString t_programmer_winbatch::get_exe_name() const
{
    return QStringLiteral("winbatch.sh");
}

int t_programmer_winbatch::run_prepared(const QString &)
{
    // On its own: a session and process group of its own, no pipes, standard input empty.
    QProcess script;
    script.setProgram(m_program);
    script.setArguments(m_arguments);
    script.setStandardInputFile(QProcess::nullDevice());
    // The script runs in its own folder.
    script.setWorkingDirectory(QFileInfo(m_program).absolutePath());
    // startDetached returns without waiting, so 0 means only that the script started; its exit
    // status is never seen.
    if (!script.startDetached())
        return refuse(QStringLiteral("Execute Error: ") + script.errorString());
    return 0;
}

QString t_programmer_winbatch::find_program(const QString &programmer_path) const
{
    // winbatch.sh is looked for only in the programmer folder; a file there that is not executable
    // counts as not found.
    const QFileInfo script(QDir(programmer_path), get_exe_name());
    return script.isFile() && script.isExecutable() ? script.absoluteFilePath() : QString();
}

QString t_programmer_winbatch::program_not_found_text(const QString &programmer_path) const
{
    return QStringLiteral("The batch script \"%1\" is not in \"%2\".").arg(get_exe_name(), programmer_path);
}
