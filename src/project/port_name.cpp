#include "port_name.h"

#include <QRegularExpression>

bool is_valid_port_name(const QString &name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(/dev/)?[A-Za-z0-9._-]+")));
    return !name.startsWith(QLatin1Char('-')) && pattern.match(name).hasMatch();
}

QString port_device_path(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/dev/") + name;
}

QString command_port(const QString &name)
{
    return is_valid_port_name(name) ? port_device_path(name) : name;
}
