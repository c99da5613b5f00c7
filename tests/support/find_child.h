#pragma once

#include <QObject>

#include <gtest/gtest.h>

// A window's part by its object name, as tests reach what the window keeps private; a missing
// one fails the test with its name.
template <class T>
T *child(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no part named " << name;
    return found;
}
