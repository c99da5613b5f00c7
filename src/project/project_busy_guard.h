#pragma once

class t_project_client;

// Holds the open project busy for its lifetime, so that no second entry point that starts
// server work can start while one runs (window messages are processed during a build, and a
// key pressed then would otherwise start a nested build on the project under way). A guard
// that finds the project busy does not enter: it beeps, says why in the information window,
// and its entry point gives up.
//
// Entry points that the project's own window calls back while the project holds it (the
// window saving its files, a page reading its file) are part of the running operation: they
// enter inside a t_project_callback_scope without taking the project over.
class t_project_busy_guard
{
public:
    explicit t_project_busy_guard(t_project_client &project);
    ~t_project_busy_guard();
    t_project_busy_guard(const t_project_busy_guard &) = delete;
    t_project_busy_guard &operator=(const t_project_busy_guard &) = delete;

    bool entered() const { return m_entered; }

private:
    t_project_client &m_project;
    bool m_entered = false;
    bool m_owns = false;
};

// Lets the project's window call back into entry points for as long as it lives.
class t_project_callback_scope
{
public:
    explicit t_project_callback_scope(t_project_client &project);
    ~t_project_callback_scope();
    t_project_callback_scope(const t_project_callback_scope &) = delete;
    t_project_callback_scope &operator=(const t_project_callback_scope &) = delete;

private:
    t_project_client &m_project;
};
