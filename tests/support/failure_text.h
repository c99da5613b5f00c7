#pragma once

#include "tables/quorbix_error.h"

#include <QString>

#include <functional>

// The text of the error the action raises, or "<no failure>" when it raises none.
inline QString failure_text(const std::function<void()> &action)
{
    try {
        action();
    } catch (const t_error &error) {
        return error.text();
    }
    return QStringLiteral("<no failure>");
}
