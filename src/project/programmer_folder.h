#pragma once

#include <QString>

#include <functional>

class t_board;

// A programmer's folder: the tools folder, "programmers" and the catalogue's folder of the
// programmer, which must be a relative path that does not climb out with "..". False with the
// reason.
bool programmer_folder(const QString &tools_folder, const QString &exe_path, QString &folder, QString &error_text);

// One argument of a command template with the board's field values filled in, then its
// device's (a value never parts an argument: see command_template.h).
QString fill_field_values(const t_board &board, const QString &text);

// fill_field_values of the board, for each argument of a template (the board must outlive it).
std::function<QString(const QString &)> field_filler(const t_board &board);
