// The mask of a typed password finds the password in a server's text in every form a reader
// sees as it (any letter case, composed or not, broken by line ends or invisible characters)
// and masks nothing else; a very short password only where it stands as a word.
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
        {"aaaa", "aaaaa", "********a"},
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

// Each form a reader sees as the password, and next to it a text that differs in what a reader
// sees, which stays as it is.
TEST(PasswordMask, MasksEveryFormAReaderSeesAsThePassword)
{
    struct Case
    {
        const char *password;
        const char *text;
        const char *masked;
    };
    const Case cases[] = {
        // Invisible characters inside it: zero-width space, soft hyphen, word joiner, byte order
        // mark, combining grapheme joiner, zero-width joiner, a variation selector, a tag.
        {"Open_sesame_7", "(Open_ses\u200Bame_7)", "(********)"},
        {"Open_sesame_7", "(Open_\u00ADsesame_7)", "(********)"},
        {"Open_sesame_7", "(O\u2060pen_sesame_7)", "(********)"},
        {"Open_sesame_7", "(\uFEFFOpen_sesame\uFEFF_7)", "(\uFEFF********)"},
        {"Open_sesame_7", "(Open_sesame_\u034F7)", "(********)"},
        {"Open_sesame_7", "(O\u200Dp\uFE0Fe\U000E0041n_sesame_7)", "(********)"},
        {"Open_ses\u200Bame_7", "(open_sesame_7)", "(********)"},
        {"Open_sesame_7", "(Open_ses\u200Bamo_7)", "(Open_ses\u200Bamo_7)"},
        // Line and paragraph breaks inside it: LS, PS, NEL, VT, FF.
        {"Open_sesame_7", "Open_ses\u2028ame_7 Open\u2029_sesame_7", "******** ********"},
        {"Open_sesame_7", "Open_ses\u0085ame_7 Open\v_sesame_7 Open_\fsesame_7", "******** ******** ********"},
        {"Open_sesame_7", "Open_ses\u2028amo_7", "Open_ses\u2028amo_7"},
        // Full case folding: sharp s as "ss" (and the capital sharp s), final sigma.
        {"Stra\u00DFe_12", "STRASSE_12 strasse_12 STRA\u1E9EE_12", "******** ******** ********"},
        {"Strasse_12", "Stra\u00DFe_12.", "********."},
        {"Strasse_12", "Strase_12", "Strase_12"},
        {"Strass", "Stra\u00DFe", "********e"},
        {"Stras", "Stra\u00DFe", "********e"},
        {"sssss", "\u00DF\u00DF\u00DF\u00DF\u00DF!", "********\u00DF\u00DF!"},
        {"\u03A3\u03BF\u03C6\u03CC\u03C2", "\u03C3\u03BF\u03C6\u03CC\u03C3!", "********!"},
        // The dotless and the dotted i are i, composed or decomposed.
        {"Pinguin_1", "P\u0130NGU\u0130N_1 p\u0131ngu\u0131n_1 PI\u0307nguin_1", "******** ******** ********"},
        {"\u0130zmir_99", "izmir_99 IZMIR_99 \u0131zmir_99", "******** ******** ********"},
        {"Pinguin_1", "Pingu\u00EDn_1", "Pingu\u00EDn_1"},
        // Canonical equivalence: composed against decomposed, the marks in either order.
        {"Caf\u00E9_\u00E9lan", "Cafe\u0301_e\u0301lan CAF\u00C9_\u00C9LAN", "******** ********"},
        {"Cafe\u0301_e\u0301lan", "caf\u00E9_\u00E9lan", "********"},
        {"V\u1EADy_1234", "Va\u0302\u0323y_1234 Va\u0323\u0302y_1234", "******** ********"},
        {"\uAC00\uB098\uB2E4_1", "\u1100\u1161\u1102\u1161\u1103\u1161_1", "********"},
        {"Caf\u00E9_\u00E9lan", "Cafe_elan", "Cafe_elan"},
        // The mask covers whole characters: a mark put on the password's last letter goes too.
        {"Open_sesame", "Open_sesame\u0301!", "********!"},
        {"Open_sesame", "Open_sesame\u200B\u0332!", "********!"},
        {"Open_sesam\u00E9", "Open_sesame\u0301\u200B!", "********\u200B!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t_password_mask(QString::fromUtf8(c.password)).masked(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.masked));
    }
}

// A password of fewer than 4 characters is masked where it stands as a word, and the IDE's
// texts around it stay readable.
TEST(PasswordMask, AShortPasswordIsMaskedOnlyWhereItStandsAsAWord)
{
    struct Case
    {
        const char *password;
        const char *text;
        const char *masked;
    };
    const Case cases[] = {
        {"e", "e", "********"},
        {"e", "password: E.", "password: ********."},
        {"e", "(e) e-e", "(********) ********-********"},
        {"e", "a\ne\nb", "a\n********\nb"},
        {"e", "Cannot create the folder", "Cannot create the folder"},
        {"e", "e_1 1e xe\u200B e\u0301 \u00E9", "e_1 1e xe\u200B e\u0301 \u00E9"},
        {"e", "x\u200Be", "x\u200Be"},
        {"\u00DF", "Stra\u00DFe, ss.", "Stra\u00DFe, ********."},
        {"ab1", "lab1 ab12 ab1 AB1", "lab1 ab12 ******** ********"},
        {"ab1", "a\nb1 xa\nb1", "******** xa\nb1"},
        {"**", "a**b (**)", "a**b ([hidden])"},
        {"abcd", "xabcdx", "x********x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(t_password_mask(QString::fromUtf8(c.password)).masked(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.masked));
    }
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
