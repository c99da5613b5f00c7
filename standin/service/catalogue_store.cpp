#include "catalogue_store.h"

#include "standin/catalogue/fixture_catalogue.h"
#include "standin/storage/data_folder_lock.h"
#include "standin/storage/private_files.h"
#include "standin/storage/standin_database.h"

#include <QCryptographicHash>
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

// A table as the database keeps it, with where it came from.
struct t_kept_table
{
    t_fixture_table table;
    QString fixture_hash; // of the fixture table it was taken from; empty when not known
    bool is_edited = true;
};

// What a start does with the kept tables: the ones the catalogue takes as kept, and the
// fixture's own tables that are stored as the fixture's (those the database lacks, those that
// follow a newer fixture, and those found equal to the fixture).
struct t_attach_plan
{
    QList<t_fixture_table> restored;
    QList<t_fixture_table> from_fixture;
    bool follows_newer_fixture = false;
};

QString columns_json(const QStringList &columns)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(columns)).toJson(QJsonDocument::Compact));
}

QString content_hash(const t_fixture_table &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(columns_json(table.columns).toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(rows_json(table.rows).toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

const t_fixture_table *named(const QList<t_fixture_table> &tables, const QString &name)
{
    const auto found = std::find_if(tables.cbegin(), tables.cend(), [&](const t_fixture_table &t) { return t.name == name; });
    return found == tables.cend() ? nullptr : &*found;
}

// A table no administrator edited follows the fixture when the fixture changed (only with
// `follow_newer`); an edited one stays as edited. A table of unknown origin counts as the
// fixture's when it equals it and as edited otherwise.
t_attach_plan plan_attach(const QList<t_kept_table> &kept, const QList<t_fixture_table> &fixture, bool follow_newer)
{
    t_attach_plan plan;
    for (const t_kept_table &k : kept) {
        const t_fixture_table *own = named(fixture, k.table.name);
        if (!own || own->name == t_fixture_catalogue::counter_table()) {
            plan.restored.append(k.table);
            continue;
        }
        const QString hash = content_hash(*own);
        const bool taken_from_this_fixture = k.fixture_hash == hash;
        const bool same_as_this_fixture = k.fixture_hash.isEmpty() && content_hash(k.table) == hash;
        const bool follows = follow_newer && !k.is_edited && !k.fixture_hash.isEmpty() && !taken_from_this_fixture;
        if (same_as_this_fixture || follows)
            plan.from_fixture.append(*own);
        else
            plan.restored.append(k.table);
        plan.follows_newer_fixture = plan.follows_newer_fixture || follows;
    }
    for (const t_fixture_table &own : fixture) {
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const t_kept_table &k) { return k.table.name == own.name; }))
            plan.from_fixture.append(own);
    }
    return plan;
}

bool load_tables(QSqlDatabase &db, QList<t_kept_table> &tables, QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run_sql(query,
                 QStringLiteral("SELECT name, columns, rows, fixture_hash, is_edited FROM catalogue_table ORDER BY position"),
                 {}, error))
        return false;
    while (query.next()) {
        t_kept_table kept{t_fixture_table(query.value(0).toString(),
                                          strings_of(QJsonDocument::fromJson(query.value(1).toString().toUtf8()).array())),
                          query.value(3).toString(), query.value(4).toBool()};
        t_fixture_table &table = kept.table;
        for (const QJsonValue row : QJsonDocument::fromJson(query.value(2).toString().toUtf8()).array()) {
            QStringList values = strings_of(row.toArray());
            if (values.size() != table.columns.size()) {
                error = QStringLiteral("a row of %1 is damaged").arg(table.name);
                return false;
            }
            table.rows.append(values);
        }
        tables.append(kept);
    }
    return true;
}

// Stores the tables, new ones after the kept ones. A fixture's table is stored with its content
// hash and as not edited; any other change marks the table edited and keeps the hash of the
// fixture it once came from.
bool store_tables(QSqlDatabase &db, const QList<t_fixture_table> &tables, bool from_fixture, QString &error)
{
    QSqlQuery query(db);
    if (!run_sql(query, QStringLiteral("SELECT COUNT(*) FROM catalogue_table"), {}, error) || !query.next())
        return false;
    int position = query.value(0).toInt();
    for (const t_fixture_table &table : tables) {
        if (!run_sql(query,
                     QStringLiteral("INSERT INTO catalogue_table (name, position, columns, rows, fixture_hash, is_edited) "
                                    "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (name) DO UPDATE SET "
                                    "columns = excluded.columns, rows = excluded.rows, is_edited = excluded.is_edited, "
                                    "fixture_hash = CASE WHEN excluded.is_edited THEN fixture_hash "
                                    "ELSE excluded.fixture_hash END"),
                     {table.name, position++, columns_json(table.columns), rows_json(table.rows),
                      from_fixture ? content_hash(table) : QString(), from_fixture ? 0 : 1},
                     error))
            return false;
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
    QList<t_kept_table> kept;
    int kept_counter = 0;
    if (!db.isValid() || !load_tables(db, kept, error) || !read_counter(db, kept_counter, error))
        return false;
    const QList<t_fixture_table> fixture = catalogue.tables();
    t_attach_plan plan = plan_attach(kept, fixture, true);
    QString newer_error;
    if (!plan.restored.isEmpty() && !catalogue.restore(plan.restored, newer_error)) {
        // An edited table refers to what the newer fixture no longer has: every kept table
        // stays as it was until an administrator mends it.
        if (!plan.follows_newer_fixture) {
            error = newer_error;
            return false;
        }
        plan = plan_attach(kept, fixture, false);
        if (!catalogue.restore(plan.restored, error))
            return false;
    }
    // Clients that pulled the older tables see a higher counter and pull again.
    const int counter = std::max({catalogue.data_counter(), kept_counter, first_data_counter})
                        + (plan.follows_newer_fixture ? 1 : 0);
    if (!plan.from_fixture.isEmpty()
        && !m_database.write(
            [&](QSqlDatabase &write_db, QString &write_error) {
                return store_tables(write_db, plan.from_fixture, true, write_error)
                    && raise_counter(write_db, counter, write_error);
            },
            error))
        return false;
    catalogue.set_keeper(this);
    return catalogue.raise_data_counter(counter, error);
}

bool t_catalogue_store::keep(const QList<t_fixture_table> &changed, int data_counter, QString &error)
{
    return m_database.write(
        [&](QSqlDatabase &db, QString &write_error) {
            return store_tables(db, changed, false, write_error) && raise_counter(db, data_counter, write_error);
        },
        error);
}

bool kept_data_counter(const QString &data_folder, int &counter, QString &error)
{
    counter = 0;
    if (!QFile::exists(standin_database_path(data_folder)))
        return true;
    // A server running on the folder holds its database to itself: it is asked, not the file.
    const auto folder_lock = t_data_folder_lock::take(data_folder, error);
    if (!folder_lock)
        return false;
    t_standin_database database(standin_database_path(data_folder));
    if (!database.open(error))
        return false;
    QSqlDatabase db = database.connection(error);
    return db.isValid() && read_counter(db, counter, error);
}

bool raise_kept_data_counter(const QString &data_folder, int at_least, QString &error)
{
    if (!make_private_folders(data_folder, error))
        return false;
    t_standin_database database(standin_database_path(data_folder));
    return database.open(error)
        && database.write([&](QSqlDatabase &db, QString &write_error) { return raise_counter(db, at_least, write_error); },
                          error);
}

} // namespace standin
