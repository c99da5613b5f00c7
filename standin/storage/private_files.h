#pragma once

#include <QString>

#include <sys/types.h>

namespace standin {

// The server's data are its own user's alone: every folder it makes is 0700 and every file it
// writes 0600 (the database's write-ahead log and journal take the database file's mode). The
// modes are set where each file or folder is made, never through the process's umask, which
// is the IDE's own when the server runs inside it. A whole file written at once takes
// private_file_mode through write_file_atomically (tables/atomic_file.h).
inline constexpr mode_t private_folder_mode = 0700;
inline constexpr mode_t private_file_mode = 0600;

// Makes the folder `path` and every missing folder above it for this user alone; a folder
// found is left as it is. False with the reason when there is no folder at the end.
bool make_private_folders(const QString &path, QString &error);

// Makes one new folder for this user alone; false (errno set) when it cannot be made.
bool make_private_folder(const QString &path);

// Gives the file or folder at `path` its private mode, whatever its mode was; a symbolic link
// is left as it is (and false, like a failure).
bool make_private(const QString &path);

// Opens `name` in the folder open as `folder` (openat), a file made by it being made for this
// user alone; -1 (errno set) when it cannot be opened.
int open_private_file(int folder, const char *name, int flags);

// Makes an empty file at `path` for this user alone unless a file is there already (a new
// database then has its mode, and so have its log and journal); false with the reason.
bool make_private_file(const QString &path, QString &error);

// Copies the file `from` to the new file `to`, made for this user alone; false with the reason.
bool copy_to_private_file(const QString &from, const QString &to, QString &error);

// A data folder made before its files were private is tightened at start: the folder, and
// when it was open to other users every folder and file in it, lose what other users were
// allowed (folders 0700, files 0600). Links are not followed. The log line names what was
// changed and what could not be; empty when nothing was open.
QString tighten_data_folder(const QString &data_folder);

} // namespace standin
