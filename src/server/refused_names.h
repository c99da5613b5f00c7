#pragma once

#include <QString>
#include <QStringList>

// Names a server gave that were refused while one listing was read. However many there are,
// they make one log line: the count and the first few names, each cut short.
class t_refused_names
{
public:
    static constexpr int names_shown = 5;
    static constexpr int name_chars_shown = 64;

    void add(const QString &name);
    int count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The first names in double quotes, then " and N more" for the rest, for example
    // "..", "a\b" and 3 more.
    QString names_text() const;

private:
    int m_count = 0;
    QStringList m_first;
};
