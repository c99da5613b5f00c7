#pragma once

#include "build_sandbox.h"

#include "standin/catalogue/toolchain.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Compile options for the files of one type: option text as the build options give it.
struct t_file_type_options
{
    QString file_type_key;
    QString options;
};

// Build options of a project and a target: the texts of the service's defined-build record.
// Option texts may hold several options separated by blanks and board placeholders.
struct t_build_options
{
    QList<t_file_type_options> file_options;
    QStringList defines;
    QStringList compiler_includes;
    QStringList link_includes;
    QStringList link_options;

    void append(const t_build_options &other);
};

struct t_build_request
{
    QString work_folder;  // the project's folder: file names are relative to it
    QString build_folder; // objects and outputs; empty: ".build/<board key>" in the work folder
    t_toolchain toolchain;
    t_build_options options;
    QString file_name;      // compile, preprocess and syntax check: the file (separators "\" or "/")
    QStringList file_names; // link: the project's files; those no compile action takes are skipped
    int time_limit_ms = 60000;
    t_build_sandbox sandbox = t_build_sandbox::direct();

    QString effective_build_folder() const;
};

// One program run (or one refusal before a run): what the client shows as an execution.
struct t_tool_run
{
    QString name;
    QString command;
    QStringList std_out;
    QStringList std_error;
};

struct t_build_result
{
    bool ok = false;
    QList<t_tool_run> runs;
    QString text;                   // preprocess: the preprocessed source
    QMap<int, QByteArray> outputs;  // link: the output bytes per t_output_memory_type

    QStringList std_out() const;   // the lines of every run, in order
    QStringList std_error() const;
};
