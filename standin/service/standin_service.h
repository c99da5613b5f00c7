#pragma once

#include "standin/standin_server.h"

#include <QString>

#include <atomic>
#include <memory>
#include <string>

class t_fixture_catalogue;

namespace standin {

class t_account_store;
class t_backup_listener;
class t_catalogue_store;
class t_data_folder_lock;
class t_job_thread;

// The whole stand-in build server: the catalogue and the members' store, both kept in the
// data folder's database, every operation's handler, the listening server and the answer to
// a backup request. The executable
// and the in-process library both run one of these.
class t_standin_service
{
public:
    // The catalogue's data version at start is at least `first_data_counter` and never below
    // the one kept in the data folder.
    explicit t_standin_service(t_standin_options options, int first_data_counter = 1);
    ~t_standin_service();
    t_standin_service(const t_standin_service &) = delete;
    t_standin_service &operator=(const t_standin_service &) = delete;

    bool start(std::string &error);
    void stop();
    // Stops the server and makes sure what it acknowledged is on disk, written back when its
    // files were lost; false, with the reason logged, when it is not.
    bool finish();
    bool is_running() const;
    std::uint16_t port() const;
    const t_standin_options &options() const { return m_options; }

    // From now on logins are refused with "Server is terminating".
    void set_terminating();

    // The listening server; made by start().
    t_standin_server &server() { return *m_server; }
    t_fixture_catalogue &catalogue() { return *m_catalogue; }
    // The members' store; opened by start().
    t_account_store &accounts() { return *m_accounts; }

    // The PBKDF2 work factor for new password hashes; tests lower it before start().
    int password_iterations = 120000;

private:
    // The member "tester" when the options carry its password (a server tried by hand).
    bool add_tester(std::string &error);
    void log(const QString &line) const;
    // Logs a move of the data folder once.
    void watch_place();

    t_standin_options m_options;
    int m_first_data_counter = 1;
    // Held from start to the end: one server on a data folder at a time.
    std::unique_ptr<t_data_folder_lock> m_lock;
    std::unique_ptr<t_fixture_catalogue> m_catalogue;
    // Opens the data folder's database, which the catalogue's store shares.
    std::unique_ptr<t_account_store> m_accounts;
    std::unique_ptr<t_catalogue_store> m_catalogue_store;
    // Answers `nuvel_standin --backup` for this data folder.
    std::unique_ptr<t_backup_listener> m_backups;
    std::unique_ptr<t_standin_server> m_server;
    std::atomic<bool> m_terminating{false};
    QString m_reported_place; // where the data folder was last said to be, when moved
    std::unique_ptr<t_job_thread> m_place_watch;
};

// Where the server keeps its data when not told: beside the IDE's tools under the XDG data
// home (NUVEL_LIBRARY_DATA overrides it).
std::string default_data_folder();

// How the program and the in-process library start a server: the options' data folder, when
// they give none, becomes the default one; the service is made and started. None, with the
// reason, when it does not start.
std::unique_ptr<t_standin_service> start_standin_service(t_standin_options options, int first_data_counter,
                                                         std::string &error);

} // namespace standin
