/*
 * Keeps the client's registered servers. t_list_server reads them from registered_server.xml in
 * ORDER_BY order through a shared column binding. After an add, an edit or a delete it writes the
 * whole list back as one scrambled table. t_klient owns that list under the "nuvels" node and
 * reads its own two local settings. load reads those settings before it loads the servers.
 */
#include "klient_class.h"

#include "server_class.h"

#include "model/app_settings.h"
#include "tables/buf_utils.h"
#include "tables/column_binding.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/service_time_out.h"

#include <QUuid>

namespace {

const QString key_column = QStringLiteral("REGISTERED_SERVER_KEY");
const QString order_column = QStringLiteral("ORDER_BY");

// The columns of registered_server.xml that a server is read from and written back to. NAME
// is written empty: a fresh row holds nothing else.
const t_column_binding<t_server> &server_columns()
{
    // A function-local static built on the first call, then shared by load_items and save, so both
    // read and write the same columns.
    static const auto columns =
        t_column_binding<t_server>()
            .text(key_column, &t_server::key, &t_server::set_key)
            .flag(QStringLiteral("TCP_BASED"), &t_server::is_tcp, &t_server::set_is_tcp)
            .integer(QStringLiteral("PORT"), &t_server::port, &t_server::set_port)
            .text(QStringLiteral("ADDRESS"), &t_server::ip_address, &t_server::set_ip_address)
            .text(QStringLiteral("IMPLEMENTATION_NAME"), &t_server::implementation_name,
                  &t_server::set_implementation_name)
            .flag(QStringLiteral("AUTO_LOCAL"), &t_server::auto_local, &t_server::set_auto_local)
            .flag(QStringLiteral("SHOW_PACKAGES"), &t_server::show_data, &t_server::set_show_data)
            .text(QStringLiteral("DESCRIPTION"), &t_server::description, &t_server::set_description);
    return columns;
}

// The columns of klient_settings.xml.
const t_column_binding<t_klient> &local_setting_columns()
{
    static const auto columns =
        t_column_binding<t_klient>()
            .text(QStringLiteral("PATH_EXECUTE"), &t_klient::path_execute)
            .text(QStringLiteral("UPLOAD_FILENAME"), &t_klient::upload_filename);
    return columns;
}

} // namespace

t_list_server::t_list_server(t_node_able *owner_node, t_base_klient *client)
    : t_base_list_server(true, owner_node, client)
{
    set_on_error(client->log_handler());
    set_key_column(::key_column);
    set_table_file(registered_server_file);
}

t_server *t_list_server::server(int index) const
{
    return static_cast<t_server *>(item(index));
}

bool t_list_server::can_edit(t_list_able *)
{
    return true;
}

bool t_list_server::save_item(t_list_able *item)
{
    // An edit is saved by rewriting the whole table, not just the changed row.
    notify_changed(item);
    return save();
}

bool t_list_server::save_new_item(t_list_able *)
{
    // Accepts every new item; new_item adds and saves the server itself once the dialog returns
    // true.
    return true;
}

std::unique_ptr<t_server> t_list_server::make_server(const QString &key)
{
    auto server = std::make_unique<t_server>(on_error(), static_cast<t_klient *>(client()));
    server->set_key(key);
    server->set_control_list(this);
    return server;
}

void t_list_server::load_items()
{
    report_error(QStringLiteral("Building registered server list"));
    t_buf_dataset_quorbix table;
    open_table(table, registered_server_file);
    // ORDER_BY is used only for sorting and is not bound to a server field, so it is required on
    // top of the bound columns.
    require_columns(table, server_columns().column_names() << order_column, registered_server_file);
    table.order_by({order_column});
    for (table.first(); !table.eof(); table.next()) {
        const QString key = table.value(::key_column);
        // Rows with an empty key are skipped and produce no server.
        if (key.isEmpty())
            continue;
        auto server = make_server(key);
        server_columns().read_row(table, *server);
        // Names the server after where it is and builds its catalogue container.
        server->set_address(server->ip_address(), server->port(), server->is_tcp());
        t_server *added = add_item(std::move(server));
        report_error(QStringLiteral("Adding server : %1 (%2)").arg(added->name(), added->implementation_name()));
        added->log(QStringLiteral("Building server : ") + added->name());
    }
}

bool t_list_server::save()
{
    report_error(QStringLiteral("saving servers"));
    t_buf_dataset_quorbix table;
    table.tag = t_buf_dataset_quorbix::read_columns_only;
    try {
        // The rows appended below follow the list order; a t_error raised while building them is
        // logged, shown to the user, and makes save return false.
        open_table(table, registered_server_file);
        for (int i = 0; i < count(); ++i) {
            table.append();
            server_columns().write_row(*server(i), table);
        }
    } catch (const t_error &e) {
        report_error(e.text());
        ui_services().show_information(QStringLiteral("Could not save the registered servers:\r\n") + e.text());
        return false;
    }
    QString error;
    // The table goes to the data folder. On failure, error holds the reason, which is logged and
    // shown before returning false.
    if (save_xml_scrambled(dataset_to_xml(table), app_configurations().get_data_dir(), registered_server_file, error))
        return true;
    report_error(error);
    ui_services().show_information(QStringLiteral("Could not save the registered servers:\r\n") + error);
    return false;
}

void t_list_server::new_item()
{
    // A braced UUID gives each new server its own key.
    auto server = make_server(QUuid::createUuid().toString(QUuid::WithBraces));
    // A new server starts addressed to the public server over TCP, with a preset description and
    // implementation name the dialog can change.
    server->set_address(public_server_host(), public_server_port, true);
    server->set_description(QStringLiteral("Quorbix public server"));
    server->set_implementation_name(QStringLiteral("server1"));
    // A cancelled dialog leaves the server unadded; it is destroyed when the function returns, and
    // nothing is saved.
    if (!ui_services().new_item_dialog(this, server.get(), QStringLiteral("Tfr_server_edit"), &save_new_item_operation))
        return;
    add_item(std::move(server));
    save();
}

void t_list_server::edit_item(t_list_able *item)
{
    ui_services().open_item_editor(this, item, QStringLiteral("Tfr_server_edit"), &save_item_operation,
                                   &can_edit_operation, default_editor_rect);
}

void t_list_server::delete_item(t_list_able *item)
{
    // Confirmation comes before the connection check, so a connected server is refused only after
    // the user has confirmed.
    if (!confirm_delete(item))
        return;
    auto *doomed = static_cast<t_server *>(item);
    if (doomed->is_connected()) {
        ui_services().show_information(QStringLiteral("Cannot delete a server while you are connected to it."));
        return;
    }
    remove_item(doomed);
    save();
}

bool t_list_server::can_close(QString &reason)
{
    // The first server that refuses stops the loop and leaves its text in reason.
    for (int i = count() - 1; i >= 0; --i) {
        if (!server(i)->can_close(reason))
            return false;
    }
    return true;
}

t_base_server *t_list_server::find_by_guid(const QString &guid)
{
    for (int i = 0; i < count(); ++i) {
        // Returns the first server whose guid matches, or null when none does.
        if (server(i)->guid() == guid)
            return server(i);
    }
    return nullptr;
}

bool t_list_server::any_connected() const
{
    for (int i = count() - 1; i >= 0; --i) {
        if (server(i)->is_connected())
            return true;
    }
    return false;
}

t_klient::t_klient(t_log_callback log_handler)
    : t_base_klient(log_handler)
{
    servers_node()->set_name(QStringLiteral("nuvels"));
    set_servers(std::make_unique<t_list_server>(servers_node(), this));
    servers_node()->set_subs(servers());
    subs()->add_item(servers_node());
}

t_klient::~t_klient() = default;

int t_klient::image_index() const
{
    return 1001;
}

void t_klient::load()
{
    read_local_settings();
    get_servers()->load_items();
}

void t_klient::read_local_settings()
{
    log(QStringLiteral("Reading local settings"));
    t_buf_dataset_quorbix table;
    open_table(table, klient_settings_file);
    local_setting_columns().require_columns(table, klient_settings_file);
    // The settings are read only when the table has a row; otherwise path_execute and
    // upload_filename keep their values.
    if (table.row_count() > 0)
        local_setting_columns().read_row(table, *this);
    log(QStringLiteral("Path to executables : ") + path_execute);
    log(QStringLiteral("Upload filename     : ") + upload_filename);
}

t_list_server *t_klient::get_servers() const
{
    return static_cast<t_list_server *>(servers());
}

void t_klient::add_server()
{
    get_servers()->new_item();
}

bool t_klient::is_connected() const
{
    return get_servers()->any_connected();
}

bool t_klient::can_close(QString &reason)
{
    return get_servers()->can_close(reason);
}

void t_klient::set_service_time_out(int milliseconds)
{
    // The timeout is stored as decimal text: 30000 becomes "30000".
    set_service_time_out_text(QString::number(milliseconds));
}
