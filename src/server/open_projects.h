#pragma once

#include "project_place.h"

#include <QScopeGuard>

#include <list>

class t_base_app;
class t_klient;

// The projects open in windows, over every registered server entry and login: a project is
// open once for its member on its server, whichever entry reached the server and whichever of
// the member's logins opened it, so that two windows never save over each other's work.
class t_open_projects
{
public:
    explicit t_open_projects(const t_klient &client);

    // The window that shows the project at the place; none.
    t_base_app *window_of(const t_project_place &place) const;
    // Brings the window of the project at the place to the front; true then, and while that
    // project is being opened.
    bool bring_forward(const t_project_place &place) const;

    // The project at the place counts as open until the guard goes: events processed while it
    // is read (a second double click, through any entry) open it no second time.
    [[nodiscard]] auto opening(const t_project_place &place)
    {
        m_opening.push_front(place);
        return qScopeGuard([this, entry = m_opening.begin()] { m_opening.erase(entry); });
    }

private:
    const t_klient &m_client;
    std::list<t_project_place> m_opening;
};
