// A run's output lines, taken one at a time as the output panel takes them, show every typed
// password masked across the lines: rows already shown are made again when a later line
// completes a password, rows stay one per line, and only the rows that may still change are
// kept.
#include "model/masked_run_lines.h"
#include "model/typed_password_masks.h"

#include "string_list_printer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString typed = QStringLiteral("Cr\u00E8me_Br\u00FBl\u00E9e9");

// The rows as a panel shows them: each line's rows put in place of those shown before.
class ShownRows
{
public:
    explicit ShownRows(t_masked_run_lines &lines)
        : m_lines(lines)
    {}

    // Adds the line; the first row it made again, if any.
    std::optional<qsizetype> add(const QString &line)
    {
        const t_masked_run_lines::t_shown shown = m_lines.add(line);
        EXPECT_EQ(shown.first + shown.rows.size(), m_lines.count());
        EXPECT_LE(shown.first, rows.size());
        rows.resize(shown.first);
        rows += shown.rows;
        if (shown.first + 1 == m_lines.count())
            return std::nullopt;
        return shown.first;
    }

    QStringList rows;

private:
    t_masked_run_lines &m_lines;
};

TEST(MaskedRunLines, APasswordBrokenOverLinesIsMaskedInEachRowItCovers)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        QStringList shown;
    };
    const Case cases[] = {
        {"over a line end", {"user Cr\u00E8me_", "Br\u00FBl\u00E9e9 ok"}, {"user ********", "******** ok"}},
        {"over empty lines", {"Cr\u00E8", "", "", "me_Br\u00FBl\u00E9e9"}, {"********", "", "", "********"}},
        {"over a row it covers whole", {"(Cr\u00E8", "me_Br\u00FB", "l\u00E9e9)"}, {"(********", "********", "********)"}},
        {"in another case, decomposed", {"CRE\u0300ME_", "BRU\u0302LE\u0301E9"}, {"********", "********"}},
        {"with invisible characters and breaks inside a line",
         {"Cr\u00E8\u200Bme_\u2028Br\u00FB", "l\u00E9e\r9!"},
         {"********", "********!"}},
        {"once across and once in a line",
         {"a Cr\u00E8me_", "Br\u00FBl\u00E9e9 b Cr\u00E8me_Br\u00FBl\u00E9e9 c"},
         {"a ********", "******** b ******** c"}},
        {"twice in a row", {"Cr\u00E8me_Br\u00FBl\u00E9e9Cr\u00E8me_", "Br\u00FBl\u00E9e9"}, {"****************", "********"}},
        {"half of it stays", {"Cr\u00E8me_", "Br\u00FBl\u00E9e8"}, {"Cr\u00E8me_", "Br\u00FBl\u00E9e8"}},
        {"a character around its end goes whole", {"Cr\u00E8me_Br\u00FBl\u00E9", "e9\u0301!"}, {"********", "********!"}},
    };
    const t_typed_password_masks::t_entry entry = typed_password_masks().add(typed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t_masked_run_lines lines;
        ShownRows panel(lines);
        for (const QString &line : c.lines)
            panel.add(line);
        EXPECT_EQ(panel.rows, c.shown);
    }
}

TEST(MaskedRunLines, ARowShownBeforeTheLineThatCompletesThePasswordIsMadeAgain)
{
    const t_typed_password_masks::t_entry entry = typed_password_masks().add(typed);
    t_masked_run_lines lines;
    ShownRows panel(lines);
    EXPECT_EQ(panel.add(QStringLiteral("start")), std::nullopt);
    EXPECT_EQ(panel.add(QStringLiteral("user Cr\u00E8me_")), std::nullopt);
    EXPECT_EQ(panel.rows, (QStringList{"start", "user Cr\u00E8me_"})) << "half a password is no password";
    EXPECT_EQ(panel.add(QString()), std::nullopt);
    EXPECT_EQ(panel.add(QStringLiteral("Br\u00FBl\u00E9e9 ok")), qsizetype(1));
    EXPECT_EQ(panel.rows, (QStringList{"start", "user ********", "", "******** ok"}));
    EXPECT_EQ(panel.add(QStringLiteral("end")), std::nullopt);
    EXPECT_EQ(lines.count(), 5);
}

TEST(MaskedRunLines, EveryHeldPasswordIsMaskedAndAShortOneOnlyAsAWord)
{
    t_typed_password_masks &masks = typed_password_masks();
    std::optional<t_typed_password_masks::t_entry> longer = masks.add(QStringLiteral("Secret_12"));
    const t_typed_password_masks::t_entry shorter = masks.add(QStringLiteral("Secret_1"));
    const t_typed_password_masks::t_entry word = masks.add(QStringLiteral("ab1"));
    t_masked_run_lines lines;
    ShownRows panel(lines);
    for (const char *line : {"old Secr", "et_1, new Secret_", "12.", "a", "b1 xa", "b1"})
        panel.add(QString::fromUtf8(line));
    EXPECT_EQ(panel.rows, (QStringList{"old ********", "********, new ********", "********.", "********", "******** xa", "b1"}));

    // A mask that comes while the run goes on masks the lines after it; one whose entry ended
    // masks no more.
    longer.reset();
    const t_typed_password_masks::t_entry later = masks.add(typed);
    panel.add(QStringLiteral("Secret_12 Cr\u00E8me_"));
    panel.add(QStringLiteral("Br\u00FBl\u00E9e9"));
    EXPECT_EQ(panel.rows.mid(6), (QStringList{"********2 ********", "********"}));
}

TEST(MaskedRunLines, APasswordInsideTheMaskIsMaskedWithTheOtherOne)
{
    const t_typed_password_masks::t_entry stars = typed_password_masks().add(QStringLiteral("**"));
    const t_typed_password_masks::t_entry entry = typed_password_masks().add(typed);
    t_masked_run_lines lines;
    ShownRows panel(lines);
    panel.add(QStringLiteral("Cr\u00E8me_"));
    panel.add(QStringLiteral("Br\u00FBl\u00E9e9 (**)"));
    EXPECT_EQ(panel.rows, (QStringList{"[hidden]", "[hidden] ([hidden])"}));
}

TEST(MaskedRunLines, OnlyRowsThatMayStillChangeAreKept)
{
    const t_typed_password_masks::t_entry entry = typed_password_masks().add(typed);
    t_masked_run_lines lines;
    ShownRows panel(lines);
    for (int i = 0; i < 1000; ++i)
        panel.add(QStringLiteral("line %1 Cr\u00E8me_Br\u00FBl\u00E9e").arg(i));
    EXPECT_EQ(panel.rows.last(), "line 999 Cr\u00E8me_Br\u00FBl\u00E9e");
    EXPECT_LE(lines.kept(), 2) << "only the rows a password could still begin in";

    // A password begun far back: its first row is kept until the panel no longer shows it.
    panel.add(QStringLiteral("Cr\u00E8"));
    for (int i = 0; i < 300; ++i) {
        panel.add(QString());
        lines.forget_before(lines.count() - 100);
    }
    EXPECT_EQ(lines.kept(), 100);
    const t_masked_run_lines::t_shown shown = lines.add(QStringLiteral("me_Br\u00FBl\u00E9e9 ok"));
    EXPECT_EQ(shown.first, lines.count() - 101) << "the rows the panel still shows";
    EXPECT_EQ(shown.rows.last(), "******** ok");
    EXPECT_EQ(lines.kept(), 1) << "the row of the letters after it";
}

} // namespace
