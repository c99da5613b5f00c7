#pragma once

#include "project_cache.h"

#include <QString>

class t_installed_data;
class t_soap_target;

// What uploads need of the open project: the client's two local settings, the catalogue of the
// project's server, which project it is (for its local cache), the project window's output and
// task lines, the COM port choice, and the project's busy and continue flags. The open project
// implements it; tests give a fake.
class t_upload_host
{
public:
    virtual ~t_upload_host() = default;

    // The client root's tools folder (PATH_EXECUTE): programmers under "programmers", the local
    // project cache and the simulator.
    virtual QString tools_folder() const = 0;
    // The client root's upload file (UPLOAD_FILENAME): what the bootloader library and the
    // programmers that take their templates from the catalogue write.
    virtual QString upload_file_name() const = 0;
    // The catalogue of the project's server; none while it has none loaded.
    virtual t_installed_data *catalogue() const = 0;
    // The server, account, folder and document of the project.
    virtual t_project_cache_key cache_key() const = 0;

    // A new section of the output panel, headed by the text (a tool's command line).
    virtual void begin_output_section(const QString &text) = 0;
    // A line (or lines) of a tool's output in the output panel.
    virtual void add_output_line(const QString &text) = 0;
    virtual void task_begin(const QString &text, int step_count) = 0;
    // The upload's item in the task, and its end: the success mark, or the error mark and the
    // error picture for an upload that failed.
    virtual void subtask_begin(const QString &text, int step_count) = 0;
    virtual void task_result(bool ok) = 0;
    virtual void task_end() = 0;

    // The COM port choice for the target; true when the user chose a port.
    virtual bool select_com_port(t_soap_target &target) = 0;

    virtual void set_busy(bool busy) = 0;
    // Cleared by Stop: a build stops before its next step, the bootloader library's tool ends.
    virtual void set_continue(bool do_continue) = 0;
    virtual bool do_continue() const = 0;
};

// The project's folder and file in the local project cache.
QString cache_folder(const t_upload_host &host);
QString cache_file_path(const t_upload_host &host);
// Makes the folder, the user's alone, when it is missing. False with the reason.
bool ensure_cache_folder(const t_upload_host &host, QString &error_text);
