// Backslash paths of requests and where they lead inside a member's folder.
#include "standin/accounts/member_path.h"

#include <gtest/gtest.h>

using standin::t_member_path;

namespace {

// Both tests below share this shape: the path text fed in, and the path text expected back or a
// refusal.
struct t_parse_case
{
    QString text;
    QString expected; // "!" marks a refusal
};

TEST(MemberPath, ParsesPathsInsideTheMembersFolderAndRefusesTheRest)
{
    // An empty path and a lone backslash both parse to the empty text, and leading and trailing
    // backslashes are dropped. A dot segment is refused, even one like a\.\x that would stay put.
    // So are a drive letter, a forward-slash path, a UNC prefix, an empty segment between two
    // backslashes and an embedded NUL.
    const t_parse_case cases[] = {
        {QString(), QString()},
        {QStringLiteral("\\"), QString()},
        {QStringLiteral("\\blink.project"), QStringLiteral("blink.project")},
        {QStringLiteral("projects\\demo"), QStringLiteral("projects\\demo")},
        {QStringLiteral("\\projects\\demo\\"), QStringLiteral("projects\\demo")},
        {QStringLiteral("..\\x"), QStringLiteral("!")},
        {QStringLiteral("a\\..\\..\\x"), QStringLiteral("!")},
        {QStringLiteral("a\\.\\x"), QStringLiteral("!")},
        {QStringLiteral("c:\\x"), QStringLiteral("!")},
        {QStringLiteral("c:x"), QStringLiteral("!")},
        {QStringLiteral("/etc"), QStringLiteral("!")},
        {QStringLiteral("a/../../etc"), QStringLiteral("!")},
        {QStringLiteral("\\\\host\\share"), QStringLiteral("!")},
        {QStringLiteral("a\\\\b"), QStringLiteral("!")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("!")},
    };
    for (const t_parse_case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        t_member_path path;
        QString error;
        const bool ok = t_member_path::parse(test.text, path, error);
        // A refusal must fail and also explain itself, with a message that begins with the quoted
        // path.
        if (test.expected == QLatin1String("!")) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.startsWith(QStringLiteral("The path \""))) << error.toStdString();
        } else {
            // ASSERT ends the whole test at the first valid path that is refused, so path.text()
            // is never compared after a failed parse.
            ASSERT_TRUE(ok) << error.toStdString();
            EXPECT_EQ(path.text(), test.expected);
        }
    }
}

TEST(MemberPath, ResolvesSourceNamesFromTheProjectFolderWithoutClimbingOut)
{
    t_member_path project;
    QString error;
    // The project's own path makes user\blink the folder that the names below are resolved from.
    ASSERT_TRUE(t_member_path::parse(QStringLiteral("user\\blink\\blink.project"), project, error));
    const t_parse_case cases[] = {
        {QStringLiteral("main.c"), QStringLiteral("user\\blink\\main.c")},
        {QStringLiteral("src\\main.c"), QStringLiteral("user\\blink\\src\\main.c")},
        {QStringLiteral("..\\lib\\util.c"), QStringLiteral("user\\lib\\util.c")},
        {QStringLiteral("..\\..\\top.c"), QStringLiteral("top.c")},
        {QStringLiteral("..\\..\\..\\etc\\passwd"), QStringLiteral("!")},
        {QStringLiteral("src\\..\\..\\x"), QStringLiteral("!")},
        {QStringLiteral("c:\\x"), QStringLiteral("!")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("!")},
        {QStringLiteral(".."), QStringLiteral("!")},
        {QString(), QStringLiteral("!")},
    };
    for (const t_parse_case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        t_member_path path;
        const bool ok = t_member_path::resolve_relative(project, test.text, path, error);
        // Only the refusal is checked here. The resolved text is printed so a name that was
        // wrongly accepted shows where it led.
        if (test.expected == QLatin1String("!")) {
            EXPECT_FALSE(ok) << path.text().toStdString();
            continue;
        }
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(path.text(), test.expected);
    }
}

} // namespace
