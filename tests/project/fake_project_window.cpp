/*
 * Stands in for the project window in tests. It takes ownership of the project and hands the
 * project a pointer to itself. Every overridden window call is appended to `calls` as a kind and
 * an optional text, in order, and texts, count and journal read that list back. open_file_page
 * loads an unloaded file through the project before adding it once to `pages`. Public fields
 * script the answers for the selected target, the save result and a hook after each target
 * listing. The destructor takes the window out of its root account's windows before it frees the
 * project.
 */
#include "fake_project_window.h"

#include "model/ui_services.h"
#include "server/root_account_class.h"

#include <algorithm>

FakeProjectWindow::FakeProjectWindow(std::unique_ptr<t_project_client> project)
    : m_project(std::move(project))
{
    m_project->set_window(this);
    ui_services().end_busy(); // first shown
}

FakeProjectWindow::~FakeProjectWindow()
{
    // root_account() may return null, and then there is nothing to leave. Leaving comes before the
    // reset so the account is not left pointing at a window whose project is already gone.
    if (t_root_account *account = m_project->root_account())
        account->remove_project_window(this);
    // Frees the project here, while the rest of the window still exists, rather than in member
    // destruction after this body.
    m_project.reset();
}

void FakeProjectWindow::record(const QString &kind, const QString &text)
{
    calls.push_back({kind, text});
}

QStringList FakeProjectWindow::texts(const QString &kind) const
{
    QStringList result;
    // Returns matches in call order; a kind never called gives an empty list.
    for (const Call &call : calls) {
        if (call.kind == kind)
            result.append(call.text);
    }
    return result;
}

QStringList FakeProjectWindow::journal(const QStringList &kinds) const
{
    QStringList result;
    for (const Call &call : calls) {
        if (kinds.contains(call.kind))
            result.append(call.text.isEmpty() ? call.kind : call.kind + QLatin1Char(' ') + call.text);
    }
    return result;
}

void FakeProjectWindow::refresh_view()
{
    record(QStringLiteral("refresh_view"));
}

void FakeProjectWindow::begin_output_section(const QString &text)
{
    record(QStringLiteral("begin_output_section"), text);
}

void FakeProjectWindow::add_output_line(const QString &text)
{
    record(QStringLiteral("add_output_line"), text);
}

void FakeProjectWindow::task_begin(const QString &text, int step_count)
{
    // The text and the step count are joined by '|', so ("Build", 3) is recorded as "Build|3".
    record(QStringLiteral("task_begin"), text + QLatin1Char('|') + QString::number(step_count));
}

void FakeProjectWindow::subtask_begin(const QString &text, int step_count)
{
    record(QStringLiteral("subtask_begin"), text + QLatin1Char('|') + QString::number(step_count));
}

void FakeProjectWindow::show_target_result(t_soap_target *target)
{
    // Recorded before the hook runs, so after_listing already sees this listing in `calls`; an
    // empty hook is skipped.
    record(QStringLiteral("show_target_result"), execution_lines(*target).join(QLatin1Char('\n')));
    if (after_listing)
        after_listing(*target);
}

void FakeProjectWindow::task_result(bool ok)
{
    record(QStringLiteral("task_result"), ok ? QStringLiteral("ok") : QStringLiteral("failed"));
}

void FakeProjectWindow::task_end()
{
    record(QStringLiteral("task_end"));
}

void FakeProjectWindow::open_file_page(t_soap_source *file)
{
    record(QStringLiteral("open_file_page"), file->name);
    // The page reads the file's text first, as the editor pages do.
    if (!file->is_loaded && !m_project->fetch_source(*file))
        return;
    // When the fetch fails the call stays recorded but no page opens. A file already open is not
    // added a second time.
    if (std::find(pages.begin(), pages.end(), file) == pages.end())
        pages.push_back(file);
}

void FakeProjectWindow::close_file_page(t_soap_source *file)
{
    record(QStringLiteral("close_file_page"), file->name);
    // Erase-remove drops every entry for the file; closing a file that is not open leaves `pages`
    // as it was.
    pages.erase(std::remove(pages.begin(), pages.end(), file), pages.end());
}

void FakeProjectWindow::refresh_file_caption(t_soap_source *file)
{
    record(QStringLiteral("refresh_file_caption"), file->name);
}

void FakeProjectWindow::open_new_file_page(t_soap_source *file)
{
    record(QStringLiteral("open_new_file_page"), file->name);
    // Gives two entries, open_new_file_page then open_file_page, and the second may still fail to
    // open a page.
    open_file_page(file);
}

void FakeProjectWindow::file_removed(t_soap_source *file)
{
    record(QStringLiteral("file_removed"), file->name);
}

void FakeProjectWindow::remove_item_node(t_soap_record *object)
{
    // Targets are named by their board's name and source files by their own name; any other record
    // is recorded as "?".
    if (auto *target = dynamic_cast<t_soap_target *>(object))
        record(QStringLiteral("remove_item_node"), target->object_field_board->name);
    else if (auto *file = dynamic_cast<t_soap_source *>(object))
        record(QStringLiteral("remove_item_node"), file->name);
    else
        record(QStringLiteral("remove_item_node"), QStringLiteral("?"));
}

void FakeProjectWindow::add_target_node(t_soap_target *target)
{
    record(QStringLiteral("add_target_node"), target->object_field_board->name);
}

t_soap_target *FakeProjectWindow::get_selected_target()
{
    return selected_target;
}

bool FakeProjectWindow::save_window_files()
{
    record(QStringLiteral("save_window_files"));
    // Returns the scripted answer, which is true unless a test sets it otherwise.
    return window_files_saved;
}

t_soap_project_base *FakeProjectWindow::shown_project()
{
    return m_project.get();
}

void FakeProjectWindow::bring_to_front()
{
    record(QStringLiteral("bring_to_front"));
}

QStringList execution_lines(const t_soap_target &target)
{
    QStringList lines;
    for (int i = 0; i < target.array_execution->length(); ++i) {
        const t_soap_execution &execution = target.array_execution->get_item(i);
        lines.append(execution.name + QStringLiteral(": ") + execution.execute);
        lines.append(execution.array_std_error->items());
    }
    return lines;
}
