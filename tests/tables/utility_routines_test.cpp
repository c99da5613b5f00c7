/*
 * Checks the free helpers in tables/utility_routines against tables of inputs and expected
 * results. The helpers cover path resolution against a project file's folder, the account field
 * checks, plain file names, dotted source names, Basic source endings and slash conversion. Each
 * table row streams its input on failure, so a broken row names itself.
 */
#include "tables/utility_routines.h"

#include <gtest/gtest.h>

TEST(UtilityRoutines, ResolveRelativePath)
{
    // One row gives the project file path, a path relative to that file's folder and the resolved
    // result, all with backslash separators. An empty expected result means the relative path is
    // refused.
    struct Case
    {
        const char *base;
        const char *relative;
        const char *expected;
    };
    const Case cases[] = {
        {R"(user\blink\blink.project)", R"(..\lib\util.c)", R"(user\lib\util.c)"},
        {R"(user\blink\blink.project)", "src/main.c", R"(user\blink\src\main.c)"},
        {R"(user\blink\blink.project)", "", R"(user\blink)"},
        {R"(user\blink\blink.project)", R"(\\src\\\main.c\)", R"(user\blink\src\main.c)"},
        {R"(user\blink\blink.project)", R"(  src\  main.c)", R"(user\blink\src\main.c)"},
        {R"(user\blink\blink.project)", R"(src\..\main.c)", R"(user\blink\src\..\main.c)"},
        {R"(user\blink\blink.project)", R"(..\..\top.c)", "top.c"},
        {"blink.project", "main.c", "main.c"},
        {R"(c:\blink.project)", "main.c", R"(c:\main.c)"},
        {R"(c:\dir\blink.project)", R"(..\main.c)", R"(c:\main.c)"},
        // Never above the top of the base.
        {R"(user\blink\blink.project)", R"(..\..\..\etc\passwd)", ""},
        {R"(user\blink\blink.project)", R"(src\..\..\..\..\etc)", ""},
        {R"(c:\blink.project)", R"(..\x.c)", ""},
        {"blink.project", R"(..\x.c)", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolve_relative_path(c.base, c.relative), QString::fromUtf8(c.expected))
            << c.base << " + " << c.relative;
}

TEST(UtilityRoutines, AccountChecks)
{
    // The refused rows contain, in turn, the user name, a blank, a hyphen, a leading digit, and
    // nothing at all.
    EXPECT_FALSE(is_valid_password("bob", "xbobx"));
    EXPECT_FALSE(is_valid_password("bob", "my pass"));
    EXPECT_FALSE(is_valid_password("bob", "my-pass"));
    EXPECT_FALSE(is_valid_password("bob", "1abc"));
    EXPECT_FALSE(is_valid_password("bob", ""));
    EXPECT_TRUE(is_valid_password("bob", "Secret_42"));
    EXPECT_TRUE(is_valid_password("bob", "xBOBx")) << "the user-name search is case-sensitive";
    EXPECT_TRUE(is_valid_password("", "abc")) << "an empty user name never matches";

    // A newly chosen password also needs eight characters.
    EXPECT_FALSE(is_valid_new_password("", "Abc_123"));
    // Abc_123 has seven characters and fails, while Abc_1234 has eight and passes.
    // is_valid_password accepts the three-letter abc, so only a new password carries this bound.
    EXPECT_TRUE(is_valid_new_password("", "Abc_1234"));
    EXPECT_FALSE(is_valid_new_password("bob", "xx_bob_xx")) << "the other rules still hold";
    EXPECT_FALSE(is_valid_new_password("", "my pass word"));

    // a@b passes even though its domain has no dot, while ab, which has no @, fails.
    EXPECT_TRUE(is_valid_email("a@b"));
    EXPECT_FALSE(is_valid_email("ab"));

    // ab fails and abc passes, so three characters is the lower bound. A leading underscore is
    // allowed, and the three non-ASCII letters of ünï are refused.
    EXPECT_FALSE(is_valid_username("ab"));
    EXPECT_FALSE(is_valid_username("a b c"));
    EXPECT_TRUE(is_valid_username("abc"));
    EXPECT_TRUE(is_valid_username("_a1"));
    EXPECT_FALSE(is_valid_username("ünï"));
}

TEST(UtilityRoutines, PlainFileNamesStayInTheirFolder)
{
    for (const char *good : {"uno.png", "board_summary.xml", ".hidden", "a..b", "with blank"})
        EXPECT_TRUE(is_plain_file_name(QString::fromUtf8(good))) << good;
    // The refused names are empty, the . and .. folder names, any forward or back slash, a double
    // backslash and a drive colon.
    for (const char *bad : {"", ".", "..", "../x.png", "a/b", "a\\b", "/abs.xml", "\\\\host", "c:x"})
        EXPECT_FALSE(is_plain_file_name(QString::fromUtf8(bad))) << bad;
    // QChar(0) builds a name with a NUL in the middle, which a C string could not carry.
    EXPECT_FALSE(is_plain_file_name(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(UtilityRoutines, DottedNames)
{
    for (const char *good : {"blink.c", "main.Cpp", "_x.h", "a1_b.c2"})
        EXPECT_TRUE(is_valid_dotted_name(good)) << good;
    // Each bad row breaks exactly one rule: an upper-case or digit start, a second dot, an empty
    // stem or extension, no dot at all, a blank, or an extension that starts with a digit.
    for (const char *bad : {"", "Blink.c", "a.b.c", "1st.c", "blink.", ".c", "blink", "my file.c", "a.1c"})
        EXPECT_FALSE(is_valid_dotted_name(bad)) << bad;
    // The dot and extension count toward the limit: 28 a's plus .c make 30 characters, and 29 plus
    // .c make 31.
    EXPECT_TRUE(is_valid_dotted_name(QString(28, 'a') + ".c")) << "30 characters";
    EXPECT_FALSE(is_valid_dotted_name(QString(29, 'a') + ".c")) << "31 characters";
}

TEST(UtilityRoutines, BasicSourceFilesAndSlashes)
{
    for (const char *name : {"a.qbc", "a.bas", "a.b+", "a.b++", "a.bpp", "a.bxx", "a.bh", "x.y.bas"})
        EXPECT_TRUE(is_basic_source_file(name)) << name;
    // Endings are matched after the last dot and in lower case, so a.bas.c and a.BAS fail, and a
    // bare .b is not an accepted ending.
    for (const char *name : {"a.BAS", "a.c", "bas", "a.bas.c", "a.b"})
        EXPECT_FALSE(is_basic_source_file(name)) << name;
    // Only backslashes change; forward slashes stay as they are.
    EXPECT_EQ(to_forward_slashes(R"(a\b\c/d)"), "a/b/c/d");
}
