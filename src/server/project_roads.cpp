/*
 * Holds the installed roads in one file-level pointer, null until set_project_roads is called;
 * nothing here deletes them.
 */
#include "project_roads.h"

namespace {

t_project_roads *g_roads = nullptr;

} // namespace

t_project_roads *project_roads()
{
    return g_roads;
}

void set_project_roads(t_project_roads *roads)
{
    g_roads = roads;
}
