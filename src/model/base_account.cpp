/*
 * Builds an account node that owns its child list and hangs a library container, with its own list
 * of libraries, among those children; a root account also keeps the login reply that decides its
 * admin rights. set_user_libraries must come before add_child, which adds to that library list.
 */
#include "base_account.h"

#include "model/list_of_nodes.h"
#include "protocol/soap_records.h"

t_base_account::t_base_account(t_log_callback log_handler)
    : t_user_common_base(std::move(log_handler))
    , m_group_account_info(std::make_unique<t_soap_group_account_info>())
    , m_children(std::make_unique<t_list_of_nodes>(true, this))
{
    set_editor_class(QStringLiteral("Tfr_user_edit"));
    set_subs(m_children.get());
}

t_base_account::~t_base_account()
{
    // The libraries go before the container they point back to, then the children.
    m_user_libraries.reset();
    // The library container is one of these children, since add_item took it, so it goes here,
    // after its libraries.
    m_children.reset();
    m_group_account_info.reset();
    m_session.reset();
}

void t_base_account::set_session(std::unique_ptr<t_soap_session> session)
{
    m_session = std::move(session);
}

void t_base_account::set_user_libraries(std::unique_ptr<t_container> container,
                                        std::unique_ptr<t_list_of_nodes> libraries)
{
    // Both links are set while the two pointers are still held here; after the moves only
    // add_item's returned pointer reaches the container.
    libraries->set_owner_node(container.get());
    container->set_subs(libraries.get());
    m_user_libraries = std::move(libraries);
    m_library_container = m_children->add_item(std::move(container));
}

t_list_able *t_base_account::add_child(std::unique_ptr<t_list_able> library)
{
    // Needs set_user_libraries to have run; until then m_user_libraries is empty.
    t_list_able *added = m_user_libraries->add_item(std::move(library));
    added->set_control_list(m_user_libraries.get());
    return added;
}

t_base_root_account::t_base_root_account(t_log_callback log_handler)
    : t_base_account(std::move(log_handler))
{}

t_base_root_account::~t_base_root_account() = default;

void t_base_root_account::set_login_reply(std::unique_ptr<t_soap_login> reply)
{
    m_login_reply = std::move(reply);
}

bool t_base_root_account::is_admin() const
{
    // False when there is no login reply, no member in it, or the member's admin flag is off.
    return m_login_reply && m_login_reply->member && m_login_reply->member->is_admin;
}
