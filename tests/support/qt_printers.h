#pragma once

#include <QString>

#include <ostream>

// Lets test failures show Qt strings (and lists of them) as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
