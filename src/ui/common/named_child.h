#pragma once

#include <QLatin1String>
#include <QObject>

// Gives a window's part the name by which it is found from outside (findChild): a window
// keeps its parts private.
template <class T>
T *named(T *part, const char *name)
{
    part->setObjectName(QLatin1String(name));
    return part;
}
