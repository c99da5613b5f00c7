/*
 * Cuts texts into lines at any of the three line breaks, or into blank-separated arguments with
 * double-quote grouping, and rebuilds an argument text from a list. For arguments without a double
 * quote, a list that is joined and then split again comes back unchanged.
 */
#include "text_split.h"

#include <algorithm>

QStringList split_lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one break, so the LF is skipped: "a\r\nb" gives "a" and
        // "b", with no empty line between them.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QStringList split_quoted_arguments(const QString &text)
{
    QStringList arguments;
    QString current;
    bool in_argument = false;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // A quote starts an argument even with nothing inside it, which is how "" yields an
            // empty argument. Quotes do not separate, so a"b c"d gives the one argument ab cd.
            in_argument = true;
        } else if (c.isSpace() && !quoted) {
            if (in_argument)
                arguments.append(current);
            current.clear();
            in_argument = false;
        } else {
            current.append(c);
            in_argument = true;
        }
    }
    if (in_argument)
        arguments.append(current);
    return arguments;
}

std::optional<QString> join_quoted_arguments(const QStringList &arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString &argument : arguments) {
        if (argument.contains(QLatin1Char('"')))
            return std::nullopt;
        const bool quoted = argument.isEmpty() || std::any_of(argument.cbegin(), argument.cend(), [](QChar c) {
            return c.isSpace();
        });
        parts.append(quoted ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
    }
    return parts.join(QLatin1Char(' '));
}
