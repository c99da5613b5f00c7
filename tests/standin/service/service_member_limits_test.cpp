// What one member may put into the stand-in, through the client's proxy over loopback: texts
// over their lengths (in code points; a file name in the file system's bytes as well), texts with
// a NUL, passwords over their length and lists over their counts are refused with a reason before
// anything is stored, while an address kept from before its shape was checked may stay; the data counter
// stops at its greatest value; the program refuses a data version that is no whole number; a
// folder that cannot be listed is an error; a member folder in the database that this server
// would not make stops the start.
#include "test_time_outs.h"
#include "service_fixture.h"

#include "standin/accounts/account_store.h"
#include "standin/accounts/member_limits.h"
#include "standin/storage/standin_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <unistd.h>

#include <functional>
#include <limits>

namespace {

namespace limits = standin::member_limits;

const QString password = QStringLiteral("Secret_pw_1");
// A default-constructed group info, passed wherever a call takes one. No test here fills it in.
const t_soap_group_account_info no_group;

// Builds a QString of length copies of fill. For the plain letters used here, its length in UTF-16
// units equals its count of code points.
QString text_of(qsizetype length, char fill = 'a')
{
    return QString(length, QLatin1Char(fill));
}

// The limit is formatted into the text, so the expected message follows the limit's value without
// restating it.
QString too_long(const char *what, qsizetype limit)
{
    return QStringLiteral("%1 is too long: at most %2 characters.").arg(QLatin1String(what)).arg(limit);
}

// One message serves every malformed address, so the address cases below are told apart only by
// being refused, not by their text.
const QString bad_email = QStringLiteral("Invalid, or incomplete E-Mail address");

class StandinMemberLimits : public ::testing::Test
{
protected:
    // Raised well above what this fixture sends, so the many registrations below are refused only
    // for their content.
    StandinMemberLimits()
        : server(false, [](standin::t_standin_options &options) { options.registrations_per_minute = 1000; })
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password)); // the administrator
        ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
        alice.name = server.login(QStringLiteral("alice"), password);
        bob.name = server.login(QStringLiteral("bob"), password);
        ASSERT_FALSE(bob.name.isEmpty());
    }

    // A registration of `name` with its details changed by `adjust`; the server's message.
    bool register_with(const QString &name, const std::function<void(t_soap_member &)> &adjust, QString &message)
    {
        // Starts from valid registration details and lets adjust change one field. It then copies
        // the address into its confirmation, so a changed address cannot be refused for a mismatch
        // instead of for its own flaw.
        t_soap_member member;
        fill_member_registration(member, name, password);
        adjust(member);
        member.email_address_confirm = member.email_address;
        return server.proxy()->exec_register_member(member, message);
    }

    // The header and project file names are built from the name: "kept" gives kept.h and
    // kept\kept.project.
    static void fill_library(t_soap_system_library &library, const QString &name, bool is_public = false)
    {
        library.name = name;
        library.header_filename = name + QStringLiteral(".h");
        library.filename = name + QStringLiteral("\\") + name + QStringLiteral(".project");
        library.is_public = is_public;
    }

    // Copies the message's error number and text into the session, so callers check a session as
    // they do with other calls.
    bool register_library(t_soap_session &session, t_soap_system_library &library)
    {
        t_soap_project_message message;
        message.name = session.name;
        const bool ok = server.proxy()->exec_register_library(message, library);
        session.error_number = message.error_number;
        session.error_message = message.error_message;
        return ok;
    }

    // Members added by the server itself; the session id of each.
    QStringList members_added(int count)
    {
        // Goes to the account store directly, skipping the wire registration. It uses EXPECT
        // rather than ASSERT because gtest's ASSERT macros return from the function and so fit
        // only functions returning void. A failed login appends an empty session id.
        QStringList sessions;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("member%1").arg(i);
            standin::t_member_fields fields;
            fields.name = name;
            fields.email_address = name + QStringLiteral("@example.org");
            standin::t_store_error error;
            EXPECT_TRUE(server.service->accounts().add_member(fields, password, error)) << error.message.toStdString();
            sessions.append(server.login(name, password));
        }
        return sessions;
    }

    StandinServiceFixture server;
    t_soap_session alice;
    t_soap_session bob;
};

TEST_F(StandinMemberLimits, HostileTextsAreRefusedWithTheirReasonBeforeAnythingIsStored)
{
    // kept, friends and \kept are made before the hostile cases. Edits and renames then have
    // something to work on, and the checks at the end can show that nothing beside them was
    // stored.
    t_soap_system_library kept;
    fill_library(kept, QStringLiteral("kept"));
    ASSERT_TRUE(register_library(bob, kept));
    QString group_key;
    ASSERT_TRUE(server.proxy()->exec_create_group(bob, QStringLiteral("friends"), group_key));
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(bob, QStringLiteral("\\kept"), no_group));
    // carol's address predates the check of an address's shape; the server itself wrote it.
    standin::t_member_fields carol_fields;
    carol_fields.name = QStringLiteral("carol");
    carol_fields.email_address = QStringLiteral("me@localhost");
    standin::t_store_error added;
    ASSERT_TRUE(server.service->accounts().add_member(carol_fields, password, added)) << added.message.toStdString();
    t_soap_session carol;
    carol.name = server.login(QStringLiteral("carol"), password);
    ASSERT_FALSE(carol.name.isEmpty());

    // Each case sends one hostile value; it answers whether the server took it, with its text.
    struct t_case
    {
        const char *what;
        std::function<bool(QString &)> send;
        QString refusal;
    };
    // Every registration case uses the name mallory. Each is refused, so the name is never taken
    // and the next case can reuse it.
    const auto registration = [this](std::function<void(t_soap_member &)> adjust) {
        return [this, adjust](QString &message) { return register_with(QStringLiteral("mallory"), adjust, message); };
    };
    const auto as_member = [this](const t_soap_session &member, std::function<bool(INuvel &, t_soap_session &)> call) {
        // member is captured by reference. bob is a fixture field and carol a local, so both
        // outlive the loop that calls this.
        return [this, &member, call](QString &message) {
            t_soap_session session;
            session.name = member.name;
            const bool ok = call(*server.proxy(), session);
            message = session.error_message;
            // The call must either succeed or come with one of these two error numbers. Any other
            // number fails the case even when the text matches.
            EXPECT_TRUE(ok || session.error_number == 7 || session.error_number == 3) << session.error_number;
            return ok;
        };
    };
    const auto as_bob = [this, as_member](std::function<bool(INuvel &, t_soap_session &)> call) {
        return as_member(bob, call);
    };
    // Starts from bob's own name and address, so only the adjusted field can be refused.
    const auto edited_user = [as_bob](std::function<void(t_soap_member &)> adjust) {
        return as_bob([adjust](INuvel &proxy, t_soap_session &session) {
            t_soap_member member;
            member.name = QStringLiteral("bob");
            member.email_address = QStringLiteral("bob@example.org");
            adjust(member);
            return proxy.exec_edit_user(session, member);
        });
    };
    // A public library named hostile, registered as bob, with one field broken by adjust.
    const auto registered_library = [this](std::function<void(t_soap_system_library &)> adjust) {
        return [this, adjust](QString &message) {
            t_soap_system_library library;
            fill_library(library, QStringLiteral("hostile"), true);
            adjust(library);
            t_soap_session session;
            session.name = bob.name;
            const bool ok = register_library(session, library);
            message = session.error_message;
            return ok;
        };
    };
    // 1,048,576 letters, far past every limit. It checks that an oversized value gets the same
    // refusal as one just over.
    const QString megabyte = text_of(1024 * 1024);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // 128 of these are 128 characters but 256 bytes. 127 of them (254 bytes) are taken below, so
    // the expected text holds only while 128 characters stay within file_name_length.
    const QString e_acute = QString::fromUtf8("\xC3\xA9");         // two bytes of UTF-8
    // A string holding a single NUL character.
    const QString nul(QChar(0));
    // Each over-length value is one past its limit, e.g. name_length + 1 letters. The long address
    // is 243 letters plus "@example.org" (12), giving 255, against 254 taken below.
    const t_case cases[] = {
        {"user name", registration([](t_soap_member &m) { m.name = text_of(limits::name_length + 1); }),
         too_long("The user name", limits::name_length)},
        {"first name", registration([](t_soap_member &m) { m.first_name = text_of(limits::name_length + 1); }),
         too_long("The first name", limits::name_length)},
        {"last name", registration([](t_soap_member &m) { m.last_name = text_of(limits::name_length + 1); }),
         too_long("The last name", limits::name_length)},
        {"description", registration([](t_soap_member &m) { m.description = text_of(limits::description_length + 1); }),
         too_long("The description", limits::description_length)},
        {"megabyte description", registration([&](t_soap_member &m) { m.description = megabyte; }),
         too_long("The description", limits::description_length)},
        {"long e-mail",
         registration([](t_soap_member &m) { m.email_address = text_of(243) + QStringLiteral("@example.org"); }),
         too_long("The E-Mail address", limits::email_length)},
        {"e-mail without a dot", registration([](t_soap_member &m) { m.email_address = QStringLiteral("m@localhost"); }),
         bad_email},
        {"e-mail without a local part",
         registration([](t_soap_member &m) { m.email_address = QStringLiteral("@example.org"); }), bad_email},
        {"e-mail with two @", registration([](t_soap_member &m) { m.email_address = QStringLiteral("m@x@example.org"); }),
         bad_email},
        {"e-mail with a blank", registration([](t_soap_member &m) { m.email_address = QStringLiteral("m x@example.org"); }),
         bad_email},
        {"e-mail with a line break",
         registration([](t_soap_member &m) { m.email_address = QStringLiteral("m@example.org\r\nBcc: x@y.org"); }),
         bad_email},
        {"e-mail domain ending in a dot",
         registration([](t_soap_member &m) { m.email_address = QStringLiteral("m@example."); }), bad_email},
        {"edited first name", edited_user([](t_soap_member &m) { m.first_name = text_of(limits::name_length + 1); }),
         too_long("The first name", limits::name_length)},
        {"edited description", edited_user([&](t_soap_member &m) { m.description = megabyte; }),
         too_long("The description", limits::description_length)},
        {"edited e-mail", edited_user([](t_soap_member &m) { m.email_address = QStringLiteral("bob@"); }), bad_email},
        {"e-mail kept without a dot, changed to another", as_member(carol, [](INuvel &proxy, t_soap_session &s) {
             // carol's stored address has no dot. Changing it to another dotless address is
             // checked and refused, unlike keeping it as at the end of the test.
             t_soap_member member;
             member.name = QStringLiteral("carol");
             member.email_address = QStringLiteral("me@otherhost");
             return proxy.exec_edit_user(s, member);
         }),
         bad_email},
        {"changed e-mail", as_bob([](INuvel &proxy, t_soap_session &s) {
             // 250 letters plus "@x.org" (6) make 256 characters, over the address length.
             const QString email = text_of(250) + QStringLiteral("@x.org");
             return proxy.exec_modify_email_address(s, email, email);
         }),
         too_long("The E-Mail address", limits::email_length)},
        {"group name", as_bob([](INuvel &proxy, t_soap_session &s) {
             QString key;
             return proxy.exec_create_group(s, text_of(limits::name_length + 1), key);
         }),
         too_long("The group name", limits::name_length)},
        {"renamed group", as_bob([&](INuvel &proxy, t_soap_session &s) {
             // group_key came from the group made at the start, so this renames an existing group.
             return proxy.exec_edit_group_name(s, group_key, text_of(limits::name_length + 1));
         }),
         too_long("The group name", limits::name_length)},
        {"library name", registered_library([](t_soap_system_library &l) { l.name = text_of(limits::name_length + 1); }),
         too_long("The library name", limits::name_length)},
        {"library key", registered_library([](t_soap_system_library &l) { l.key = text_of(limits::name_length + 1); }),
         too_long("The library's key", limits::name_length)},
        {"library description", registered_library([&](t_soap_system_library &l) { l.description = megabyte; }),
         too_long("The description", limits::description_length)},
        {"library header",
         registered_library([](t_soap_system_library &l) { l.header_filename = text_of(limits::file_name_length + 1); }),
         too_long("The header file name", limits::file_name_length)},
        {"library project",
         registered_library([](t_soap_system_library &l) { l.filename = text_of(limits::path_length + 1); }),
         too_long("The source project file name", limits::path_length)},
        {"edited library", as_bob([&](INuvel &proxy, t_soap_session &s) {
             t_soap_system_library library;
             // Edits the kept library by its name and key. Only the megabyte description is wrong.
             fill_library(library, kept.name);
             library.key = kept.key;
             library.description = megabyte;
             return proxy.exec_edit_library(s, library);
         }),
         too_long("The description", limits::description_length)},
        {"folder name", as_bob([](INuvel &proxy, t_soap_session &s) {
             // The refusal begins with text before "is not allowed", which is why the loop
             // compares endings.
             return proxy.exec_create_nuvel_folder(s, QStringLiteral("\\") + text_of(limits::file_name_length + 1),
                                                   no_group);
         }),
         QStringLiteral("is not allowed: a name is longer than %1 characters.").arg(limits::file_name_length)},
        {"folder path", as_bob([](INuvel &proxy, t_soap_session &s) {
             // Nine-character segments are appended until the path first exceeds path_length. Each
             // segment is short, so only the path's total can refuse it.
             QString path;
             while (path.size() <= limits::path_length)
                 path += QStringLiteral("\\abcdefgh");
             return proxy.exec_create_nuvel_folder(s, path, no_group);
         }),
         QStringLiteral("A path is too long: at most %1 characters.").arg(limits::path_length)},
        {"renamed folder", as_bob([](INuvel &proxy, t_soap_session &s) {
             return proxy.exec_rename_nuvel_folder(s, QStringLiteral("\\kept"), text_of(limits::file_name_length + 1),
                                                   no_group);
         }),
         QStringLiteral("is not allowed: a name is longer than %1 characters.").arg(limits::file_name_length)},
        // Characters are code points, and a file name is held to the file system's bytes too.
        {"first name of emoji", registration([&](t_soap_member &m) { m.first_name = emoji.repeated(limits::name_length + 1); }),
         too_long("The first name", limits::name_length)},
        {"folder name over the file system's bytes", as_bob([&](INuvel &proxy, t_soap_session &s) {
             // 128 two-byte characters make 256 bytes of UTF-8.
             return proxy.exec_create_nuvel_folder(s, QStringLiteral("\\") + e_acute.repeated(128), no_group);
         }),
         QStringLiteral("is not allowed: a name is longer than the %1 bytes the file system takes (in UTF-8).")
             .arg(limits::file_name_bytes)},
        {"NUL in a first name", registration([&](t_soap_member &m) { m.first_name = QStringLiteral("Mal") + nul; }),
         QStringLiteral("The first name cannot contain a NUL character.")},
        {"NUL in a group name", as_bob([&](INuvel &proxy, t_soap_session &s) {
             QString key;
             return proxy.exec_create_group(s, QStringLiteral("team") + nul, key);
         }),
         QStringLiteral("The group name cannot contain a NUL character.")},
        {"NUL in a library description",
         registered_library([&](t_soap_system_library &l) { l.description = nul + QStringLiteral("x"); }),
         QStringLiteral("The description cannot contain a NUL character.")},
        {"NUL in a project's description", as_bob([&](INuvel &proxy, t_soap_session &s) {
             t_soap_project_message message;
             message.name = s.name;
             t_soap_project_base project;
             project.project_header->name = QStringLiteral("kept\\p.project");
             // The description is the only wrong field of an otherwise ordinary project save.
             project.project_header->description = QStringLiteral("about") + nul;
             const bool ok = proxy.exec_save_project(message, project, no_group);
             s.error_number = message.error_number;
             s.error_message = message.error_message;
             return ok;
         }),
         QStringLiteral("The project's description cannot contain a NUL character.")},
        {"registration password", registration([](t_soap_member &m) {
             // "P" plus password_length letters is one character over the limit.
             m.password = m.password_confirm = QStringLiteral("P") + text_of(limits::password_length);
         }),
         QStringLiteral("Invalid password: use at most %1 characters.").arg(limits::password_length)},
        {"changed password of a megabyte", as_bob([&](INuvel &proxy, t_soap_session &s) {
             // A megabyte password gets the same text as one just over.
             const QString long_password = QStringLiteral("P") + megabyte;
             return proxy.exec_modify_password(s, long_password, long_password);
         }),
         QStringLiteral("Invalid password: use at most %1 characters.").arg(limits::password_length)},
    };
    for (const t_case &c : cases) {
        QString message;
        EXPECT_FALSE(c.send(message)) << c.what;
        // endsWith lets refusals that begin with a path or a name pass. The printed message is cut
        // to 200 characters to keep the log short.
        EXPECT_TRUE(message.endsWith(c.refusal)) << c.what << ": " << message.left(200).toStdString();
    }

    // Nothing of it was stored.
    const auto members = server.proxy()->soap_get_system_members(alice);
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->length(), 3);
    for (int i = 0; i < members->length(); ++i) {
        const t_soap_member &m = members->get_item(i);
        EXPECT_TRUE(m.description.isEmpty());
        EXPECT_TRUE(m.first_name.isEmpty());
        EXPECT_EQ(m.email_address, m.name == QStringLiteral("carol") ? carol_fields.email_address
                                                                       : m.name + QStringLiteral("@example.org"));
    }
    t_soap_array_system_library libraries;
    // Only kept remains, and the refused edit left its description empty.
    ASSERT_TRUE(server.proxy()->exec_get_user_array_system_library(bob, libraries, no_group));
    ASSERT_EQ(libraries.length(), 1);
    EXPECT_TRUE(libraries.get_item(0).description.isEmpty());
    t_soap_root_groups groups;
    ASSERT_TRUE(server.proxy()->exec_get_array_user_groups(bob, groups));
    // Only friends exists, under its first name, after the refused create and rename.
    ASSERT_EQ(groups.array_group->length(), 1);
    EXPECT_EQ(groups.array_group->get_item(0).name, QStringLiteral("friends"));
    const auto folders = server.proxy()->exec_get_array_nuvel_folder(bob, QString(), no_group);
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->length(), 1);
    // Only \kept was made. The over-long names and path left no folder.
    EXPECT_EQ(folders->get_item(0).name, QStringLiteral("kept"));

    // At their limits the same texts are taken.
    t_soap_member member;
    member.name = QStringLiteral("bob");
    // Each text is now exactly at its limit and must be taken.
    member.first_name = text_of(limits::name_length);
    member.description = text_of(limits::description_length);
    // name_length emoji are taken although the QString holds twice as many UTF-16 units, so the
    // limit counts code points.
    member.last_name = emoji.repeated(limits::name_length);
    // 242 + 12 = 254 characters, the longest address taken.
    member.email_address = text_of(242) + QStringLiteral("@example.org");
    EXPECT_TRUE(server.proxy()->exec_edit_user(bob, member)) << bob.error_message.toStdString();
    // 127 two-byte characters make 254 bytes.
    EXPECT_TRUE(server.proxy()->exec_create_nuvel_folder(bob, QStringLiteral("\\") + e_acute.repeated(127), no_group))
        << bob.error_message.toStdString();
    // "P" plus password_length - 1 letters is exactly password_length. It must be taken and must
    // then work for login.
    const QString longest_password = QStringLiteral("P") + text_of(limits::password_length - 1);
    QString message;
    EXPECT_TRUE(register_with(QStringLiteral("dave"), [&](t_soap_member &m) {
        m.password = m.password_confirm = longest_password;
    }, message)) << message.toStdString();
    EXPECT_FALSE(server.login(QStringLiteral("dave"), longest_password).isEmpty());
    const auto listed = server.proxy()->soap_get_system_members(alice);
    ASSERT_NE(listed, nullptr);
    // Item 1 is taken to be bob, second to register. The sum of his texts, each at its limit, must
    // still fit the whole record's limit.
    const t_soap_member &longest = listed->get_item(1);
    EXPECT_EQ(longest.description.size(), limits::description_length);
    EXPECT_LE(longest.key.size() + longest.name.size() + longest.first_name.size() + longest.last_name.size()
                  + longest.description.size() + longest.email_address.size() + longest.status.size(),
              limits::member_record_text);

    // An address left as it was stored is not checked again: carol saves her first name.
    t_soap_member carol_member;
    // carol changes only her first name and sends the stored dotless address back unchanged. It is
    // not checked again, and it stays.
    carol_member.name = QStringLiteral("carol");
    carol_member.first_name = QStringLiteral("Carol");
    carol_member.email_address = carol_fields.email_address;
    EXPECT_TRUE(server.proxy()->exec_edit_user(carol, carol_member)) << carol.error_message.toStdString();
    const auto after = server.proxy()->soap_get_system_members(alice);
    ASSERT_NE(after, nullptr);
    // Item 2 is taken to be carol, third in the listing.
    const t_soap_member &saved = after->get_item(2);
    EXPECT_EQ(saved.first_name, QStringLiteral("Carol"));
    EXPECT_EQ(saved.email_address, carol_fields.email_address);
}

TEST_F(StandinMemberLimits, ListsStopAtTheirCounts)
{
    // Libraries: a member's own up to their count; a library over it is refused, while an
    // edit of one kept goes on working.
    t_soap_system_library first;
    // lib0 is kept so it can be edited once the count is reached.
    fill_library(first, QStringLiteral("lib0"));
    ASSERT_TRUE(register_library(bob, first)) << bob.error_message.toStdString();
    // Starting at 1 after lib0 makes exactly libraries_per_member libraries.
    for (int i = 1; i < limits::libraries_per_member; ++i) {
        t_soap_system_library library;
        fill_library(library, QStringLiteral("lib%1").arg(i));
        ASSERT_TRUE(register_library(bob, library)) << i << bob.error_message.toStdString();
    }
    t_soap_system_library over;
    fill_library(over, QStringLiteral("over"));
    // One over the count is refused with error number 6 and the count in the text.
    EXPECT_FALSE(register_library(bob, over));
    EXPECT_EQ(bob.error_number, 6);
    EXPECT_EQ(bob.error_message,
              QStringLiteral("You have registered the most libraries a member may: %1.").arg(limits::libraries_per_member));
    first.description = QStringLiteral("still editable");
    // An edit adds no library, so it is taken at the count.
    EXPECT_TRUE(server.proxy()->exec_edit_library(bob, first)) << bob.error_message.toStdString();
    t_soap_array_system_library mine;
    ASSERT_TRUE(server.proxy()->exec_get_user_array_system_library(bob, mine, no_group));
    EXPECT_EQ(mine.length(), limits::libraries_per_member);

    // Groups: a member owns or belongs to at most their count, a group holds at most its count.
    const QStringList others = members_added(int(limits::members_per_group));
    QString key;
    for (int i = 0; i < limits::groups_per_member; ++i)
        ASSERT_TRUE(server.proxy()->exec_create_group(alice, QStringLiteral("group%1").arg(i), key))
            << alice.error_message.toStdString();
    // alice now has groups_per_member groups, so one more is refused.
    EXPECT_FALSE(server.proxy()->exec_create_group(alice, QStringLiteral("one_more"), key));
    EXPECT_EQ(alice.error_message,
              QStringLiteral("You own or belong to the most groups a member may: %1.").arg(limits::groups_per_member));
    QString bobs_group;
    ASSERT_TRUE(server.proxy()->exec_create_group(bob, QStringLiteral("bobs"), bobs_group));
    t_soap_member alice_member;
    alice_member.name = QStringLiteral("alice");
    // alice is already at her count, so adding her to bob's group is refused for her, not for the
    // group.
    EXPECT_FALSE(server.proxy()->exec_create_group_member(bob, alice_member, bobs_group));
    EXPECT_EQ(bob.error_message,
              QStringLiteral("That member belongs to the most groups a member may: %1.").arg(limits::groups_per_member));
    // bob is the group's first member; the others fill it up to its count.
    for (int i = 0; i + 1 < limits::members_per_group; ++i) {
        // member0 to member(n-2) join bob, making n members with him.
        t_soap_member added;
        added.name = QStringLiteral("member%1").arg(i);
        ASSERT_TRUE(server.proxy()->exec_create_group_member(bob, added, bobs_group)) << bob.error_message.toStdString();
    }
    t_soap_member last;
    // member(n-1) would be one member too many.
    last.name = QStringLiteral("member%1").arg(limits::members_per_group - 1);
    EXPECT_FALSE(server.proxy()->exec_create_group_member(bob, last, bobs_group));
    EXPECT_EQ(bob.error_message,
              QStringLiteral("The group has the most members a group may have: %1.").arg(limits::members_per_group));
    // members_added made exactly as many members as a group holds.
    ASSERT_EQ(others.size(), limits::members_per_group);
}

TEST_F(StandinMemberLimits, ThePublicListingHoldsAtMostItsCountOfLibraries)
{
    // Integer division: when listed_libraries is a multiple of libraries_per_member, the owners
    // fill the listing exactly, as checked below.
    const int owners = int(limits::listed_libraries / limits::libraries_per_member);
    const QStringList sessions = members_added(owners);
    // Straight into the store: the wire road of one registration is the test above.
    for (const QString &session : sessions) {
        for (int i = 0; i < limits::libraries_per_member; ++i) {
            // Only name and is_public are set. Every owner reuses the names lib0 upward, and the
            // store takes them.
            standin::t_library_record library;
            library.name = QStringLiteral("lib%1").arg(i);
            library.is_public = true;
            standin::t_store_error error;
            ASSERT_TRUE(server.service->accounts().register_library(session, library, error))
                << error.message.toStdString();
        }
    }
    t_soap_system_library over;
    fill_library(over, QStringLiteral("over"), true);
    // A public library past the listing's count is refused with error number 6.
    EXPECT_FALSE(register_library(bob, over));
    EXPECT_EQ(bob.error_number, 6);
    EXPECT_TRUE(bob.error_message.startsWith(QStringLiteral("The server lists the most public libraries it may")));
    // A private one is still taken, and cannot be made public.
    t_soap_system_library private_one;
    fill_library(private_one, QStringLiteral("mine"));
    // A private library does not count against the listing, so it is taken. Making it public by an
    // edit is refused.
    ASSERT_TRUE(register_library(bob, private_one)) << bob.error_message.toStdString();
    private_one.is_public = true;
    EXPECT_FALSE(server.proxy()->exec_edit_library(bob, private_one));

    t_soap_array_system_library listed;
    ASSERT_TRUE(server.proxy()->exec_get_public_array_system_library(bob, listed));
    // The listing holds exactly its count.
    ASSERT_EQ(listed.length(), limits::listed_libraries);
    // The listed libraries' texts, summed, must fit the listing's text limit.
    qsizetype text = 0;
    for (int i = 0; i < listed.length(); ++i) {
        const t_soap_system_library &l = listed.get_item(i);
        text += l.key.size() + l.name.size() + l.description.size() + l.header_filename.size() + l.filename.size();
    }
    EXPECT_LE(text, limits::library_listing_text);
}

TEST(StandinRegistrationLimit, AnIpv6NetworkRegistersAsOneAddress)
{
    StandinServiceFixture server;
    standin::t_account_store &store = server.service->accounts();
    // The IDE's client address reaches the store as the connection's peer; an IPv6 host may
    // use any address of its /64.
    const QStringList same_network = {QStringLiteral("2001:db8:1:2::1"), QStringLiteral("2001:db8:1:2::2"),
                                      QStringLiteral("2001:db8:1:2:ffff::9"), QStringLiteral("2001:db8:1:2:1:2:3:4"),
                                      QStringLiteral("2001:0db8:0001:0002::abcd")};
    // n numbers the members so each registration has its own name.
    int n = 0;
    const auto register_from = [&](const QString &address) {
        standin::t_member_fields fields;
        fields.name = QStringLiteral("member%1").arg(n++);
        fields.email_address = fields.name + QStringLiteral("@example.org");
        QString message;
        return store.register_member(fields, password, message, address);
    };
    for (const QString &address : same_network)
        EXPECT_TRUE(register_from(address)) << address.toStdString();
    // Five registrations from one /64 are taken and a sixth from it is refused. The last of the
    // five writes the network with leading zeros, so addresses are compared as parsed, not as
    // text.
    EXPECT_FALSE(register_from(QStringLiteral("2001:db8:1:2:dead:beef::1")));
    EXPECT_TRUE(register_from(QStringLiteral("2001:db8:1:3::1"))); // the next /64

    // Five from one IPv4 address are taken.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(register_from(QStringLiteral("192.0.2.7"))) << i;
    EXPECT_FALSE(register_from(QStringLiteral("::ffff:192.0.2.7"))); // the same IPv4 address
    // A neighbouring IPv4 address counts on its own.
    EXPECT_TRUE(register_from(QStringLiteral("192.0.2.8")));
}

TEST(StandinDataCounter, StopsAtItsGreatestValueInsteadOfWrapping)
{
    QTemporaryDir folder;
    standin::t_standin_options options;
    options.port = 0;
    options.data_folder = folder.path().toStdString();
    constexpr int greatest = std::numeric_limits<int>::max();
    // The second argument starts the counter one below int's greatest value, as data_counter()
    // shows after the next change.
    standin::t_standin_service service(options, greatest - 1);
    service.password_iterations = 1000;
    std::string error;
    ASSERT_TRUE(service.start(error)) << error;
    t_recording_feedback feedback;
    // Builds a new proxy for each call.
    const auto proxy = [&] { return create_nuvel_service(QStringLiteral("127.0.0.1"), service.port(), true, generous_service_time_out_ms, feedback); };
    t_soap_member member;
    fill_member_registration(member, QStringLiteral("alice"), password);
    QString message;
    ASSERT_TRUE(proxy()->exec_register_member(member, message)) << message.toStdString();
    t_soap_session admin;
    admin.name = proxy()->exec_login(QStringLiteral("alice"), password, QString(), 7, service.port())->session_id;

    const auto rename_board = [&](const QString &name) {
        t_soap_board board;
        board.key = QStringLiteral("NANO_LIKE");
        board.name = name;
        board.device_key = QStringLiteral("ATMEGA328P");
        return proxy()->exec_update_board(admin, board, ra_update);
    };
    // A board save counts two changes (the board and its field values): one short of the top
    // leaves room for none.
    EXPECT_FALSE(rename_board(QStringLiteral("Past the top")));
    // The refusal is found by a phrase in the text, not compared whole.
    EXPECT_TRUE(admin.error_message.contains(QStringLiteral("data counter has reached its greatest value")))
        << admin.error_message.toStdString();
    t_soap_named_item item;
    item.key = QStringLiteral("NANO_LIKE");
    item.name = QStringLiteral("Renamed");
    // A named-item change counts one, so from greatest - 1 it lands exactly on greatest.
    EXPECT_TRUE(proxy()->exec_modify_named_item(admin, item, QStringLiteral("t_list_board"), t_uc_board))
        << admin.error_message.toStdString();
    EXPECT_EQ(service.catalogue().data_counter(), greatest);
    item.name = QStringLiteral("Renamed again");
    // A further change would wrap, so it is refused and the counter stays.
    EXPECT_FALSE(proxy()->exec_modify_named_item(admin, item, QStringLiteral("t_list_board"), t_uc_board));
    EXPECT_EQ(service.catalogue().data_counter(), greatest);
    QString name;
    QString guid;
    QString version;
    ASSERT_TRUE(proxy()->exec_ping(name, guid, version));
    // ping reports the counter as decimal text.
    EXPECT_EQ(version, QString::number(greatest));
}

TEST(StandinProgram, RefusesToStartWithADataVersionThatIsNoWholeNumber)
{
    QTemporaryDir folder;
    // None of these is a whole number from 0 to 2147483647: trailing letters, a sign, empty, one
    // past int's greatest value, a fraction and a leading blank.
    for (const char *version : {"5abc", "-7", "", "2147483648", "1.5", " 3"}) {
        QProcess program;
        program.start(QStringLiteral(NUVEL_STANDIN_EXECUTABLE),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), folder.path(),
                       QStringLiteral("--data-version"), QString::fromLatin1(version)});
        // Waits up to 30 seconds for the program to exit.
        ASSERT_TRUE(program.waitForFinished(30000)) << version;
        // Exit code 2, with standard error naming the value refused.
        EXPECT_EQ(program.exitCode(), 2) << version;
        EXPECT_TRUE(program.readAllStandardError().startsWith(
            QByteArray("--data-version needs a whole number from 0 to 2147483647, not ") + version))
            << version;
    }
}

TEST(StandinMemberFolders, AFolderThatCannotBeListedIsAnErrorNotAnEmptyListing)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
    t_soap_session bob;
    bob.name = server.login(QStringLiteral("bob"), password);
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(bob, QStringLiteral("\\locked"), no_group));
    const QDir members(server.data_folder() + QStringLiteral("/members"));
    const QStringList folders = members.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QDir top(members.filePath(folders.first()));
    // A plain file where a folder is expected. Listing it must give an error, not an empty list.
    QFile plain(top.filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(server.proxy()->exec_get_array_nuvel_folder(bob, QStringLiteral("\\plain.txt"), no_group), nullptr);
    EXPECT_EQ(bob.error_message, QStringLiteral("\"\\plain.txt\" is not a folder."));
    EXPECT_EQ(server.proxy()->exec_get_array_nuvel_document(bob, QStringLiteral("\\plain.txt"), QString(), no_group),
              nullptr);
    EXPECT_EQ(bob.error_message, QStringLiteral("\"\\plain.txt\" is not a folder."));

    // Clearing every permission bit makes the folder unreadable to a user other than root.
    ASSERT_TRUE(QFile::setPermissions(top.filePath(QStringLiteral("locked")), QFileDevice::Permissions()));
    // Permission bits do not stop the root user, so the rest cannot be checked there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator reads every folder";
    EXPECT_EQ(server.proxy()->exec_get_array_nuvel_folder(bob, QStringLiteral("\\locked"), no_group), nullptr);
    EXPECT_EQ(bob.error_message, QStringLiteral("The folder \"\\locked\" cannot be read."));
    EXPECT_EQ(server.proxy()->exec_get_array_nuvel_document(bob, QStringLiteral("\\locked"), QString(), no_group),
              nullptr);
    EXPECT_EQ(bob.error_message, QStringLiteral("The folder \"\\locked\" cannot be read."));
}

TEST(StandinMemberFolders, AMemberFolderInTheDatabaseThatTheServerWouldNotMakeStopsTheStart)
{
    StandinServiceFixture server;
    ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
    // The server is stopped so the database can be changed under it.
    server.service.reset();
    // These values climb out of the members folder, name the folder above, resolve upward, use
    // capitals or are empty. Each must stop the start.
    for (const char *folder : {"../../x", "..", "0a1b/../..", "ABCDEF", ""}) {
        {
            // The inner scope ends the connection's handles before removeDatabase, as Qt requires
            // of a named connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(standin::standin_database_path(server.data_folder()));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE member SET folder = ? WHERE name = 'bob'"));
            query.addBindValue(QString::fromLatin1(folder));
            ASSERT_TRUE(query.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        standin::t_standin_options options;
        options.port = 0;
        options.data_folder = server.data_folder().toStdString();
        // A new service over the same data folder, so each damaged value is met at start.
        standin::t_standin_service service(options);
        std::string error;
        EXPECT_FALSE(service.start(error)) << folder;
        EXPECT_NE(error.find("the folder of member \"bob\" is not one this server makes"), std::string::npos)
            << folder << ": " << error;
    }
    // "../../x" from data/members lands beside the data folder. The refused start may have made an
    // x neither there nor inside the data folder.
    EXPECT_FALSE(QDir(server.data_folder() + QStringLiteral("/x")).exists());
    EXPECT_FALSE(QDir(QFileInfo(server.data_folder()).dir().filePath(QStringLiteral("x"))).exists());
}

} // namespace
