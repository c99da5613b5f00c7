#pragma once

#include "buf_dataset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Tables on disk. Every table file holds a datapacket XML document, scrambled byte by byte;
// tables that arrive from a server are the plain document. Errors are raised as t_error and
// name the file; a table that fails to load keeps what it held.

inline const QString field_deleted_column = QStringLiteral("_field_deleted_");

// Whether a table file (XML 1.0) can carry the character; the writer leaves out one it cannot.
bool is_xml_char(char32_t c);

// The tables of the data folder are opened and saved through open_table and save_table of the
// settings (model/app_settings.h).
bool open_table_in(t_buf_dataset_quorbix &table, const QString &folder, const QString &file_name);

// False when the file cannot be written; the old file, if any, is then left as it was.
bool save_table_in(t_buf_dataset_quorbix &table, const QString &folder, const QString &file_name);

void load_table_from_xml_text(t_buf_dataset_quorbix &table, const QString &text);
void mark_row_deleted(t_buf_dataset_quorbix &table);

bool create_table(const QString &folder, const QString &file_name, const QStringList &column_names,
                  const QList<int> &widths, QString &error_text);
bool append_row_to_table(const QString &folder, const QString &file_name, const QStringList &column_names,
                         const QStringList &values, QString &error_text);

// A table in memory is larger than its file: each row holds a string per column, however few
// bytes the row took in the file (an empty ROW element, or one that leaves attributes out).
// The reader counts the footprint of the rows as it makes them (t_buf_dataset_quorbix::
// footprint) and refuses a table that would need more than this many times the size of its
// document; the floor keeps small tables of many columns in. A table the IDE or a server
// writes, every attribute written, takes about five times its file.
inline constexpr qint64 table_memory_factor = 16;
inline constexpr qint64 min_table_memory_budget = qint64(4) * 1024 * 1024;
qint64 table_memory_budget(qsizetype document_bytes);

// The document: its serialised bytes (XML 1.0, UTF-8).
QByteArray dataset_to_xml(t_buf_dataset_quorbix &table);
// Raises t_error for a document that is no datapacket and for a table over its budget
// (table_memory_budget of the document's size unless one is given).
void load_dataset_from_xml(t_buf_dataset_quorbix &table, const QByteArray &document);
void load_dataset_from_xml(t_buf_dataset_quorbix &table, const QByteArray &document, qint64 memory_budget);

bool save_xml_scrambled(const QByteArray &document, const QString &folder, const QString &file_name,
                        QString &error_text);
bool load_xml_scrambled(QByteArray &document, const QString &folder, const QString &file_name);

// The position-derived byte mask of table files; applying it twice gives the bytes back.
void scramble_bytes(QByteArray &bytes);

QString join_path(const QString &folder, const QString &file_name);
