/*
 * Builds a registered server's catalogue node on the client. The constructor adds the
 * public-library node as the first child. load_all adds one group node per catalogue list, but
 * only after the inherited load succeeds. read_subs hands refreshing to the owning server's pull.
 * The destructor frees the library list and then the catalogue lists before the base destructor
 * runs.
 */
#include "client_installed_data_class.h"

#include "server_class.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmer_lists.h"
#include "model/libraries/library_containers.h"
#include "model/libraries/library_lists.h"
#include "model/ui_services.h"

t_client_installed_data_class::t_client_installed_data_class(t_log_callback log_handler)
    : t_installed_data(std::move(log_handler))
{
    // The node is created before the list so the list can be given its address as owner. The node
    // then gets the list as its subs, and the node's ownership passes to the child list.
    // m_system_libraries_node is a QPointer, so it becomes null if the node is destroyed.
    auto node = std::make_unique<t_library_container_public>(this->log_handler(), this);
    m_public_libraries = std::make_unique<t_list_client_library_public>(true, node.get());
    m_public_libraries->set_on_error(this->log_handler());
    m_public_libraries->set_data_root(this);
    node->set_subs(m_public_libraries.get());
    m_system_libraries_node = subs()->add_item(std::move(node));
}

t_client_installed_data_class::~t_client_installed_data_class()
{
    // Each list goes before the group node that shows it: the libraries, the catalogue, then
    // the children.
    m_public_libraries.reset();
    free_lists();
}

t_server *t_client_installed_data_class::klient_server() const
{
    // The object returned by server() must be a t_server; static_cast does not check this.
    return static_cast<t_server *>(server());
}

bool t_client_installed_data_class::load_all(QString &error)
{
    t_busy_guard hourglass;
    // A failed inherited load returns before any group node is added, so only system_libraries
    // stays below this node.
    if (!t_installed_data::load_all(error))
        return false;
    build_catalogue_containers();
    return true;
}

void t_client_installed_data_class::read_subs()
{
    t_server *server = klient_server();
    if (!server)
        return;
    // error is never read afterwards.
    QString error; // the pull shows its own messages
    server->pull_server_data(error);
}

void t_client_installed_data_class::build_catalogue_containers()
{
    // Each group node shows one catalogue list under a fixed name and description, using this
    // object's log handler.
    const auto group = [this](const char *name, const char *description, t_list_of_nodes *list) {
        return t_container::showing(log_handler(), QString::fromLatin1(name), QString::fromLatin1(description), list);
    };
    auto bootloaders = group("bootloaders", "bootloaders", this->bootloaders());
    auto programmers = group("programmers", "registered_programmers", this->programmers());
    auto project_templates = group("project_templates", "Templates for producing new projects.", this->project_templates());
    auto compilers = group("compilers", "The compilers used by nuvel server to generate your programs.", this->compilers());
    auto architectures = group("architectures", "The architectuers from which all devices and settings are grouped by.",
                               environments());
    auto boards = group("boards", "Circuit boards containing devices that can be programmed.", this->boards());
    auto manufacturers = group("manufacturers", "Manufacturers of devices.", this->manufacturers());
    auto source_templates = group("source_templates", "Pre written source code that can be added to your project.",
                                  this->source_templates());
    // The order of this list, not the order of creation above, sets the child order:
    // project_templates first, bootloaders last, all after system_libraries.
    for (std::unique_ptr<t_container> *node : {&project_templates, &compilers, &architectures, &boards, &manufacturers,
                                               &source_templates, &programmers, &bootloaders})
        subs()->add_item(std::move(*node));
}
