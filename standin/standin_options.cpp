/*
 * Parses the standin's command line into a t_standin_options or a t_backup_command, and holds the
 * usage text. parse_backup_command first looks for --backup anywhere; only if it is there does it
 * demand strict option–value pairs. parse_standin_options walks the arguments once: flags stand
 * alone, each other option consumes the next argument, and later repeats override earlier ones.
 * The tester password is settled after the loop, from the named file or else the environment.
 */
#include "standin_options.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace standin {
namespace {

// An unopenable or empty file answers false, while an empty first line answers true with an empty
// text. A trailing carriage return is dropped so that a file with CRLF endings gives the same
// password.
bool read_first_line(const std::string &path, std::string &line)
{
    std::ifstream file(path);
    if (!file || !std::getline(file, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace

std::string standin_usage()
{
    return "usage: nuvel_standin [--port N] [--address A] [--http] [--data DIR]\n"
           "                     [--implementation NAME] [--data-version V] [--password-file FILE]\n"
           "                     [--administrator NAME] [--sandbox PROGRAM] [--accept-unsandboxed-builds]\n"
           "Members register from the IDE; the passwords the server would mail them are kept in\n"
           "DIR/outbox. DIR defaults to ~/.local/share/quorbix_ide/nuvel_server. With a password\n"
           "from --password-file or NUVEL_STANDIN_PASSWORD the member \"tester\" is made too.\n"
           "On loopback (the default address) the first member registered is the administrator;\n"
           "on any other address only the member named by --administrator is. Builds run in the\n"
           "bubblewrap sandbox (--sandbox, default bwrap); where it cannot start, a server on\n"
           "loopback builds without it and any other refuses to build unless started with\n"
           "--accept-unsandboxed-builds.\n"
           "\n"
           "       nuvel_standin --backup FILE [--data DIR]\n"
           "asks the server running on DIR for a consistent copy of its database and writes it to\n"
           "FILE (which must not exist); keep it with a copy of DIR/members.\n";
}

bool parse_backup_command(const std::vector<std::string> &arguments, t_backup_command &command, bool &asked,
                          std::string &error)
{
    asked = false;
    // Every argument is checked, even one standing in a value's place. Without --backup the answer
    // is true and command is left untouched.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--backup")
            asked = true;
    }
    if (!asked)
        return true;
    // Stepping by two requires option–value pairs. "--data D --backup F" fills both fields,
    // "--backup F --http" fails on --http, and a missing or empty value fails. A repeated option
    // keeps its last value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string &option = arguments[i];
        if (option != "--backup" && option != "--data") {
            error = "--backup takes only --data beside it, not " + option;
            return false;
        }
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            error = option + " needs a value";
            return false;
        }
        (option == "--backup" ? command.file : command.data_folder) = arguments[i + 1];
    }
    return true;
}

bool parse_standin_options(const std::vector<std::string> &arguments, t_standin_options &options,
                           std::string &error)
{
    std::string password_file;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        // Flags take no value, so repeating one changes nothing.
        if (option == "--http" || option == "--accept-unsandboxed-builds") {
            (option == "--http" ? options.http : options.accept_unsandboxed_builds) = true;
            continue;
        }
        const bool takes_value = option == "--port" || option == "--address" || option == "--data"
                                 || option == "--implementation" || option == "--data-version"
                                 || option == "--password-file" || option == "--administrator"
                                 || option == "--sandbox";
        if (!takes_value) {
            error = "unknown option " + option;
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = option + " needs a value";
            return false;
        }
        // Pre-incrementing consumes the value so it is never read as an option. A value that looks
        // like an option is still taken: "--address --http" sets the address to "--http".
        const std::string &value = arguments[++i];
        if (option == "--port") {
            int port = -1;
            // from_chars accepts no leading '+' or whitespace. The end check rejects trailing text
            // such as "80x", and port 0 passes the range test.
            auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (failure != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
                error = "--port needs a number from 0 to 65535, not " + value;
                return false;
            }
            options.port = port;
        } else if (option == "--address") {
            options.address = value;
        } else if (option == "--data") {
            options.data_folder = value;
        } else if (option == "--implementation") {
            options.identity.implementation_name = value;
        } else if (option == "--data-version") {
            int version = -1;
            auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), version);
            if (failure != std::errc() || end != value.data() + value.size() || version < 0) {
                error = "--data-version needs a whole number from 0 to 2147483647, not " + value;
                return false;
            }
            // The number is only checked; the text is stored as given, so "007" stays "007" rather
            // than becoming 7.
            options.identity.data_version = value;
        } else if (option == "--administrator") {
            options.administrator = value;
        } else if (option == "--sandbox") {
            options.sandbox_program = value;
        } else {
            // Only --password-file reaches here. An empty value leaves password_file empty, so the
            // environment variable is used as if no file were named.
            password_file = value;
        }
    }
    // A named file takes precedence over NUVEL_STANDIN_PASSWORD, and failing to read it is an
    // error. With neither a file nor the variable, tester_password keeps whatever it already held.
    if (!password_file.empty()) {
        if (!read_first_line(password_file, options.identity.tester_password)) {
            error = "cannot read the password file " + password_file;
            return false;
        }
    } else if (const char *password = std::getenv("NUVEL_STANDIN_PASSWORD")) {
        options.identity.tester_password = password;
    }
    return true;
}

} // namespace standin
