#include "standin_service.h"

#include "catalogue_store.h"
#include "outbox.h"

#include "standin/accounts/account_handlers.h"
#include "standin/accounts/account_store.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/storage/backup_channel.h"
#include "standin/storage/data_folder_lock.h"
#include "standin/storage/data_folder_trust.h"
#include "standin/common/job_thread.h"
#include "standin/storage/private_files.h"
#include "standin/storage/standin_database.h"
#include "standin/common/wire_values.h"
#include "standin/handlers/build_handlers.h"
#include "standin/handlers/catalogue_handlers.h"
#include "tables/contained_process.h"

#include <QStandardPaths>

#include <cstdio>

#include <malloc.h>

namespace standin {
namespace {

// How often the server looks whether its data folder was moved.
constexpr std::chrono::seconds place_watch_period{2};

// Uses the options' log callback when one is set; otherwise the line goes to standard error in the
// local encoding.
void log_line(const t_standin_options &options, const QString &line)
{
    if (options.log)
        options.log(line.toStdString());
    else
        std::fprintf(stderr, "nuvel_standin: %s\n", line.toLocal8Bit().constData());
}

} // namespace

// A non-empty NUVEL_LIBRARY_DATA is taken as given; an unset or empty one falls back to the user's
// generic data location.
std::string default_data_folder()
{
    const QByteArray configured = qgetenv("NUVEL_LIBRARY_DATA");
    if (!configured.isEmpty())
        return configured.toStdString();
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/quorbix_ide/nuvel_server"))
        .toStdString();
}

std::unique_ptr<t_standin_service> start_standin_service(t_standin_options options, int first_data_counter,
                                                         std::string &error)
{
    // An empty folder in the options becomes the default here, so start() never sees an empty one
    // when called through this function.
    if (options.data_folder.empty())
        options.data_folder = default_data_folder();
    auto service = std::make_unique<t_standin_service>(std::move(options), first_data_counter);
    // On failure the half-started service is destroyed on return, which stops whatever start() got
    // to and detaches the catalogue from its store.
    if (!service->start(error))
        return nullptr;
    return service;
}

// The catalogue exists from construction, so catalogue() works before start(); the folder, the
// database and the server come only with start().
t_standin_service::t_standin_service(t_standin_options options, int first_data_counter)
    : m_options(std::move(options))
    , m_first_data_counter(first_data_counter)
    , m_catalogue(std::make_unique<t_fixture_catalogue>(first_data_counter))
{}

t_standin_service::~t_standin_service()
{
    stop();
    // The watch thread reads m_lock and logs through it; it is stopped here, while everything it
    // uses still exists.
    m_place_watch.reset();
    // The server's threads are gone: the catalogue hands nothing more to its store.
    m_catalogue->set_keeper(nullptr);
}

bool t_standin_service::start(std::string &error)
{
    // A service whose server was made refuses a second start.
    if (m_server) {
        error = "the server was started already";
        return false;
    }
    const QString given_folder = QString::fromStdString(m_options.data_folder);
    if (given_folder.isEmpty()) {
        error = "no data folder given";
        return false;
    }
    // Another user's folder, or one another user could swap for a folder of their own, is
    // left as it is: the server neither makes, changes nor writes anything there.
    QString refusal = data_folder_refusal(given_folder);
    // The refusal check comes first, so a refused folder is never created; make_private_folders
    // reports into the same `refusal` string.
    if (!refusal.isEmpty() || !make_private_folders(given_folder, refusal)) {
        error = refusal.toStdString();
        return false;
    }
    // A folder of an earlier server is closed to other users before its lock is taken, so
    // that none of them can take it after.
    if (const QString tightened = tighten_data_folder(given_folder); !tightened.isEmpty())
        log_line(m_options, tightened);
    m_lock = t_data_folder_lock::take(given_folder, refusal);
    if (!m_lock) {
        error = refusal.toStdString();
        return false;
    }
    // Everything the server keeps goes to the folder it locked, wherever that is moved.
    const QString data_folder = m_lock->held_path();
    // The watch starts only once the lock exists, since watch_place() reads m_lock on every tick.
    m_place_watch = std::make_unique<t_job_thread>(place_watch_period, [this] { watch_place(); });
    // Only a server this machine alone can reach gives its first member the administrator's
    // rights, and builds without a sandbox when none can be made.
    const bool loopback_only = is_loopback_address(m_options.address);
    // Every component logs through log(), so all their lines reach the same sink and pass through
    // the lock's shown().
    const auto log = [this](const QString &line) { this->log(line); };
    t_account_store_options store_options;
    store_options.data_folder = data_folder;
    store_options.password_iterations = password_iterations;
    store_options.mail_sink = outbox_mail_sink(data_folder + QStringLiteral("/outbox"));
    store_options.admin_name = QString::fromStdString(m_options.administrator);
    store_options.first_member_is_administrator = loopback_only;
    store_options.registrations_per_minute = m_options.registrations_per_minute;
    // A count of zero or below leaves the store's own default in place.
    if (m_options.documents_per_folder > 0)
        store_options.file_counts.documents_per_folder = m_options.documents_per_folder;
    if (m_options.folders_per_member > 0)
        store_options.file_counts.folders_per_member = m_options.folders_per_member;
    if (m_options.sources_per_project > 0)
        store_options.file_counts.sources_per_project = m_options.sources_per_project;
    store_options.log = log;
    if (!loopback_only && m_options.administrator.empty())
        log(QStringLiteral("No member is administrator: this server listens beyond loopback; name one with "
                           "--administrator."));
    // The members' store opens first: it refuses a data folder whose database went missing
    // before anything makes a new one.
    m_accounts = std::make_unique<t_account_store>(store_options, *m_catalogue);
    QString store_error;
    if (!m_accounts->open(store_error)) {
        error = m_lock->shown(store_error).toStdString();
        return false;
    }
    // The catalogue store borrows this database from m_accounts; because it is declared after it,
    // m_catalogue_store is destroyed first.
    t_standin_database &database = m_accounts->database();
    m_catalogue_store = std::make_unique<t_catalogue_store>(database);
    QString database_error;
    if (!m_catalogue_store->attach(*m_catalogue, m_first_data_counter, database_error)) {
        error = m_lock->shown(database_error).toStdString();
        return false;
    }
    QString backup_error;
    m_backups = t_backup_listener::start(
        data_folder, [&database](QString &copy_error) { return database.copy(copy_error); },
        log, backup_error);
    // A backup listener that fails to start only costs online backups: the failure is logged and
    // the server still starts.
    if (!m_backups)
        log(backup_error
            + QStringLiteral("; nuvel_standin --backup cannot copy this server's database while it runs."));
    // A set_terminating() made before the store existed only set the flag; the store is told now.
    if (m_terminating)
        m_accounts->set_terminating();
    if (!add_tester(error))
        return false;

    m_server = std::make_unique<t_standin_server>(m_options);
    // The processor asks this for the member behind a session id; a session with no member maps to
    // an empty key.
    m_server->processor().set_member_finder([accounts = m_accounts.get()](const std::string &session_id) {
        const std::optional<t_member_view> member = accounts->member_for_session(from_wire(session_id));
        return member ? member->member_key.toStdString() : std::string();
    });
    t_operation_dispatcher &dispatcher = m_server->dispatcher();
    install_account_handlers(dispatcher, *m_accounts);
    install_catalogue_handlers(dispatcher, *m_catalogue, *m_accounts, m_options.identity);
    QString sandbox_log;
    const t_build_sandbox sandbox = t_build_sandbox::for_server(QString::fromStdString(m_options.sandbox_program),
                                                                loopback_only, m_options.accept_unsandboxed_builds,
                                                                sandbox_log);
    if (!sandbox_log.isEmpty())
        log(sandbox_log);
    const QString containment = t_contained_process::take_containment_notice();
    if (!containment.isEmpty())
        log(containment);
    install_build_handlers(dispatcher, *m_catalogue, *m_accounts, sandbox);
    // Reading every member and checking every member's folder used memory that is free again;
    // it goes back to the system rather than staying with the server while it runs.
    ::malloc_trim(0);
    // The result is the listening server's own start; every earlier failure has already returned
    // false with `error` set.
    return m_server->start(error);
}

bool t_standin_service::add_tester(std::string &error)
{
    const std::string &password = m_options.identity.tester_password;
    // No password means no tester. An existing member of that name is kept as it is, so restarts
    // add the tester only once.
    if (password.empty() || m_accounts->username_exists(QString::fromUtf8(test_user_name.data(), qsizetype(test_user_name.size()))))
        return true;
    t_member_fields tester;
    tester.name = QString::fromUtf8(test_user_name.data(), qsizetype(test_user_name.size()));
    tester.email_address = QStringLiteral("tester@localhost");
    t_store_error store_error;
    if (m_accounts->add_member(tester, QString::fromStdString(password), store_error))
        return true;
    error = store_error.message.toStdString();
    return false;
}

void t_standin_service::set_terminating()
{
    m_terminating = true;
    // When called before start(), only the flag is set; start() forwards it once the store exists.
    if (m_accounts)
        m_accounts->set_terminating();
}

void t_standin_service::stop()
{
    if (m_server)
        m_server->stop();
}

bool t_standin_service::finish()
{
    stop();
    QString unsaved;
    // A service that never made its server has acknowledged nothing and counts as finished;
    // m_accounts always exists when m_server does.
    if (!m_server || m_accounts->database().settle(unsaved))
        return true;
    log(unsaved);
    return false;
}

void t_standin_service::log(const QString &line) const
{
    // Before the lock is taken, lines go out unchanged.
    log_line(m_options, m_lock ? m_lock->shown(line) : line);
}

void t_standin_service::watch_place()
{
    // Runs every place_watch_period on the job thread. An empty `present` stands for the folder at
    // its given name, so only changes are logged: a move to X logs once, the following ticks stay
    // silent, and a return logs once more.
    const QString present = m_lock->moved() ? m_lock->present_path() : QString();
    if (present == m_reported_place)
        return;
    m_reported_place = present;
    const QString given = QString::fromStdString(m_options.data_folder);
    if (present.isEmpty())
        log(QStringLiteral("The data folder \"%1\" is back at its name.").arg(given));
    else
        log(QStringLiteral("The data folder \"%1\" was moved to \"%2\" while the server ran; the server goes on "
                           "serving it there (a server started at \"%1\" now serves another folder).")
                .arg(given, present));
}

bool t_standin_service::is_running() const
{
    return m_server && m_server->is_running();
}

std::uint16_t t_standin_service::port() const
{
    // 0 until start() makes the server.
    return m_server ? m_server->port() : 0;
}

} // namespace standin
