#pragma once

#include <QByteArray>
#include <QString>

// The file a programmer tool reads an output from. The tool must never run on a stale file:
// a content that is empty or no byte list, or a file that cannot be written, is refused with
// the reason, and an old file is then left as it was.

// The bytes of the content (comma-separated decimal byte values) for the file: false with the
// reason when there is no content, no file name or the content is no byte list.
bool upload_file_bytes(const QString &content, const QString &file_name, QByteArray &bytes, QString &error_text);

// Writes the bytes of the content to the file, whole or not at all. False with the reason.
bool write_upload_file(const QString &content, const QString &file_name, QString &error_text);

// The upload file as the programmers that write Intel hex name it: a ".bin" extension, in any
// letter case, becomes ".hex"; ".bin" elsewhere in the path stays.
QString with_hex_extension(const QString &file_name);
