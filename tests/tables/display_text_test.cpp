#include "tables/display_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayText, ControlAndDirectionCharactersShowAsReplacements)
{
    // Each character alone and amid text: replaced or kept in a name, and in an output line,
    // which keeps its tab and its direction characters.
    struct Case
    {
        char16_t code;
        bool replaced;
        bool replaced_in_line;
    };
    const Case cases[] = {
        {0x0000, true, true},    {0x0009, true, false},   {0x000A, true, true},    {0x000D, true, true},
        {0x001B, true, true},    {0x001F, true, true},    {0x007F, true, true},    {0x0080, true, true},
        {0x0085, true, true},    {0x009F, true, true},    {0x061C, true, false},   {0x200E, true, false},
        {0x200F, true, false},   {0x202A, true, false},   {0x202B, true, false},   {0x202C, true, false},
        {0x202D, true, false},   {0x202E, true, false},   {0x2066, true, false},   {0x2067, true, false},
        {0x2068, true, false},   {0x2069, true, false},   {0x2028, true, true},
        // Neighbours and ordinary text stay.
        {0x0020, false, false},  {0x007E, false, false},  {0x00A0, false, false},  {0x00E9, false, false},
        {0x061B, false, false},  {0x05D0, false, false},  {0x200B, false, false},  {0x200D, false, false},
        {0x2029, false, false},  {0x202F, false, false},  {0x2065, false, false},  {0x206A, false, false},
        {0xFFFD, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << int(c.code));
        const QChar character(c.code);
        const QChar shown = c.replaced ? QChar(QChar::ReplacementCharacter) : character;
        EXPECT_EQ(display_safe_text(QString(character)), QString(shown));
        EXPECT_EQ(display_safe_text(QStringLiteral("a") + character + QStringLiteral("b")),
                  QStringLiteral("a") + shown + QStringLiteral("b"));
        const QChar in_line = c.replaced_in_line ? QChar(QChar::ReplacementCharacter) : character;
        EXPECT_EQ(display_safe_line(QStringLiteral("a") + character + QStringLiteral("b")),
                  QStringLiteral("a") + in_line + QStringLiteral("b"));
    }
}

TEST(DisplayText, ANameThatPosesAsAnotherShowsItsTrick)
{
    const QString posing = QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp.exe");
    EXPECT_EQ(display_safe_text(posing), QStringLiteral("invoice\uFFFDfdp.exe"));
    EXPECT_EQ(display_safe_text(QStringLiteral("two\nlines\r")), QStringLiteral("two\uFFFDlines\uFFFD"));
    const QString astral = QStringLiteral("chip \U0001F4BE \u00e9t\u00e9");
    EXPECT_EQ(display_safe_text(astral), astral) << "characters beyond the first plane stay whole";
    EXPECT_EQ(display_safe_text(QString()), QString());
}

// A compiler's line with a terminal's colour sequences: the sequences show, the tab stays.
TEST(DisplayText, AnOutputLineShowsItsTerminalSequences)
{
    EXPECT_EQ(display_safe_line(QStringLiteral("main.c:3:\tx \x1b[01;31merror:\x1b[m y")),
              QStringLiteral("main.c:3:\tx \uFFFD[01;31merror:\uFFFD[m y"));
    // A line that ends the DOS way ends there; a carriage return inside it still shows.
    EXPECT_EQ(display_safe_line(QStringLiteral("main.c:3: error: x\r")), QStringLiteral("main.c:3: error: x"));
    EXPECT_EQ(display_safe_line(QStringLiteral("50%\r75%\r")), QStringLiteral("50%\uFFFD75%"));
}

} // namespace
