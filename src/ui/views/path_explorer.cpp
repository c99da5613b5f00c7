/*
 * Keeps one explorer routine in a function-local static, which set_path_explorer replaces;
 * explore_path_near calls it, or reports an error when no routine, or an empty one, is installed.
 */
#include "path_explorer.h"

#include "model/ui_services.h"

#include <QDebug>

namespace {

t_path_explorer &installed_explorer()
{
    static t_path_explorer explorer;
    return explorer;
}

} // namespace

void set_path_explorer(t_path_explorer explorer)
{
    installed_explorer() = std::move(explorer);
}

void explore_path_near(const QString &path, t_list_able *near)
{
    // A copy, so the running routine may install another one without destroying itself.
    const t_path_explorer explorer = installed_explorer();
    if (!explorer) {
        const QString text = QStringLiteral("Internal Error: no explorer window");
        qWarning().noquote() << text;
        ui_services().show_error(text);
        return;
    }
    explorer(path, near);
}
