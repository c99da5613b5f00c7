/*
 * Stands in for the upload host: public fields give the tools folder, upload file, catalogue and
 * cache key the uploads read, and every output call is appended to `events` as a prefixed string
 * in call order. set_busy and set_continue both record the event and keep the value, and
 * do_continue reads the kept value back. select_com_port answers with `port_chosen`. filtered
 * pulls the events that start with a prefix, with the prefix cut off.
 */
#pragma once

#include "project/upload_host.h"

#include "protocol/soap_records.h"

#include <QStringList>

#include <functional>

// The open project as the uploads see it: settings and catalogue as given, everything the
// project window would show recorded in order ("section: ...", "line: ...", "task: ...",
// "item: ...", "ok", "failed", "end task", "busy", "not busy", "continue", "select port").
class FakeUploadHost : public t_upload_host
{
public:
    QString tools;
    // A default only; the upload tests replace it with a file under their own tools folder.
    QString upload_file = QStringLiteral("/nowhere/output.bin");
    // Null until a test sets it, and catalogue() returns it unchanged.
    t_installed_data *installed = nullptr;
    t_project_cache_key key{QStringLiteral("127.0.0.1_55544"), QStringLiteral("alice"), QStringLiteral("\\alice\\blink"),
                            QStringLiteral("blink.project")};
    // The COM port choice: the port the user picks, or empty for Cancel.
    QString port_chosen;

    QStringList events;
    bool busy = false;
    bool continuing = false;

    QString tools_folder() const override { return tools; }
    QString upload_file_name() const override { return upload_file; }
    t_installed_data *catalogue() const override { return installed; }
    t_project_cache_key cache_key() const override { return key; }

    void begin_output_section(const QString &text) override { events.append(QStringLiteral("section: ") + text); }
    void add_output_line(const QString &text) override { events.append(QStringLiteral("line: ") + text); }
    void task_begin(const QString &text, int step_count) override
    {
        // For example, task_begin("Upload", 2) records "task: Upload (2)".
        events.append(QStringLiteral("task: %1 (%2)").arg(text).arg(step_count));
    }
    void subtask_begin(const QString &text, int step_count) override
    {
        events.append(QStringLiteral("item: %1 (%2)").arg(text).arg(step_count));
    }
    void task_result(bool ok) override { events.append(ok ? QStringLiteral("ok") : QStringLiteral("failed")); }
    void task_end() override { events.append(QStringLiteral("end task")); }
    bool select_com_port(t_soap_target &target) override
    {
        events.append(QStringLiteral("select port"));
        // The chosen port is written into the target even when it is empty; only a non-empty
        // choice counts as picked.
        target.upload_port = port_chosen;
        return !port_chosen.isEmpty();
    }
    void set_busy(bool value) override
    {
        busy = value;
        events.append(value ? QStringLiteral("busy") : QStringLiteral("not busy"));
    }
    void set_continue(bool value) override
    {
        continuing = value;
        // false records "stop".
        events.append(value ? QStringLiteral("continue") : QStringLiteral("stop"));
    }
    // Starts false and changes only through set_continue.
    bool do_continue() const override { return continuing; }

    QStringList filtered(const QString &prefix) const
    {
        QStringList found;
        for (const QString &event : events) {
            // The prefix is cut off, so "line: Exit code" on "line: Exit code: 0" yields ": 0".
            if (event.startsWith(prefix))
                found.append(event.mid(prefix.size()));
        }
        return found;
    }
};
