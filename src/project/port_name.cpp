#include "port_name.h"

#include <QRegularExpression>

namespace {

const QLatin1String device_folder("/dev/");

// One part of a device path: the characters the system gives device names and their links
// (udev's names under /dev/serial), never "." or "..".
bool is_device_name_part(QStringView part)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9#+.:=@_-]+")));
    return part != QLatin1String(".") && part != QLatin1String("..") && pattern.match(part.toString()).hasMatch();
}

} // namespace

bool is_valid_port_name(const QString &name)
{
    if (name.startsWith(QLatin1Char('-')))
        return false;
    if (!name.startsWith(QLatin1Char('/')))
        return is_device_name_part(name);
    if (!name.startsWith(device_folder))
        return false;
    const QStringView below = QStringView(name).mid(device_folder.size());
    for (const QStringView part : below.split(QLatin1Char('/'))) {
        if (!is_device_name_part(part))
            return false;
    }
    return true;
}

QString port_device_path(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return device_folder + name;
}

QString command_port(const QString &name)
{
    return is_valid_port_name(name) ? port_device_path(name) : name;
}
