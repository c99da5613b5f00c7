/*
 * Registers a t_project_roads with the server side whose three calls all pass through to
 * t_project_client: making a project for a document, opening its window after setting its
 * language, and creating a new project for an account.
 */
#include "project_roads_install.h"

#include "project_client.h"

#include "server/document_class.h"
#include "server/project_roads.h"

namespace {

class t_open_project_roads final : public t_project_roads
{
public:
    std::unique_ptr<t_soap_project_base> create_for_document(t_document &document) override
    {
        return t_project_client::create_for_document(document);
    }

    t_soap_project_base *open_window(std::unique_ptr<t_soap_project_base> project) override
    {
        // Only create_for_document above makes the projects the server hands back.
        std::unique_ptr<t_project_client> opened(static_cast<t_project_client *>(project.release()));
        opened->set_language();
        return t_project_client::open_window(std::move(opened));
    }

    void create_new_project(t_root_account &account) override { t_project_client::create_new_project(account); }
};

} // namespace

void install_project_roads()
{
    // A function-local static, so the pointer handed to set_project_roads stays valid for the rest
    // of the program.
    static t_open_project_roads roads;
    set_project_roads(&roads);
}
