/*
 * Writes a file through QSaveFile, so the old file is replaced only when the write commits. A
 * requested mode is set with fchmod on the still-empty temporary file. Each failure becomes a
 * message built from errno, or from Qt's error text when errno is zero.
 */
#include "atomic_file.h"

#include <QSaveFile>

#include <cerrno>

#include <sys/stat.h>

namespace {

QString failure(const QString &path, const QSaveFile &file, int error_number)
{
    const QString reason = error_number != 0 ? qt_error_string(error_number) : file.errorString();
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

} // namespace

bool write_file_atomically(const QString &path, const QByteArray &bytes, QString &error_text,
                           std::optional<mode_t> mode)
{
    QSaveFile file(path);
    // Cleared so that an errno left by earlier code is not reported; when it stays zero, the
    // message falls back to QSaveFile's own error string.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || (mode && ::fchmod(file.handle(), *mode) != 0)) {
        error_text = failure(path, file, errno);
        return false;
    }
    // Qt's buffered write can report a short write as success; only a flush tells the truth.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        error_text = failure(path, file, errno);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_text = failure(path, file, errno);
        return false;
    }
    error_text.clear();
    return true;
}
