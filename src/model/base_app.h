#pragma once

#include <QString>

class t_soap_project_base;
class t_soap_record;
class t_soap_source;
class t_soap_target;

// What an open project asks of the window that shows it. The project window implements it;
// the project only ever talks to its window through this interface.
class t_base_app
{
public:
    virtual ~t_base_app() = default;

    virtual void refresh_view() = 0;
    virtual void begin_output_section(const QString &text) = 0;
    // A line (or lines) of a tool's output in the current section.
    virtual void add_output_line(const QString &text) = 0;
    virtual void task_begin(const QString &text, int step_count) = 0;
    virtual void subtask_begin(const QString &text, int step_count) = 0;
    virtual void show_target_result(t_soap_target *target) = 0;
    virtual void task_result(bool ok) = 0;
    virtual void task_end() = 0;
    virtual void open_file_page(t_soap_source *file) = 0;
    virtual void close_file_page(t_soap_source *file) = 0;
    virtual void refresh_file_caption(t_soap_source *file) = 0;
    virtual void open_new_file_page(t_soap_source *file) = 0;
    virtual void file_removed(t_soap_source *file) = 0;
    // Drops the tree nodes that show the object (a source file, a target, ...).
    virtual void remove_item_node(t_soap_record *object) = 0;
    virtual void add_target_node(t_soap_target *target) = 0;
    virtual t_soap_target *get_selected_target() = 0;
    virtual bool save_window_files() = 0;
    // The project the window shows. Opening that project again brings the window to the front
    // (shown, raised, activated) instead of opening it twice: two windows would each save the
    // same server files, the later save throwing away what the other saved.
    virtual t_soap_project_base *shown_project() = 0;
    virtual void bring_to_front() = 0;
};
