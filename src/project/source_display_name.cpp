/*
 * Builds display names for sources: "*" marks modified files, and source_file_part keeps the text
 * after the last slash or backslash.
 */
#include "source_display_name.h"

#include "protocol/soap_records.h"

#include <QRegularExpression>

QString source_display_name(const t_soap_source &file)
{
    return file.is_modified ? QLatin1Char('*') + file.name : file.name;
}

QString source_file_part(const QString &name)
{
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    return name.section(separator, -1);
}
