#pragma once

#include "model/tables/quorbix_error.h"

#include <QString>

#include <functional>

// The text of the error the action raises, or "<no failure>" when it raises none. An error of
// another type than Error passes on and fails the test.
template <class Error = t_error>
QString failure_text(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.text();
    }
    return QStringLiteral("<no failure>");
}
