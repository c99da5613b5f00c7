/*
 * Reports the marker class's name as a fixed string.
 */
#include "base_installed_data.h"

QString t_base_installed_data::class_name() const
{
    return QStringLiteral("t_base_installed_data");
}
