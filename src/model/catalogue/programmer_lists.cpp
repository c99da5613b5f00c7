/*
 * Loads programmers and bootloaders, then two tables that tie them to architectures. One table
 * appends each programmer to its architecture's programmers list. The other makes command
 * templates and moves them into the matching programmer's settings. The flags table looks
 * programmers up in the architecture's list, so the programmer links must be loaded before it.
 */
#include "programmer_lists.h"

#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/programmers.h"

void t_list_programmer::load_items()
{
    auto columns = named_columns<t_programmer>(QStringLiteral("PROGRAMMERS_KEY"), false);
    columns.text(QStringLiteral("EXE_PATH"), &t_programmer::exe_path, &t_programmer::set_exe_path)
        .text(QStringLiteral("EXE_NAME"), &t_programmer::exe_name, &t_programmer::set_exe_name);
    load_rows(columns, [this](std::unique_ptr<t_programmer> programmer) { append_item(std::move(programmer)); });
}

void t_list_bootloader::load_items()
{
    load_rows(named_columns<t_bootloader>(QStringLiteral("BOOTLOADER_KEY"), false),
              [this](std::unique_ptr<t_bootloader> bootloader) { append_item(std::move(bootloader)); });
}

void t_list_environmnet_programmer::load_items()
{
    const auto columns = t_column_binding<t_row_links>()
                             .column(QStringLiteral("ENVIRONMENT_KEY"), found_in_slot(lookup_list(0), 0), {})
                             .column(QStringLiteral("PROGRAMMERS_KEY"), found_in_slot(lookup_list(1), 1), {});
    // A programmer listed twice for an architecture is held twice.
    load_rows(columns, [](std::unique_ptr<t_row_links> row) {
        row->at<t_environment>(0)->programmers()->append_item(row->at<t_programmer>(1));
    });
}

void t_list_environment_programmer_flags::load_items()
{
    // Captured by reference, the PROGRAMMERS_KEY column writes it and the row callback reads it
    // for the same row.
    t_programmer *programmer = nullptr; // the current row's
    const auto columns =
        t_column_binding<t_programmer_flags>()
            .reference(QStringLiteral("ENVIRONMENT_KEY"), &t_programmer_flags::environment,
                       found_in<t_environment>(lookup_list(0), &t_programmer_flags::set_environment))
            // Only among the programmers the row's architecture lists.
            .column(
                QStringLiteral("PROGRAMMERS_KEY"),
                [&programmer](t_programmer_flags &row, const QString &key) {
                    // Depends on the ENVIRONMENT_KEY binding above having already set
                    // row.environment(), so the order of these bindings matters.
                    programmer = static_cast<t_programmer *>(row.environment()->programmers()->find_by_key(key));
                },
                {})
            .text(QStringLiteral("FLAGS"), &t_programmer_flags::flags, &t_programmer_flags::set_flags)
            .choice(QStringLiteral("MEMORY_TYPE"), &t_programmer_flags::memory_type, &t_programmer_flags::set_memory_type,
                    t_programmer_flags::memory_names(), [](const t_programmer_flags &, const QString &text) -> int {
                        // Any MEMORY_TYPE text outside memory_names() throws, which stops the load
                        // with that message.
                        throw t_error(QStringLiteral("Unknown programmer memory type : ") + text);
                    });
    load_rows(columns, [&programmer](std::unique_ptr<t_programmer_flags> row) {
        row->set_control_list(nullptr);
        // The programmer's settings list owns its items, so the template moves there and this list
        // stays empty.
        programmer->settings()->append_item(std::move(row));
    });
}
