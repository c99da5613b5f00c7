/*
 * Keeps one process-wide factory in a function-local static; it stays empty until
 * set_project_window_factory moves one in.
 */
#include "project_window_factory.h"

namespace {

t_project_window_factory &installed_factory()
{
    static t_project_window_factory factory;
    return factory;
}

} // namespace

const t_project_window_factory &project_window_factory()
{
    return installed_factory();
}

void set_project_window_factory(t_project_window_factory factory)
{
    installed_factory() = std::move(factory);
}
