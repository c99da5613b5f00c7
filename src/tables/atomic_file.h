#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file or nothing: the bytes go to a temporary file beside it, which replaces
// the old file only when every byte was written. A short write (a full disk, a size limit)
// fails instead of leaving a truncated file. On failure `error_text` says why.
bool write_file_atomically(const QString &path, const QByteArray &bytes, QString &error_text);
