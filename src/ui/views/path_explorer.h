#pragma once

#include <QString>

#include <functional>

class t_list_able;

// A tree's Explore command opens an explorer window at the selected path. The explorer sits
// above the views, so the shell installs the routine that opens it.
using t_path_explorer = std::function<void(const QString &path, t_list_able *near)>;

void set_path_explorer(t_path_explorer explorer);

// Opens an explorer at the path; without an installed routine, writes an Internal Error to
// standard error and shows it.
void explore_path_near(const QString &path, t_list_able *near);
