#pragma once

#include "model/catalogue/installed_data.h"
#include "model/libraries/library_containers.h"

#include <QPointer>

#include <memory>

class t_list_client_library_public;
class t_server;

// A registered server's catalogue as the client keeps it (the node "configurations"): the
// catalogue store with the server's public libraries ("system_libraries", its first child)
// and, once loaded, the group nodes through which the explorer shows the catalogue.
class t_client_installed_data_class : public t_installed_data
{
    Q_OBJECT

public:
    explicit t_client_installed_data_class(t_log_callback log_handler);
    ~t_client_installed_data_class() override;

    // The server whose catalogue this is.
    t_server *klient_server() const;

    t_list_client_library_public *public_libraries() const { return m_public_libraries.get(); }
    t_library_container_public *system_libraries_node() const { return m_system_libraries_node.data(); }

    // The inherited load under the hourglass; a loaded catalogue gets its group nodes
    // ("project_templates", "compilers", "architectures", "boards", "manufacturers",
    // "source_templates", "programmers", "bootloaders", after "system_libraries").
    bool load_all(QString &error) override;
    // Asks the server to pull the catalogue again, which replaces this container.
    void read_subs() override;

private:
    void build_catalogue_containers();

    std::unique_ptr<t_list_client_library_public> m_public_libraries;
    QPointer<t_library_container_public> m_system_libraries_node; // owned by the child list
};
