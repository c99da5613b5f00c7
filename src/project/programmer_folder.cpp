/*
 * Resolves a programmer's folder under the tools folder and fills catalogue field values into
 * command arguments. programmer_folder turns the catalogue's relative folder into a path under
 * "programmers", refusing with a reason instead. fill_field_values substitutes the board's values
 * and then its device's, and field_filler wraps that as a callable applied to one argument at a
 * time.
 */
#include "programmer_folder.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"

#include <QDir>

bool programmer_folder(const QString &tools_folder, const QString &exe_path, QString &folder, QString &error_text)
{
    if (tools_folder.isEmpty()) {
        error_text = QStringLiteral("No tools folder is set (PATH_EXECUTE).");
        return false;
    }
    // Only '/' splits the path, so "avr/../../bin" is refused because one part is exactly "..",
    // while "avr/tools" passes.
    if (QDir::isAbsolutePath(exe_path) || exe_path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        error_text = QStringLiteral("The programmer's folder \"%1\" must lie inside the \"programmers\" folder of the "
                                    "tools folder.")
                         .arg(exe_path);
        return false;
    }
    // cleanPath collapses doubled slashes and "." parts, e.g. "T//programmers/./avr" becomes
    // "T/programmers/avr".
    folder = QDir::cleanPath(tools_folder + QStringLiteral("/programmers/") + exe_path);
    return true;
}

QString fill_field_values(const t_board &board, const QString &text)
{
    // The board's values are substituted first, so a field the board already filled is gone before
    // the device's values run; a board without a device keeps only its own.
    QString filled = board.field_values()->substitute_fields(text);
    if (const t_device *device = board.device())
        filled = device->field_values()->substitute_fields(filled);
    return filled;
}

std::function<QString(const QString &)> field_filler(const t_board &board)
{
    // The lambda captures the board by reference, so the callable must not be used after the board
    // is gone.
    return [&board](const QString &argument) { return fill_field_values(board, argument); };
}
