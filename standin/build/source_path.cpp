#include "source_path.h"

#include <QDir>

bool resolve_project_file(const QString &work_folder, const QString &name, QString &path, QString &relative,
                          QString &error)
{
    QString clean = name;
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool has_drive = clean.size() >= 2 && clean.at(1) == QLatin1Char(':');
    if (clean.trimmed().isEmpty() || clean.startsWith(QLatin1Char('/')) || has_drive || clean.contains(QChar(0))) {
        error = QStringLiteral("\"%1\" is not a file name of the project").arg(name);
        return false;
    }
    for (const QString &part : clean.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            error = QStringLiteral("\"%1\" is not a file name of the project").arg(name);
            return false;
        }
    }
    relative = QDir::cleanPath(clean);
    path = QDir::cleanPath(QDir(work_folder).absoluteFilePath(relative));
    return true;
}
