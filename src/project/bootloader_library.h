#pragma once

#include <QString>

#include <functional>

// The bootloader library, bound once per process: libbootloaders.so, loaded by absolute path
// from beside the program unless a test points elsewhere, and kept loaded. The IDE calls
// execute2 and then reads get_command and get_output; the library's execute is not used. A
// library that offers execute2_watched is called through it instead, so that the IDE sees the
// tool's output as it comes, keeps its window working and can stop the tool.
namespace bootloader_library {

// What the library reports while its tool runs, when it can (any may be empty).
struct t_watch
{
    std::function<void(const QString &command)> on_command;
    std::function<void(const QString &line)> on_line;
    // Between polls of the running tool; true stops it.
    std::function<bool()> on_idle;
};

// libbootloaders.so beside the program.
QString default_file();
// The library to load from now on; a library loaded before is no longer used.
void set_file(const QString &absolute_path);
// The library that load_bootloaders_dll loads.
QString file();

// The calls; texts go and come as UTF-8. Only after load_bootloaders_dll answered true.
// The watch is used only by a library that offers execute2_watched; a library without it
// blocks until its tool ends and reports nothing meanwhile.
int execute2(const QString &command_template, const QString &programmer_folder, const QString &port,
             const QString &upload_file_name, const QString &content, const QString &programmer_key,
             const t_watch &watch = {});
QString get_command();
QString get_output();

} // namespace bootloader_library

// Loads the library when it is not loaded and looks its entries up; true when it is loaded
// with the three entries that are called.
bool load_bootloaders_dll();
