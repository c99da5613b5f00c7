// What a server decides from where it listens: who administers it, and whether it builds when
// its sandbox cannot start; and how many registrations one address may make.
#include "service_fixture.h"

#include <algorithm>

namespace {

// Every member in this file is registered and logged in with this one password, so a login in
// is_admin succeeds only because registration used the same value.
const QString password = QStringLiteral("Secret_pw_1");

// Scans every line the fixture has logged and returns true if any line contains text as a
// substring; an empty log gives false.
bool logged(const StandinServiceFixture &server, const std::string &text)
{
    const std::vector<std::string> lines = server.log.lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string &line) { return line.find(text) != std::string::npos; });
}

// A failed or missing login reads as not administrator. The reply counts only when it exists, has
// message number 0 and carries a member whose is_admin flag is set.
bool is_admin(StandinServiceFixture &server, const QString &name)
{
    auto reply = server.proxy()->exec_login(name, password, QString(), 7, server.service->port());
    return reply && reply->message_number == 0 && reply->member && reply->member->is_admin;
}

// Compiles the PC template's main.c of a new project of a new member; the target's error
// lines, or nothing when it compiled.
QString compile_errors(StandinServiceFixture &server)
{
    // When registration fails, this returns a non-empty text rather than an empty one, so a failed
    // setup is never mistaken for a clean build.
    if (!server.register_member(QStringLiteral("alice"), password))
        return QStringLiteral("not registered");
    t_soap_group_account_info info;
    t_soap_compile_base_data base;
    base.session->name = server.login(QStringLiteral("alice"), password);
    // The result of the create call is not checked; if creation failed, the open below returns
    // false and its error message is returned instead.
    server.proxy()->exec_create_project_from_template(*base.session, info, QString(), QStringLiteral("hello"),
                                                      QStringLiteral("C_PC_HELLO"));
    t_soap_project_base project;
    project.project_header->name = QStringLiteral("hello.project");
    if (!server.proxy()->exec_open_project(*base.session, project, info))
        return QStringLiteral("not opened: ") + base.session->error_message;
    // The opened project's header is copied into the compile data, so the compile call below names
    // the same project.
    base.project_header->assign(*project.project_header);
    t_soap_target target;
    target.object_field_board->key = QStringLiteral("PC_HOST");
    target.object_field_compiler->key = QStringLiteral("GCC_PC");
    const bool compiled = server.proxy()->exec_compile_file(base, target, QStringLiteral("main.c"));
    QStringList lines;
    // Gathers the standard-error lines of every execution step of the target, but they are
    // returned only when the compile call reports failure; on success the result is empty.
    for (int i = 0; i < target.array_execution->length(); ++i)
        lines.append(target.array_execution->get_item(i).array_std_error->items());
    return compiled ? QString() : lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(StandinServiceRules, TheAdministratorFollowsTheAddressOrTheOption)
{
    // Each case fixes the listen address and the administrator option and states who should be
    // administrator. Without the option, alice, the first member, is administrator only on
    // loopback. A named option makes bob administrator on either address.
    const struct
    {
        const char *address;
        const char *administrator;
        bool alice_admin; // registered first
        bool bob_admin;
    } cases[] = {
        {"127.0.0.1", "", true, false},
        {"127.0.0.1", "bob", false, true},
        {"0.0.0.0", "", false, false},
        {"0.0.0.0", "bob", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.administrator);
        // Each case builds its own server, so the first member in every case is the first of that
        // server.
        StandinServiceFixture server(false, [&](standin::t_standin_options &options) {
            options.address = c.address;
            options.administrator = c.administrator;
        });
        ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
        ASSERT_TRUE(server.register_member(QStringLiteral("bob"), password));
        EXPECT_EQ(is_admin(server, QStringLiteral("alice")), c.alice_admin);
        EXPECT_EQ(is_admin(server, QStringLiteral("bob")), c.bob_admin);
        // The warning must be logged exactly when neither member is administrator, which happens
        // only in the all-addresses case without an option.
        EXPECT_EQ(logged(server, "No member is administrator"), !c.alice_admin && !c.bob_admin);
    }

    // The first member of a loopback server is none once the same data is served to others.
    std::string address = "127.0.0.1";
    // The lambda captures address by reference, so a later call of it, which the restart below
    // relies on, sees the changed value.
    StandinServiceFixture server(false, [&](standin::t_standin_options &options) { options.address = address; });
    ASSERT_TRUE(server.register_member(QStringLiteral("alice"), password));
    EXPECT_TRUE(is_admin(server, QStringLiteral("alice")));
    address = "0.0.0.0";
    // The data folder and alice's registration survive the restart. The test expects that her
    // administrator standing from the loopback start does not carry over once the server listens
    // on all addresses.
    server.restart();
    EXPECT_FALSE(is_admin(server, QStringLiteral("alice")));
}

TEST(StandinServiceRules, RegistrationsFromOneAddressAreLimited)
{
    // The limit of 3 lets the three registrations below pass. They all come from the test's
    // address, so a fourth within the same minute must be refused.
    StandinServiceFixture server(false, [](standin::t_standin_options &options) { options.registrations_per_minute = 3; });
    for (const char *name : {"alice", "bob", "carol"})
        ASSERT_TRUE(server.register_member(QString::fromLatin1(name), password));
    t_soap_member member;
    fill_member_registration(member, QStringLiteral("dave"), password);
    QString message;
    EXPECT_FALSE(server.proxy()->exec_register_member(member, message));
    EXPECT_EQ(message, QStringLiteral("Too many registrations from your address; please try again in a minute."));
    // The refused registration must not have created the member.
    EXPECT_FALSE(server.proxy()->exec_username_exists(QStringLiteral("dave")));
}

TEST(StandinServiceRules, WithoutItsSandboxOnlyALoopbackServerOrAnAcceptedRiskBuilds)
{
    // The sandbox program path points at no file, so the sandbox cannot start. What decides the
    // outcome is then the address and whether the risk was accepted.
    const struct
    {
        const char *address;
        bool accept_risk;
        const char *log;
        bool builds;
    } cases[] = {
        {"127.0.0.1", false, "Builds run without a sandbox", true},
        {"0.0.0.0", false, "Builds are refused", false},
        {"0.0.0.0", true, "the risk was accepted", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.accept_risk ? " accepting the risk" : ""));
        StandinServiceFixture server(false, [&](standin::t_standin_options &options) {
            options.address = c.address;
            options.administrator = "alice";
            options.sandbox_program = "/nonexistent/bwrap";
            options.accept_unsandboxed_builds = c.accept_risk;
        });
        // The log line for each case is checked before any build is tried.
        EXPECT_TRUE(logged(server, c.log));
        const QString errors = compile_errors(server);
        // On success the collected error lines are printed if non-empty, to explain the failure.
        // On refusal the joined error lines must equal the single refusal message.
        if (c.builds)
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        else
            EXPECT_EQ(errors, QStringLiteral("This server cannot run builds safely; please ask its administrator."));
    }
}
