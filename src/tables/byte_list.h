#pragma once

#include <QByteArray>
#include <QString>

// Byte lists: output images and board pictures travel from the server as text of
// comma-separated decimal values ("65,66,67").

// The bytes of a byte list; each value keeps its low eight bits (300 gives 44, -1 gives 255).
// An item that is empty or not a decimal number raises t_error.
QByteArray byte_list_to_text(const QString &list);

// Writes the bytes of a byte list to a file, replacing it atomically. A conversion error
// raises t_error; a failed write gives false and leaves any old file as it was.
bool save_byte_list_to_file(const QString &list, const QString &file_name);
