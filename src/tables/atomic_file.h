#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// Writes a whole file or nothing: the bytes go to a temporary file beside it, which replaces
// the old file only when every byte was written. A short write (a full disk, a size limit)
// fails instead of leaving a truncated file. On failure `error_text` says why. With a `mode`
// the file gets exactly that mode before any byte is in it, whatever the process's umask and
// the mode of the file it replaces.
bool write_file_atomically(const QString &path, const QByteArray &bytes, QString &error_text,
                           std::optional<mode_t> mode = std::nullopt);
