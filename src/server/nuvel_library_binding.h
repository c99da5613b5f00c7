#pragma once

#include <QString>

// The in-process server library, bound once per process: the IDE starts a server marked as
// local from it and stops it when the server's last account has logged out. The library is
// loaded by absolute path, from beside the program unless a test points elsewhere.
namespace nuvel_library {

// libnuvel_library.so beside the program.
QString default_file();
void set_file(const QString &absolute_path);

// Loads the library and looks its entry points up; the five that are called must be there.
void load();
bool loaded();
// Stops a running server, then releases the library; true when it was released.
bool unload();

// 0 when the server listens; otherwise text() holds the library's reason.
int start(const QString &implementation_name, const QString &address, int port);
QString text();

} // namespace nuvel_library
