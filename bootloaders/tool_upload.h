#pragma once

#include <QString>
#include <QStringList>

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

// Checks the request, writes the content to the upload file and runs the tool; nothing is
// written when the request is refused, and the tool never runs when the file was not written.
t_tool_upload_result run_tool_upload(const t_tool_upload_request &request);
