/*
 * Turns an upload's text content into the bytes of the programmer tool's file and writes them.
 * Every check runs before anything is written, so a refused content never touches the file.
 * with_hex_extension gives the name a tool that writes hex uses.
 */
#include "upload_file.h"

#include "tables/atomic_file.h"
#include "tables/byte_list.h"
#include "tables/quorbix_error.h"

#include <QFileInfo>

bool upload_file_bytes(const QString &content, const QString &file_name, QByteArray &bytes, QString &error_text)
{
    // Content of only whitespace counts as none, and is refused before any parsing.
    if (content.trimmed().isEmpty()) {
        error_text = QStringLiteral("There is no content to upload.");
        return false;
    }
    if (file_name.isEmpty()) {
        error_text = QStringLiteral("No upload file was named.");
        return false;
    }
    try {
        bytes = byte_list_to_text(content);
    } catch (const t_error &error) {
        error_text = QStringLiteral("The content is not a list of byte values: ") + error.text();
        return false;
    }
    return true;
}

bool write_upload_file(const QString &content, const QString &file_name, QString &error_text)
{
    QByteArray bytes;
    return upload_file_bytes(content, file_name, bytes, error_text) && write_file_atomically(file_name, bytes, error_text);
}

QString with_hex_extension(const QString &file_name)
{
    static const QLatin1String bin(".bin");
    const QString name = QFileInfo(file_name).fileName();
    // Only the last path part is checked: "a.BIN" becomes "a.hex", while a bare ".bin" and a
    // "x.bin/y" path stay as they are.
    if (name.size() <= bin.size() || !name.endsWith(bin, Qt::CaseInsensitive))
        return file_name;
    return file_name.chopped(bin.size()) + QStringLiteral(".hex");
}
