#include "nuvel_library.h"

#include "standin/catalogue/fixture_catalogue.h"
#include "standin/storage/data_folder_lock.h"
#include "standin/storage/private_files.h"
#include "standin/service/catalogue_store.h"
#include "standin/service/standin_service.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct t_library_state
{
    std::mutex mutex;
    std::unique_ptr<standin::t_standin_service> service;
    std::string text;
    std::string hugged;
};

t_library_state &state()
{
    static t_library_state instance;
    return instance;
}

void stop_locked(t_library_state &s)
{
    if (!s.service)
        return;
    s.service->stop();
    s.service.reset();
}

// The data folder the library's server keeps its data in, running or not.
QString data_folder()
{
    return QString::fromStdString(standin::default_data_folder());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int start(const char *implementation_name, const char *address, int port,
                                                 int)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    if (s.service && s.service->is_running()) {
        s.text = "the server is already running";
        return 1;
    }
    // The members, folders and projects live in the default data folder.
    standin::t_standin_options options;
    options.address = address && *address ? address : "127.0.0.1";
    options.port = port;
    options.identity.implementation_name = implementation_name ? implementation_name : "";
    std::string error;
    auto service = standin::start_standin_service(options, 1, error);
    if (!service) {
        s.text = error;
        return 1;
    }
    s.service = std::move(service);
    s.text.clear();
    return 0;
}

__attribute__((visibility("default"))) const char *text()
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    return s.text.c_str();
}

__attribute__((visibility("default"))) bool is_running()
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    return s.service && s.service->is_running();
}

__attribute__((visibility("default"))) void set_terminated_flag()
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    if (s.service)
        s.service->set_terminating();
}

__attribute__((visibility("default"))) void stop()
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    stop_locked(s);
}

// The sessions that sent a keep-alive; this server keeps no such list.
__attribute__((visibility("default"))) const char *hugged_list()
{
    return state().hugged.c_str();
}

__attribute__((visibility("default"))) int version_major()
{
    return 7;
}

__attribute__((visibility("default"))) int version_minor()
{
    return 3;
}

// Accounts with known passwords have no place on a server; none are made.
__attribute__((visibility("default"))) int create_stress_accounts(int)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    s.text = "stress accounts are not created by this server";
    return 0;
}

__attribute__((visibility("default"))) int get_data_counter()
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    if (s.service)
        return s.service->catalogue().data_counter();
    int counter = 0;
    QString error;
    if (!standin::kept_data_counter(data_folder(), counter, error))
        s.text = error.toStdString();
    return std::max(counter, 1);
}

// Raises the catalogue's data counter (it never goes down), kept in the data folder for the
// next start when no server runs.
__attribute__((visibility("default"))) void set_data_counter(int counter)
{
    t_library_state &s = state();
    std::lock_guard lock(s.mutex);
    QString error;
    if (s.service) {
        if (!s.service->catalogue().raise_data_counter(counter, error))
            s.text = error.toStdString();
        return;
    }
    // Another server may run on the folder: its database is its own to write then.
    const auto folder_lock = standin::make_private_folders(data_folder(), error)
                                 ? standin::t_data_folder_lock::take(data_folder(), error)
                                 : nullptr;
    if (!folder_lock || !standin::raise_kept_data_counter(data_folder(), counter, error))
        s.text = error.toStdString();
}
}
