#include "tool_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString locate_tool(const QString &executable, const QString &programmer_folder)
{
    if (!programmer_folder.isEmpty()) {
        const QFileInfo beside(QDir(programmer_folder), executable);
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(executable);
}

QString tool_not_found_text(const QString &executable, const QString &programmer_folder)
{
    return QStringLiteral("The upload tool \"%1\" is neither in \"%2\" nor on the PATH.").arg(executable, programmer_folder);
}
