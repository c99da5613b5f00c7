#pragma once

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/data_info_list.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmer_lists.h"
#include "model/list_of_nodes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A small, complete catalogue as a pull leaves it in a server's cache: every table file
// scrambled, pictures in "images". One AVR architecture with one compiler, one board on one
// device, one programmer, the C language with its templates, one build option set. Tests
// change single rows and tables to show one behaviour.
class CatalogueFixture
{
public:
    CatalogueFixture();

    QStringList &columns(const QString &file) { return m_tables[file].columns; }
    QList<QStringList> &rows(const QString &file) { return m_tables[file].rows; }
    // Sets one value of a row, found by its index, in the named column.
    void set(const QString &file, int row, const QString &column, const QString &value);
    void add(const QString &file, const QStringList &values) { rows(file).append(values); }
    // Drops a column with its values.
    void drop_column(const QString &file, const QString &column);
    void drop_table(const QString &file) { m_tables.remove(file); }

    // Writes every table into the folder (made if missing).
    void write(const QString &folder) const;

private:
    struct t_table
    {
        QStringList columns;
        QList<QStringList> rows;
    };
    QMap<QString, t_table> m_tables;
};

// A catalogue container over a temporary cache folder, with its log.
class LoadedCatalogue
{
public:
    // Writes the fixture and loads it; ok() and error() tell how that went.
    explicit LoadedCatalogue(const CatalogueFixture &fixture);
    // Writes the picture files into the cache's "images" before loading.
    LoadedCatalogue(const CatalogueFixture &fixture, const QMap<QString, QByteArray> &pictures);

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }
    t_installed_data &data() { return *m_data; }
    const QStringList &log() const { return m_log; }
    QString cache_dir() const { return m_folder.path() + QStringLiteral("/cache"); }
    // Frees the container (what a server does when it replaces or drops it).
    void reset() { m_data.reset(); }

private:
    QTemporaryDir m_folder;
    QStringList m_log;
    std::unique_ptr<t_installed_data> m_data;
    QString m_error;
    bool m_ok = false;
};

// The item of the list with the key, as T; none when there is none.
template <class T>
T *item_of(const t_list_of_nodes *list, const QString &key)
{
    return list ? static_cast<T *>(list->find_key(key)) : nullptr;
}

// The names of the list's items, in order.
QStringList names_of(const t_list_of_nodes *list);
