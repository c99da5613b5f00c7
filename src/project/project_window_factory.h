#pragma once

#include <functional>
#include <memory>

class t_base_app;
class t_project_client;

// Makes the window of a project the server has opened. The window keeps the project and frees
// it when it closes (taking itself out of the account's open windows first); it gives itself
// to the project (t_project_client::set_window) before it asks anything of it. The project
// window installs the factory at start-up; tests install a fake window.
using t_project_window_factory = std::function<t_base_app *(std::unique_ptr<t_project_client> project)>;

// The installed factory, or an empty one.
const t_project_window_factory &project_window_factory();
void set_project_window_factory(t_project_window_factory factory);
