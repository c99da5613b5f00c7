#pragma once

#include "find_child.h"

#include "project/source_file_host.h"
#include "protocol/soap_records.h"

#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

// The open project as the editor pages see it: it counts the reads and answers them with a
// text of its own, or fails them.
class FakeSourceHost : public t_source_file_host
{
public:
    int fetches = 0;
    bool fetch_succeeds = true;
    QString server_text = QStringLiteral("x = 1\r\n");

    bool fetch_source(t_soap_source &file) override
    {
        ++fetches;
        if (!fetch_succeeds)
            return false;
        file.text = server_text;
        file.is_loaded = true;
        return true;
    }
};

// A source file of the project, loaded unless said otherwise.
inline std::unique_ptr<t_soap_source> source_file(const QString &name, const QString &text = QString(),
                                                  bool loaded = true)
{
    auto file = std::make_unique<t_soap_source>();
    file->name = name;
    file->text = text;
    file->is_loaded = loaded;
    return file;
}

// The rows of an editor page's message list, one text per row with its columns joined by "|".
inline QStringList message_rows(const QWidget &page)
{
    auto *list = child<QTreeWidget>(page, "lvMessages");
    QStringList texts;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        QStringList columns;
        for (int column = 0; column < list->columnCount(); ++column)
            columns << row->text(column);
        texts << columns.join(QLatin1Char('|'));
    }
    return texts;
}
