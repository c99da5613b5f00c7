/*
 * Finds the window that shows a project by searching every login of every registered server on
 * each call. Projects that are still being opened count as open, so bring_forward can stop a
 * second opening of the same project.
 */
#include "open_projects.h"

#include "klient_class.h"
#include "root_account_class.h"
#include "server_class.h"

#include "model/base_app.h"
#include "model/base_lists.h"
#include "protocol/soap_records.h"

#include <algorithm>

t_open_projects::t_open_projects(const t_klient &client)
    : m_client(client)
{
}

t_base_app *t_open_projects::window_of(const t_project_place &place) const
{
    const t_list_server *servers = m_client.get_servers();
    for (int s = 0; servers && s < servers->count(); ++s) {
        const t_base_list_account *logins = servers->server(s)->logins();
        for (int i = 0; i < logins->count(); ++i) {
            const auto *login = qobject_cast<const t_root_account *>(logins->item(i));
            for (int j = 0; login && j < login->opened().count(); ++j) {
                t_base_app *window = login->opened().at(j);
                const t_soap_project_base *project = window->shown_project();
                // The window's place is rebuilt from its login and project name and compared as
                // places compare, so a window reached through another entry or login of the same
                // member still matches.
                if (project && t_project_place(*login, project->project_header->name).is_same_project(place))
                    return window;
            }
        }
    }
    return nullptr;
}

bool t_open_projects::bring_forward(const t_project_place &place) const
{
    if (t_base_app *window = window_of(place)) {
        window->bring_to_front();
        return true;
    }
    return std::any_of(m_opening.begin(), m_opening.end(),
                       [&place](const t_project_place &opening) { return opening.is_same_project(place); });
}
