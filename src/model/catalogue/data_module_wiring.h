#pragma once

#include "tables/buf_dataset.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The in-memory tables of one server's catalogue: every table file of the catalogue cache read
// whole, and ordered as its list reads it, before the first list loads.
class Tdata_module_wiring
{
public:
    Tdata_module_wiring();
    ~Tdata_module_wiring();

    // The table files, in the order they are opened; "file_flags.xml" comes twice, into two
    // tables. No list reads "computer_language_compiler.xml", "compiler_device.xml" or
    // "file_flags.xml", yet each must be there.
    static const QStringList &table_files();

    // Opens every table from `folder`. False with the reason (naming the file) when a file is
    // missing, cannot be read, or is no datapacket; the error is empty otherwise.
    bool load_all(QString &error, const QString &folder);

    int table_count() const { return int(m_tables.size()); }
    // The (first) table opened from the file; none for a file the catalogue does not read.
    t_buf_dataset_quorbix *table(const QString &file_name) const;

private:
    struct t_entry
    {
        QString file;
        std::unique_ptr<t_buf_dataset_quorbix> table;
    };
    std::vector<t_entry> m_tables;
};
