/*
 * Text checks and path arithmetic, none of which keeps any state: tests for identifiers, account
 * fields and file names, and a resolver that walks a relative path from a base file's folder. Path
 * code treats "\" and "/" alike as delimiters and builds its results with "\".
 * resolve_relative_path climbs one level at a time with remove_last_component and makes a final
 * check on the joined text with climbs_above_start.
 */
#include "utility_routines.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool is_ascii_letter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool is_ascii_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool is_delimiter(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// "c:" or "" (the root of an absolute path): what stays of a path once every folder is gone.
bool is_root_prefix(const QString &text)
{
    return text.isEmpty() || (text.size() == 2 && is_ascii_letter(text.at(0)) && text.at(1) == QLatin1Char(':'));
}

// Drops the last path component. False when nothing is left to drop.
bool remove_last_component(QString &path)
{
    if (path.isEmpty())
        return false;
    qsizetype end = path.size();
    // A trailing delimiter belongs to the last folder and does not start an empty component, so
    // "a\" loses "a" and becomes "". Only a bare root stops here.
    if (is_delimiter(path.back())) {
        if (is_root_prefix(path.left(end - 1)))
            return false; // "c:\" or "\" is a root: nothing above it
        --end;
    }
    qsizetype cut = end - 1;
    while (cut >= 0 && !is_delimiter(path.at(cut)))
        --cut;
    if (cut < 0) {
        path.clear();
        return true;
    }
    const QString head = path.left(cut);
    // The delimiter is kept only when the head is a root, so the root can still be recognised:
    // "c:\a" becomes "c:\" and "\a" becomes "\", but "c:\a\b" becomes "c:\a".
    path = is_root_prefix(head) ? path.left(cut + 1) : head;
    return true;
}

// Whether following the parts of a joined path ever goes above where it starts.
bool climbs_above_start(const QString &path)
{
    int depth = 0;
    for (const QString &part : path.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            --depth;
        else if (part != QLatin1String("."))
            ++depth;
        // Any moment below zero counts, even if later parts climb back. A drive prefix such as
        // "c:" is an ordinary part worth one level.
        if (depth < 0)
            return true;
    }
    return false;
}

} // namespace

bool is_identifier(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (!is_ascii_letter(text.front()) && text.front() != QLatin1Char('_'))
        return false;
    for (QChar c : text) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

bool is_valid_password(const QString &user_name, const QString &password)
{
    if (!is_identifier(password))
        return false;
    // The user-name test is case-sensitive and is skipped when the user name is empty.
    return user_name.isEmpty() || !password.contains(user_name, Qt::CaseSensitive);
}

bool is_valid_new_password(const QString &user_name, const QString &password)
{
    return password.size() >= minimum_password_length && is_valid_password(user_name, password);
}

bool is_valid_email(const QString &text)
{
    return text.contains(QLatin1Char('@'));
}

bool is_valid_username(const QString &text)
{
    return text.size() > 2 && is_identifier(text);
}

bool is_valid_dotted_name(const QString &text)
{
    if (text.isEmpty() || text.size() >= 31 || text.contains(QLatin1Char(' ')))
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    // An empty part, as in "blink." or ".c", fails is_identifier, which also rejects a part that
    // starts with a digit.
    return is_identifier(parts.at(0)) && is_identifier(parts.at(1)) && parts.at(0) == parts.at(0).toLower();
}

bool is_basic_source_file(const QString &file_name)
{
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList extensions = {QStringLiteral(".qbc"), QStringLiteral(".bas"), QStringLiteral(".b+"),
                                           QStringLiteral(".b++"), QStringLiteral(".bpp"), QStringLiteral(".bxx"),
                                           QStringLiteral(".bh")};
    // The extension runs from the last dot and is compared case-sensitively, so "x.b++" matches
    // and "x.BAS" does not.
    return extensions.contains(file_name.mid(dot));
}

bool is_plain_file_name(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (is_delimiter(c) || c == QLatin1Char(':') || c.isNull())
            return false;
    }
    return true;
}

QString to_forward_slashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString resolve_relative_path(const QString &base_file_path, const QString &relative_path)
{
    QStringList parts;
    for (const QString &part : relative_path.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        // Leading blanks of each part are dropped and a part made only of blanks vanishes;
        // trailing blanks stay.
        while (start < part.size() && part.at(start) == QLatin1Char(' '))
            ++start;
        if (start < part.size())
            parts.append(part.mid(start));
    }
    qsizetype ups = 0;
    while (ups < parts.size() && parts.at(ups) == QLatin1String(".."))
        ++ups;

    QString result = base_file_path;
    // This removes one component more than the count of leading "..", because the first removal
    // strips the base's file name. For base "c:\a\b\f.bas" and "..\x\y.bas", ups is 1, the two
    // removals leave "c:\a", and the remaining parts give "c:\a\x\y.bas".
    for (qsizetype i = 0; i <= ups; ++i) {
        // Running out of components gives the empty text; for example, "..\x" from base "f.bas"
        // fails on the second removal.
        if (!remove_last_component(result))
            return QString();
    }
    for (qsizetype i = ups; i < parts.size(); ++i) {
        if (!result.isEmpty() && !is_delimiter(result.back()))
            result += QLatin1Char('\\');
        result += parts.at(i);
    }
    // A ".." that comes after a normal part is appended literally, so the joined text is read once
    // more to make sure it never climbs above its top.
    if (climbs_above_start(result))
        return QString();
    return result;
}
