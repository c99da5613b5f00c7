#include "ui_services.h"

#include <cstdlib>

namespace {

t_ui_services *g_services = nullptr;

} // namespace

t_ui_services &ui_services()
{
    if (!g_services)
        std::abort(); // installing the UI services is the first thing start-up and tests do
    return *g_services;
}

void set_ui_services(t_ui_services *services)
{
    g_services = services;
}

t_ui_services *installed_ui_services()
{
    return g_services;
}
