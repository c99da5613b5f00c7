/*
 * Builds the explorer's two library group nodes and fills them from a server. The user node calls
 * the account's service with the account's session and fills the account's user library list. The
 * public node asks the catalogue's server with an empty session and fills its own children. Both
 * set read_flag_2 on the first read, so later requests for children make no server call until that
 * flag is cleared. install_user_libraries creates a user node and list and hands both to an
 * account.
 */
#include "library_containers.h"

#include "model/base_account.h"
#include "model/base_installed_data.h"
#include "model/base_server.h"
#include "model/libraries/library_lists.h"
#include "tables/quorbix_error.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

#include <exception>

t_library_container_user::t_library_container_user(t_log_callback log_handler, t_base_account *account)
    : t_container(std::move(log_handler), QStringLiteral("my_libraries"))
    , m_account(account)
{}

int t_library_container_user::image_index() const
{
    return 440;
}

void t_library_container_user::read_subs()
{
    if (read_flag_2)
        return;
    read_flag_2 = true;
    std::unique_ptr<INuvel> service;
    // A missing server, session or service object ends the read with an error naming the account,
    // before any call is made.
    if (!m_account->server() || !m_account->session() || !m_account->server()->get_service(service) || !service)
        throw t_error(QStringLiteral("No connection to the server of ") + m_account->name());
    t_soap_array_system_library libraries;
    service->exec_get_user_array_system_library(*m_account->session(), libraries, *m_account->group_account_info());
    fill_library_list_from_soap(*m_account->user_libraries(), libraries);
}

t_library_container_public::t_library_container_public(t_log_callback log_handler, t_base_installed_data *catalogue)
    : t_container(std::move(log_handler), QStringLiteral("system_libraries"))
    , m_catalogue(catalogue)
{
    set_description(QStringLiteral("Archives (libraries) available to all users."));
}

void t_library_container_public::read_subs()
{
    if (read_flag_2)
        return;
    read_flag_2 = true;
    t_soap_session session; // the public libraries need no login
    t_soap_array_system_library libraries;
    try {
        std::unique_ptr<INuvel> service;
        t_base_server *server = m_catalogue->server();
        if (!server || !server->get_service(service) || !service)
            return;
        service->exec_get_public_array_system_library(session, libraries);
    } catch (const std::exception &e) {
        log(QStringLiteral("The public libraries could not be read : ") + QString::fromUtf8(e.what()));
        return; // the libraries read before stay
    }
    // When the node has no children list, the answer has nowhere to go and is dropped.
    if (subs())
        fill_library_list_from_soap(*subs(), libraries);
}

void install_user_libraries(t_base_account &account)
{
    auto container = std::make_unique<t_library_container_user>(account.log_handler(), &account);
    // The node becomes the list's owner node before the account takes ownership of both.
    auto libraries = std::make_unique<t_list_client_library_user>(container.get(), &account);
    libraries->set_on_error(account.log_handler());
    account.set_user_libraries(std::move(container), std::move(libraries));
}
