#pragma once

#include "server/directory_class.h"
#include "server/document_class.h"

#include <QString>

#include <memory>

// An account's top folder built in memory, outside any account: its entries are added with the
// folder list's own operations, and nothing is read from a server.
inline std::unique_ptr<t_directory> make_top_folder()
{
    auto top = std::make_unique<t_directory>(t_log_callback(), QStringLiteral("my_folders"));
    top->is_root = true;
    return top;
}

inline t_directory *add_folder(t_directory &parent, const QString &name)
{
    return parent.list()->add_directory(name, false, dt_folders);
}

inline t_document *add_document(t_directory &parent, const QString &name)
{
    return parent.list()->add_document(name, &parent);
}
