/*
 * Keeps one registered server's link to the IDE: connect starts the in-process library server when
 * the entry is local, then pings, which records the server's data version; login, registration and
 * password recovery all connect first. A successful login becomes a root account in the login
 * list, after which sync_after_login pulls the catalogue into the cache folder when it is missing
 * or older than the pinged version, and rebuilds the catalogue container from that folder. The
 * file-level g_local_server, shared by every entry, decides which entry may stop the in-process
 * library. release_local_server runs after every path that can leave no account: a failed ping, a
 * refused login, a closed login window, a logout and can_close.
 */
#include "server_class.h"

#include "catalogue_cache.h"
#include "client_installed_data_class.h"
#include "directory_class.h"
#include "document_class.h"
#include "klient_class.h"
#include "list_root_account_logins.h"
#include "nuvel_library_binding.h"
#include "open_projects.h"
#include "project_place.h"
#include "project_roads.h"
#include "root_account_class.h"

#include "model/app_settings.h"
#include "model/base_app.h"
#include "model/base_installed_data.h"
#include "model/list_of_nodes.h"
#include "model/typed_password_masks.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/server_reach.h"
#include "protocol/service_time_out.h"
#include "protocol/soap_records.h"

#include <QDir>

#include <exception>

namespace {

// Only sets the keep-alive timer's interval in the constructor: 10000 ms is ten seconds.
constexpr int keep_alive_interval_ms = 10000;
// Changing it also changes the cache folder, so catalogues pulled under another value are no
// longer found.
constexpr int client_version = 7; // what the login sends, and the cache's version folder

// The server that started the in-process server library, while it runs: one at a time.
t_server *g_local_server = nullptr;

QString failure_text(const std::exception &e)
{
    // The exception's what() bytes are read as UTF-8.
    return QString::fromUtf8(e.what());
}

// How long a call to a server may take: the service time-out.
int service_time_out_ms()
{
    // Evaluated on each call, so the next proxy or resolve uses the current time-out text.
    return tcp_time_out_ms(service_time_out_text());
}

// The server an entry reaches as it names it now (its logins keep where they reached it).
t_server_reach reach_of(const t_server &entry)
{
    // Uses the entry's current address and port; results are compared with is_same_server.
    return t_server_reach::resolve(entry.ip_address(), entry.port(), service_time_out_ms());
}

// Whether a login of any registered entry reaches the server: the in-process server serves the
// logins of every entry that reaches it ("localhost" beside "127.0.0.1"), not only its own.
bool is_logged_in(const t_list_server &servers, const t_server_reach &server)
{
    // Walks every entry and each of its logins; accounts that are not root accounts fail the cast
    // and are skipped.
    for (int s = 0; s < servers.count(); ++s) {
        const t_base_list_account *logins = servers.server(s)->logins();
        for (int i = 0; i < logins->count(); ++i) {
            const auto *login = qobject_cast<const t_root_account *>(logins->item(i));
            if (login && login->server_reach().is_same_server(server))
                return true;
        }
    }
    return false;
}

// Arms the busy window's hide timer when a pull ends, however it ends.
class t_busy_timer_guard
{
public:
    t_busy_timer_guard() = default;
    // Runs on every return after the guard is made, including the early returns when the catalogue
    // pull fails.
    ~t_busy_timer_guard() { ui_services().start_busy_timer(); }
    t_busy_timer_guard(const t_busy_timer_guard &) = delete;
    t_busy_timer_guard &operator=(const t_busy_timer_guard &) = delete;
};

} // namespace

// Builds a "logins" container whose children are the login list, and puts it among the server's
// children.
t_server::t_server(t_log_callback log_handler, t_klient *client)
    : t_base_server(log_handler, client)
{
    auto logins_node = std::make_unique<t_container>(log_handler, QStringLiteral("logins"));
    auto logins = std::make_unique<t_list_root_account_logins>(logins_node.get(), this);
    logins->set_on_error(log_handler);
    logins_node->set_subs(logins.get());
    subs()->add_item(logins_node.get());
    // The raw pointers above are taken before these two calls move ownership into the base class.
    set_logins(std::move(logins));
    set_logins_node(std::move(logins_node));
    set_editor_class(QStringLiteral("Tfr_server_edit"));
    m_keep_alive_timer.setInterval(keep_alive_interval_ms);
}

t_server::~t_server()
{
    // Only the entry that started the in-process library unloads it here, which frees the slot for
    // another entry.
    if (g_local_server == this) {
        nuvel_library::unload();
        g_local_server = nullptr;
    }
}

QString t_server::make_server_name(const QString &address, int port, bool is_tcp)
{
    // The two-string arg fills %1 and %2 at once, and arg(port) fills %3; for example ("host", 80,
    // false) gives "http:host:80".
    return QStringLiteral("%1:%2:%3").arg(is_tcp ? QStringLiteral("tcp") : QStringLiteral("http"), address).arg(port);
}

QString t_server::login_message(int message_number)
{
    // An unknown number gives empty text, which login() then shows as the refusal.
    switch (message_number) {
    case 1:
        return QStringLiteral("Your software version does not match the server, you need to update..");
    case 5:
        return QStringLiteral("Incorrect Username or Password.");
    case 8:
        return QStringLiteral("The server has disabled new logins.");
    case 9:
        return QStringLiteral("server not ready");
    case 10:
        return QStringLiteral("This user account is logged in on another machine.");
    case 11:
        return QStringLiteral("Server is terminating");
    case 13:
        return QStringLiteral("New user is waiting approval by the system administrator");
    default:
        return QString();
    }
}

void t_server::set_address(const QString &address, int port, bool is_tcp)
{
    // The setters come first because the name and the cache folder used by rebuild_catalogue are
    // both derived from the address and port.
    set_ip_address(address);
    set_port(port);
    set_is_tcp(is_tcp);
    set_name(make_server_name(address, port, is_tcp));
    rebuild_catalogue();
}

QString t_server::address_port() const
{
    return QStringLiteral("%1_%2").arg(ip_address()).arg(port());
}

void t_server::set_show_data(bool value)
{
    // Without a catalogue only the flag is stored; rebuild_catalogue shows the container later if
    // the flag is set.
    if (value == m_show_data)
        return;
    m_show_data = value;
    if (installed_data())
        show_installed_data(value);
}

void t_server::show_installed_data(bool shown)
{
    // The contains check keeps the container from being added twice.
    if (shown && !subs()->contains(installed_data()))
        subs()->add_item(installed_data());
    else if (!shown)
        subs()->remove_item(installed_data());
}

t_klient *t_server::klient() const
{
    // The constructor takes a t_klient, so the cast matches what was passed to the base class.
    return static_cast<t_klient *>(client());
}

QString t_server::get_cache_dir() const
{
    QString folder = address_port();
    // Keeps an address from creating nested folders; for example, address "a/b" on port 80 gives
    // ".../cache/version_7/a_b_80/".
    folder.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return app_configurations().get_data_dir() + QStringLiteral("cache/version_%1/").arg(client_version) + folder
        + QLatin1Char('/');
}

bool t_server::ensure_image_dir(QString &error) const
{
    // A cache object with an empty log callback, made only to create the folder.
    if (t_catalogue_cache(get_cache_dir(), {}).ensure_image_dir())
        return true;
    error = QStringLiteral("Error. Could not create directory");
    return false;
}

t_client_installed_data_class *t_server::catalogue() const
{
    return static_cast<t_client_installed_data_class *>(installed_data());
}

bool t_server::ensure_installed_data()
{
    if (installed_data())
        return true;
    const QString cache_dir = get_cache_dir();
    // A missing folder means no catalogue is available; nothing is logged.
    if (!QDir(cache_dir).exists())
        return false; // nothing pulled yet
    auto catalogue = std::make_unique<t_client_installed_data_class>(log_handler());
    catalogue->set_name(QStringLiteral("configurations"));
    catalogue->set_server(this);
    catalogue->create_lists(cache_dir);
    QString error;
    // On failure the new container is destroyed at return, so the server keeps none.
    if (!catalogue->load_all(error)) {
        log(QStringLiteral("The catalogue of %1 could not be loaded : %2").arg(name(), error));
        return false;
    }
    set_installed_data(std::move(catalogue));
    return true;
}

void t_server::rebuild_catalogue()
{
    // Clearing first is needed because ensure_installed_data returns early while a container
    // exists.
    set_installed_data(nullptr); // the old container is announced as removed, then freed
    if (ensure_installed_data() && m_show_data)
        show_installed_data(true);
}

bool t_server::pull_server_data(QString &error)
{
    // The pull needs a login because it uses the first login's session.
    if (logins()->count() == 0) {
        ui_services().show_information(QStringLiteral("Cannot refresh server data, you are not logged in."));
        return false;
    }
    if (!ensure_image_dir(error)) {
        log(error);
        ui_services().show_information(QStringLiteral("Cannot create cache directory\r\n") + error);
        return false;
    }
    t_soap_session *session = static_cast<t_base_account *>(logins()->item(0))->session();
    if (!session)
        return false;
    // Declared before the first busy message, so every return from here on arms the hide timer.
    const t_busy_timer_guard busy_timer;
    const t_catalogue_cache cache(get_cache_dir(), log_handler());

    ui_services().show_busy_message(QStringLiteral("pulling images from server"));
    t_soap_array_db_table_content pictures;
    // A failed picture pull is only logged; the empty result is still saved and the catalogue pull
    // goes ahead.
    try {
        new_service()->exec_pull_images(*session, pictures);
    } catch (const std::exception &e) {
        log(QStringLiteral("The board pictures could not be pulled : ") + failure_text(e));
    }
    ui_services().show_busy_message(QStringLiteral("saving images"));
    cache.save_pictures(pictures);

    ui_services().show_busy_message(QStringLiteral("pulling data from server"));
    t_soap_array_db_table_content tables;
    tables.append(); // the server replaces it with the tables
    try {
        new_service()->exec_pull_system_data(*session, tables);
    } catch (const std::exception &e) {
        log(QStringLiteral("The catalogue could not be pulled : ") + failure_text(e));
        return false;
    }
    // An empty reply fails without touching the cache or the container.
    if (tables.length() == 0)
        return false;
    ui_services().show_busy_message(QStringLiteral("saving data"));
    const t_catalogue_cache::t_outcome outcome = cache.save_tables(tables, error);
    // Any outcome other than nothing_usable rebuilds the container; the answer is true only for
    // saved.
    if (outcome == t_catalogue_cache::t_outcome::nothing_usable)
        return false;
    rebuild_catalogue();
    // The rebuilt container can be missing if the cache did not load.
    if (catalogue())
        catalogue()->system_libraries_node()->read_subs();
    return outcome == t_catalogue_cache::t_outcome::saved;
}

void t_server::sync_after_login()
{
    // The error is dropped: the pull reports to the user itself.
    QString error; // the pull shows its own messages
    t_client_installed_data_class *cached = catalogue();
    if (!cached) {
        pull_server_data(error);
        return;
    }
    cached->system_libraries_node()->reset_and_refresh();
    // m_data_version comes from the last ping in connect; for example, a cached version of 3
    // against a pinged 4 triggers a pull, while 4 or more does not.
    if (cached->get_data_version() < m_data_version)
        pull_server_data(error);
}

std::unique_ptr<INuvel> t_server::new_service()
{
    std::unique_ptr<INuvel> service;
    // A false return and a null proxy both raise; every caller in this file makes the call inside
    // a try block.
    if (!get_service(service) || !service)
        throw t_error(QStringLiteral("No service proxy could be made for ") + name() + QLatin1Char('.'));
    return service;
}

bool t_server::can_close(QString &reason)
{
    // Stops at the first account that refuses to log out and passes on its reason; otherwise the
    // local server is released.
    if (!logins()->logout_all(reason))
        return false;
    release_local_server();
    return true;
}

bool t_server::get_service(std::unique_ptr<INuvel> &service)
{
    // Each call builds a new proxy from the current address, port, transport and time-out.
    service = create_nuvel_service(ip_address(), port(), is_tcp(), service_time_out_ms(), ui_services());
    return service != nullptr;
}

void t_server::login_dialog()
{
    QString error;
    // Starts and pings the server first; on failure the error is shown and no window opens.
    if (!connect(error)) {
        ui_services().show_information(error);
        return;
    }
    ui_services().login_dialog(t_login_request{this, logins()});
    release_local_server(); // a window closed without a login leaves no account
}

bool t_server::login(QString &error, t_base_account *&account, const QString &user_name, const QString &password)
{
    // Cleared first, so a failure never leaves an account from an earlier call.
    error.clear();
    account = nullptr;
    if (!connect(error))
        return false;
    // What the server answers shows with the password masked from here on; the account keeps
    // the mask, a refused login drops it.
    t_typed_password_masks::t_entry typed = typed_password_masks().add(password);
    std::unique_ptr<t_soap_login> reply;
    try {
        reply = new_service()->exec_login(user_name, password, QString(), client_version, port());
        if (!reply)
            throw t_error(QStringLiteral("The server's reply holds no login record."));
    } catch (const std::exception &e) {
        error = typed_password_masks().masked(failure_text(e)); // the caller's copy too
        log(error);
        ui_services().show_error(QStringLiteral("Error during login : \r\n") + error);
        // No account was added, so an in-process server started for this attempt can stop.
        release_local_server();
        return false;
    }
    // Message numbers 0 and 6 are both accepted; for example, 5 is refused with "Incorrect
    // Username or Password.".
    if (reply->message_number != 0 && reply->message_number != 6) {
        error = login_message(reply->message_number);
        ui_services().show_information(error);
        release_local_server();
        return false;
    }
    account = add_account(user_name, std::move(reply), std::move(typed));
    return true;
}

t_base_account *t_server::add_account(const QString &user_name, std::unique_ptr<t_soap_login> reply,
                                      t_typed_password_masks::t_entry typed_password)
{
    // The session id is passed to the account before the reply's copy is cleared.
    auto account = t_root_account::create_root_account(log_handler(), reply->session_id, this);
    reply->session_id.clear(); // the account's session keeps it
    reply->member->password.clear();
    reply->member->password_confirm.clear();
    account->set_name(user_name);
    // Resolved now, while the login has just reached the server through the same name.
    account->set_server_reach(t_server_reach::resolve(ip_address(), port(), service_time_out_ms()));
    // The member stays as the server sent it, so that a save sends back what the user left
    // alone; the account masks the typed password where it shows the member.
    account->set_login_reply(std::move(reply));
    account->keep_typed_password(std::move(typed_password));
    t_root_account *added = account.get();
    // The login list takes ownership; `added` stays valid because the list keeps the account.
    logins()->add_login(std::move(account));
    log(QStringLiteral("Login OK - \"%1\" at \"%2\"").arg(user_name, address_port()));
    // Must come after add_login, because pull_server_data refuses when there are no logins and
    // uses the first login's session.
    sync_after_login();
    try {
        // A failed library read is only logged; the login still succeeds.
        added->library_container()->read_subs();
    } catch (const std::exception &e) {
        log(QStringLiteral("The libraries of %1 could not be read : %2").arg(user_name, failure_text(e)));
    }
    return added;
}

// The error argument is unused and the answer is always true: a failed exec_logout is shown, but
// the local logout still happens.
bool t_server::logout(QString &, t_base_account *account)
{
    log(QStringLiteral("logging out : ") + account->name());
    try {
        if (account->session())
            new_service()->exec_logout(*account->session());
    } catch (const std::exception &e) {
        const QString text = failure_text(e);
        log(text);
        ui_services().show_error(text);
    }
    if (auto *root = qobject_cast<t_root_account *>(account))
        root->clear_my_folders();
    logins()->remove_item(account); // the login list owns the account and frees it
    // After the removal, so the login count it checks can already be zero.
    release_local_server();
    return true;
}

bool t_server::register_member(QString &user_name, QString &email)
{
    QString error;
    if (!connect(error)) {
        ui_services().show_information(error);
        return false;
    }
    bool registered = false;
    QString message;
    try {
        // The wizard gets a proxy of its own, and the registration call makes another.
        const std::unique_ptr<INuvel> wizard_service = new_service();
        t_registration_request request{wizard_service.get(), name(), user_name, email};
        // A cancelled wizard returns without showing any message.
        if (!ui_services().registration_dialog(request))
            return false;
        user_name = request.user_name;
        email = request.email;
        t_soap_member member;
        member.name = user_name;
        member.email_address = email;
        // The address also serves as its own confirmation.
        member.email_address_confirm = email;
        member.status = QStringLiteral("NEW");
        member.is_new = true;
        member.is_allowed_groups = true;
        registered = new_service()->exec_register_member(member, message);
    } catch (const std::exception &e) {
        message = failure_text(e);
    }
    // On a refusal this shows the server's message or the failure text.
    ui_services().show_information(
        registered ? QStringLiteral("Registration successful\r\n\r\nPlease check your E-Mail for your new password")
                   : message);
    return registered;
}

bool t_server::recover_password()
{
    QString error;
    if (!connect(error)) {
        ui_services().show_information(error);
        return false;
    }
    t_password_recovery_request request;
    // A cancelled dialog returns false without a message.
    if (!ui_services().password_recovery_dialog(request))
        return false;
    bool sent = false;
    try {
        sent = new_service()->exec_recover_password(request.user_name, request.email);
    } catch (const std::exception &e) {
        // A failure shows this error and then also the "Could not send password" text.
        ui_services().show_error(QStringLiteral("Communication error requesting password ") + failure_text(e));
    }
    ui_services().show_information(sent ? QStringLiteral("Your password has been E-Mailed to you.")
                                        : QStringLiteral("Could not send password, have you used correct credentials?"));
    return sent;
}

t_soap_project_base *t_server::open_project(QString &error, t_base_document *base_document)
{
    // Only a t_document inside a root account's folder tree can be opened.
    auto *document = qobject_cast<t_document *>(base_document);
    t_directory *folder = document ? document->get_directory() : nullptr;
    t_root_account *account = folder ? folder->root_account() : nullptr;
    if (!account)
        return nullptr; // a document outside any account's tree
    // Before anything that processes events: a second open of the project meanwhile opens nothing.
    const t_project_place place(*account, document->server_path());
    t_open_projects &open_projects = klient()->open_projects();
    // True both for a project already open and for one still opening; window_of gives none while
    // it is opening.
    if (open_projects.bring_forward(place)) {
        t_base_app *window = open_projects.window_of(place);
        return window ? window->shown_project() : nullptr; // none: the open under way shows it
    }
    // Kept until this method returns, whichever path it takes.
    const auto opening = open_projects.opening(place);
    const t_busy_guard hourglass;
    log(QStringLiteral("opening project : ") + document->server_path());
    // There may be no project layer; that case is shown as an internal error.
    t_project_roads *roads = project_roads();
    if (!roads) {
        error = QStringLiteral("Internal Error: opening projects is not built yet");
        log(error);
        ui_services().show_error(error);
        return nullptr;
    }
    std::unique_ptr<t_soap_project_base> project = roads->create_for_document(*document);
    bool opened = false;
    try {
        // A failure is logged to the account but not shown; a false answer returns none without a
        // message.
        opened = new_service()->exec_open_project(*account->session(), *project, *account->group_account_info());
    } catch (const std::exception &e) {
        error = failure_text(e);
        account->log(error);
    }
    if (!opened)
        return nullptr;
    // Even an accepted call can carry a nonzero error number in the session, and that refuses the
    // open.
    const qint32 number = account->session()->error_number;
    if (number != 0) {
        error = QStringLiteral("error opening project : ") + QString::number(number);
        account->log(error);
        ui_services().show_information(QStringLiteral("Could not open project, error number : ")
                                       + QString::number(number));
        return nullptr;
    }
    // Marked open before the window is made.
    document->is_open = true;
    return roads->open_window(std::move(project));
}

bool t_server::bring_open_project_forward(const t_root_account &account, const QString &path)
{
    // The same place check that open_project makes before it reads a project.
    return klient()->open_projects().bring_forward(t_project_place(account, path));
}

bool t_server::create_group_member(QString &, t_base_account *, std::unique_ptr<t_soap_member> &, const QString &)
{
    return false;
}

bool t_server::start_local_server(QString &error)
{
    if (g_local_server == this)
        return true; // it runs already
    if (g_local_server) {
        error = QStringLiteral("Only one in-process server can run at a time; %1 runs already.").arg(g_local_server->name());
        return false;
    }
    if (!nuvel_library::loaded()) {
        log(QStringLiteral("loading nuvel library"));
        nuvel_library::load();
    }
    // Checked again because load() may leave the library unloaded.
    if (!nuvel_library::loaded()) {
        ui_services().show_information(QStringLiteral("failed to load nuvel library"));
        return false;
    }
    int started = 0;
    {
        // The hourglass shows only while the library starts; the braces end it before the result
        // is examined.
        const t_busy_guard hourglass;
        started = nuvel_library::start(implementation_name(), ip_address(), port());
    }
    // Zero means the server started; otherwise the library's text becomes the error and the
    // library is unloaded.
    if (started == 0) {
        g_local_server = this;
        return true;
    }
    error = nuvel_library::text();
    nuvel_library::unload();
    return false;
}

void t_server::release_local_server()
{
    t_server *local = g_local_server;
    if (!local || local->logins()->count() > 0 || (local != this && port() != local->port()))
        return;
    // Another entry lets it go only where it reaches the same server; none while a login of
    // any entry still does.
    const t_server_reach reach = reach_of(*local);
    // Another entry may release the server only when both resolve to the same server.
    if (local != this && !reach_of(*this).is_same_server(reach))
        return;
    const t_list_server *servers = klient()->get_servers();
    // Any login of any entry that reaches the server keeps it running.
    if (servers && is_logged_in(*servers, reach))
        return;
    local->m_keep_alive_timer.stop();
    local->log(QStringLiteral("unloading nuvel library"));
    nuvel_library::unload();
    g_local_server = nullptr;
    // Only the starting entry's flag is reset, so its next connect starts the server and pings
    // again.
    local->m_connected = false;
}

bool t_server::connect(QString &error)
{
    if (m_connected)
        return true;
    // A local entry starts the in-process server before the first ping.
    if (auto_local() && !start_local_server(error))
        return false;
    // A failed ping stops a server that was just started for it.
    if (!ping(error)) {
        release_local_server();
        return false;
    }
    m_connected = true;
    return true;
}

bool t_server::ping(QString &error)
{
    QString implemented_name;
    try {
        QString guid;
        QString version;
        new_service()->exec_ping(implemented_name, guid, version);
        bool is_number = false;
        // For example, "12" gives 12, while text that is not a number gives 0.
        m_data_version = version.toInt(&is_number);
        if (!is_number)
            m_data_version = 0;
    } catch (const std::exception &e) {
        ui_services().beep();
        error = QStringLiteral("Could not open connection to the server:\r\n") + address_port() + QStringLiteral("\r\n\r\n")
            + failure_text(e);
        return false;
    }
    // A mismatch is shown here; connect then releases any started server.
    if (implemented_name == implementation_name())
        return true;
    error = QStringLiteral("ERROR: server implementation name is  [") + implemented_name + QStringLiteral("] expected  [")
        + implementation_name() + QStringLiteral("]");
    ui_services().show_error(error);
    return false;
}
