#pragma once

#include "model/base_app.h"
#include "project/project_client.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A project window as the open project meets it: it keeps the project, records every call the
// project makes on it (kind and text), reads a page's file through the project like the
// editor pages do, and closes like the real window: out of the account's open windows, then
// the project freed.
class FakeProjectWindow : public t_base_app
{
public:
    struct Call
    {
        QString kind;
        QString text;
    };

    explicit FakeProjectWindow(std::unique_ptr<t_project_client> project);
    ~FakeProjectWindow() override;

    t_project_client &project() const { return *m_project; }

    QStringList texts(const QString &kind) const;
    int count(const QString &kind) const { return int(texts(kind).size()); }
    // The calls' kinds, or "kind text" for the kinds named, in order.
    QStringList journal(const QStringList &kinds) const;

    // The script.
    t_soap_target *selected_target = nullptr;
    bool window_files_saved = true;
    // Runs after each listing of a target's results, as the output panel processes window
    // messages there (where Stop comes in).
    std::function<void(t_soap_target &)> after_listing;

    // What the window shows.
    std::vector<Call> calls;
    std::vector<t_soap_source *> pages;

    void refresh_view() override;
    void begin_output_section(const QString &text) override;
    void add_output_line(const QString &text) override;
    void task_begin(const QString &text, int step_count) override;
    void subtask_begin(const QString &text, int step_count) override;
    void show_target_result(t_soap_target *target) override;
    void task_result(bool ok) override;
    void task_end() override;
    void open_file_page(t_soap_source *file) override;
    void close_file_page(t_soap_source *file) override;
    void refresh_file_caption(t_soap_source *file) override;
    void open_new_file_page(t_soap_source *file) override;
    void file_removed(t_soap_source *file) override;
    void remove_item_node(t_soap_record *object) override;
    void add_target_node(t_soap_target *target) override;
    t_soap_target *get_selected_target() override;
    bool save_window_files() override;
    t_soap_project_base *shown_project() override;
    void bring_to_front() override;

private:
    void record(const QString &kind, const QString &text = {});

    std::unique_ptr<t_project_client> m_project;
};

// The execution records of a target as lines: "name: execute", then its error lines.
QStringList execution_lines(const t_soap_target &target);
