// The whole stand-in server, as the IDE meets it: the main road of a new user over TCP and
// HTTP, the refusals on the way, and the data surviving a restart.
#include "service_fixture.h"

#include "target_outputs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString alice_password = QStringLiteral("Secret_pw_1");
const QString bob_password = QStringLiteral("Secret_pw_2");
// The line this program prints is compared exactly with the output of the run below.
const QString road_program = QStringLiteral("#include <stdio.h>\n"
                                            "int main(void) { printf(\"road ok\\n\"); return 0; }\n");

// Joins the standard error lines of every execution in the target, so a failed compile or link
// reports the compiler's text.
QString error_text(const t_soap_target &target)
{
    QStringList lines;
    for (int i = 0; i < target.array_execution->length(); ++i)
        lines.append(target.array_execution->get_item(i).array_std_error->items());
    return lines.join(QLatin1Char('\n'));
}

// The bool goes to the fixture and chooses the transport; the instantiation below names false Tcp
// and true Http, so every test runs over both.
class StandinServiceRoad : public ::testing::TestWithParam<bool>
{
protected:
    StandinServiceFixture server{GetParam()};
    QTemporaryDir scratch;
    t_soap_group_account_info info;
};

} // namespace

TEST_P(StandinServiceRoad, ANewUserBuildsAndRunsAProgram)
{
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), alice_password));
    // Starting at -1 shows that the failed login wrote its number; a wrong password gives an empty
    // session name and 5.
    int message = -1;
    EXPECT_TRUE(server.login(QStringLiteral("alice"), QStringLiteral("wrong"), &message).isEmpty());
    EXPECT_EQ(message, 5);
    t_soap_session session;
    session.name = server.login(QStringLiteral("alice"), alice_password);
    ASSERT_FALSE(session.name.isEmpty());

    // A folder, a project from the PC template, opened with its sources.
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\hello"), info));
    // The C_PC_HELLO template gives the new project exactly one source, main.c, which the open
    // below checks.
    EXPECT_EQ(server.proxy()->exec_create_project_from_template(session, info, QStringLiteral("hello"),
                                                                QStringLiteral("hello"), QStringLiteral("C_PC_HELLO")),
              QStringLiteral("hello\\hello.project"));
    t_soap_project_base project;
    project.project_header->name = QStringLiteral("hello\\hello.project");
    ASSERT_TRUE(server.proxy()->exec_open_project(session, project, info)) << session.error_message.toStdString();
    ASSERT_EQ(project.array_source->length(), 1);
    EXPECT_EQ(project.array_source->get_item(0).name, QStringLiteral("main.c"));

    // Edit and save the source.
    t_soap_project_file_message file_message;
    file_message.name = session.name;
    t_soap_source source;
    source.name = QStringLiteral("main.c");
    source.text = road_program;
    // The header passed is the one exec_open_project filled, so the save goes to the project just
    // opened.
    ASSERT_TRUE(server.proxy()->exec_save_file(file_message, *project.project_header, source, info))
        << file_message.error_message.toStdString();

    // Compile and link on the server, then run the program it sends back.
    t_soap_compile_base_data base;
    base.session->name = session.name;
    base.project_header->assign(*project.project_header);
    t_soap_target target;
    // The board and compiler keys pick the host PC build, so the linked program can run on the
    // machine running the test.
    target.object_field_board->key = QStringLiteral("PC_HOST");
    target.object_field_compiler->key = QStringLiteral("GCC_PC");
    ASSERT_TRUE(server.proxy()->exec_compile_file(base, target, QStringLiteral("main.c"))) << error_text(target).toStdString();
    TArrayOfStringRemotable names;
    names.append(QStringLiteral("main.c"));
    ASSERT_TRUE(server.proxy()->exec_link_target(base, target, names)) << error_text(target).toStdString();
    // om_program selects the linked program among the target's outputs; it is written to the
    // scratch folder and made executable by its owner before it runs.
    const QByteArray program = output_of(target, om_program);
    ASSERT_FALSE(program.isEmpty());
    const QString path = scratch.filePath(QStringLiteral("hello"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(program);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess run;
    run.start(path, {});
    // The run has ten seconds; its standard output must equal the printf line of road_program.
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.readAllStandardOutput(), "road ok\n");

    // Logged out, the session opens nothing any more.
    EXPECT_TRUE(server.proxy()->exec_logout(session));
    t_soap_project_base again;
    again.project_header->name = QStringLiteral("hello\\hello.project");
    EXPECT_FALSE(server.proxy()->exec_open_project(session, again, info));
    // No beep and no information reached the client's feedback along the whole road.
    EXPECT_EQ(server.feedback.beeps, 0);
    EXPECT_TRUE(server.feedback.information.isEmpty());
}

TEST_P(StandinServiceRoad, RefusalsChangeNothing)
{
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), alice_password)); // the administrator
    ASSERT_TRUE(server.register_member(QStringLiteral("bob"), bob_password));
    t_soap_session bob;
    bob.name = server.login(QStringLiteral("bob"), bob_password);
    ASSERT_FALSE(bob.name.isEmpty());

    // Each path tries to leave the member's top: a parent reference, a drive letter, an absolute
    // path or more parent steps than folders; each is refused with an error number and nothing
    // appears beside the data folder.
    for (const char *path : {"..\\outside", "\\..\\outside", "c:\\outside", "/etc/outside", "a\\..\\..\\outside"}) {
        EXPECT_FALSE(server.proxy()->exec_create_nuvel_folder(bob, QString::fromLatin1(path), info)) << path;
        EXPECT_NE(bob.error_number, 0) << path;
    }
    EXPECT_FALSE(QDir(server.data_folder() + QStringLiteral("/../outside")).exists());

    t_soap_session forged;
    forged.name = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(server.proxy()->exec_create_nuvel_folder(forged, QStringLiteral("\\x"), info));

    // An administrator's operations check the member on the server, whatever the client says.
    auto members = server.proxy()->soap_get_system_members(bob);
    EXPECT_TRUE(!members || members->length() == 0);
    // An unchanged data counter after the refused board update shows the catalogue was not
    // written.
    const int counter = server.service->catalogue().data_counter();
    t_soap_board board;
    board.key = QStringLiteral("PC_HOST");
    board.name = QStringLiteral("taken over");
    EXPECT_FALSE(server.proxy()->exec_update_board(bob, board, ra_update));
    EXPECT_EQ(server.service->catalogue().data_counter(), counter);
}

TEST_P(StandinServiceRoad, DataSurvivesARestart)
{
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), alice_password));
    t_soap_session session;
    session.name = server.login(QStringLiteral("alice"), alice_password);
    ASSERT_TRUE(server.proxy()->exec_create_nuvel_folder(session, QStringLiteral("\\kept"), info));

    // A folder made before the restart must still be listed after it, while the old session name
    // is refused.
    server.restart();
    t_soap_session stale;
    stale.name = session.name;
    EXPECT_FALSE(server.proxy()->exec_create_nuvel_folder(stale, QStringLiteral("\\other"), info))
        << "sessions end with the server";
    session.name = server.login(QStringLiteral("alice"), alice_password);
    ASSERT_FALSE(session.name.isEmpty());
    // An empty folder path lists the member's top, where kept is the only folder.
    auto folders = server.proxy()->exec_get_array_nuvel_folder(session, QString(), info);
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->length(), 1);
    EXPECT_EQ(folders->get_item(0).name, QStringLiteral("kept"));
}

TEST_P(StandinServiceRoad, ARegistrationWithoutPasswordKeepsTheMailInTheOutbox)
{
    // Registered without a password, carol receives a password in a mail written to the outbox
    // folder, which must not be readable by group or others.
    t_soap_member member;
    member.name = QStringLiteral("carol");
    member.email_address = QStringLiteral("carol@example.org");
    member.email_address_confirm = member.email_address;
    QString message;
    ASSERT_TRUE(server.proxy()->exec_register_member(member, message)) << message.toStdString();
    const QDir outbox(server.data_folder() + QStringLiteral("/outbox"));
    const QStringList mails = outbox.entryList(QDir::Files);
    ASSERT_EQ(mails.size(), 1);
    QFile mail(outbox.filePath(mails.at(0)));
    EXPECT_EQ(mail.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(mail.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("To: carol <carol@example.org>")));
    // Takes the text after the first "Password: " up to the next CRLF; logging in with it proves
    // the mailed password is the one stored.
    const QString password = text.section(QStringLiteral("Password: "), 1).section(QStringLiteral("\r\n"), 0, 0).trimmed();
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(server.login(QStringLiteral("carol"), password).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, StandinServiceRoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Http" : "Tcp"; });
