#pragma once

#include <QString>

// Paths of a project on its server. Server paths are relative to the account's "my_folders",
// with "\" between their parts ("blink\blink.project"; "\blink.project" in the top folder).

// The name of a server file as seen from the project document's folder: its bare name in that
// folder, "sub\name" below it, "..\" and onwards from a folder above it. Folder names compare
// without regard to letter case.
QString relative_project_path(const QString &project_file_path, const QString &server_path);

// The project document's folder with its trailing "\" ("blink\" for blink\blink.project, "\"
// in the top folder).
QString project_folder_path(const QString &project_file_path);

// A file's name without its folder and its extension: "blink" for "a\blink.project".
QString file_title(const QString &path);
