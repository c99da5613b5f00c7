#pragma once

#include <QString>
#include <QStringList>

namespace standin {

// A place inside one member's own folder, as the names below its top. Requests name places
// with backslash paths ("\blink\main.c", "projects\demo", "" for the top); a path that could
// reach anything outside the member's folder is refused while it is parsed: "." and ".."
// parts, drive forms ("c:"), network paths ("\\host"), forward slashes, NUL characters and
// empty parts. Nothing here touches the disk.
class t_member_path
{
public:
    t_member_path() = default;

    // Parses a path of a request; on refusal `error` says why in words for the user.
    static bool parse(const QString &text, t_member_path &result, QString &error);

    // A source file's place seen from the folder that holds the project document `base`:
    // leading ".." parts go up from that folder (never above the member's top), every other
    // part must be a plain name.
    static bool resolve_relative(const t_member_path &base, const QString &relative, t_member_path &result,
                                 QString &error);

    // Whether a single name may be used for a folder or a document.
    static bool is_acceptable_name(const QString &name, QString &reason);

    bool is_top() const { return m_parts.isEmpty(); }
    const QStringList &parts() const { return m_parts; }
    QString name() const { return m_parts.isEmpty() ? QString() : m_parts.back(); }
    t_member_path parent() const;
    t_member_path child(const QString &name) const;
    bool starts_with(const t_member_path &prefix) const;

    // The backslash form without a leading backslash: "projects\demo".
    QString text() const { return m_parts.join(QLatin1Char('\\')); }
    // The place on disk below the member's folder `top`.
    QString on_disk(const QString &top) const;

    friend bool operator==(const t_member_path &, const t_member_path &) = default;

private:
    explicit t_member_path(QStringList parts) : m_parts(std::move(parts)) {}

    QStringList m_parts;
};

} // namespace standin
