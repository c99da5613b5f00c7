#pragma once

#include "command_template.h"
#include "piped_process.h"
#include "serial_touch.h"
#include "upload_arguments.h"

#include <QString>
#include <QStringList>

#include <optional>

class t_board;
class t_programmer;
class t_programmer_flags;
class t_soap_target;
class t_soap_target_output_content;
class t_upload_host;

// A programmer tool: writes an output of a built target into a board by running an external
// program as a child process (TPipedProcess), its output going to the project window. The
// catalogue's programmer key chooses the tool class (create_programmer).
//
// Two kinds: template tools take the command template that the upload has prepared
// (run_with_template) and settings tools look their template up in the programmer's settings
// rows (upload_output). The upload calls both on every tool; each tool works in one of them.
//
// A tool refuses (beep, information window, its refusal callback, result -1, nothing run) when
// its command cannot be made, holds an argument an upload does not need (upload_arguments.h)
// or its file cannot be written; it never runs on a stale file. A tool runs in the programmer's
// folder.
class t_programmer_software
{
public:
    using t_text_callback = TPipedProcess::t_text_callback;

    t_programmer_software();
    virtual ~t_programmer_software();
    t_programmer_software(const t_programmer_software &) = delete;
    t_programmer_software &operator=(const t_programmer_software &) = delete;

    // The tool's output lines and the command line of each run.
    void set_on_output(t_text_callback on_output) { m_on_output = std::move(on_output); }
    void set_on_command(t_text_callback on_command) { m_on_command = std::move(on_command); }
    // Why the tool runs nothing (the upload shows it under its item).
    void set_on_refusal(t_text_callback on_refusal) { m_on_refusal = std::move(on_refusal); }
    void set_serial_touches(t_serial_touches touches) { m_touches = std::move(touches); }

    // Both take the port as the device the upload checked it as (tool_port): that device fills
    // "$(COM_PORT)", and the serial touches open it.
    //
    // Template tools: the template with the catalogue's field values filled in; the port,
    // programmer path and file name are filled into its arguments here. The content (a byte
    // list) is written to the file, then the tool runs. The result is the tool's exit status.
    virtual int run_with_template(const QString &command_template, const QString &programmer_path,
                                  const QString &content, const QString &file_name, const QString &port) = 0;
    // Settings tools: the template of the programmer's row for the memory, filled and run.
    virtual int upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                              const t_soap_target &target, const QString &port) = 0;

    // The executable the tool runs, found in the programmer's folder or on PATH.
    virtual QString get_exe_name() const = 0;
    // The file the tool's "$(FILENAME)" names: the project's cache file.
    virtual QString get_upload_filename(const t_upload_host &host) const;
    // The command line the tool would run for the memory, for the targets panel; empty when the
    // target's board is not in the catalogue.
    virtual QString command_preview(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                                    const t_soap_target &target) const;

    // Terminates a running tool and everything it started; the run ends with exit code -1, and
    // a tool that runs several commands starts none after it.
    void cancel();
    bool is_running() const { return m_process.is_running(); }

protected:
    // What a settings tool looks up before it runs: the programmer's folder, the target's
    // board, the programmer's row for the memory and the target's output. False, after a
    // message, when one of them is missing.
    bool setup(const t_upload_host &host, int memory_type, const t_programmer &programmer,
               const t_soap_target &target);

    // Values that fill the board's and its device's field values (of the board setup found)
    // into each argument.
    t_command_values board_values() const;
    // The template split into arguments and filled; none, after a message, when a value is
    // refused.
    std::optional<QStringList> make_arguments(const QString &command_template, const t_command_values &values) const;
    // The executable in the programmer's folder, else on PATH; empty when it is nowhere.
    virtual QString find_program(const QString &programmer_path) const;
    virtual QString program_not_found_text(const QString &programmer_path) const;
    // Finds the executable; false after a message when it is nowhere. The system's avrdude gets
    // its configuration where the catalogue's templates name it (link_system_tool_configuration).
    bool locate(const QString &programmer_path);
    // Writes the content to the file; false after a message when it could not be written.
    bool write_content(const QString &content, const QString &file_name) const;
    // The arguments must be what an upload needs of the tool (upload_arguments_refusal); a tool
    // that takes only some argument lists checks them further. False after a message.
    virtual bool check_arguments(QStringList &arguments, const t_upload_bounds &bounds) const;
    // make_arguments, check_arguments, locate and write_content: the command of the next run,
    // in the programmer's folder. The port that fills the template is the one the upload checked.
    bool prepare_run(const QString &command_template, const t_command_values &values,
                              const QString &programmer_path, const QString &content, const QString &file_name);

    // Runs the program with the arguments to its end, processing window messages meanwhile, so
    // that Stop can reach cancel. The result is the exit status, -1 when it did not start, ran
    // out of time or was stopped.
    int run();
    int refuse(const QString &text) const;

    // The values of the command preview; a tool that fills differently changes them.
    virtual void adjust_preview_values(t_command_values &values) const;

    TPipedProcess &process() { return m_process; }
    const t_serial_touches &touches() const { return m_touches; }

    // The command of the next run.
    QString m_program;
    QStringList m_arguments;

    // What setup found.
    QString m_programmer_path;
    const t_board *m_board = nullptr;
    const t_programmer_flags *m_settings_row = nullptr;
    const t_soap_target_output_content *m_output_content = nullptr;

private:
    TPipedProcess m_process;
    t_serial_touches m_touches = real_serial_touches();
    t_text_callback m_on_output;
    t_text_callback m_on_command;
    t_text_callback m_on_refusal;
    bool m_cancelled = false;
};
