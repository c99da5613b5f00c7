/*
 * Tests the layer that picks a language parser from a file's extension and runs a syntax check
 * through TParser, collecting what it sends to its message callback. The SyntaxCheck fixture works
 * in a fresh data folder made through TempHome and create_configurations, and place_toy_tables
 * writes the toy grammar under both table file names. The tests fix the extension-to-kind mapping
 * and the error texts for files without a parser. They also check that each check sends exactly
 * one message, that missing, broken or cyclic tables are reported, and how many reductions each
 * language parser hands to on_reduction.
 */
#include "grammar_table_writer.h"
#include "temp_home.h"
#include "toy_grammar.h"
#include "model/app_settings.h"
#include "ui/parsers/b_plus_parser.h"
#include "ui/parsers/basic_parser.h"
#include "ui/parsers/grammar_engine.h"
#include "ui/parsers/parsers.h"
#include "ui/parsers/parsers_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// One message as the check's callback sends it. Level 0 goes with "OK" and level 2 with errors in
// these cases.
struct t_message
{
    QString text;
    QString file_name;
    int line = 0;
    int level = 0;

    bool operator==(const t_message &) const = default;
};

// Lets gtest print message mismatches as readable text instead of raw bytes.
void PrintTo(const t_message &m, std::ostream *os)
{
    *os << '"' << m.text.toStdString() << "\" file \"" << m.file_name.toStdString() << "\" line " << m.line
        << " level " << m.level;
}

// A fresh data folder; the toy grammar stands in for the grammar tables a user places there.
class SyntaxCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        create_configurations(QStringLiteral("quorbix_ide_V3x"));
        // An assertion inside SetUp stops the test when the tables folder cannot be made.
        ASSERT_TRUE(QDir().mkpath(grammar_tables_folder()));
    }

    void place_table(const QString &name, const std::vector<std::uint8_t> &bytes)
    {
        // grammar_tables_folder() is joined to the name directly, so it must end with a separator.
        QFile file(grammar_tables_folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it goes out of scope at the end of this method, so the bytes are
        // on disk before a check reads them.
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    }

    void place_toy_tables()
    {
        const std::vector<std::uint8_t> bytes = write_grammar_table(toy::tables());
        // main.qbc loads b++.cgt, as the broken-table test shows by spoiling only this file.
        place_table(QStringLiteral("b++.cgt"), bytes);
        place_table(QStringLiteral("c_basic_2014.cgt"), bytes);
    }

    // The check as the editor page runs it.
    std::vector<t_message> check(const QString &file_name, const QString &text, bool expected_only = false,
                                 bool *accepted = nullptr)
    {
        std::vector<t_message> messages;
        TParser parser(file_name, text);
        parser.set_file_name(file_name);
        // Collects every message, so the tests can check that exactly one arrives.
        parser.set_on_message([&messages](const QString &message, const QString &file, int line, int level) {
            messages.push_back({message, file, line, level});
        });
        parser.set_expected_only(expected_only);
        const bool ok = parser.execute();
        if (accepted)
            *accepted = ok;
        return messages;
    }

    TempHome m_home;
};

const t_message not_loaded{QStringLiteral("Grammar could not be loaded!"), QString(), 0, 2};

} // namespace

TEST(ParserKind, FollowsTheExtensionRulesInOrder)
{
    struct Case
    {
        const char *file_name;
        int kind; // -1: no parser kind
    };
    // Extensions of the b-family count only in lower case, while .old matches any case and .S only
    // upper case. Only the last extension counts: "a.b.cpp" gives 2. "old.d/readme" has no kind,
    // because the dot is in the folder name.
    const Case cases[] = {
        {"main.qbc", 8}, {"a.bas", 8}, {"a.b+", 8}, {"a.b++", 8}, {"a.bpp", 8}, {"a.bxx", 8}, {"a.bh", 8},
        {"A.BAS", -1},   {"a.Qbc", -1}, {"x.old", 0}, {"x.OLD", 0}, {"x.Old", 0}, {"x.pas", 1}, {"x.PaS", 1},
        {"x.java", 3},   {"x.JAVA", 3}, {"x.S", 7},   {"x.s", -1},  {"x.c", 5},   {"x.C", 4},   {"x.cs", 4},
        {"x.CS", 4},     {"x.pde", 5},  {"x.INO", 5}, {"x.ino", 5}, {"x.cpp", 2}, {"x.CPP", 2}, {"x.c++", 2},
        {"x.C++", 2},    {"x.h", 5},    {"x.H", 5},   {"x.bs2", 6}, {"x.BS2", 6}, {"dir/x.c", 5}, {"a.b.cpp", 2},
        {"x.hpp", -1},   {"x.txt", -1}, {"Makefile", -1}, {"x.", -1}, {"", -1}, {"old.d/readme", -1},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.file_name);
        if (c.kind >= 0) {
            EXPECT_EQ(parser_kind_of_file(name), c.kind) << c.file_name;
            continue;
        }
        try {
            parser_kind_of_file(name);
            ADD_FAILURE() << c.file_name << " has a parser kind";
        } catch (const t_error &e) {
            // A file without a kind raises t_error, and its text repeats the whole name in
            // brackets.
            EXPECT_EQ(e.text(), QStringLiteral("Unsupported filetype [") + name + QStringLiteral("]"));
        }
    }
}

TEST(ParserKind, CreatingAParserFailsForFilesWithoutOne)
{
    const auto creation_error = [](const QString &file_name) {
        try {
            TParser parser(file_name, QStringLiteral("x = 1"));
        } catch (const t_error &e) {
            return e.text();
        }
        return QStringLiteral("(created)");
    };
    // Kind 7 exists for .S, but creating a parser for it fails with a message of its own, unlike
    // .s, which has no kind at all.
    EXPECT_EQ(creation_error(QStringLiteral("start.S")), QStringLiteral("Unknown File Type: 'start.S'"));
    EXPECT_EQ(creation_error(QStringLiteral("start.s")), QStringLiteral("Unsupported filetype [start.s]"));
    EXPECT_EQ(creation_error(QStringLiteral("main.qbc")), QStringLiteral("(created)"));
    EXPECT_EQ(TParser(QStringLiteral("x.ino"), QString()).kind(), 5);
}

TEST_F(SyntaxCheck, ReportsExactlyOneMessage)
{
    place_toy_tables();
    struct Case
    {
        const char *file_name;
        const char *text;
        bool expected_only;
        t_message message;
    };
    const QString qbc = QStringLiteral("main.qbc");
    // A missing final line end is added before parsing. With expected_only, only the "Expected:"
    // part is kept. An unclosed comment becomes "Unexpected end of file." on the line after the
    // last line end.
    const Case cases[] = {
        {"main.qbc", "x = 1\ny = x\n", false, {"OK", qbc, 0, 0}},
        {"main.qbc", "x = 1", false, {"OK", qbc, 0, 0}}, // every line gets its line end
        {"main.qbc", "x = 1\r\n\r\n/* a /* b */ c */\r\ny = 2 // two\r\n", false, {"OK", qbc, 0, 0}},
        {"main.qbc", "x = 1\ny = \n", false, {"Syntax Error: 'End-Of-Line' Expected: Identifier Number", qbc, 2, 2}},
        {"main.qbc", "x = 1\ny = ", false, {"Syntax Error: 'End-Of-Line' Expected: Identifier Number", qbc, 2, 2}},
        {"main.qbc", "x = 1\ny = \n", true, {"Expected: Identifier Number", qbc, 2, 2}},
        {"main.qbc", "x = 1\r\nz 1\r\n", false, {"Syntax Error: '1' Expected: =", qbc, 2, 2}},
        {"main.qbc", "x = 1\rz 1", false, {"Syntax Error: '1' Expected: =", qbc, 2, 2}},
        {"main.qbc", "\n\nx = #", false, {"Lexical Error: Cannot recognize token: #", qbc, 3, 2}},
        {"main.qbc", "x = 1\n/* open", false, {"Syntax Error: Unexpected end of file.", qbc, 3, 2}},
        {"legacy.OLD", "x = 1\n", false, {"OK", "legacy.OLD", 0, 0}},
        {"legacy.old", "x 1\n", false, {"Syntax Error: '1' Expected: =", "legacy.old", 1, 2}},
    };
    for (const Case &c : cases) {
        bool accepted = false;
        const std::vector<t_message> messages = check(c.file_name, c.text, c.expected_only, &accepted);
        EXPECT_EQ(messages, std::vector<t_message>{c.message}) << c.file_name << ": " << c.text;
        // execute() reports success exactly when the single message is the level 0 "OK".
        EXPECT_EQ(accepted, c.message.level == 0) << c.text;
    }
}

TEST_F(SyntaxCheck, KindsWithoutAGrammarTableNeverLoad)
{
    place_toy_tables();
    // Tables are present for the b-family and .old, yet every one of these kinds answers
    // not_loaded.
    for (const char *name : {"x.c", "x.C", "x.cpp", "x.CPP", "x.pas", "x.java", "x.cs", "x.ino", "x.h", "x.bs2"}) {
        bool accepted = true;
        EXPECT_EQ(check(name, "x = 1\n", false, &accepted), std::vector<t_message>{not_loaded}) << name;
        EXPECT_FALSE(accepted) << name;
    }
}

TEST_F(SyntaxCheck, MissingOrBrokenGrammarTablesDoNotLoad)
{
    bool accepted = true;
    // No tables have been placed yet, so both table-backed kinds fail to load.
    EXPECT_EQ(check("main.qbc", "x = 1\n", false, &accepted), std::vector<t_message>{not_loaded});
    EXPECT_FALSE(accepted);
    EXPECT_EQ(check("legacy.old", "x = 1\n"), std::vector<t_message>{not_loaded});

    std::vector<std::uint8_t> cut = write_grammar_table(toy::tables());
    // Half a table must fail like a missing one, not like a parse error.
    cut.resize(cut.size() / 2);
    place_table(QStringLiteral("b++.cgt"), cut);
    EXPECT_EQ(check("main.qbc", "x = 1\n"), std::vector<t_message>{not_loaded});
}

TEST_F(SyntaxCheck, ACyclicTableEndsWithAnInternalError)
{
    t_grammar_tables tables = toy::tables();
    tables.lalr_states[1].actions[0] = {toy::eof, t_lalr_action_kind::reduce, 0};
    place_table(QStringLiteral("b++.cgt"), write_grammar_table(tables));
    place_table(QStringLiteral("c_basic_2014.cgt"), write_grammar_table(tables));
    for (const char *name : {"main.qbc", "legacy.old"}) {
        const t_message internal_error{"Internal Parser error! Aborting!", name, 2, 2};
        EXPECT_EQ(check(name, "x = 1\n"), std::vector<t_message>{internal_error}) << name;
    }
}

namespace {

// Counts the reductions it is shown, and checks each carries the line the parse is on.
template<typename Language>
class t_counting_parser : public Language
{
public:
    int reductions = 0;

    void on_reduction(t_grammar_engine &engine) override
    {
        ++reductions;
        // Each reduction must carry the line the engine is on when it is handed over.
        EXPECT_EQ(engine.current_reduction()->line, engine.current_line());
    }
};

} // namespace

TEST_F(SyntaxCheck, LanguageParsersTrimReductionsAsTheirKindSays)
{
    place_toy_tables();
    // The second argument matches the kinds above. Basic with kind 0 sees 3 reductions, the
    // trimmed {6, 5, 3} of the engine test, while kind 8 sees all 5.
    t_counting_parser<TBasicParser> basic;
    EXPECT_TRUE(basic.execute(QStringLiteral("x = 1\r\n"), 0));
    EXPECT_EQ(basic.reductions, 3);

    t_counting_parser<t_b_plus_parser> b_plus;
    EXPECT_TRUE(b_plus.execute(QStringLiteral("x = 1\r\n"), 8));
    EXPECT_EQ(b_plus.reductions, 5);

    // With only the expected symbols wanted, reductions are not handed on.
    t_counting_parser<t_b_plus_parser> quiet;
    // Reductions still happen inside the engine, but none reach on_reduction.
    quiet.expected_only = true;
    EXPECT_TRUE(quiet.execute(QStringLiteral("x = 1\r\n"), 8));
    EXPECT_EQ(quiet.reductions, 0);
}
