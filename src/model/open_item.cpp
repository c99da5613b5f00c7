#include "open_item.h"

#include "model/base_account.h"
#include "model/base_directory.h"
#include "model/base_document.h"
#include "model/base_server.h"
#include "model/ui_services.h"

void explore_or_open_node(t_list_able *item)
{
    if (auto *folder = dynamic_cast<t_base_directory *>(item)) {
        ui_services().open_explorer(folder);
        return;
    }
    auto *document = dynamic_cast<t_base_document *>(item);
    if (!document || !document->can_open())
        return; // only a document that says so opens as a project
    t_base_directory *folder = document->folder();
    t_base_account *account = folder ? folder->account() : nullptr;
    t_base_server *server = account ? account->server() : nullptr;
    if (!server)
        return; // a document outside any logged-in account's tree cannot be opened
    QString error; // the server shows its own messages
    server->open_project(error, document);
}
