#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One upload through the bootloader library, from its texts to the tool's exit status.
struct t_tool_upload_request
{
    QString command_template;
    QString programmer_folder;
    QString port;
    QString upload_file_name;
    QString content;
    QString programmer_key;
};

struct t_tool_upload_result
{
    int status = 0;
    QString command;
    QStringList output;
};

// What the caller is told while the tool runs; any may be empty.
struct t_tool_upload_watch
{
    std::function<void(const QString &command)> on_command;
    std::function<void(const QString &line)> on_line;
    // Between polls; true ends the tool.
    std::function<bool()> on_idle;
};

// Checks the request, writes the content to the upload file and runs the tool; nothing is
// written when the request is refused, and the tool never runs when the file was not written.
t_tool_upload_result run_tool_upload(const t_tool_upload_request &request, const t_tool_upload_watch &watch = {});
