#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

// The labels below `root` whose text holds `text`, by object name, and of those the ones that
// would read it as rich text (any format but plain text).
inline QStringList labels_showing(const QWidget &root, const QString &text)
{
    QStringList names;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->text().contains(text))
            names.append(label->objectName());
    }
    return names;
}

inline QStringList rich_labels_showing(const QWidget &root, const QString &text)
{
    QStringList names;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (label->text().contains(text) && label->textFormat() != Qt::PlainText)
            names.append(label->objectName());
    }
    return names;
}
