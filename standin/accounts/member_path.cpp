/*
 * Turns the backslash-separated paths a member sends into t_member_path parts and maps a parsed
 * path onto disk below a top folder, joined with forward slashes. split_path runs first for both
 * parse and resolve_relative. It refuses over-long texts, NULs, forward slashes and network paths,
 * then strips one leading and one trailing backslash. parse accepts only plain names.
 * resolve_relative also lets leading ".." parts climb from a document's folder, but never above
 * the top. Because every kept part passes is_acceptable_name, no t_member_path built here holds
 * ".", "..", a separator or a drive colon.
 */
#include "member_path.h"

#include "member_limits.h"
#include "text_length.h"

namespace standin {
namespace {

// Builds the "The path "…" is not allowed: …." message around the text exactly as it was sent.
QString refusal(const QString &text, const QString &reason)
{
    return QStringLiteral("The path \"%1\" is not allowed: %2.").arg(text, reason);
}

// Splits a backslash path into its parts: one leading and one trailing backslash are
// dropped; NUL characters, forward slashes and network paths are refused.
bool split_path(const QString &text, QStringList &parts, QString &error)
{
    // The length is checked on the whole text in code points, before any other rule, so an
    // over-long path gets this message and not a refusal of one of its names.
    if (!has_at_most_characters(text, member_limits::path_length)) {
        error = QStringLiteral("A path is too long: at most %1 characters.").arg(member_limits::path_length);
        return false;
    }
    if (text.contains(QChar(0))) {
        error = refusal(text, QStringLiteral("it contains a NUL character"));
        return false;
    }
    if (text.contains(QLatin1Char('/'))) {
        error = refusal(text, QStringLiteral("use \\ to separate folders"));
        return false;
    }
    // This runs after the forward-slash test, so only a leading pair of backslashes counts as a
    // network path here.
    if (text.startsWith(QLatin1String("\\\\"))) {
        error = refusal(text, QStringLiteral("network paths are not served"));
        return false;
    }
    // Only one backslash is dropped at each end. "\projects\demo\" gives ["projects", "demo"] and
    // "\" gives no parts, which is the top folder. A doubled backslash inside, as in "a\\b",
    // leaves an empty part that the name check later refuses.
    QString inner = text;
    if (inner.startsWith(QLatin1Char('\\')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('\\')))
        inner.chop(1);
    parts = inner.isEmpty() ? QStringList() : inner.split(QLatin1Char('\\'));
    return true;
}

} // namespace

// The rules are tried in order and the first failing one gives the reason. The byte test catches
// names that fit in characters but not on disk. For example, 100 characters of three UTF-8 bytes
// each pass the 128-character limit but take 300 bytes, over the 255 allowed.
bool t_member_path::is_acceptable_name(const QString &name, QString &reason)
{
    if (name.isEmpty())
        reason = QStringLiteral("a name is empty");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        reason = QStringLiteral("\"%1\" does not name a file or folder").arg(name);
    else if (name.contains(QLatin1Char(':')))
        reason = QStringLiteral("drive names and \":\" are not allowed");
    else if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
        reason = QStringLiteral("a name cannot contain a separator");
    else if (name.contains(QChar(0)))
        reason = QStringLiteral("it contains a NUL character");
    else if (!has_at_most_characters(name, member_limits::file_name_length))
        reason = QStringLiteral("a name is longer than %1 characters").arg(member_limits::file_name_length);
    else if (utf8_length(name) > member_limits::file_name_bytes)
        reason = QStringLiteral("a name is longer than the %1 bytes the file system takes (in UTF-8)")
                     .arg(member_limits::file_name_bytes);
    else
        return true;
    return false;
}

bool t_member_path::parse(const QString &text, t_member_path &result, QString &error)
{
    QStringList parts;
    if (!split_path(text, parts, error))
        return false;
    // Every part is checked, so ".." is refused anywhere in an absolute path, and so is an empty
    // part left by doubled backslashes.
    for (const QString &part : parts) {
        QString reason;
        if (!is_acceptable_name(part, reason)) {
            error = refusal(text, reason);
            return false;
        }
    }
    result = t_member_path(parts);
    return true;
}

// `base` names a document, so the path is resolved from its folder. Only leading ".." parts climb,
// and a ".." after a name is refused by the name check. Example: base \a\b\x.h with "..\c.h"
// starts at \a\b, climbs to \a and ends at \a\c.h.
bool t_member_path::resolve_relative(const t_member_path &base, const QString &relative, t_member_path &result,
                                     QString &error)
{
    QStringList parts;
    if (!split_path(relative, parts, error))
        return false;
    t_member_path folder = base.parent();
    qsizetype first = 0;
    for (; first < parts.size() && parts.at(first) == QLatin1String(".."); ++first) {
        if (folder.is_top()) {
            error = refusal(relative, QStringLiteral("it leads outside your folders"));
            return false;
        }
        folder = folder.parent();
    }
    for (qsizetype i = first; i < parts.size(); ++i) {
        QString reason;
        if (!is_acceptable_name(parts.at(i), reason)) {
            error = refusal(relative, reason);
            return false;
        }
        folder = folder.child(parts.at(i));
    }
    // This refuses a result that is the top folder, and a relative path made only of ".." parts or
    // of nothing, since either names a folder rather than a file.
    if (folder.is_top() || first == parts.size()) {
        error = refusal(relative, QStringLiteral("it names no file"));
        return false;
    }
    result = folder;
    return true;
}

// The parent of the top folder is the top folder itself, so calling parent repeatedly never fails.
t_member_path t_member_path::parent() const
{
    QStringList parts = m_parts;
    if (!parts.isEmpty())
        parts.removeLast();
    return t_member_path(parts);
}

t_member_path t_member_path::child(const QString &name) const
{
    QStringList parts = m_parts;
    parts.append(name);
    return t_member_path(parts);
}

// Parts are compared exactly, letter case included, and an empty prefix matches every path.
bool t_member_path::starts_with(const t_member_path &prefix) const
{
    if (prefix.m_parts.size() > m_parts.size())
        return false;
    for (qsizetype i = 0; i < prefix.m_parts.size(); ++i) {
        if (m_parts.at(i) != prefix.m_parts.at(i))
            return false;
    }
    return true;
}

// The empty path maps to `top` itself, with no trailing slash.
QString t_member_path::on_disk(const QString &top) const
{
    return m_parts.isEmpty() ? top : top + QLatin1Char('/') + m_parts.join(QLatin1Char('/'));
}

} // namespace standin
