// Which sources each project lists is kept beside the members: a start reads no project, so a
// project document that cannot be read does not stop it and its files stay its own; a
// database of the release before the index gets the index of the projects on disk once.
#include "earlier_schema.h"
#include "service_fixture.h"

#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <functional>

namespace {

const QString password = QStringLiteral("Secret_pw_1");
const t_soap_group_account_info no_group;

// Runs the query on the given connection and answers the first column of its only row as text, or
// an empty string when the query fails or yields no row, so a failure compares unequal to any
// schema number.
QString pragma_user_version(QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next() ? query.value(0).toString() : QString();
}

} // namespace

// Each case stops the server after a member has a project and a loose document, changes the data
// folder, starts again and checks that renames, the project's opening and the stored settings
// match what a start that reads no project document should leave.
TEST(StandinProjectIndex, AStartReadsNoProjectAndARenameStillSeesEveryProjectsFiles)
{
    struct t_case
    {
        const char *what;
        // Works on the stopped server's data folder.
        std::function<void(const QString &data, const QString &project_file)> prepare;
        int open_error; // the error number of opening the project afterwards
    };
    // The first case overwrites hello.project with text that cannot be read as a project and
    // expects opening it to fail with 11; the second rewrites the database to schema version 2 and
    // expects opening to succeed with 0.
    const t_case cases[] = {
        {"a project document that cannot be read",
         [](const QString &, const QString &project_file) {
             QFile file(project_file);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("{ not a project");
         },
         11},
        {"a database of the release before the index",
         [](const QString &data, const QString &) {
             // The server is stopped when prepare runs, so the test opens the database file
             // directly and nothing else holds it.
             standin::t_standin_database database(standin::standin_database_path(data));
             QString error;
             QSqlDatabase db = database.connection(error);
             ASSERT_TRUE(db.isOpen()) << error.toStdString();
             make_schema_version_2(db);
         },
         0},
    };
    // Each case builds its own fixture, so the changed files of one case never reach the next.
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        StandinServiceFixture server;
        ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
        t_soap_session session;
        session.name = server.login(QStringLiteral("alice"), password);
        ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\hello"), no_group));
        ASSERT_EQ(server.proxy()->exec_create_project_from_template(session, no_group, QStringLiteral("hello"),
                                                                    QStringLiteral("hello"),
                                                                    QStringLiteral("C_PC_HELLO")),
                  QStringLiteral("hello\\hello.project"));
        // notes.txt is saved at the member's top under a header of \p.project, so it belongs to no
        // project and its rename later must be allowed.
        t_soap_project_file_message message;
        message.name = session.name;
        t_soap_project_header top;
        top.name = QStringLiteral("\\p.project");
        t_soap_source notes;
        notes.name = QStringLiteral("notes.txt");
        ASSERT_TRUE(server.proxy()->exec_save_file(message, top, notes, no_group)) << message.error_message.toStdString();
        // The member's folder name is not known to the test; with one registered member, the only
        // folder under members is alice's.
        const QStringList members = QDir(server.data_folder() + QStringLiteral("/members"))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(members.size(), 1);
        const QString project_file =
            server.data_folder() + QStringLiteral("/members/") + members.first() + QStringLiteral("/hello/hello.project");
        ASSERT_TRUE(QFile::exists(project_file));

        // Resetting the service stops it before prepare changes its files; start then runs the
        // start path under test.
        server.service.reset();
        c.prepare(server.data_folder(), project_file);
        server.start();

        // The old session ended with the server, so alice logs in again.
        session.name = server.login(QStringLiteral("alice"), password);
        ASSERT_FALSE(session.name.isEmpty());
        // main.c is still refused in the case whose project document cannot be read, so what
        // decides it is the stored index, not hello.project.
        EXPECT_FALSE(server.proxy()->exec_rename_document(session, QStringLiteral("\\hello\\main.c"),
                                                          QStringLiteral("renamed.c"), no_group));
        EXPECT_EQ(session.error_message,
                  QStringLiteral("main.c is a file of project hello; remove it from the project first"));
        EXPECT_TRUE(server.proxy()->exec_rename_document(session, QStringLiteral("\\notes.txt"),
                                                         QStringLiteral("read_me.txt"), no_group))
            << session.error_message.toStdString();
        t_soap_project_base project;
        project.project_header->name = QStringLiteral("hello\\hello.project");
        // Only the error number is checked: the call's result differs between the cases, while the
        // number tells them apart.
        server.proxy()->exec_open_project(session, project, no_group);
        EXPECT_EQ(session.error_number, c.open_error);

        // The service is stopped again so the test reads the database while no server writes it.
        server.service.reset();
        standin::t_standin_database database(standin::standin_database_path(server.data_folder()));
        QString error;
        QSqlDatabase db = database.connection(error);
        // A user_version equal to the current schema_version shows the version 2 database of the
        // second case was upgraded during the start.
        EXPECT_EQ(pragma_user_version(db), QString::number(standin::t_standin_database::schema_version));
        QSqlQuery pending(db);
        // A count of zero shows no rebuild of the index from disk is still marked to do after the
        // start.
        ASSERT_TRUE(pending.exec(QStringLiteral("SELECT COUNT(*) FROM setting WHERE name = 'project_index_pending'")));
        ASSERT_TRUE(pending.next());
        EXPECT_EQ(pending.value(0).toInt(), 0) << "the projects on disk are read once";
    }
}
