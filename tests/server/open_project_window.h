/*
 * A t_base_app with no view, for tests: every hook does nothing, the selected target and shown
 * project are null, and saving window files reports success. An account can therefore count it as
 * an open project window without a real window behind it.
 */
#pragma once

#include "model/base_app.h"

// A project window as far as an account sees one: it is only counted, and shows no project.
class OpenProjectWindow : public t_base_app
{
public:
    void refresh_view() override {}
    void begin_output_section(const QString &) override {}
    void add_output_line(const QString &) override {}
    void task_begin(const QString &, int) override {}
    void subtask_begin(const QString &, int) override {}
    void show_target_result(t_soap_target *) override {}
    void task_result(bool) override {}
    void task_end() override {}
    void open_file_page(t_soap_source *) override {}
    void close_file_page(t_soap_source *) override {}
    void refresh_file_caption(t_soap_source *) override {}
    void open_new_file_page(t_soap_source *) override {}
    void file_removed(t_soap_source *) override {}
    void remove_item_node(t_soap_record *) override {}
    void add_target_node(t_soap_target *) override {}
    t_soap_target *get_selected_target() override { return nullptr; }
    bool save_window_files() override { return true; }
    t_soap_project_base *shown_project() override { return nullptr; }
    void bring_to_front() override {}
};
