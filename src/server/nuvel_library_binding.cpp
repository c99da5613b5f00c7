/*
 * Keeps one process-wide binding of the server library. load resolves the five entry points that
 * are called and keeps the library only when all of them are found. start and text call through
 * those entries, and unload stops a running server before it releases the code. Until load
 * succeeds, start answers -1 and text answers an empty string.
 */
#include "nuvel_library_binding.h"

#include "model/dynamic_library.h"

#include <QCoreApplication>

#include <memory>

namespace nuvel_library {
namespace {

using t_start = int (*)(const char *, const char *, int, int);
using t_text = const char *(*)();
using t_is_running = bool (*)();
using t_action = void (*)();

struct t_binding
{
    QString file;
    std::unique_ptr<QLibrary> library;
    t_start start = nullptr;
    t_text text = nullptr;
    t_is_running is_running = nullptr;
    t_action set_terminated_flag = nullptr;
    t_action stop = nullptr;
};

t_binding &binding()
{
    // Created on first use and shared by every function here.
    static t_binding instance;
    return instance;
}

// Forgets the library and its entries; the file to load stays.
void forget(t_binding &b)
{
    // Resetting the whole record drops every entry pointer together with the library; only the
    // chosen file is put back.
    const QString file = b.file;
    b = t_binding();
    b.file = file;
}

template <class T>
T entry(QLibrary &library, const char *name)
{
    return reinterpret_cast<T>(get_library_proc(library, name));
}

} // namespace

QString default_file()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libnuvel_library.so");
}

void set_file(const QString &absolute_path)
{
    binding().file = absolute_path;
}

void load()
{
    t_binding &b = binding();
    // Once the library is bound, load does nothing, even if set_file has named another file since.
    if (b.library)
        return;
    auto library = load_library(b.file.isEmpty() ? default_file() : b.file);
    if (!library)
        return;
    b.start = entry<t_start>(*library, "start");
    b.text = entry<t_text>(*library, "text");
    b.is_running = entry<t_is_running>(*library, "is_running");
    b.set_terminated_flag = entry<t_action>(*library, "set_terminated_flag");
    b.stop = entry<t_action>(*library, "stop");
    // The other six entries are looked up by the library's other users only.
    if (!b.start || !b.text || !b.is_running || !b.set_terminated_flag || !b.stop) {
        // A library that lacks any entry is unloaded and forgotten, so loaded() stays false and a
        // later load tries again.
        library->unload();
        forget(b);
        return;
    }
    b.library = std::move(library);
}

bool loaded()
{
    return binding().library != nullptr;
}

bool unload()
{
    t_binding &b = binding();
    if (!b.library)
        return false;
    if (b.is_running()) {
        b.set_terminated_flag();
        b.stop();
    }
    if (!b.library->unload())
        return false;
    forget(b);
    return true;
}

int start(const QString &implementation_name, const QString &address, int port)
{
    const t_binding &b = binding();
    if (!b.library)
        return -1;
    // The UTF-8 buffers live to the end of the full expression, so they stay valid throughout the
    // call.
    return b.start(implementation_name.toUtf8().constData(), address.toUtf8().constData(), port, 0);
}

QString text()
{
    const t_binding &b = binding();
    return b.library ? QString::fromUtf8(b.text()) : QString();
}

} // namespace nuvel_library
