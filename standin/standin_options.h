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

std::string standin_usage();

} // namespace standin
