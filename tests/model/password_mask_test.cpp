// The mask of a typed password finds the password in a server's text in any letter case and
// broken by line ends, and masks nothing else.
#include "model/password_mask.h"

#include "string_list_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordMask, MasksThePasswordInAnyCaseAndAcrossLineEnds)
{
    struct Case
    {
        const char *password;
        const char *text;
        const char *masked;
    };
    const Case cases[] = {
        {"Open_sesame_7", "Open_sesame_7@example.org", "********@example.org"},
        {"Open_sesame_7", "Open_sesame_7 and Open_sesame_7", "******** and ********"},
        {"Open_sesame_7", "open_sesame_7", "********"},
        {"Open_sesame_7", "cannot list folders of alice (password OPEN_SESAME_7)",
         "cannot list folders of alice (password ********)"},
        {"Open_sesame_7", "Open_ses\r\name_7!", "********!"},
        {"Open_sesame_7", "Open_ses\name_7", "********"},
        {"Open_sesame_7", "Open_ses\rame_7", "********"},
        {"Open_sesame_7", "O\np\ne\r\nN_sesame_7", "********"},
        {"Open_sesame_7", "a\r\nOpen_sesame_7\r\nb", "a\r\n********\r\nb"},
        {"Open_sesame_7", "Open_ses ame_7", "Open_ses ame_7"},
        {"Open_sesame_7", "Open_sesame_", "Open_sesame_"},
        {"Open_sesame_7", "Open_sesame_\n", "Open_sesame_\n"},
        {"aa", "aaa", "********a"},
        {"aa", "Aa\nA", "********\nA"},
        {"Open_sesame_7", "xOpen_sesame_7", "x********"},
        {"Open_sesame_7", "Open_sesame_7Open_sesame_7!", "****************!"},
        {"pass", "pas", "pas"},
        {"\xc3\x84rger_1", "\xc3\xa4RGER_1 ", "******** "},
        {"pass\xf0\x9f\x98\x80", "PASS\xf0\x9f\x98\x80.", "********."},
        {"**", "a ** b", "a [hidden] b"},
        {"", "anything", "anything"},
        {"\r\n", "a\r\nb", "a\r\nb"},
        {"pass", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t_password_mask(QString::fromUtf8(c.password)).masked(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.masked));
    }
    EXPECT_EQ(t_password_mask().masked(QStringLiteral("text")), "text");
}

TEST(PasswordMask, LinesBrokenInsideThePasswordJoinIntoOneMaskedLine)
{
    struct Case
    {
        QStringList lines;
        QStringList masked;
    };
    const Case cases[] = {
        {{"cannot list folders (password Open_ses", "ame_7)", "next"}, {"cannot list folders (password ********)", "next"}},
        {{"a", "", "Open_sesame_7", "", "b"}, {"a", "", "********", "", "b"}},
        {{"Open", "_", "sesame_7 and open_sesame", "_7"}, {"******** and ********"}},
        {{"Open_sesame_", "", "7"}, {"********"}},
        {{"no password", "", "here"}, {"no password", "", "here"}},
        {{"a line\nof two", "Open_sesame_7"}, {"a line\nof two", "********"}},
        {{}, {}},
    };
    const t_password_mask mask(QStringLiteral("Open_sesame_7"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        EXPECT_EQ(mask.masked(c.lines), c.masked);
    }
}

} // namespace
