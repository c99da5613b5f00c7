// Texts into lines and into arguments.
#include "tables/text_split.h"

#include <gtest/gtest.h>

// CR LF is one break, and a lone CR or LF is one break each. A final break adds no empty line, an
// empty line inside the text is kept, and a null string gives no lines at all.
TEST(TextSplit, LinesEndAtAnyLineBreak)
{
    EXPECT_EQ(split_lines(QStringLiteral("a\r\nb\nc\rd")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(split_lines(QStringLiteral("a\n\nb\n")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(split_lines(QString()), QStringList());
}

// Blanks include tab, CR and LF, and runs of them separate arguments. Quoted text joins the
// characters next to it and keeps its blanks. A pair of quotes gives an empty argument, an
// unclosed quote runs to the end, and backslashes stay literal.
TEST(TextSplit, ArgumentsPartAtBlanksAndQuotesKeepBlanks)
{
    struct t_case
    {
        QString text;
        QStringList arguments;
    };
    const t_case cases[] = {
        {QStringLiteral("-p$(_BOARD_build_mcu)  -v\t-D"), QStringList{"-p$(_BOARD_build_mcu)", "-v", "-D"}},
        {QStringLiteral("$(MSPDEBUG_LIB) --allow-fw-update \"prog $(FILENAME)\""),
         QStringList{"$(MSPDEBUG_LIB)", "--allow-fw-update", "prog $(FILENAME)"}},
        {QStringLiteral("  a \r\n b  "), QStringList{"a", "b"}},
        {QStringLiteral("-x\"a b\"c"), QStringList{"-xa bc"}},
        {QStringLiteral("a \"\" b"), QStringList{"a", "", "b"}},
        {QStringLiteral("\"open to the end"), QStringList{"open to the end"}},
        {QStringLiteral("C:\\tools\\x.conf"), QStringList{"C:\\tools\\x.conf"}},
        {QString(), QStringList()},
    };
    for (const t_case &c : cases)
        EXPECT_EQ(split_quoted_arguments(c.text), c.arguments) << c.text.toStdString();
}

// Joining and then splitting must return the same list, with empty arguments, tabs, newlines and
// leading blanks intact. Joining returns nullopt when any argument contains a double quote.
TEST(TextSplit, JoinedArgumentsPartIntoThemselvesAgain)
{
    const QStringList arguments{"-pm328p -l x", "", "a\tb\nc", "plain", "C:\\tools\\x.conf", " lead"};
    const std::optional<QString> joined = join_quoted_arguments(arguments);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(split_quoted_arguments(*joined), arguments);
    EXPECT_EQ(join_quoted_arguments(QStringList{"-v", "x\"y"}), std::nullopt) << "no text carries a double quote";
}
