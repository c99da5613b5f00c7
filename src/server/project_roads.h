#pragma once

#include <memory>

class t_document;
class t_root_account;
class t_soap_project_base;

// What the project layer adds to the server's roads: the open project that a ".project"
// document becomes, its window, and the new-project road of an account. The project layer
// installs its roads at start-up; until then opening or creating a project says that it is
// not built yet.
class t_project_roads
{
public:
    virtual ~t_project_roads() = default;

    // A project for the document, to be read from the server.
    virtual std::unique_ptr<t_soap_project_base> create_for_document(t_document &document) = 0;
    // Shows a project the server has read: sets its language and opens its window, which keeps
    // it. Answers the project.
    virtual t_soap_project_base *open_window(std::unique_ptr<t_soap_project_base> project) = 0;
    // Creates a project for the account from a template and opens it.
    virtual void create_new_project(t_root_account &account) = 0;
};

// The installed roads, or none.
t_project_roads *project_roads();
void set_project_roads(t_project_roads *roads);
