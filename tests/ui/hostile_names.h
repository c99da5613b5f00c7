#pragma once

#include <QString>

#include <vector>

// A name a server may send with characters that would steer or break the text, and the text a
// window shows for it: each such character as U+FFFD. None holds a path separator, a colon or
// NUL, so a server can keep each as a file or folder name.
struct t_hostile_name
{
    QString name;
    QString shown;
};

inline std::vector<t_hostile_name> hostile_names()
{
    const QChar shown = QChar::ReplacementCharacter;
    return {
        {QStringLiteral("photos") + QChar(0x202E) + QStringLiteral("gpj.exe"), QStringLiteral("photos") + shown + QStringLiteral("gpj.exe")},
        {QStringLiteral("two\r\n\tlines"), QStringLiteral("two") + shown + shown + shown + QStringLiteral("lines")},
        {QStringLiteral("bell\a\x1b[31mred"), QStringLiteral("bell") + shown + shown + QStringLiteral("[31mred")},
        {QChar(0x2067) + QStringLiteral("isolated") + QChar(0x2069) + QChar(0x200F),
         shown + QStringLiteral("isolated") + shown + shown},
        {QStringLiteral("c1") + QChar(0x0085) + QChar(0x061C) + QChar(0x2028) + QStringLiteral("end"),
         QStringLiteral("c1") + shown + shown + shown + QStringLiteral("end")},
    };
}
