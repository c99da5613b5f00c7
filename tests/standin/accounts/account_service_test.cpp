// The account store behind a real stand-in server, called through the client's own proxy
// over loopback: members, sessions, folders, documents, projects and libraries.
#include "test_time_outs.h"
#include "standin/accounts/account_handlers.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/standin_server.h"

#include "../member_registration.h"
#include "protocol/nuvel_proxy.h"
#include "recording_feedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Passed to the store as password_iterations, so every registration and login below hashes with
// this count.
constexpr int test_iterations = 1000;
// Both passwords have eight characters or more, which the store requires of a new password, as
// ANewPasswordNeedsEightCharacters shows.
const QString admin_password = QStringLiteral("Secret_admin_1");
const QString user_password = QStringLiteral("Secret_user_2");

class AccountService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the store would be given an unusable path, so
        // the test stops before anything starts.
        ASSERT_TRUE(m_data.isValid());
        start();
    }

    void start()
    {
        // The order is: options, then opening the store, then a server dispatching to it. restart
        // calls this again to rebuild both on the same data folder.
        standin::t_account_store_options options;
        options.data_folder = data_folder();
        options.password_iterations = test_iterations;
        options.mail_sink = [this](const standin::t_outgoing_mail &mail) { mails.append(mail); };
        store = std::make_unique<standin::t_account_store>(options, catalogue);
        QString error;
        ASSERT_TRUE(store->open(error)) << error.toStdString();
        standin::t_standin_options server_options;
        // Port 0 asks for a free port. service() and login() read the chosen port back from
        // server->port().
        server_options.port = 0;
        server = std::make_unique<standin::t_standin_server>(server_options);
        // The handlers are installed before start, so the first request already finds the account
        // operations.
        standin::install_account_handlers(server->dispatcher(), *store);
        std::string start_error;
        ASSERT_TRUE(server->start(start_error)) << start_error;
    }

    void restart()
    {
        // The server goes before the store it dispatches to. Both are then rebuilt from the same
        // data folder, which the restart test expects to keep everything but the sessions.
        server.reset();
        store.reset();
        start();
    }

    // data is a subfolder of the temporary folder, so outside_folder is a real place above every
    // member folder, where an escaping write would land.
    QString data_folder() const { return m_data.path() + QStringLiteral("/data"); }
    QString outside_folder() const { return m_data.path(); }

    // Each call builds a new client proxy with the generous timeout. Any beeps it makes are
    // counted in the shared feedback recorder.
    std::unique_ptr<INuvel> service()
    {
        return create_nuvel_service(QStringLiteral("127.0.0.1"), server->port(), true, generous_service_time_out_ms, feedback);
    }

    // Registers a member with a password of the client's choosing.
    bool register_member(const QString &name, const QString &password, QString *message = nullptr)
    {
        // The registration is filled as the client fills it. Asking for is_admin afterwards shows
        // that only the server's rule decides who gets it.
        t_soap_member member;
        fill_member_registration(member, name, password);
        member.is_admin = true; // asked for; the server decides
        QString text;
        const bool ok = service()->exec_register_member(member, text);
        // The proxy is expected to hand the member record back with both password fields emptied,
        // so the caller keeps no copy of the password.
        EXPECT_TRUE(member.password.isEmpty());
        EXPECT_TRUE(member.password_confirm.isEmpty());
        if (message)
            *message = text;
        return ok;
    }

    std::unique_ptr<t_soap_login> login(const QString &name, const QString &password, int version = 7)
    {
        // Version 7 is the one every successful login here uses. The first test shows version 6
        // getting message number 1 instead of 0.
        return service()->exec_login(name, password, QString(), version, server->port());
    }

    // The session id of a fresh login.
    QString session_id(const QString &name, const QString &password)
    {
        // A failed login yields an empty id instead of stopping the test. The EXPECTs report why,
        // and later calls made with the empty id fail on the server.
        auto reply = login(name, password);
        EXPECT_NE(reply, nullptr);
        EXPECT_EQ(reply ? reply->message_number : -1, 0);
        return reply ? reply->session_id : QString();
    }

    // A header that holds only a project path. The file operations below find their project by
    // this name alone.
    static std::unique_ptr<t_soap_project_header> header_named(const QString &name)
    {
        auto header = std::make_unique<t_soap_project_header>();
        header->name = name;
        return header;
    }

    QTemporaryDir m_data;
    t_fixture_catalogue catalogue;
    std::unique_ptr<standin::t_account_store> store;
    std::unique_ptr<standin::t_standin_server> server;
    t_recording_feedback feedback;
    QList<standin::t_outgoing_mail> mails;
    // Group account info passed along with every folder, document, project and library call. The
    // tests never read it.
    t_soap_group_account_info info;
};

TEST_F(AccountService, RegistersAndLogsInWithTheServersMessageNumbers)
{
    QString message;
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password, &message)) << message.toStdString();
    // Names are unique regardless of letter case: ALICE collides with alice, and username_exists
    // finds Alice.
    EXPECT_FALSE(register_member(QStringLiteral("ALICE"), user_password, &message));
    EXPECT_EQ(message, QStringLiteral("Username already registered on Nuvel server"));
    // The password here is long enough, so this refusal comes from the two-letter name.
    EXPECT_FALSE(register_member(QStringLiteral("al"), user_password));
    EXPECT_TRUE(service()->exec_username_exists(QStringLiteral("Alice")));
    EXPECT_FALSE(service()->exec_username_exists(QStringLiteral("bob")));

    // A wrong password and an unknown name both give message number 5, so a login reply does not
    // tell which names exist. A client version of 6 gives 1.
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("wrong"))->message_number, 5);
    EXPECT_EQ(login(QStringLiteral("nobody"), admin_password)->message_number, 5);
    EXPECT_EQ(login(QStringLiteral("alice"), admin_password, 6)->message_number, 1);
    auto reply = login(QStringLiteral("alice"), admin_password);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->message_number, 0);
    EXPECT_GE(reply->session_id.size(), 32); // at least 128 random bits in hexadecimal
    EXPECT_EQ(reply->member->name, QStringLiteral("alice"));
    EXPECT_TRUE(reply->member->password.isEmpty());
    EXPECT_TRUE(reply->member->is_admin); // the first member registered

    // The session record carries the id in name. hug succeeds while the session lives. After
    // logout the same id fails, with error number 2 and a message.
    t_soap_session session;
    session.name = reply->session_id;
    EXPECT_TRUE(service()->exec_hug(session));
    EXPECT_TRUE(service()->exec_logout(session));
    EXPECT_FALSE(service()->exec_hug(session));
    EXPECT_EQ(session.error_number, 2);
    EXPECT_FALSE(session.error_message.isEmpty());
    // None of the calls above should have made the client's feedback beep.
    EXPECT_EQ(feedback.beeps, 0);
}

TEST_F(AccountService, ANewPasswordNeedsEightCharacters)
{
    const QString seven = QStringLiteral("Short_7");
    const QString eight = QStringLiteral("Eight_88");
    QString message;
    EXPECT_FALSE(register_member(QStringLiteral("alice"), seven, &message));
    EXPECT_EQ(message, QStringLiteral("Invalid password: use at least 8 characters."));
    // A refused registration leaves no trace: the name is still free afterwards.
    EXPECT_FALSE(store->username_exists(QStringLiteral("alice")));
    ASSERT_TRUE(register_member(QStringLiteral("alice"), eight, &message)) << message.toStdString();

    t_soap_session alice;
    alice.name = session_id(QStringLiteral("alice"), eight);
    // Both fields match, so the refusal comes from the length rule. Its message lands on the
    // session record.
    EXPECT_FALSE(service()->exec_modify_password(alice, seven, seven));
    EXPECT_EQ(alice.error_message, QStringLiteral("Invalid password: use at least 8 characters."));
    EXPECT_EQ(login(QStringLiteral("alice"), seven)->message_number, 5);
    EXPECT_EQ(login(QStringLiteral("alice"), eight)->message_number, 0) << "the refused change left the password";
    // modify_password takes the new password and its confirmation, not the old one. The session
    // identifies the member.
    EXPECT_TRUE(service()->exec_modify_password(alice, QStringLiteral("Longer_999"), QStringLiteral("Longer_999")));
}

TEST_F(AccountService, WithoutAPasswordOfItsOwnTheNewMemberGetsOneByMail)
{
    // Only a name and a matching mail address are set, with no password or confirmation, so the
    // server must make a password up.
    t_soap_member member;
    member.name = QStringLiteral("carol");
    member.email_address = QStringLiteral("carol@example.org");
    member.email_address_confirm = member.email_address;
    QString message;
    ASSERT_TRUE(service()->exec_register_member(member, message)) << message.toStdString();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].to_address, QStringLiteral("carol@example.org"));
    // The mailed password is the text between "Password: " and the next CRLF. For example, a body
    // line "Password: abc" ending in \r\n yields abc.
    const QString password = mails[0].body.section(QStringLiteral("Password: "), 1).section(QStringLiteral("\r\n"), 0, 0);
    ASSERT_FALSE(password.isEmpty());
    // The reply text the client shows must not repeat the mailed password.
    EXPECT_FALSE(message.contains(password));
    EXPECT_EQ(login(QStringLiteral("carol"), password)->message_number, 0);

    // A recovery mails a new password; the old one keeps working until the new one is used.
    EXPECT_TRUE(service()->exec_recover_password(QString(), QStringLiteral("CAROL@example.org")));
    // The recovery found carol by her mail address, given in other letter case and with no name.
    ASSERT_EQ(mails.size(), 2);
    const QString recovered = mails[1].body.section(QStringLiteral("Password: "), 1).section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_EQ(login(QStringLiteral("carol"), password)->message_number, 0);
    EXPECT_EQ(login(QStringLiteral("carol"), recovered)->message_number, 0);
    // The order matters. Both passwords work until the recovered one is used once, and from then
    // on the old one gives message number 5.
    EXPECT_EQ(login(QStringLiteral("carol"), password)->message_number, 5);
    // A recovery with an unknown name and no address is refused.
    EXPECT_FALSE(service()->exec_recover_password(QStringLiteral("nobody"), QString()));
}

TEST_F(AccountService, FoldersProjectsAndFilesFollowTheClientsRoad)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    t_soap_session session;
    session.name = session_id(QStringLiteral("alice"), admin_password);

    QString title;
    // A fresh member's default project folder is the top folder, written as a lone backslash, and
    // the suggested title is project1.
    EXPECT_EQ(service()->exec_default_project_folder(session, info, title), QStringLiteral("\\"));
    EXPECT_EQ(title, QStringLiteral("project1"));

    // The new-project road: a folder named by the title in the top folder, then the template.
    ASSERT_TRUE(service()->exec_create_nuvel_folder(session, QStringLiteral("\\blink"), info));
    // Folder names collide regardless of letter case: \Blink after \blink fails with error number
    // 9.
    EXPECT_FALSE(service()->exec_create_nuvel_folder(session, QStringLiteral("\\Blink"), info));
    EXPECT_EQ(session.error_number, 9);
    // The template call takes the folder without a leading backslash, the project title and a
    // template key. It returns the new project's path relative to the top folder.
    EXPECT_EQ(service()->exec_create_project_from_template(session, info, QStringLiteral("blink"), QStringLiteral("blink"),
                                                           QStringLiteral("C_AVR_BLINK")),
              QStringLiteral("blink\\blink.project"));
    EXPECT_EQ(session.error_number, 0);

    // An empty path lists the top folder, which holds only the new blink folder.
    auto folders = service()->exec_get_array_nuvel_folder(session, QString(), info);
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->length(), 1);
    EXPECT_EQ(folders->get_item(0).name, QStringLiteral("blink"));
    auto documents = service()->exec_get_array_nuvel_document(session, QStringLiteral("blink"), QString(), info);
    ASSERT_NE(documents, nullptr);
    // The template made exactly two documents, checked by position: the project file, then main.c
    // with some content.
    ASSERT_EQ(documents->length(), 2);
    EXPECT_EQ(documents->get_item(0).name, QStringLiteral("blink.project"));
    EXPECT_EQ(documents->get_item(0).extension, QStringLiteral(".project"));
    EXPECT_EQ(documents->get_item(1).name, QStringLiteral("main.c"));
    EXPECT_GT(documents->get_item(1).size_bytes, 0);
    // The filter ignores letter case: *.C picks out main.c alone.
    auto only_c = service()->exec_get_array_nuvel_document(session, QStringLiteral("blink"), QStringLiteral("*.C"), info);
    ASSERT_NE(only_c, nullptr);
    EXPECT_EQ(only_c->length(), 1);

    // Opening: the header keeps the path it was opened by and gets the project's key; the
    // sources come with their texts.
    t_soap_project_base project;
    project.project_header->name = QStringLiteral("blink\\blink.project");
    session.error_number = 3; // an old error must not survive a success
    ASSERT_TRUE(service()->exec_open_project(session, project, info));
    EXPECT_EQ(session.error_number, 0);
    const QString key = project.project_header->key;
    // The server gives the project a key when it is opened. The key is kept so the test can check
    // that a save keeps it and save-as changes it.
    EXPECT_EQ(key.size(), 38);
    // The header's name comes back exactly as sent, with no leading backslash added.
    EXPECT_EQ(project.project_header->name, QStringLiteral("blink\\blink.project"));
    EXPECT_EQ(project.project_header->object_field_computer_language->key, QStringLiteral("C"));
    ASSERT_EQ(project.array_source->length(), 1);
    EXPECT_EQ(project.array_source->get_item(0).name, QStringLiteral("main.c"));
    EXPECT_TRUE(project.array_source->get_item(0).text.contains(QStringLiteral("main")));
    EXPECT_TRUE(project.array_source->get_item(0).is_loaded);

    // A new file in a sub-folder, saved and read back.
    t_soap_project_file_message message;
    message.name = session.name;
    t_soap_source source;
    source.name = QStringLiteral("src\\util.c");
    // The text holds a non-ASCII character, so the round trip through save and read would show any
    // change of encoding.
    source.text = QStringLiteral("int util(void) { return 42; } /* \u00e9 */\n");
    ASSERT_TRUE(service()->exec_save_file(message, *project.project_header, source, info)) << message.error_message.toStdString();
    t_soap_source read_back;
    read_back.name = QStringLiteral("src\\util.c");
    // read_file returns the text and also fills the source record passed in, including is_loaded.
    EXPECT_EQ(service()->exec_read_file(message, *project.project_header, read_back, info), source.text);
    EXPECT_EQ(read_back.text, source.text);
    EXPECT_TRUE(read_back.is_loaded);
    EXPECT_EQ(message.error_number, 0);
    // A missing file shows as a nonzero error number on the message and as is_missing on the
    // source.
    read_back.name = QStringLiteral("missing.c");
    service()->exec_read_file(message, *project.project_header, read_back, info);
    EXPECT_NE(message.error_number, 0);
    EXPECT_TRUE(read_back.is_missing);

    // The project keeps its key through a save, and the compiler finds its folder by it.
    project.array_source->append().name = QStringLiteral("src\\util.c");
    t_soap_project_message project_message;
    project_message.name = session.name;
    ASSERT_TRUE(service()->exec_save_project(project_message, project, info)) << project_message.error_message.toStdString();
    EXPECT_EQ(project.project_header->key, key);
    // The store is asked directly, not over the wire, for the member and the folder behind the
    // key. Its answer is checked on disk with the / separator.
    const auto member = store->member_for_session(session.name);
    ASSERT_TRUE(member.has_value());
    const QString folder = store->project_folder(*member, key);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/src/util.c"))) << folder.toStdString();

    // Save-as makes a new project with its own key and takes the sources along.
    ASSERT_TRUE(service()->exec_create_nuvel_folder(session, QStringLiteral("\\copy"), info));
    // The target folder \copy has to exist first. Save-as then writes copy\copy.project with a new
    // key and carries the sources along.
    ASSERT_TRUE(service()->exec_save_project_as(project_message, QStringLiteral("copy\\copy.project"), project, info))
        << project_message.error_message.toStdString();
    EXPECT_NE(project.project_header->key, key);
    EXPECT_EQ(project.project_header->name, QStringLiteral("copy\\copy.project"));
    t_soap_project_base copy;
    copy.project_header->name = QStringLiteral("copy\\copy.project");
    ASSERT_TRUE(service()->exec_open_project(session, copy, info));
    ASSERT_EQ(copy.array_source->length(), 2);
    // Index 1 is the util.c added before the save, so its text shows that the sources were copied.
    EXPECT_EQ(copy.array_source->get_item(1).text, source.text);

    // Renames: a document by its bare new name, then its folder; the project moves along. A
    // file the project lists keeps its name.
    EXPECT_FALSE(service()->exec_rename_document(session, QStringLiteral("\\blink\\src\\util.c"), QStringLiteral("helper.c"), info));
    EXPECT_EQ(session.error_number, 6);
    // notes.c is saved under a header that holds only the project's name and is never added to the
    // list, so its rename may go through.
    source.name = QStringLiteral("src\\notes.c");
    ASSERT_TRUE(service()->exec_save_file(message, *header_named(QStringLiteral("blink\\blink.project")), source, info))
        << message.error_message.toStdString();
    EXPECT_TRUE(service()->exec_rename_document(session, QStringLiteral("\\blink\\src\\notes.c"), QStringLiteral("helper.c"), info))
        << session.error_message.toStdString();
    // UTIL.c differs from the existing util.c only in letter case, so the rename collides with
    // error number 9.
    EXPECT_FALSE(service()->exec_rename_document(session, QStringLiteral("\\blink\\src\\helper.c"), QStringLiteral("UTIL.c"), info));
    EXPECT_EQ(session.error_number, 9);
    // Renaming the folder moves the project with it: the same key now leads to a folder ending in
    // blinker, and helper.c is there.
    EXPECT_TRUE(service()->exec_rename_nuvel_folder(session, QStringLiteral("blink"), QStringLiteral("blinker"), info));
    EXPECT_TRUE(QFile::exists(store->project_folder(*member, key) + QStringLiteral("/src/helper.c")));
    EXPECT_TRUE(store->project_folder(*member, key).endsWith(QStringLiteral("/blinker")));

    // Another member sees none of it.
    ASSERT_TRUE(register_member(QStringLiteral("bob"), user_password));
    t_soap_session bob;
    bob.name = session_id(QStringLiteral("bob"), user_password);
    auto bobs = service()->exec_get_array_nuvel_folder(bob, QString(), info);
    ASSERT_NE(bobs, nullptr);
    EXPECT_EQ(bobs->length(), 0);
    // Bob's top listing is empty, and alice's project key leads to no folder for him.
    EXPECT_TRUE(store->project_folder(*store->member_for_session(bob.name), key).isEmpty());

    EXPECT_TRUE(service()->exec_logout(session));
    // After logout a listing returns nothing and sets error number 2.
    EXPECT_EQ(service()->exec_get_array_nuvel_folder(session, QString(), info), nullptr);
    EXPECT_EQ(session.error_number, 2);
    EXPECT_EQ(feedback.beeps, 0);
}

// One path-taking operation, called with a path; answers whether the server accepted it.
// A project names its sources relative to its own folder. A rename that would take a file the
// project lists away from it is refused with the file's and the project's names and changes
// nothing; every other rename, the project's own and its whole folder's among them, goes through
// and leaves the project whole. A project document stays a project whatever it is renamed to,
// and a document given a project's name becomes one when it holds a project.
TEST_F(AccountService, ARenameThatWouldTakeAFileFromItsProjectIsRefusedAndKeepsTheFile)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    t_soap_session session;
    session.name = session_id(QStringLiteral("alice"), admin_password);
    // Lists a folder's subfolders and documents together as bare names. A listing that is refused
    // adds nothing.
    const auto entries_of = [&](const QString &folder) {
        QStringList names;
        if (auto folders = service()->exec_get_array_nuvel_folder(session, folder, info)) {
            for (int i = 0; i < folders->length(); ++i)
                names << folders->get_item(i).name;
        }
        if (auto documents = service()->exec_get_array_nuvel_document(session, folder, QString(), info)) {
            for (int i = 0; i < documents->length(); ++i)
                names << documents->get_item(i).name;
        }
        return names;
    };
    // The project hello in the folder: main.c, main.h and sub\x.c, and gone.c removed from it;
    // notes.txt lies beside them unlisted.
    const auto make_hello = [&](const QString &folder) {
        // The folder is created with a leading backslash, but the template call and the project
        // path use it without one.
        ASSERT_TRUE(service()->exec_create_nuvel_folder(session, QLatin1Char('\\') + folder, info));
        ASSERT_EQ(service()->exec_create_project_from_template(session, info, folder, QStringLiteral("hello"),
                                                               QStringLiteral("C_PC_HELLO")),
                  folder + QStringLiteral("\\hello.project"));
        t_soap_project_base project;
        project.project_header->name = folder + QStringLiteral("\\hello.project");
        ASSERT_TRUE(service()->exec_open_project(session, project, info));
        t_soap_project_file_message message;
        message.name = session.name;
        // All four files are written to disk. Three are added to the project's list, with gone.c
        // marked deleted, and notes.txt is left out. This lets the cases tell a listed file from
        // an unlisted or a removed one.
        for (const char *name : {"main.h", "sub\\x.c", "gone.c", "notes.txt"}) {
            t_soap_source source;
            source.name = QString::fromLatin1(name);
            source.text = QStringLiteral("/* %1 */\n").arg(source.name);
            ASSERT_TRUE(service()->exec_save_file(message, *project.project_header, source, info));
            if (source.name != QLatin1String("notes.txt")) {
                t_soap_source &listed = project.array_source->append();
                listed.name = source.name;
                listed.is_deleted = source.name == QLatin1String("gone.c");
            }
        }
        t_soap_project_message saved;
        saved.name = session.name;
        // Only this save tells the server about the longer list. Before it, the project lists only
        // what the template gave.
        ASSERT_TRUE(service()->exec_save_project(saved, project, info)) << saved.error_message.toStdString();
    };

    // A case whose rename is refused leaves project_after null. A case that passes gives the path
    // to reopen the project by.
    struct Case
    {
        const char *what;
        bool is_folder;
        const char *path;  // inside the case's folder; empty for that folder itself
        const char *new_name;
        const char *refusal; // empty when the rename goes through
        const char *project_after; // the project's path inside the top folder once renamed
        std::function<void(const QString &folder)> before = {}; // steps taken before the rename
    };
    // Renames a document inside the case folder to a bare new name, and expects the rename to
    // succeed.
    const auto renamed = [&](const QString &folder, const char *name, const char *new_name) {
        EXPECT_TRUE(service()->exec_rename_document(session, QLatin1Char('\\') + folder + QLatin1Char('\\') + QLatin1String(name),
                                                    QLatin1String(new_name), info))
            << session.error_message.toStdString();
    };
    // Saves a file relative to the case's hello.project by header name. Any error message is
    // copied to the session so the callers check one place.
    const auto saved = [&](const QString &folder, const char *name, const QString &text) {
        t_soap_project_file_message message;
        message.name = session.name;
        t_soap_source source;
        source.name = QLatin1String(name);
        source.text = text;
        const bool ok = service()->exec_save_file(message, *header_named(folder + QStringLiteral("\\hello.project")),
                                                  source, info);
        session.error_message = message.error_message;
        return ok;
    };
    // The project renamed to another kind of name stays a project: its files stay its own, and
    // it is not overwritten as a document.
    const auto renamed_away = [&](const QString &folder) {
        renamed(folder, "hello.project", "hello.txt");
        // Saving over the renamed project as a plain document is refused, with a message of its
        // own.
        EXPECT_FALSE(saved(folder, "hello.txt", QStringLiteral("plain text")));
        EXPECT_EQ(session.error_message, QStringLiteral("A project document is saved with its project."));
    };
    // A refusal names the file without its folder (x.c, not sub\x.c). It names the project by its
    // document name without a .project ending: hello, hello.txt or made.
    const Case cases[] = {
        {"a listed source", false, "main.h", "helpers.h",
         "main.h is a file of project hello; remove it from the project first", nullptr},
        {"a listed source in a sub-folder", false, "sub\\x.c", "y.c",
         "x.c is a file of project hello; remove it from the project first", nullptr},
        {"a listed source in other letter case", false, "main.h", "Main.h",
         "main.h is a file of project hello; remove it from the project first", nullptr},
        {"the sub-folder of a listed source", true, "sub", "lib",
         "x.c is a file of project hello; remove it from the project first", nullptr},
        {"a document the project does not list", false, "notes.txt", "readme.txt", "", "hello.project"},
        {"a source removed from the project", false, "gone.c", "kept.c", "", "hello.project"},
        {"the project itself", false, "hello.project", "world.project", "", "world.project"},
        {"the folder of the project", true, "", "moved", "", "moved\\hello.project"},
        {"a listed source of the project renamed away", false, "main.h", "helpers.h",
         "main.h is a file of project hello.txt; remove it from the project first", nullptr, renamed_away},
        {"the project renamed away and back", false, "hello.txt", "hello.project", "", "hello.project", renamed_away},
        {"a listed source of a document given a project's name", false, "lone.h", "other.h",
         "lone.h is a file of project made; remove it from the project first", nullptr,
         [&](const QString &folder) {
             // A copy of the project, listing lone.h instead of main.h, saved as a plain document.
             t_soap_project_file_message message;
             message.name = session.name;
             t_soap_source copy;
             copy.name = QStringLiteral("hello.project");
             const QString text = service()->exec_read_file(message, *header_named(folder + QStringLiteral("\\hello.project")),
                                                            copy, info);
             // The quoted "main.h" has to be present, or the replace below would change nothing
             // and the case would check nothing.
             ASSERT_TRUE(text.contains(QStringLiteral("\"main.h\""))) << text.toStdString();
             ASSERT_TRUE(saved(folder, "made.txt", QString(text).replace(QStringLiteral("\"main.h\""),
                                                                         QStringLiteral("\"lone.h\""))));
             ASSERT_TRUE(saved(folder, "lone.h", QStringLiteral("/* lone */\n")));
             // Only this rename to a .project name makes made a project that guards lone.h.
             renamed(folder, "made.txt", "made.project");
         }},
        {"the folder of a project whose source lies outside it, moved to another folder", true, "",
         "\\elsewhere\\moved", "shared.c is a file of project hello; remove it from the project first", nullptr,
         [&](const QString &folder) {
             // ..\shared.c lies in the top folder, next to the case folder. Moving caseN under
             // \elsewhere would make that relative name point into \elsewhere instead, so this
             // move is refused while a rename in place passes.
             ASSERT_TRUE(service()->exec_create_nuvel_folder(session, QStringLiteral("\\elsewhere"), info));
             ASSERT_TRUE(saved(folder, "..\\shared.c", QStringLiteral("/* shared */\n")));
             t_soap_project_base project;
             project.project_header->name = folder + QStringLiteral("\\hello.project");
             ASSERT_TRUE(service()->exec_open_project(session, project, info));
             project.array_source->append().name = QStringLiteral("..\\shared.c");
             t_soap_project_message message;
             message.name = session.name;
             ASSERT_TRUE(service()->exec_save_project(message, project, info)) << message.error_message.toStdString();
         }},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, case1, case2 and so on, with its own hello project, so no
        // case sees another's renames.
        const QString folder = QStringLiteral("case%1").arg(++number);
        make_hello(folder);
        if (c.before)
            c.before(folder);
        // For "sub\x.c" in case2, path is \case2\sub\x.c, parent is \case2\sub and old_name is
        // x.c. An empty path renames the case folder itself: path is \caseN, parent is empty (the
        // top folder) and old_name is caseN.
        const QString path = QLatin1Char('\\') + folder + (*c.path ? QLatin1Char('\\') + QString::fromLatin1(c.path) : QString());
        const QString parent = path.left(path.lastIndexOf(QLatin1Char('\\')));
        const QString old_name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
        const QString new_name = QString::fromLatin1(c.new_name);
        const bool renamed = c.is_folder ? service()->exec_rename_nuvel_folder(session, path, new_name, info)
                                         : service()->exec_rename_document(session, path, new_name, info);
        // The error fields are copied before entries_of runs, because its calls use the same
        // session record.
        const int error_number = session.error_number;
        const QString error_message = session.error_message;
        const QStringList entries = entries_of(parent);
        if (*c.refusal) {
            EXPECT_FALSE(renamed);
            EXPECT_EQ(error_number, 6);
            EXPECT_EQ(error_message, QString::fromLatin1(c.refusal));
            // The parent's listing shows that nothing moved: the old name is still there and the
            // new one is not.
            EXPECT_TRUE(entries.contains(old_name)) << entries.join(' ').toStdString();
            EXPECT_FALSE(entries.contains(new_name)) << entries.join(' ').toStdString();
            continue;
        }
        EXPECT_TRUE(renamed) << error_message.toStdString();
        EXPECT_EQ(error_number, 0);
        EXPECT_TRUE(entries.contains(new_name)) << entries.join(' ').toStdString();
        EXPECT_FALSE(entries.contains(old_name)) << entries.join(' ').toStdString();
        t_soap_project_base project;
        // A folder rename's project_after already begins with the new folder name, as in
        // moved\hello.project, so only document renames get the case folder put in front.
        project.project_header->name = (c.is_folder ? QString() : folder + QLatin1Char('\\'))
                                       + QString::fromLatin1(c.project_after);
        ASSERT_TRUE(service()->exec_open_project(session, project, info)) << session.error_message.toStdString();
        QStringList loaded;
        for (int i = 0; i < project.array_source->length(); ++i) {
            const t_soap_source &source = project.array_source->get_item(i);
            // Deleted entries such as gone.c and sources that did not load are skipped. Every
            // rename that passes must leave main.c, main.h and sub\x.c loading.
            if (!source.is_deleted && source.is_loaded)
                loaded << source.name;
        }
        EXPECT_EQ(loaded, (QStringList{"main.c", "main.h", "sub\\x.c"})) << "the project keeps every file it lists";
    }
}

// name only feeds SCOPED_TRACE. Any call that reports on another record must copy its error number
// onto the session, because the loop checks it there.
struct t_path_operation
{
    const char *name;
    std::function<bool(INuvel &, t_soap_session &, const QString &)> call;
};

TEST_F(AccountService, PathsThatLeaveTheMembersFolderAreRefusedEverywhere)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    t_soap_session session;
    session.name = session_id(QStringLiteral("alice"), admin_password);
    // \inside exists so that calls needing a real starting point, such as renaming it, can fail
    // only because of the bad path.
    ASSERT_TRUE(service()->exec_create_nuvel_folder(session, QStringLiteral("\\inside"), info));
    // victim.txt sits in the temporary folder next to data, outside every member folder. It must
    // end the test unchanged and alone there with data.
    QFile victim(outside_folder() + QStringLiteral("/victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("untouched");
    victim.close();

    // Operations that report on a file message have its error number copied over, so every
    // operation is judged by session.error_number.
    const auto with_message = [](t_soap_session &session, auto call) {
        t_soap_project_file_message message;
        message.name = session.name;
        const bool ok = call(message);
        session.error_number = message.error_number;
        return ok;
    };
    const std::vector<t_path_operation> operations = {
        {"list folders", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return s.exec_get_array_nuvel_folder(session, path, info) != nullptr; }},
        {"list documents", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return s.exec_get_array_nuvel_document(session, path, QString(), info) != nullptr; }},
        {"create folder", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return s.exec_create_nuvel_folder(session, path, info); }},
        {"rename folder from", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return s.exec_rename_nuvel_folder(session, path, QStringLiteral("x"), info); }},
        {"rename folder to", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return s.exec_rename_nuvel_folder(session, QStringLiteral("inside"), path, info); }},
        {"rename document to", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return s.exec_rename_document(session, QStringLiteral("\\inside\\a.c"), path, info); }},
        {"create from template", [&](INuvel &s, t_soap_session &session, const QString &path) {
             // Template creation returns a path rather than a flag, so its success is read from
             // the error number.
             s.exec_create_project_from_template(session, info, path, QStringLiteral("p"), QStringLiteral("C_AVR_BLINK"));
             return session.error_number == 0; }},
        {"open project", [&](INuvel &s, t_soap_session &session, const QString &path) {
             t_soap_project_base project;
             project.project_header->name = path + QStringLiteral(".project");
             return s.exec_open_project(session, project, info); }},
        {"save file (project)", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return with_message(session, [&](t_soap_project_file_message &m) {
                 t_soap_source source;
                 source.name = QStringLiteral("a.c");
                 return s.exec_save_file(m, *header_named(path + QStringLiteral("\\p.project")), source, info); }); }},
        {"save file (source)", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return with_message(session, [&](t_soap_project_file_message &m) {
                 t_soap_source source;
                 source.name = path;
                 return s.exec_save_file(m, *header_named(QStringLiteral("\\p.project")), source, info); }); }},
        {"read file (source)", [&](INuvel &s, t_soap_session &session, const QString &path) {
             return with_message(session, [&](t_soap_project_file_message &m) {
                 t_soap_source source;
                 source.name = path + QStringLiteral("\\victim.txt");
                 s.exec_read_file(m, *header_named(QStringLiteral("\\p.project")), source, info);
                 // The read counts as accepted if it reported no error or brought back the
                 // victim's text. Either means the path got through.
                 return m.error_number == 0 || source.text.contains(QStringLiteral("untouched")); }); }},
        {"save project", [&](INuvel &s, t_soap_session &session, const QString &path) {
             t_soap_project_message m;
             m.name = session.name;
             t_soap_project_base project;
             project.project_header->name = path + QStringLiteral(".project");
             const bool ok = s.exec_save_project(m, project, info);
             session.error_number = m.error_number;
             return ok; }},
        {"save project as", [&](INuvel &s, t_soap_session &session, const QString &path) {
             t_soap_project_message m;
             m.name = session.name;
             t_soap_project_base project;
             project.project_header->name = QStringLiteral("inside\\p.project");
             const bool ok = s.exec_save_project_as(m, path + QStringLiteral(".project"), project, info);
             session.error_number = m.error_number;
             return ok; }},
    };
    // The bad paths are: climbs above the folder, a drive, a forward-slash root, a UNC host, a
    // climb after a real folder, and an embedded NUL.
    const QString bad_paths[] = {
        QStringLiteral("..\\x"),  QStringLiteral("..\\..\\x"), QStringLiteral("c:\\x"), QStringLiteral("/etc"),
        QStringLiteral("\\\\host\\x"), QStringLiteral("inside\\..\\..\\x"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
    };
    for (const t_path_operation &operation : operations) {
        for (const QString &path : bad_paths) {
            SCOPED_TRACE(std::string(operation.name) + " " + path.toStdString());
            session.error_number = 0;
            EXPECT_FALSE(operation.call(*service(), session, path));
            // Every refusal carries error number 3, whatever the operation.
            EXPECT_EQ(session.error_number, 3);
        }
    }
    // Nothing was created outside the data folder: the temporary folder still holds only data and
    // victim.txt.
    EXPECT_EQ(QDir(outside_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("data"), QStringLiteral("victim.txt")}));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("untouched"));
}

TEST_F(AccountService, LinksOnDiskThatLeadOutOfTheMembersFolderAreNotFollowed)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    t_soap_session session;
    session.name = session_id(QStringLiteral("alice"), admin_password);
    // The member's folder is found by listing data/members, which holds exactly one entry after
    // one registration.
    const QStringList members = QDir(data_folder() + QStringLiteral("/members")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(members.size(), 1);
    const QString top = data_folder() + QStringLiteral("/members/") + members[0];
    // A link named escape inside the member's folder points at the temporary folder above data.
    ASSERT_TRUE(QFile::link(outside_folder(), top + QStringLiteral("/escape")));

    EXPECT_EQ(service()->exec_get_array_nuvel_document(session, QStringLiteral("escape"), QString(), info), nullptr);
    // The link is refused with error number 9 rather than 3, because its path text itself passes
    // the path rules.
    EXPECT_EQ(session.error_number, 9);
    t_soap_project_file_message message;
    message.name = session.name;
    t_soap_source source;
    source.name = QStringLiteral("escape\\planted.c");
    EXPECT_FALSE(service()->exec_save_file(message, *header_named(QStringLiteral("\\p.project")), source, info));
    EXPECT_FALSE(QFile::exists(outside_folder() + QStringLiteral("/planted.c")));
    auto folders = service()->exec_get_array_nuvel_folder(session, QString(), info);
    ASSERT_NE(folders, nullptr);
    // The link does not show up as a folder in the top listing either.
    EXPECT_EQ(folders->length(), 0);
}

TEST_F(AccountService, SessionsAndRightsAreCheckedOnTheServer)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    ASSERT_TRUE(register_member(QStringLiteral("bob"), user_password));
    t_soap_session alice;
    alice.name = session_id(QStringLiteral("alice"), admin_password);
    t_soap_session bob;
    bob.name = session_id(QStringLiteral("bob"), user_password);
    t_soap_session forged;
    // A well-formed id of 32 hexadecimal characters that no login issued.
    forged.name = QStringLiteral("0123456789abcdef0123456789abcdef");

    EXPECT_EQ(service()->soap_get_system_members(forged), nullptr);
    EXPECT_EQ(forged.error_number, 2);
    // Listing members takes administrator rights. Bob has a valid session and gets 6, while the
    // forged session gets 2.
    EXPECT_EQ(service()->soap_get_system_members(bob), nullptr);
    EXPECT_EQ(bob.error_number, 6);
    auto members = service()->soap_get_system_members(alice);
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->length(), 2);
    for (int i = 0; i < members->length(); ++i) {
        EXPECT_TRUE(members->get_item(i).password.isEmpty());
        // Only alice, the first member registered, is an administrator, and no password comes back
        // in the list.
        EXPECT_EQ(members->get_item(i).is_admin, members->get_item(i).name == QStringLiteral("alice"));
    }

    // A member edits only their own details, and cannot give themselves rights.
    t_soap_member edit;
    edit.name = QStringLiteral("bob");
    edit.first_name = QStringLiteral("Robert");
    edit.email_address = QStringLiteral("robert@example.org");
    // is_admin and password are set to see that edit_user ignores them and sends the record back
    // with them cleared.
    edit.is_admin = true;
    edit.password = QStringLiteral("sneaky");
    ASSERT_TRUE(service()->exec_edit_user(bob, edit));
    EXPECT_EQ(edit.first_name, QStringLiteral("Robert"));
    EXPECT_FALSE(edit.is_admin);
    EXPECT_TRUE(edit.password.isEmpty());
    // key is cleared before the record is pointed at alice, so only the name selects whose details
    // bob tries to edit.
    edit.key.clear();
    edit.name = QStringLiteral("alice");
    EXPECT_FALSE(service()->exec_edit_user(bob, edit));
    EXPECT_EQ(bob.error_number, 6);
    EXPECT_FALSE(service()->exec_edit_user(forged, edit));

    // Mismatched new passwords are refused, and so is "has bob", which has seven characters, under
    // the eight required.
    EXPECT_FALSE(service()->exec_modify_password(bob, QStringLiteral("New_pass_1"), QStringLiteral("New_pass_2")));
    EXPECT_FALSE(service()->exec_modify_password(bob, QStringLiteral("has bob"), QStringLiteral("has bob")));
    ASSERT_TRUE(service()->exec_modify_password(bob, QStringLiteral("New_pass_1"), QStringLiteral("New_pass_1")));
    EXPECT_EQ(login(QStringLiteral("bob"), user_password)->message_number, 5);
    EXPECT_EQ(login(QStringLiteral("bob"), QStringLiteral("New_pass_1"))->message_number, 0);
    // An address without an @ is refused, and so is a change from the forged session.
    EXPECT_FALSE(service()->exec_modify_email_address(bob, QStringLiteral("no-at-sign"), QStringLiteral("no-at-sign")));
    EXPECT_TRUE(service()->exec_modify_email_address(bob, QStringLiteral("b@x.org"), QStringLiteral("b@x.org")));
    EXPECT_FALSE(service()->exec_modify_email_address(forged, QStringLiteral("b@x.org"), QStringLiteral("b@x.org")));

    // Groups: the owner renames and adds; others cannot.
    QString group_key;
    ASSERT_TRUE(service()->exec_create_group(alice, QStringLiteral("lab"), group_key));
    EXPECT_FALSE(group_key.isEmpty());
    // Bob does not own the group, so he cannot rename it.
    EXPECT_FALSE(service()->exec_edit_group_name(bob, group_key, QStringLiteral("mine")));
    t_soap_member added;
    added.name = QStringLiteral("bob");
    ASSERT_TRUE(service()->exec_create_group_member(alice, added, group_key));
    t_soap_root_groups groups;
    ASSERT_TRUE(service()->exec_get_array_user_groups(bob, groups));
    ASSERT_EQ(groups.array_group->length(), 1);
    // After alice adds bob, his group list shows lab with two members, alice and bob.
    EXPECT_EQ(groups.array_group->get_item(0).array_group_member->length(), 2);

    // The database holds hashes only.
    QFile state(data_folder() + QStringLiteral("/standin.sqlite"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    // The raw database file is read as bytes, and neither password in plain text may appear in it.
    const QByteArray stored = state.readAll();
    EXPECT_FALSE(stored.contains(admin_password.toUtf8()));
    EXPECT_FALSE(stored.contains("New_pass_1"));
}

TEST_F(AccountService, LibrariesBelongToTheirOwnerAndPublicOnesAreSeenByAll)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    ASSERT_TRUE(register_member(QStringLiteral("bob"), user_password));
    t_soap_session bob;
    bob.name = session_id(QStringLiteral("bob"), user_password);
    t_soap_session alice;
    alice.name = session_id(QStringLiteral("alice"), admin_password);

    t_soap_project_message message;
    message.name = bob.name;
    t_soap_system_library library;
    library.key = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    library.name = QStringLiteral("util");
    library.header_filename = QStringLiteral("util.h");
    library.filename = QStringLiteral("util\\util.project");
    library.is_system = true; // only administrators may
    // A non-administrator asking for is_system does not stop the registration: the flag comes back
    // false.
    ASSERT_TRUE(service()->exec_register_library(message, library));
    EXPECT_FALSE(library.is_system);
    message.name = alice.name;
    // Registering the same library key again, from alice's session, is refused.
    EXPECT_FALSE(service()->exec_register_library(message, library));

    t_soap_array_system_library mine;
    ASSERT_TRUE(service()->exec_get_user_array_system_library(bob, mine, info));
    ASSERT_EQ(mine.length(), 1);
    EXPECT_EQ(mine.get_item(0).header_filename, QStringLiteral("util.h"));
    t_soap_array_system_library public_list;
    t_soap_session nobody;
    // The public list takes an empty session record. Bob's library is still private, so the list
    // is empty.
    ASSERT_TRUE(service()->exec_get_public_array_system_library(nobody, public_list));
    EXPECT_EQ(public_list.length(), 0);

    library.is_public = true;
    library.description = QStringLiteral("shared");
    // The owner's edit makes the library public and changes its description.
    ASSERT_TRUE(service()->exec_edit_library(bob, library));
    ASSERT_TRUE(service()->exec_get_public_array_system_library(nobody, public_list));
    ASSERT_EQ(public_list.length(), 1);
    EXPECT_EQ(public_list.get_item(0).description, QStringLiteral("shared"));

    ASSERT_TRUE(register_member(QStringLiteral("carol"), QStringLiteral("Carol_pass_3")));
    t_soap_session carol;
    carol.name = session_id(QStringLiteral("carol"), QStringLiteral("Carol_pass_3"));
    // carol neither owns the library nor has rights over it, so she gets 6 and the library stays.
    EXPECT_FALSE(service()->exec_unregister_library(carol, library));
    EXPECT_EQ(carol.error_number, 6);
    EXPECT_TRUE(service()->exec_unregister_library(bob, library));
    ASSERT_TRUE(service()->exec_get_user_array_system_library(bob, mine, info));
    EXPECT_EQ(mine.length(), 0);
}

TEST_F(AccountService, EverythingButSessionsSurvivesARestart)
{
    ASSERT_TRUE(register_member(QStringLiteral("alice"), admin_password));
    t_soap_session session;
    session.name = session_id(QStringLiteral("alice"), admin_password);
    ASSERT_TRUE(service()->exec_create_nuvel_folder(session, QStringLiteral("\\hello"), info));
    // The return value is not used, and success is read from error_number.
    service()->exec_create_project_from_template(session, info, QStringLiteral("hello"), QStringLiteral("hello"),
                                                  QStringLiteral("CPP_PC_HELLO"));
    ASSERT_EQ(session.error_number, 0) << session.error_message.toStdString();
    t_soap_project_base project;
    // The project is opened here with a leading backslash and after the restart without one. Both
    // name the same project, as the matching key shows.
    project.project_header->name = QStringLiteral("\\hello\\hello.project");
    ASSERT_TRUE(service()->exec_open_project(session, project, info));
    const QString key = project.project_header->key;
    t_soap_project_message message;
    message.name = session.name;
    t_soap_system_library library;
    // The library takes the project's key, so after the restart the same key must still link the
    // library and the project.
    library.key = key;
    library.name = QStringLiteral("hello");
    ASSERT_TRUE(service()->exec_register_library(message, library));

    // Drops the server and the store, then reopens both on the same data folder.
    restart();

    // The session id from before the restart no longer works.
    EXPECT_FALSE(service()->exec_hug(session));
    session.name = session_id(QStringLiteral("alice"), admin_password);
    auto folders = service()->exec_get_array_nuvel_folder(session, QString(), info);
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->length(), 1);
    t_soap_project_base reopened;
    reopened.project_header->name = QStringLiteral("hello\\hello.project");
    ASSERT_TRUE(service()->exec_open_project(session, reopened, info));
    EXPECT_EQ(reopened.project_header->key, key);
    // The C++ hello template gave two sources, and greeting.h is on disk in the folder behind the
    // key.
    EXPECT_EQ(reopened.array_source->length(), 2);
    const QString folder = store->project_folder(*store->member_for_session(session.name), key);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/greeting.h")));
    t_soap_array_system_library libraries;
    ASSERT_TRUE(service()->exec_get_user_array_system_library(session, libraries, info));
    ASSERT_EQ(libraries.length(), 1);
    EXPECT_EQ(libraries.get_item(0).key, key);
}

} // namespace
