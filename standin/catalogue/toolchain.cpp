/*
 * Finds the compile action for a file from its extension, which is taken only from the last path
 * component.
 */
#include "toolchain.h"

#include <algorithm>

QString file_extension(const QString &file_name)
{
    // Either slash separates folders, so "src.v2/main" has no extension: its last dot lies before
    // the last slash.
    const qsizetype slash = std::max(file_name.lastIndexOf(QLatin1Char('/')), file_name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return QString();
    return file_name.mid(dot);
}

const t_compile_action *t_toolchain::action_for(const QString &file_name) const
{
    const QString extension = file_extension(file_name);
    if (extension.isEmpty())
        return nullptr;
    for (const t_compile_action &action : compile_actions) {
        for (const QString &e : action.extensions) {
            if (e.compare(extension, Qt::CaseInsensitive) == 0)
                return &action;
        }
    }
    return nullptr;
}
