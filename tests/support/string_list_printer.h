#pragma once

#include <QStringList>

#include <ostream>

// Lists of texts print as their texts when an expectation fails.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}
