/*
 * Loads a library only from an absolute path and resolves entries in it, giving null on any
 * failure.
 */
#include "dynamic_library.h"

#include <QFileInfo>

std::unique_ptr<QLibrary> load_library(const QString &file_name)
{
    // A relative name is refused before QLibrary could search other folders for it.
    if (!QFileInfo(file_name).isAbsolute())
        return nullptr;
    auto library = std::make_unique<QLibrary>(file_name);
    if (!library->load())
        return nullptr;
    return library;
}

QFunctionPointer get_library_proc(QLibrary &library, const char *entry_name)
{
    return library.resolve(entry_name);
}
