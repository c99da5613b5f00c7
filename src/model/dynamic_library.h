#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <memory>

// Loads a dynamic library from an absolute path; null when the path is relative or the library
// cannot be loaded. No message is shown.
std::unique_ptr<QLibrary> load_library(const QString &file_name);

// The address of an exported entry; null when the library lacks it.
QFunctionPointer get_library_proc(QLibrary &library, const char *entry_name);
