// How many documents one folder and folders one member hold, through the client's proxy over
// loopback: every road that adds an entry stops at the count with its reason before anything is
// stored, and a folder filled past the counts before they held is refused with a reason instead
// of being listed whole. The counts are lowered for the test; the server's own are far larger.
#include "earlier_schema.h"
#include "service_fixture.h"

#include "standin/accounts/member_limits.h"
#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <functional>

namespace {

const QString password = QStringLiteral("Secret_pw_1");
const t_soap_group_account_info no_group;
// Lowered counts handed to the server in the fixture. The numbers 6 and 4 written into the
// expected refusal texts below must change along with them, or every comparison fails.
constexpr int documents_per_folder = 6;
constexpr int folders_per_member = 4;

// The exact text the server sends when a member already has folders_per_member folders. It is
// compared whole, so both the wording and the count must match.
const QString too_many_folders = QStringLiteral("You have the most folders a member may: 4.");

// The expected refusal for a full folder. It names the folder in the backslash form the client
// sends, e.g. "\a" for the folder the first test fills.
QString too_many_documents(const char *folder)
{
    return QStringLiteral("The folder \"%1\" holds the most documents a folder may: 6.").arg(QLatin1String(folder));
}

class StandinMemberCounts : public ::testing::Test
{
protected:
    // The options hook runs when the fixture builds the server, so the lowered counts hold from
    // the first request on.
    StandinMemberCounts()
        : server(false, [](standin::t_standin_options &options) {
            options.documents_per_folder = documents_per_folder;
            options.folders_per_member = folders_per_member;
        })
    {
    }

    void SetUp() override
    {
        // Registration and login must both succeed before any test body runs. An empty session id
        // would make every later call fail for the wrong reason.
        ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
        session.name = server.login(QStringLiteral("bob"), password);
        ASSERT_FALSE(session.name.isEmpty());
        // Bob is the only member registered here, so the first subfolder of members is his. The
        // tests write to and list this path on disk, behind the server's back.
        top = QDir(server.data_folder() + QStringLiteral("/members"))
                  .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                  .value(0)
                  .absoluteFilePath();
    }

    // Saves a source named relative to the project document `project`; the session's error
    // text when refused.
    bool save(const QString &project, const QString &source_name, QString &refusal)
    {
        // The session id travels in the message, and the refusal is read from the same message
        // after the call. A source name with a backslash reaches into a subfolder of the project's
        // folder: "new\x.c" under "\c\p.project" would make \c\new.
        t_soap_project_file_message message;
        message.name = session.name;
        t_soap_project_header header;
        header.name = project;
        t_soap_source source;
        source.name = source_name;
        source.text = QStringLiteral("int x;\n");
        const bool saved = server.proxy()->exec_save_file(message, header, source, no_group);
        refusal = message.error_message;
        return saved;
    }

    QStringList on_disk(const QString &folder, QDir::Filters filters) const
    {
        // Lists a member folder given with '/' separators, or the top for an empty string. Hidden
        // is added so dot folders such as .build are seen. Sorting by name lets results be
        // compared with fixed lists.
        return QDir(top + folder).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    StandinServiceFixture server;
    t_soap_session session;
    QString top;
};

} // namespace

// \a\b counts as one of the four folders although it is nested, so the count covers a member's
// folders at every depth.
TEST_F(StandinMemberCounts, EveryRoadThatAddsAnEntryStopsAtItsCountWithItsReason)
{
    // Up to the counts everything is taken: four folders, six documents in \a.
    for (const char *folder : {"\\a", "\\a\\b", "\\c", "\\d"})
        ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QLatin1String(folder), no_group))
            << folder << ": " << session.error_message.toStdString();
    // Six sources, 0.c to 5.c, fill \a exactly. Saving a source alone does not write \a\p.project,
    // as the size check below shows, so the folder holds six files, not seven.
    QString refusal;
    for (int i = 0; i < documents_per_folder; ++i)
        ASSERT_TRUE(save(QStringLiteral("\\a\\p.project"), QStringLiteral("%1.c").arg(i), refusal))
            << i << ": " << refusal.toStdString();
    // moved.c in \c is the document the rename case later tries to move into the full \a. \c
    // itself stays under its count.
    ASSERT_TRUE(save(QStringLiteral("\\c\\p.project"), QStringLiteral("moved.c"), refusal)) << refusal.toStdString();
    // Saving \c\p.project writes the project document, so the save-as case has a project to copy
    // from.
    t_soap_project_base project;
    project.project_header->name = QStringLiteral("\\c\\p.project");
    t_soap_project_message project_message;
    project_message.name = session.name;
    ASSERT_TRUE(server.proxy()->exec_save_project(project_message, project, no_group))
        << project_message.error_message.toStdString();
    // A snapshot of \a's six names, compared after the refusals to show that none was changed or
    // added.
    const QStringList documents_before = on_disk(QStringLiteral("/a"), QDir::Files);
    ASSERT_EQ(documents_before.size(), documents_per_folder);

    // Each case would add one folder or one document past the counts; it answers whether the
    // server took it, with the session's error text.
    struct t_case
    {
        const char *what;
        std::function<bool(INuvel &, QString &)> send;
        QString refusal;
    };
    // Wraps a call taking a session into the case's signature. It uses a fresh session carrying
    // only the id, so each case reads its own error text and the fixture's session keeps nothing
    // from an earlier refusal.
    const auto as_session = [this](std::function<bool(INuvel &, t_soap_session &)> call) {
        return [this, call](INuvel &proxy, QString &message) {
            t_soap_session attempt;
            attempt.name = session.name;
            const bool ok = call(proxy, attempt);
            message = attempt.error_message;
            return ok;
        };
    };
    // Three cases push past the four folders and four push past the six documents in \a. Each is
    // the only change it makes, so every refusal must come from the count its text names.
    const t_case cases[] = {
        {"a new folder", as_session([](INuvel &proxy, t_soap_session &s) {
             return proxy.exec_create_nuvel_folder(s, QStringLiteral("\\e"), no_group);
         }),
         too_many_folders},
        {"a source in a new folder", [this](INuvel &, QString &message) {
             // Relative to \c\p.project this names \c\new\x.c, which needs a fifth folder.
             return save(QStringLiteral("\\c\\p.project"), QStringLiteral("new\\x.c"), message);
         },
         too_many_folders},
        {"a project from a template in a new folder", as_session([](INuvel &proxy, t_soap_session &s) {
             // Success shows as a non-empty answer, and negating isEmpty turns it into the case's
             // bool. A template into \f needs a fifth folder.
             return !proxy.exec_create_project_from_template(s, no_group, QStringLiteral("\\f"), QStringLiteral("hello"),
                                                             QStringLiteral("C_PC_HELLO"))
                         .isEmpty();
         }),
         too_many_folders},
        {"a source in a full folder", [this](INuvel &, QString &message) {
             // This would be a seventh entry next to 0.c through 5.c.
             return save(QStringLiteral("\\a\\p.project"), QStringLiteral("7.c"), message);
         },
         too_many_documents("\\a")},
        {"a document moved into a full folder", as_session([](INuvel &proxy, t_soap_session &s) {
             // Moving adds to \a as much as saving does, even though the member's total of
             // documents stays the same.
             return proxy.exec_rename_document(s, QStringLiteral("\\c\\moved.c"), QStringLiteral("\\a\\moved.c"), no_group);
         }),
         too_many_documents("\\a")},
        {"a project from a template in a full folder", as_session([](INuvel &proxy, t_soap_session &s) {
             return !proxy.exec_create_project_from_template(s, no_group, QStringLiteral("\\a"), QStringLiteral("hello"),
                                                             QStringLiteral("C_PC_HELLO"))
                         .isEmpty();
         }),
         too_many_documents("\\a")},
        {"a project saved as one in a full folder", [this](INuvel &proxy, QString &message) {
             // Save-as would write \a\q.project, a seventh document in \a.
             t_soap_project_message saving;
             saving.name = session.name;
             t_soap_project_base copy;
             copy.project_header->name = QStringLiteral("\\c\\p.project");
             const bool ok = proxy.exec_save_project_as(saving, QStringLiteral("\\a\\q.project"), copy, no_group);
             message = saving.error_message;
             return ok;
         },
         too_many_documents("\\a")},
    };
    // Each case has to fail and give exactly its text. A case that succeeded would also break the
    // disk checks below.
    for (const t_case &c : cases) {
        QString message;
        EXPECT_FALSE(c.send(*server.proxy(), message)) << c.what;
        EXPECT_EQ(message, c.refusal) << c.what;
    }

    // Nothing of it was stored; a document that is there is still saved.
    EXPECT_EQ(on_disk(QString(), QDir::Dirs), QStringList({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
    // No folder was made. The top still holds a, c and d, and \a holds only b.
    EXPECT_EQ(on_disk(QStringLiteral("/a"), QDir::Dirs), QStringList({QStringLiteral("b")}));
    // \c has no new subfolder from the relative source name.
    EXPECT_EQ(on_disk(QStringLiteral("/c"), QDir::Dirs), QStringList());
    EXPECT_EQ(on_disk(QStringLiteral("/a"), QDir::Files), documents_before);
    // The refused rename left moved.c in \c, next to the project saved earlier.
    EXPECT_EQ(on_disk(QStringLiteral("/c"), QDir::Files), QStringList({QStringLiteral("moved.c"), QStringLiteral("p.project")}));
    // Re-saving 0.c adds no entry, so a full folder still takes it.
    EXPECT_TRUE(save(QStringLiteral("\\a\\p.project"), QStringLiteral("0.c"), refusal)) << refusal.toStdString();
    // At exactly the count the folder is listed whole: six entries, not a refusal.
    const auto listed = server.proxy()->exec_get_array_nuvel_document(session, QStringLiteral("\\a"), QString(), no_group);
    ASSERT_NE(listed, nullptr) << session.error_message.toStdString();
    EXPECT_EQ(listed->length(), documents_per_folder);
}

// The server's stored count is trusted while it exists. When the database starts at version 3, the
// folders on disk are walked once to seed the count, and that walk leaves the database at the
// current schema.
TEST_F(StandinMemberCounts, TheFoldersAMemberHasAreCountedAsTheyAreMadeAndOnDiskOnceForADatabaseOfTheReleaseBefore)
{
    // Two folders made through the server (one by a saved source), one made by hand meanwhile
    // and the server's build folders, which never count.
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\a"), no_group))
        << session.error_message.toStdString();
    QString refusal;
    // "sub\x.c" under \a\p.project makes \a\sub as a side effect. This is the second folder the
    // server counts, after \a.
    ASSERT_TRUE(save(QStringLiteral("\\a\\p.project"), QStringLiteral("sub\\x.c"), refusal)) << refusal.toStdString();
    // Stops the server and adds folders on disk while it is down. It can also put the database
    // back to the helper's version 3 schema. It then restarts the server and logs in again. mkpath
    // also succeeds when the folder is already there, as on the second call.
    const auto prepare = [this](bool earlier_release) {
        server.service.reset();
        ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/by_hand")));
        ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/a/.build/uno/obj")));
        if (earlier_release) {
            // The database is opened directly, since the server was reset just above.
            standin::t_standin_database database(standin::standin_database_path(server.data_folder()));
            QString error;
            QSqlDatabase db = database.connection(error);
            ASSERT_TRUE(db.isOpen()) << error.toStdString();
            make_schema_version_3(db);
        }
        server.start();
        session.name = server.login(QStringLiteral("bob"), password);
        ASSERT_FALSE(session.name.isEmpty());
    };
    // The count the server kept knows the two; the one made by hand is not walked for.
    prepare(false);
    // The kept count is 2 (\a and \a\sub). \b and \c bring it to 4, so \d is refused, although
    // by_hand and \a\.build also exist on disk.
    for (const char *folder : {"\\b", "\\c"})
        EXPECT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QLatin1String(folder), no_group))
            << folder << ": " << session.error_message.toStdString();
    EXPECT_FALSE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\d"), no_group));
    EXPECT_EQ(session.error_message, too_many_folders);

    // A database of the release before the count gets every folder on disk counted, once.
    ASSERT_TRUE(QDir(top + QStringLiteral("/c")).removeRecursively());
    ASSERT_TRUE(QDir(top + QStringLiteral("/b")).removeRecursively());
    // After the recount, \a, \a\sub and by_hand make 3, with \a\.build skipped. \b then makes 4,
    // so \c is refused.
    prepare(true);
    EXPECT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\b"), no_group))
        << session.error_message.toStdString();
    EXPECT_FALSE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\c"), no_group));
    EXPECT_EQ(session.error_message, too_many_folders);
    // The top holds a, by_hand and b. .build lies inside a, so there are three entries.
    const auto folders = server.proxy()->exec_get_array_nuvel_folder(session, QString(), no_group);
    ASSERT_NE(folders, nullptr) << session.error_message.toStdString();
    EXPECT_EQ(folders->length(), 3);

    // The server is stopped before its database is read directly.
    server.service.reset();
    standin::t_standin_database database(standin::standin_database_path(server.data_folder()));
    QString error;
    QSqlDatabase db = database.connection(error);
    QSqlQuery query(db);
    // SQLite's user_version must have been raised from 3 to the current schema number.
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), standin::t_standin_database::schema_version);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM setting WHERE name = 'folder_count_pending'), "
                                          "(SELECT folders FROM member_folder_count)"))
                && query.next());
    // No folder_count_pending row may remain after the one walk.
    EXPECT_EQ(query.value(0).toInt(), 0) << "the folders on disk are counted once";
    // The stored count is 4: \a, \a\sub, by_hand and \b.
    EXPECT_EQ(query.value(1).toInt(), folders_per_member);
}

TEST_F(StandinMemberCounts, AFolderFilledPastTheCountsBeforeIsRefusedWithItsReasonInsteadOfListedWhole)
{
    // \old is made through the server so it is a known folder. Everything inside it is then
    // written straight to disk, past the counts.
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\old"), no_group));
    // Made on disk, as a server without the counts would have.
    for (int i = 0; i <= documents_per_folder; ++i) {
        // i runs from 0 to 6, giving seven .c files, one over documents_per_folder. Each QFile
        // closes as it leaves the loop, leaving an empty file.
        QFile file(top + QStringLiteral("/old/%1.c").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // only.h makes eight documents in all. It is the one the mask below picks out.
    QFile header(top + QStringLiteral("/old/only.h"));
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    // sub0 to sub4 make five folders, one over folders_per_member.
    for (int i = 0; i <= folders_per_member; ++i)
        ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/old/sub%1").arg(i)));

    // Listing all documents is refused rather than cut short. The bound quoted in the refusal is
    // documents_per_folder.
    EXPECT_EQ(server.proxy()->exec_get_array_nuvel_document(session, QStringLiteral("\\old"), QString(), no_group),
              nullptr);
    EXPECT_EQ(session.error_message, QStringLiteral("The folder \"\\old\" holds more documents than the server lists: at most 6."));
    // The subfolder listing is held to folders_per_member, four here, against five on disk.
    EXPECT_EQ(server.proxy()->exec_get_array_nuvel_folder(session, QStringLiteral("\\old"), no_group), nullptr);
    EXPECT_EQ(session.error_message, QStringLiteral("The folder \"\\old\" holds more folders than the server lists: at most 4."));

    // What a mask picks out is listed while it stays within the count.
    const auto headers = server.proxy()->exec_get_array_nuvel_document(session, QStringLiteral("\\old"), QStringLiteral("*.H"), no_group);
    // The mask "*.H" matches only.h, so matching ignores case. One entry is within the count, so
    // the list is given.
    ASSERT_NE(headers, nullptr) << session.error_message.toStdString();
    ASSERT_EQ(headers->length(), 1);
    EXPECT_EQ(headers->get_item(0).name, QStringLiteral("only.h"));
    // The top holds only old. Its five subfolders are one level down and do not reach this
    // listing.
    const auto top_folders = server.proxy()->exec_get_array_nuvel_folder(session, QString(), no_group);
    ASSERT_NE(top_folders, nullptr) << session.error_message.toStdString();
    EXPECT_EQ(top_folders->length(), 1);
}

TEST_F(StandinMemberCounts, AProjectListsAtMostAsManyFilesAsAFolderHolds)
{
    // The server's own bound, which the options do not lower: one file more is refused with its
    // reason and nothing is stored; at the bound the project is saved.
    const auto list_files = [](t_soap_project_base &project, qsizetype count) {
        // The names are of files never written, so the save is judged by the count listed, not by
        // whether the files exist.
        project.project_header->name = QStringLiteral("\\big.project");
        for (qsizetype i = 0; i < count; ++i)
            project.array_source->append().name = QStringLiteral("missing%1.c").arg(i);
    };
    // This fixture sets only the two folder counts, so the bound is the library's own value. With
    // bound B, B + 1 names are refused and B are taken.
    const qsizetype bound = standin::member_limits::sources_per_project;
    // A call of 5,000 files takes seconds under the sanitizers; on a loaded machine more than the
    // usual time-out, so the client waits longer for these two.
    const std::unique_ptr<INuvel> proxy =
        create_nuvel_service(QStringLiteral("127.0.0.1"), server.service->port(), true, 180000, server.feedback);
    // One message serves both saves. Its error text is read after the refusal and printed only if
    // the second save fails.
    t_soap_project_message message;
    message.name = session.name;
    t_soap_project_base over;
    list_files(over, bound + 1);
    EXPECT_FALSE(proxy->exec_save_project(message, over, no_group));
    EXPECT_EQ(message.error_message,
              QStringLiteral("A project lists at most %1 files; this one lists %2.").arg(bound).arg(bound + 1));
    // The refused save wrote nothing at the top, not even the project file.
    EXPECT_EQ(on_disk(QString(), QDir::Files), QStringList());

    t_soap_project_base at_bound;
    list_files(at_bound, bound);
    EXPECT_TRUE(proxy->exec_save_project(message, at_bound, no_group)) << message.error_message.toStdString();
    // At the bound only big.project is written.
    EXPECT_EQ(on_disk(QString(), QDir::Files), QStringList({QStringLiteral("big.project")}));
}

TEST(StandinProjectBound, AProjectThatListedMoreFilesBeforeTheBoundIsSavedAsLongAsItDoesNotGrow)
{
    int bound = 0; // the server's own at first: a server before a lower bound held
    // bound is captured by reference, so the hook reads its value each time options are built: 0
    // at construction, 3 on restart.
    StandinServiceFixture server(false, [&bound](standin::t_standin_options &options) {
        options.sources_per_project = bound;
    });
    ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
    // Saves the project listing that many files; the session's error text when refused.
    const auto save = [&](const QString &project, int files, QString &refusal) {
        // Logs in on every save, so each case gets a fresh session. The project lists f0.c up to
        // the count given.
        t_soap_project_message message;
        message.name = server.login(QStringLiteral("bob"), password);
        t_soap_project_base base;
        base.project_header->name = project;
        for (int i = 0; i < files; ++i)
            base.array_source->append().name = QStringLiteral("f%1.c").arg(i);
        const bool saved = server.proxy()->exec_save_project(message, base, no_group);
        refusal = message.error_message;
        return saved;
    };
    QString refusal;
    // \old.project is saved with five files before the lower bound of 3 holds.
    ASSERT_TRUE(save(QStringLiteral("\\old.project"), 5, refusal)) << refusal.toStdString();
    // The new value takes effect only through the restart, which builds the options again.
    bound = 3;
    server.restart();

    struct t_case
    {
        const char *project;
        int files;
        QString refusal; // empty: saved
    };
    // Cases run in order, and each saved one sets what the next is measured against. Five is kept
    // and six is refused quoting 5. Saving four lowers what is kept, so five is then refused
    // quoting 4. At three the project is within the bound, so four gets the plain refusal, as a
    // new project does.
    const t_case cases[] = {
        {"\\old.project", 5, {}},
        {"\\old.project", 6,
         QStringLiteral("A project lists at most 3 files; this one listed 5 before that held, and may keep them but "
                        "not list more: it lists 6.")},
        {"\\old.project", 4, {}},
        {"\\old.project", 5,
         QStringLiteral("A project lists at most 3 files; this one listed 4 before that held, and may keep them but "
                        "not list more: it lists 5.")},
        {"\\old.project", 3, {}},
        {"\\old.project", 4, QStringLiteral("A project lists at most 3 files; this one lists 4.")},
        {"\\new.project", 4, QStringLiteral("A project lists at most 3 files; this one lists 4.")},
    };
    for (const t_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.project << " with " << c.files << " files");
        // A case expecting no refusal must be saved. Any other must be refused with its exact
        // text.
        EXPECT_EQ(save(QLatin1String(c.project), c.files, refusal), c.refusal.isEmpty());
        EXPECT_EQ(refusal, c.refusal);
    }
}
