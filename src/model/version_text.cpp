/*
 * Formats the program's version text from the version constants.
 */
#include "version_text.h"

QString get_version_text()
{
    return QStringLiteral("quorbix IDE v%1.%2").arg(version_major).arg(version_minor);
}
