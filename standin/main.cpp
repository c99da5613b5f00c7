#include "standin_options.h"

#include "standin/storage/backup_channel.h"
#include "standin/service/standin_service.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string_view>
#include <vector>

namespace {

constexpr int unsaved_exit_code = 3;

// Asks the server running on the data folder for a copy of its database.
int run_backup(const standin::t_backup_command &command)
{
    const QString data_folder = QString::fromStdString(
        command.data_folder.empty() ? standin::default_data_folder() : command.data_folder);
    QString message;
    const bool written = standin::request_backup(data_folder, QString::fromStdString(command.file), message);
    std::fprintf(written ? stdout : stderr, "nuvel_standin: %s\n", message.toLocal8Bit().constData());
    return written ? 0 : 1;
}

} // namespace

// The stand-in build server as a program: serves until SIGINT or SIGTERM, or, asked for a
// backup, copies the running server's database. A server stopped without what it
// acknowledged on disk (its files were lost and could not be written back) exits with 3.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::printf("%s", standin::standin_usage().c_str());
            return 0;
        }
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    standin::t_backup_command backup;
    bool asked_for_backup = false;
    if (!standin::parse_backup_command(arguments, backup, asked_for_backup, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), standin::standin_usage().c_str());
        return 2;
    }
    if (asked_for_backup)
        return run_backup(backup);

    standin::t_standin_options options;
    if (!standin::parse_standin_options(arguments, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), standin::standin_usage().c_str());
        return 2;
    }

    // Block the stop signals before any thread starts, so only the sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    int first_data_counter = 1;
    try {
        first_data_counter = std::stoi(options.identity.data_version);
    } catch (const std::exception &) {
        std::fprintf(stderr, "nuvel_standin: --data-version takes a whole number\n");
        return 2;
    }
    const auto service = standin::start_standin_service(options, first_data_counter, error);
    if (!service) {
        std::fprintf(stderr, "nuvel_standin: %s\n", error.c_str());
        return 1;
    }
    std::printf("nuvel_standin \"%s\" listening on %s %s:%u\n", options.identity.implementation_name.c_str(),
                options.http ? "http" : "tcp", options.address.c_str(), static_cast<unsigned>(service->port()));
    std::printf("data folder: %s\n", service->options().data_folder.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stop_signals, &received);
    std::printf("nuvel_standin stopping\n");
    std::fflush(stdout);
    return service->finish() ? 0 : unsaved_exit_code;
}
