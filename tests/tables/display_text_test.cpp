#include "tables/display_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayText, ControlAndDirectionCharactersShowAsReplacements)
{
    // Each character alone and amid text: replaced or kept.
    struct Case
    {
        char16_t code;
        bool replaced;
    };
    const Case cases[] = {
        {0x0000, true},  {0x0009, true},  {0x000A, true},  {0x000D, true},  {0x001B, true},  {0x001F, true},
        {0x007F, true},  {0x0080, true},  {0x0085, true},  {0x009F, true},  {0x061C, true},  {0x200E, true},
        {0x200F, true},  {0x202A, true},  {0x202B, true},  {0x202C, true},  {0x202D, true},  {0x202E, true},
        {0x2066, true},  {0x2067, true},  {0x2068, true},  {0x2069, true},
        // Neighbours and ordinary text stay.
        {0x0020, false}, {0x007E, false}, {0x00A0, false}, {0x00E9, false}, {0x061B, false}, {0x05D0, false},
        {0x200B, false}, {0x200D, false}, {0x2029, false}, {0x202F, false}, {0x2065, false}, {0x206A, false},
        {0xFFFD, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << int(c.code));
        const QChar character(c.code);
        const QChar shown = c.replaced ? QChar(QChar::ReplacementCharacter) : character;
        EXPECT_EQ(display_safe_text(QString(character)), QString(shown));
        EXPECT_EQ(display_safe_text(QStringLiteral("a") + character + QStringLiteral("b")),
                  QStringLiteral("a") + shown + QStringLiteral("b"));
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

} // namespace
