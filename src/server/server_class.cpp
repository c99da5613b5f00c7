#include "server_class.h"

#include "client_installed_data_class.h"
#include "klient_class.h"
#include "list_root_account_logins.h"
#include "nuvel_library_binding.h"

#include "model/app_settings.h"
#include "model/base_account.h"
#include "model/base_installed_data.h"
#include "model/list_of_nodes.h"
#include "model/tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/service_time_out.h"
#include "protocol/soap_records.h"

#include <QDir>

#include <exception>

namespace {

constexpr int keep_alive_interval_ms = 10000;
constexpr int client_version = 7; // what the login sends, and the cache's version folder

} // namespace

t_server::t_server(t_log_callback log_handler, t_klient *client)
    : t_base_server(log_handler, client)
{
    auto logins_node = std::make_unique<t_container>(log_handler, QStringLiteral("logins"));
    auto logins = std::make_unique<t_list_root_account_logins>(logins_node.get(), this);
    logins->set_on_error(log_handler);
    logins_node->set_subs(logins.get());
    subs()->add_item(logins_node.get());
    set_logins(std::move(logins));
    set_logins_node(std::move(logins_node));
    set_editor_class(QStringLiteral("Tfr_server_edit"));
    m_keep_alive_timer.setInterval(keep_alive_interval_ms);
}

t_server::~t_server() = default;

QString t_server::make_server_name(const QString &address, int port, bool is_tcp)
{
    return QStringLiteral("%1:%2:%3").arg(is_tcp ? QStringLiteral("tcp") : QStringLiteral("http"), address).arg(port);
}

void t_server::set_address(const QString &address, int port, bool is_tcp)
{
    set_ip_address(address);
    set_port(port);
    set_is_tcp(is_tcp);
    set_name(make_server_name(address, port, is_tcp));
    if (installed_data()) {
        subs()->remove_item(installed_data());
        set_installed_data(nullptr);
    }
    if (ensure_installed_data() && m_show_data)
        show_installed_data(true);
}

QString t_server::address_port() const
{
    return QStringLiteral("%1_%2").arg(ip_address()).arg(port());
}

void t_server::set_show_data(bool value)
{
    if (value == m_show_data)
        return;
    m_show_data = value;
    if (installed_data())
        show_installed_data(value);
}

void t_server::show_installed_data(bool shown)
{
    if (shown && !subs()->contains(installed_data()))
        subs()->add_item(installed_data());
    else if (!shown)
        subs()->remove_item(installed_data());
}

t_klient *t_server::klient() const
{
    return static_cast<t_klient *>(client());
}

QString t_server::get_cache_dir() const
{
    return app_configurations().get_data_dir() + QStringLiteral("cache/version_%1/").arg(client_version) + address_port()
        + QLatin1Char('/');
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
    if (!QDir(cache_dir).exists())
        return false; // nothing pulled yet
    auto catalogue = std::make_unique<t_client_installed_data_class>(log_handler());
    catalogue->set_name(QStringLiteral("configurations"));
    catalogue->set_server(this);
    catalogue->create_lists(cache_dir);
    QString error;
    if (!catalogue->load_all(error)) {
        log(QStringLiteral("The catalogue of %1 could not be loaded : %2").arg(name(), error));
        return false;
    }
    set_installed_data(std::move(catalogue));
    return true;
}

bool t_server::pull_server_data(QString &error)
{
    // The pull of the catalogue and its pictures comes with the login's roads.
    error = QStringLiteral("Internal Error: the catalogue pull is not built yet (") + name() + QLatin1Char(')');
    log(error);
    ui_services().show_error(error);
    return false;
}

bool t_server::can_close(QString &reason)
{
    return logins()->logout_all(reason);
}

bool t_server::get_service(std::unique_ptr<INuvel> &service)
{
    service = create_nuvel_service(ip_address(), port(), is_tcp(), tcp_time_out_ms(service_time_out_text()),
                                   ui_services());
    return service != nullptr;
}

bool t_server::logout(QString &error, t_base_account *account)
{
    Q_UNUSED(error)
    log(QStringLiteral("logging out : ") + account->name());
    try {
        std::unique_ptr<INuvel> service;
        if (get_service(service) && account->session())
            service->exec_logout(*account->session());
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        log(text);
        ui_services().show_error(text);
    }
    logins()->remove_item(account); // the login list owns the account and frees it
    if (logins()->count() == 0 && auto_local()) {
        m_keep_alive_timer.stop();
        log(QStringLiteral("unloading nuvel library"));
        nuvel_library::unload();
        m_connected = false;
    }
    return true;
}

bool t_server::recover_password()
{
    return false;
}

bool t_server::register_member(QString &, QString &)
{
    return false;
}

void t_server::login_dialog() {}

bool t_server::login(QString &, t_base_account *&account, const QString &, const QString &)
{
    account = nullptr;
    return false;
}

t_soap_project_base *t_server::open_project(QString &, t_base_document *)
{
    return nullptr;
}

bool t_server::create_group_member(QString &, t_base_account *, std::unique_ptr<t_soap_member> &, const QString &)
{
    return false;
}

bool t_server::start_local_server(QString &error)
{
    if (!nuvel_library::loaded()) {
        log(QStringLiteral("loading nuvel library"));
        nuvel_library::load();
    }
    if (!nuvel_library::loaded()) {
        ui_services().show_information(QStringLiteral("failed to load nuvel library"));
        return false;
    }
    int started = 0;
    {
        t_busy_guard hourglass;
        started = nuvel_library::start(implementation_name(), ip_address(), port());
    }
    if (started == 0)
        return true;
    error = nuvel_library::text();
    nuvel_library::unload();
    return false;
}

bool t_server::connect(QString &error)
{
    if (m_connected)
        return true;
    if (auto_local() && !start_local_server(error))
        return false;
    if (!ping(error))
        return false;
    m_connected = true;
    return true;
}

bool t_server::ping(QString &error)
{
    QString implemented_name;
    try {
        std::unique_ptr<INuvel> service;
        if (!get_service(service))
            throw t_error(QStringLiteral("No service proxy could be made."));
        QString guid;
        QString version;
        service->exec_ping(implemented_name, guid, version);
        bool is_number = false;
        m_data_version = version.toInt(&is_number);
        if (!is_number)
            m_data_version = 0;
    } catch (const std::exception &e) {
        ui_services().beep();
        error = QStringLiteral("Could not open connection to the server:\r\n") + address_port() + QStringLiteral("\r\n\r\n")
            + QString::fromUtf8(e.what());
        return false;
    }
    if (implemented_name == implementation_name())
        return true;
    error = QStringLiteral("ERROR: server implementation name is  [") + implemented_name + QStringLiteral("] expected  [")
        + implementation_name() + QStringLiteral("]");
    ui_services().show_error(error);
    return false;
}
