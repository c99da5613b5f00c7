// A later release of the stand-in, started on the data folder an earlier one left: a kept
// catalogue table that no administrator edited follows the release's fixture, and the data
// counter rises so that clients pull again; an edited one stays as edited; a database of schema
// version 1, which did not record where its tables came from, is migrated.
#include "earlier_schema.h"
#include "service_fixture.h"

#include "standin/storage/standin_database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <functional>

namespace {

const QString boards = QStringLiteral("board_summary.xml");
const QString board_key = QStringLiteral("NANO_LIKE");
const QString older_name = QStringLiteral("Board of an older release");
const QString password = QStringLiteral("Secret_pw_1");

// The board's NAME as the running service's catalogue has it, which shows whether the kept table
// or this release's fixture won.
QString board_name(standin::t_standin_service &service)
{
    return service.catalogue().find_row(boards, QStringLiteral("BOARD_SUMMARY_KEY"), board_key).value(QStringLiteral("NAME"));
}

// Runs one statement and records a failing expectation with the SQL and its error, so a case goes
// on to report further failures; the result lets callers stop with ASSERT_TRUE.
bool exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    QString error;
    const bool ok = standin::run_sql(query, sql, values, error);
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << error.toStdString();
    return ok;
}

// Returns the first column of the first row; a failing query or an empty result adds a failure and
// yields a null QVariant.
QVariant value_of(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    QString error;
    if (!standin::run_sql(query, sql, values, error) || !query.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << error.toStdString();
        return {};
    }
    return query.value(0);
}

// The kept rows of a table with one value of one row changed.
QString rows_with(QSqlDatabase &db, const QString &table, const QString &key_column, const QString &key,
                  const QString &column, const QString &value)
{
    // The table's columns and rows are stored as JSON arrays; the column names give the positions
    // of the key and of the changed value within each row array.
    const QJsonArray columns =
        QJsonDocument::fromJson(value_of(db, QStringLiteral("SELECT columns FROM catalogue_table WHERE name = ?"), {table})
                                    .toString()
                                    .toUtf8())
            .array();
    QJsonArray rows =
        QJsonDocument::fromJson(
            value_of(db, QStringLiteral("SELECT rows FROM catalogue_table WHERE name = ?"), {table}).toString().toUtf8())
            .array();
    const qsizetype key_at = columns.toVariantList().indexOf(key_column);
    const qsizetype value_at = columns.toVariantList().indexOf(column);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonArray row = rows.at(i).toArray();
        // Every row whose key matches is changed; rows with other keys come back as they were.
        if (row.at(key_at).toString() == key) {
            row.replace(value_at, value);
            rows.replace(i, row);
        }
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

class CatalogueUpgrade : public ::testing::Test
{
protected:
    // The ping's version text carries the data counter that clients compare to decide whether to
    // pull again.
    int data_version()
    {
        QString name;
        QString guid;
        QString version;
        EXPECT_TRUE(server.proxy()->exec_ping(name, guid, version));
        return version.toInt();
    }

    // Stops the server and works on its database as a release before this one (schema
    // version 2) left it.
    void left_by_an_earlier_release(const std::function<void(QSqlDatabase &)> &work)
    {
        // Resetting the service stops the server so the database is changed while no server runs
        // on it; the changes are seen only at the next server.start().
        server.service.reset();
        standin::t_standin_database database(standin::standin_database_path(server.data_folder()));
        QString error;
        QSqlDatabase db = database.connection(error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        // Each case starts from schema version 2 before its own changes, so a case can step
        // further back to version 1.
        make_schema_version_2(db);
        work(db);
    }

    // What the running server's database says of the boards' table: its fixture hash and
    // whether it counts as edited.
    std::pair<QString, bool> boards_origin()
    {
        // Opens its own connection to the database of the running server.
        standin::t_standin_database database(standin::standin_database_path(server.data_folder()));
        QString error;
        QSqlDatabase db = database.connection(error);
        EXPECT_TRUE(db.isOpen()) << error.toStdString();
        return {value_of(db, QStringLiteral("SELECT fixture_hash FROM catalogue_table WHERE name = ?"), {boards}).toString(),
                value_of(db, QStringLiteral("SELECT is_edited FROM catalogue_table WHERE name = ?"), {boards}).toBool()};
    }

    StandinServiceFixture server;
};

TEST_F(CatalogueUpgrade, AnUneditedTableFollowsTheFixtureAndAnEditedOneIsKept)
{
    // Read from the freshly started server, so fixture_name and fixture_hash describe this
    // release's fixture and the table starts unedited.
    const QString fixture_name = board_name(*server.service);
    const std::pair<QString, bool> fixture_origin = boards_origin();
    const QString fixture_hash = fixture_origin.first;
    ASSERT_FALSE(fixture_hash.isEmpty());
    ASSERT_FALSE(fixture_origin.second);
    const int before = data_version();

    struct Case
    {
        const char *what;
        int schema_version;
        bool older_content; // the kept table differs from this release's fixture
        const char *kept_hash; // "older", or "this" for this release's fixture (version 2 only)
        bool kept_edited;
        bool follows_fixture; // the server shows the fixture's board afterwards
        bool counter_rises;
        bool edited_afterwards;
    };
    // For version 1 the hash and edited columns are dropped, so kept_hash and kept_edited go
    // unused; whether the table follows the fixture then depends only on whether its content
    // equals the fixture.
    const Case cases[] = {
        {"an unedited table of an older fixture", 2, true, "older", false, true, true, false},
        {"an edited table of an older fixture", 2, true, "older", true, false, false, true},
        {"an unedited table of this fixture", 2, false, "this", false, true, false, false},
        {"a version-1 table equal to this fixture", 1, false, nullptr, false, true, false, false},
        {"a version-1 table unlike this fixture", 1, true, nullptr, false, false, false, true},
    };
    // Each case starts on the data the previous case left, so the counter it is compared with is
    // the one the previous case ended on.
    int counter = before;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        left_by_an_earlier_release([&](QSqlDatabase &db) {
            const QString rows = rows_with(db, boards, QStringLiteral("BOARD_SUMMARY_KEY"), board_key,
                                           QStringLiteral("NAME"), c.older_content ? older_name : fixture_name);
            ASSERT_TRUE(exec(db, QStringLiteral("UPDATE catalogue_table SET rows = ? WHERE name = ?"), {rows, boards}));
            if (c.schema_version == 1) {
                ASSERT_TRUE(exec(db, QStringLiteral("ALTER TABLE catalogue_table DROP COLUMN fixture_hash")));
                ASSERT_TRUE(exec(db, QStringLiteral("ALTER TABLE catalogue_table DROP COLUMN is_edited")));
                // Dropping the two columns and lowering user_version gives the shape the server
                // has to migrate.
                ASSERT_TRUE(exec(db, QStringLiteral("PRAGMA user_version = 1")));
                return;
            }
            // "older" is stored as a literal hash that is not this release's fixture hash.
            const QString hash = QString::fromLatin1(c.kept_hash) == QLatin1String("this") ? fixture_hash
                                                                                           : QString::fromLatin1(c.kept_hash);
            ASSERT_TRUE(exec(db, QStringLiteral("UPDATE catalogue_table SET fixture_hash = ?, is_edited = ? WHERE name = ?"),
                             {hash, c.kept_edited ? 1 : 0, boards}));
        });
        server.start();
        ASSERT_TRUE(server.service);
        EXPECT_EQ(board_name(*server.service), c.follows_fixture ? fixture_name : older_name);
        const int version = data_version();
        // The counter must rise only when the server replaced the kept rows with different ones;
        // an identical table or a kept edited one leaves it unchanged.
        if (c.counter_rises)
            EXPECT_GT(version, counter);
        else
            EXPECT_EQ(version, counter);
        counter = version;
        const auto [hash, edited] = boards_origin();
        EXPECT_EQ(edited, c.edited_afterwards);
        // Only a table that counts as unedited must carry this release's fixture hash; an edited
        // one may keep another.
        if (!edited) {
            EXPECT_EQ(hash, fixture_hash);
        }
    }
}

TEST_F(CatalogueUpgrade, AnAdministratorsEditOutlivesANewerFixture)
{
    // Registers and logs in alice, whose board update below is the edit that marks the boards'
    // table as edited.
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password)); // the administrator
    t_soap_session admin;
    admin.name = server.login(QStringLiteral("alice"), password);
    t_soap_board board;
    board.key = board_key;
    board.name = QStringLiteral("Renamed by the administrator");
    board.device_key = QStringLiteral("ATMEGA328P");
    ASSERT_TRUE(server.proxy()->exec_update_board(admin, board, ra_update)) << admin.error_message.toStdString();
    // The counter after the edit, the baseline the restart is compared with.
    const int edited = data_version();

    // The fixture this table came from is not this release's any more.
    left_by_an_earlier_release([](QSqlDatabase &db) {
        // Every kept table gets a hash that is not this release's fixture hash, the edited boards'
        // table included.
        ASSERT_TRUE(exec(db, QStringLiteral("UPDATE catalogue_table SET fixture_hash = 'older'")));
    });
    server.start();
    // The administrator's name survives the restart while unedited tables follow the fixture.
    EXPECT_EQ(board_name(*server.service), board.name);
    EXPECT_GT(data_version(), edited) << "the tables nobody edited followed the fixture";
}

// An edited board still names a programmer that only the older fixture had: following the
// fixture would leave a board without its programmer, so every kept table stays as it was.
TEST_F(CatalogueUpgrade, TablesAnEditedOneStillNeedsStayAsTheyWere)
{
    const QString programmers = QStringLiteral("programmers.xml");
    const int before = data_version();
    left_by_an_earlier_release([&](QSqlDatabase &db) {
        QJsonArray rows = QJsonDocument::fromJson(
                              value_of(db, QStringLiteral("SELECT rows FROM catalogue_table WHERE name = ?"), {programmers})
                                  .toString()
                                  .toUtf8())
                              .array();
        // Copies the first programmer row with its first column replaced by RETIRED, a programmer
        // that only this kept table has.
        QJsonArray retired = rows.at(0).toArray();
        retired.replace(0, QStringLiteral("RETIRED"));
        rows.append(retired);
        ASSERT_TRUE(exec(db, QStringLiteral("UPDATE catalogue_table SET rows = ?, fixture_hash = 'older' WHERE name = ?"),
                         {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)), programmers}));
        // The edited board then points at that programmer through PROGRAMMERS_KEY, and the boards'
        // table is flagged as edited.
        const QString boards_rows = rows_with(db, boards, QStringLiteral("BOARD_SUMMARY_KEY"), board_key,
                                              QStringLiteral("PROGRAMMERS_KEY"), QStringLiteral("RETIRED"));
        ASSERT_TRUE(exec(db, QStringLiteral("UPDATE catalogue_table SET rows = ?, is_edited = 1 WHERE name = ?"),
                         {boards_rows, boards}));
    });
    server.start();
    ASSERT_TRUE(server.service);
    // Both the board's reference and the retired programmer remain, and the counter stays where it
    // was because no table changed.
    EXPECT_EQ(server.service->catalogue()
                  .find_row(boards, QStringLiteral("BOARD_SUMMARY_KEY"), board_key)
                  .value(QStringLiteral("PROGRAMMERS_KEY")),
              QStringLiteral("RETIRED"));
    EXPECT_FALSE(server.service->catalogue()
                     .find_row(programmers, QStringLiteral("PROGRAMMERS_KEY"), QStringLiteral("RETIRED"))
                     .isEmpty());
    EXPECT_EQ(data_version(), before);
}

} // namespace
