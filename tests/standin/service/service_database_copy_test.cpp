// The copies the server's database keeps of itself: the one the keeper holds on disk to write
// back when the files at their paths are truncated while the server runs, which must follow
// every commit across checkpoints and a write-ahead log begun anew; and the copies a backup is
// made of, each one consistent piece while changes go on, leaving nothing behind.
#include "service_fixture.h"

#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A row's body: its number spelled over `size` bytes, so that a page of another row or of an
// earlier version of this one never reads as it.
QByteArray body_of(int row, int version, int size)
{
    const QByteArray unit = QByteArray::number(row) + ':' + QByteArray::number(version) + ';';
    return unit.repeated(size / unit.size() + 1).left(size);
}

bool exec(QSqlDatabase &db, const QString &statement, const QVariantList &values, QString &error)
{
    QSqlQuery query(db);
    return standin::run_sql(query, statement, values, error);
}

std::unique_ptr<standin::t_standin_database> open_database(const QString &path, t_server_log_lines &log)
{
    auto database = std::make_unique<standin::t_standin_database>(path);
    database->set_log([&log](const QString &line) { log.add(line.toStdString()); });
    QString error;
    EXPECT_TRUE(database->open(error)) << error.toStdString();
    return database;
}

} // namespace

TEST(StandinDatabaseCopy, WhatWasCommittedIsWrittenBackAfterBothFilesAreTruncatedPastLogsBegunAnew)
{
    QTemporaryDir folder;
    const QString path = standin::standin_database_path(folder.path());
    t_server_log_lines log;
    // Rows of 24 pages, written, rewritten and some removed, one transaction each: the log is
    // checkpointed and begun anew several times on the way.
    constexpr int rows = 40;
    constexpr int size = 96 * 1024;
    std::vector<int> versions(rows, -1);
    {
        const auto database = open_database(path, log);
        QString error;
        ASSERT_TRUE(database->write(
            [](QSqlDatabase &db, QString &sql_error) {
                return exec(db, QStringLiteral("CREATE TABLE row_body (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"),
                            {}, sql_error);
            },
            error))
            << error.toStdString();
        for (int round = 0; round < 3; ++round) {
            for (int row = 0; row < rows; ++row) {
                const bool remove = round == 2 && row % 3 == 0;
                ASSERT_TRUE(database->write(
                    [&](QSqlDatabase &db, QString &sql_error) {
                        return remove ? exec(db, QStringLiteral("DELETE FROM row_body WHERE id = ?"), {row}, sql_error)
                                      : exec(db, QStringLiteral("INSERT OR REPLACE INTO row_body VALUES (?, ?)"),
                                             {row, body_of(row, round, size)}, sql_error);
                    },
                    error))
                    << error.toStdString();
                versions[std::size_t(row)] = remove ? -1 : round;
            }
        }
        for (const char *suffix : {"", "-wal"})
            ASSERT_EQ(::truncate(QFile::encodeName(path + QLatin1String(suffix)).constData(), 0), 0);
        EXPECT_FALSE(database->write([](QSqlDatabase &, QString &) { return true; }, error))
            << "no change is taken once the files are lost";
        EXPECT_TRUE(log.wait_for(QStringLiteral("Wrote back what the server holds of the database to ") + path))
            << log.text();
    }

    // Only the kept copy held the rows: the files at the paths were emptied in place.
    const auto reopened = open_database(path, log);
    QString error;
    QSqlDatabase db = reopened->connection(error);
    ASSERT_TRUE(db.isValid()) << error.toStdString();
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("ok"));
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT id, body FROM row_body ORDER BY id")));
    std::vector<int> found(rows, -1);
    while (query.next()) {
        const int row = query.value(0).toInt();
        ASSERT_GE(row, 0);
        ASSERT_LT(row, rows);
        const QByteArray body = query.value(1).toByteArray();
        found[std::size_t(row)] = body == body_of(row, 1, size) ? 1 : body == body_of(row, 2, size) ? 2 : 99;
    }
    EXPECT_EQ(found, versions);
}

TEST(StandinDatabaseCopy, BackupsAreEachOneConsistentPieceWhileChangesGoOnAndLeaveNothing)
{
    QTemporaryDir folder;
    const QString path = standin::standin_database_path(folder.path());
    // What a server killed while a copy was made left.
    ASSERT_TRUE(QFile(folder.filePath(QStringLiteral("standin.sqlite.copy-Ab12Cd"))).open(QIODevice::WriteOnly));
    t_server_log_lines log;
    const auto database = open_database(path, log);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("standin.sqlite.copy-Ab12Cd"))));
    QString error;
    ASSERT_TRUE(database->write(
        [](QSqlDatabase &db, QString &sql_error) {
            return exec(db, QStringLiteral("CREATE TABLE account (id INTEGER PRIMARY KEY, balance INTEGER NOT NULL)"), {},
                        sql_error)
                   && exec(db, QStringLiteral("INSERT INTO account VALUES (1, 0), (2, 0)"), {}, sql_error);
        },
        error))
        << error.toStdString();

    // Each change moves an amount between the two accounts and adds a row of its own: a copy
    // of one piece has a zero sum, whatever moment it shows.
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread writer([&] {
        QString write_error;
        for (int change = 1; !stop; ++change) {
            const bool written = database->write(
                [&](QSqlDatabase &db, QString &sql_error) {
                    return exec(db, QStringLiteral("UPDATE account SET balance = balance - ? WHERE id = 1"), {change},
                                sql_error)
                           && exec(db, QStringLiteral("UPDATE account SET balance = balance + ? WHERE id = 2"),
                                   {change}, sql_error)
                           && exec(db, QStringLiteral("INSERT INTO account (balance) VALUES (0)"), {}, sql_error);
                },
                write_error);
            ASSERT_TRUE(written) << write_error.toStdString();
            ++changes;
        }
    });
    struct t_copy
    {
        QString error;
        qint64 balance_sum = -1;
        qint64 rows = 0;
        nlink_t links = 1;
    };
    std::vector<t_copy> copies(4);
    {
        std::vector<std::thread> backups;
        for (t_copy &copy : copies) {
            backups.emplace_back([&database, &copy, &folder] {
                for (int round = 0; round < 3; ++round) {
                    const int descriptor = database->copy(copy.error);
                    if (descriptor < 0)
                        return;
                    struct stat status{};
                    ::fstat(descriptor, &status);
                    copy.links = status.st_nlink;
                    // Read back as a restored file would be.
                    const QString restored = folder.filePath(QStringLiteral("restored-%1.sqlite").arg(quintptr(&copy)));
                    QFile target(restored);
                    QFile source;
                    if (!target.open(QIODevice::WriteOnly)
                        || !source.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                        || target.write(source.readAll()) != status.st_size) {
                        copy.error = QStringLiteral("cannot read the copy back");
                        return;
                    }
                    target.close();
                    const QString name = QStringLiteral("restored-%1").arg(quintptr(&copy));
                    {
                        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                        db.setDatabaseName(restored);
                        QSqlQuery query(db);
                        if (!db.open() || !query.exec(QStringLiteral("SELECT sum(balance), count(*) FROM account"))
                            || !query.next()) {
                            copy.error = QStringLiteral("cannot read the restored copy");
                            return;
                        }
                        copy.balance_sum = query.value(0).toLongLong();
                        copy.rows = qMax(copy.rows, query.value(1).toLongLong());
                        if (copy.balance_sum != 0)
                            return;
                    }
                    QSqlDatabase::removeDatabase(name);
                    QDir(folder.path()).remove(QFileInfo(restored).fileName());
                }
            });
        }
        for (std::thread &backup : backups)
            backup.join();
    }
    stop = true;
    writer.join();
    for (const t_copy &copy : copies) {
        EXPECT_EQ(copy.error, QString());
        EXPECT_EQ(copy.balance_sum, 0) << "a copy of one piece";
        EXPECT_GE(copy.rows, 2);
        EXPECT_EQ(copy.links, 0u) << "the copy has no name another program could open";
    }
    EXPECT_GT(changes.load(), 0);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("standin.sqlite.copy-*")}, QDir::Files), QStringList());
}
