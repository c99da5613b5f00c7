#include "catalogue_store.h"

#include "standin/catalogue/fixture_catalogue.h"
#include "standin/common/standin_database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <algorithm>

namespace standin {
namespace {

const QString data_counter_setting = QStringLiteral("data_counter");

QString rows_json(const QList<QStringList> &rows)
{
    QJsonArray array;
    for (const QStringList &row : rows)
        array.append(QJsonArray::fromStringList(row));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QStringList strings_of(const QJsonArray &array)
{
    QStringList strings;
    for (const QJsonValue value : array)
        strings.append(value.toString());
    return strings;
}

bool load_tables(QSqlDatabase &db, QList<t_fixture_table> &tables, QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run_sql(query, QStringLiteral("SELECT name, columns, rows FROM catalogue_table ORDER BY position"), {}, error))
        return false;
    while (query.next()) {
        t_fixture_table table(query.value(0).toString(),
                              strings_of(QJsonDocument::fromJson(query.value(1).toString().toUtf8()).array()));
        for (const QJsonValue row : QJsonDocument::fromJson(query.value(2).toString().toUtf8()).array()) {
            QStringList values = strings_of(row.toArray());
            if (values.size() != table.columns.size()) {
                error = QStringLiteral("a row of %1 is damaged").arg(table.name);
                return false;
            }
            table.rows.append(values);
        }
        tables.append(table);
    }
    return true;
}

bool read_counter(QSqlDatabase &db, int &counter, QString &error)
{
    QSqlQuery query(db);
    if (!run_sql(query, QStringLiteral("SELECT value FROM setting WHERE name = ?"), {data_counter_setting}, error))
        return false;
    counter = query.next() ? query.value(0).toInt() : 0;
    return true;
}

bool raise_counter(QSqlDatabase &db, int at_least, QString &error)
{
    QSqlQuery query(db);
    return run_sql(query,
                   QStringLiteral("INSERT INTO setting (name, value) VALUES (?, ?) "
                                  "ON CONFLICT (name) DO UPDATE SET value = max(value, excluded.value)"),
                   {data_counter_setting, at_least}, error);
}

} // namespace

bool t_catalogue_store::attach(t_fixture_catalogue &catalogue, int first_data_counter, QString &error)
{
    QSqlDatabase db = m_database.connection(error);
    QList<t_fixture_table> kept;
    int kept_counter = 0;
    if (!db.isValid() || !load_tables(db, kept, error) || !read_counter(db, kept_counter, error)
        || (!kept.isEmpty() && !catalogue.restore(kept, error)))
        return false;
    QList<t_fixture_table> missing;
    for (const t_fixture_table &table : catalogue.tables()) {
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const t_fixture_table &k) { return k.name == table.name; }))
            missing.append(table);
    }
    const int counter = std::max({catalogue.data_counter(), kept_counter, first_data_counter});
    if (!missing.isEmpty() && !keep(missing, catalogue.data_counter(), error))
        return false;
    catalogue.set_keeper(this);
    return catalogue.raise_data_counter(counter, error);
}

bool t_catalogue_store::keep(const QList<t_fixture_table> &changed, int data_counter, QString &error)
{
    return m_database.write(
        [&](QSqlDatabase &db, QString &write_error) {
            QSqlQuery query(db);
            int position = 0;
            if (!run_sql(query, QStringLiteral("SELECT COUNT(*) FROM catalogue_table"), {}, write_error)
                || !query.next())
                return false;
            position = query.value(0).toInt();
            for (const t_fixture_table &table : changed) {
                if (!run_sql(query,
                             QStringLiteral("INSERT INTO catalogue_table (name, position, columns, rows) "
                                            "VALUES (?, ?, ?, ?) ON CONFLICT (name) DO UPDATE SET "
                                            "columns = excluded.columns, rows = excluded.rows"),
                             {table.name, position++,
                              QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(table.columns))
                                                    .toJson(QJsonDocument::Compact)),
                              rows_json(table.rows)},
                             write_error))
                    return false;
            }
            return raise_counter(db, data_counter, write_error);
        },
        error);
}

bool kept_data_counter(const QString &data_folder, int &counter, QString &error)
{
    counter = 0;
    if (!QFile::exists(standin_database_path(data_folder)))
        return true;
    t_standin_database database(standin_database_path(data_folder));
    if (!database.open(error))
        return false;
    QSqlDatabase db = database.connection(error);
    return db.isValid() && read_counter(db, counter, error);
}

bool raise_kept_data_counter(const QString &data_folder, int at_least, QString &error)
{
    if (!QDir().mkpath(data_folder)) {
        error = QStringLiteral("Cannot make the data folder \"%1\".").arg(data_folder);
        return false;
    }
    t_standin_database database(standin_database_path(data_folder));
    return database.open(error)
        && database.write([&](QSqlDatabase &db, QString &write_error) { return raise_counter(db, at_least, write_error); },
                          error);
}

} // namespace standin
