#pragma once

#include <QString>

inline constexpr int version_major = 7;
inline constexpr int version_minor = 3;

// "quorbix IDE v7.3"
QString get_version_text();
