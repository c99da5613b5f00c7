#include "project_busy_guard.h"

#include "project_client.h"

#include "model/ui_services.h"

t_project_busy_guard::t_project_busy_guard(t_project_client &project)
    : m_project(project)
{
    if (!project.m_is_busy) {
        project.m_is_busy = true;
        m_owns = true;
        m_entered = true;
        return;
    }
    if (project.m_callbacks_admitted > 0) {
        m_entered = true; // the running operation's own window calls back
        return;
    }
    ui_services().beep();
    ui_services().show_information(
        QStringLiteral("The project is busy - wait until the running step ends, or press \"escape key\" to stop it."));
}

t_project_busy_guard::~t_project_busy_guard()
{
    if (m_owns)
        m_project.m_is_busy = false;
}

t_project_callback_scope::t_project_callback_scope(t_project_client &project)
    : m_project(project)
{
    ++project.m_callbacks_admitted;
}

t_project_callback_scope::~t_project_callback_scope()
{
    --m_project.m_callbacks_admitted;
}
