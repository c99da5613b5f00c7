#pragma once

#include <QString>

// The local project cache: the folder under the tools folder where an open project's output is
// written for a programmer tool, and where a program built for this PC is written and run.
// Every project has a folder of its own, named after the server, the account, the server
// folder and the document it was opened from, so two projects of the same name never share a
// file:
//   <tools folder>/local_project_cache/<server>/<account>/<folder>/<document>/<document>
// Each of the names becomes exactly one local path component (local_path_component).

// Where an open project came from.
struct t_project_cache_key
{
    QString server;   // the server's address and port, "127.0.0.1_55544"
    QString account;  // the user name the project was opened under
    QString folder;   // the server folder holding the document, "\\alice\\blink"
    QString document; // the project document's name, "blink.project"
};

// A text as one file name of its own, the same text always the same name and two texts never
// one: letters, digits, "_", "-" and "." stay; every other byte of its UTF-8 form, "%" and a
// leading "." become "%" and two hex digits; the empty text is "%". A name longer than a file
// name may be is cut and ended with "~" and a digest of the whole text.
QString local_path_component(const QString &text);

QString project_cache_folder(const QString &tools_folder, const t_project_cache_key &key);
QString project_cache_file_path(const QString &tools_folder, const t_project_cache_key &key);

// Makes the folder with every missing parent; the folders it makes are the user's alone
// (mode 0700). False with the reason.
bool make_private_folder(const QString &path, QString &error_text);

// A program received from a server runs only from a folder that the user owns and that no one
// else may write to. False with the reason.
bool is_private_folder(const QString &path, QString &error_text);
