#pragma once

#include "standin_server.h"

#include <string>
#include <vector>

namespace standin {

// Reads the command line of nuvel_standin (arguments after the program name):
//   --port N  --address A  --http  --data DIR  --implementation NAME  --data-version V
//   --password-file FILE (first line: the test user's password)
//   --administrator NAME  --sandbox PROGRAM  --accept-unsandboxed-builds
// The environment variable NUVEL_STANDIN_PASSWORD gives the password when no file does.
// Answers false with an error text for an unknown option or a bad value.
bool parse_standin_options(const std::vector<std::string> &arguments, t_standin_options &options,
                           std::string &error);

// `--backup FILE [--data DIR]`: a run that asks the server running on the data folder for a
// copy of its database, written to FILE, instead of serving.
struct t_backup_command
{
    std::string file;
    std::string data_folder; // empty: the default one
};

// `asked` tells whether the arguments ask for a backup, which then fills `command`. A backup
// takes only --data beside it: false with an error text for anything else.
bool parse_backup_command(const std::vector<std::string> &arguments, t_backup_command &command, bool &asked,
                          std::string &error);

std::string standin_usage();

} // namespace standin
