/*
 * Counts every refused name but keeps only the first five, each cut to 64 characters and marked
 * with "...".
 */
#include "refused_names.h"

void t_refused_names::add(const QString &name)
{
    ++m_count;
    if (m_first.size() < names_shown)
        m_first.append(name.size() > name_chars_shown ? name.left(name_chars_shown) + QStringLiteral("...") : name);
}

QString t_refused_names::names_text() const
{
    QStringList quoted;
    for (const QString &name : m_first)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    QString text = quoted.join(QStringLiteral(", "));
    // With 8 refused names, 5 are quoted and " and 3 more" follows.
    if (m_count > m_first.size())
        text += QStringLiteral(" and %1 more").arg(m_count - m_first.size());
    return text;
}
