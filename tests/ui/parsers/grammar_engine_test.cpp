/*
 * Tests the table-driven grammar engine by writing the toy grammar tables to bytes, loading them,
 * and driving parse() one message at a time over short texts. parse_with loads the tables and
 * hands the text to parse_all, which keeps the rule of each reduction. At the first message that
 * is not token_read, reduction or empty, parse_all records that message, the line, the current
 * token's text and the expected symbol names. The tests cover accepted texts, the order of
 * reductions with and without trimming, the tokens held by reductions, error reports, letter case,
 * load failures, and spoilt tables that must end in internal_error.
 */
#include "grammar_table_writer.h"
#include "toy_grammar.h"
#include "ui/parsers/grammar_engine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// How one parse of a text ended, and what it went through on the way.
struct t_outcome
{
    // Stays empty when parse_all runs out of calls without reaching a final message.
    t_parse_message end = t_parse_message::empty;
    // Rule index of each reduction, in the order parse() reported them.
    std::vector<int> reduced_rules;
    int line = 0;
    std::u16string token_text;
    // Names of the symbols the parser could have taken where it stopped. The lexical and comment
    // error cases expect none.
    std::vector<std::u16string> expected;
};

// More parse() calls than any text here may need; a parse that takes them fails the test
// instead of hanging it.
constexpr int call_limit = 10'000'000;

// Feeds the text to an already loaded engine and collects messages until the parse ends or
// call_limit is reached.
t_outcome parse_all(t_grammar_engine &engine, std::u16string text, bool trim = false)
{
    engine.open_text(std::move(text));
    engine.set_trim_reductions(trim);
    t_outcome outcome;
    for (int calls = 0; calls < call_limit; ++calls) {
        const t_parse_message message = engine.parse();
        if (message == t_parse_message::reduction) {
            // The rule is read right after the reduction message, while current_reduction() still
            // refers to that reduction.
            outcome.reduced_rules.push_back(engine.current_reduction()->rule);
            continue;
        }
        // These messages are steps along the way; every other message ends the parse, whether it
        // is accept or an error.
        if (message == t_parse_message::token_read || message == t_parse_message::empty)
            continue;
        outcome.end = message;
        outcome.line = engine.current_line();
        outcome.token_text = engine.current_token().text;
        // Expected symbols are collected for every ending, accept included, so the error cases can
        // compare the whole list.
        for (const int symbol : engine.expected_symbols())
            outcome.expected.push_back(engine.symbol_name(symbol));
        return outcome;
    }
    // Reached only if call_limit messages pass with no ending; the returned outcome then keeps end
    // at empty.
    ADD_FAILURE() << "the parse did not end";
    return outcome;
}

t_outcome parse_with(const t_grammar_tables &tables, std::u16string text, bool trim = false)
{
    t_grammar_engine engine;
    // A failed load is a non-fatal expectation, so the parse still runs and the engine can answer
    // with not_loaded_error.
    EXPECT_TRUE(engine.load_tables(write_grammar_table(tables))) << engine.load_error();
    return parse_all(engine, std::move(text), trim);
}

// Makes CR and LF visible in failure messages. Every other UTF-16 unit is cut to a char, so only
// ASCII texts print as written.
std::string printable(const std::u16string &text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else
            out += char(c);
    }
    return out;
}

} // namespace

// The texts mix the three line end styles, blank lines, line comments, and block comments,
// including nested ones.
TEST(GrammarEngine, AcceptsSoundTexts)
{
    const char16_t *texts[] = {
        u"x = 1\r\n",
        u"x = 1\n",
        u"x = 1\r", // a lone CR ends a line too
        u"\n\n",
        u"x=y\r\n\r\nlong_name_2 = 42\r\n",
        u"\tx = 1 // what x is\r\n",
        u"// only a comment\n\n",
        u"/* before */ x = 1\n",
        u"x = /* inside */ 1\n",
        u"x = 1 /* over\r\nlines */\r\n",
        u"/* a /* nested */ comment */ x = 1\n",
        u"/* // a line comment inside a block one */ x = 1\n",
        u"/* */ x = 1\n/* $ is no token, but in a comment it need not be */\n",
    };
    for (const char16_t *text : texts)
        EXPECT_EQ(parse_with(toy::tables(), text).end, t_parse_message::accept) << printable(text);
}

TEST(GrammarEngine, ReportsEachReductionUnlessTrimmed)
{
    // Value ::= Number, Statement ::= ..., Line ::= Statement NewLine, then the chain rules
    // Lines ::= Line and Program ::= Lines, which trimming leaves out.
    EXPECT_EQ(parse_with(toy::tables(), u"x = 1\r\n").reduced_rules, (std::vector<int>{6, 5, 3, 2, 0}));
    EXPECT_EQ(parse_with(toy::tables(), u"x = 1\r\n", true).reduced_rules, (std::vector<int>{6, 5, 3}));
    // The second blank line reduces by rule 4, Line ::= NewLine, and rule 1 joins the lines;
    // trimming keeps rule 1.
    EXPECT_EQ(parse_with(toy::tables(), u"a = b\n\n", true).reduced_rules, (std::vector<int>{7, 5, 3, 4, 1}));
}

TEST(GrammarEngine, ReductionsHoldTheirTokens)
{
    t_grammar_engine engine;
    ASSERT_TRUE(engine.load_tables(write_grammar_table(toy::tables())));
    engine.open_text(u"\nname = 7\n");
    std::vector<t_reduction *> reductions;
    // Steps until accept. Any message other than token_read or reduction stops the test, because
    // the indexing below needs a complete parse.
    for (t_parse_message m = engine.parse(); m != t_parse_message::accept; m = engine.parse()) {
        ASSERT_TRUE(m == t_parse_message::token_read || m == t_parse_message::reduction) << int(m);
        if (m == t_parse_message::reduction)
            reductions.push_back(engine.current_reduction());
    }
    // Line ::= NewLine (on line 1), then Value ::= Number and Statement ::= ... on line 2.
    ASSERT_GE(reductions.size(), 4u);
    EXPECT_EQ(reductions[0]->rule, 4);
    EXPECT_EQ(reductions[0]->tokens.at(0).line, 1);
    EXPECT_EQ(reductions[2]->rule, 6);
    EXPECT_EQ(reductions[3]->rule, 5);
    // The Statement reduction holds three tokens: the identifier, the equals sign, and the Value
    // nonterminal built by reductions[2].
    const std::vector<t_token> &tokens = reductions[3]->tokens;
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].text, u"name");
    EXPECT_EQ(tokens[0].line, 2);
    EXPECT_EQ(tokens[1].symbol, toy::equals);
    EXPECT_EQ(tokens[2].symbol, toy::value);
    // A nonterminal token points at the reduction that built it, so the reductions form the parse
    // tree.
    EXPECT_EQ(tokens[2].reduction, reductions[2]);
    EXPECT_EQ(reductions[2]->tokens.at(0).text, u"7");
    // An ended parse keeps its answer.
    EXPECT_EQ(engine.parse(), t_parse_message::accept);
}

TEST(GrammarEngine, ReportsErrorsWithTheirLineTokenAndExpectedSymbols)
{
    struct Case
    {
        const char16_t *text;
        t_parse_message end;
        int line;
        std::u16string token;
        std::vector<std::u16string> expected;
    };
    const auto syntax = t_parse_message::syntax_error;
    const auto lexical = t_parse_message::lexical_error;
    const auto comment = t_parse_message::comment_error;
    const Case cases[] = {
        {u"x = \r\n", syntax, 1, u"\r\n", {u"Identifier", u"Number"}},
        {u"x 1\n", syntax, 1, u"1", {u"="}},
        {u"", syntax, 1, u"", {u"Identifier", u"NewLine"}},
        {u"x = 1", syntax, 1, u"", {u"NewLine"}},
        {u"x = 1\n=", syntax, 2, u"=", {u"EOF", u"Identifier", u"NewLine"}},
        {u"x = 1 */\n", syntax, 1, u"*/", {u"NewLine"}},
        {u"x = $\n", lexical, 1, u"$", {}},
        {u"x = 1\n/ 2\n", lexical, 2, u"/", {}},
        {u"x = 1\n*\n", lexical, 2, u"*", {}},
        {u"/* never closed\n", comment, 2, u"", {}},
        {u"x = 1\n/* a /* b */ still open */ /* \n", comment, 3, u"", {}},
        {u"x = 1\n/* a /* b */ still open\n\n", comment, 4, u"", {}},
        // Line numbers with CR LF, LF only, CR only, and after comments.
        {u"a = 1\r\nb = 2\r\nc = \r\n", syntax, 3, u"\r\n", {u"Identifier", u"Number"}},
        {u"a = 1\nb = 2\nc = \n", syntax, 3, u"\n", {u"Identifier", u"Number"}},
        {u"a = 1\rb = 2\rc = \r", syntax, 3, u"\r", {u"Identifier", u"Number"}},
        {u"\r\n\n\r\r\nx 1\n", syntax, 5, u"1", {u"="}},
        {u"/* 1\n2\r\n3 */ x = $\n", lexical, 3, u"$", {}},
        {u"// one\n// two\nx 1\n", syntax, 3, u"1", {u"="}},
    };
    for (const Case &c : cases) {
        const t_outcome outcome = parse_with(toy::tables(), c.text);
        // Labels any failure below with the printable form of the case's text.
        SCOPED_TRACE(printable(c.text));
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(outcome.token_text, c.token);
        EXPECT_EQ(outcome.expected, c.expected);
    }
}

TEST(GrammarEngine, FoldsLetterCaseOnlyForCaseInsensitiveGrammars)
{
    t_grammar_tables tables = toy::tables();
    // Identifiers may now start only with a lower-case letter, so "X" fails while the grammar is
    // case sensitive.
    tables.char_sets[toy::identifier_start_set].characters = u"_abcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(parse_with(tables, u"x = 1\n").end, t_parse_message::accept);
    const t_outcome outcome = parse_with(tables, u"X = 1\n");
    EXPECT_EQ(outcome.end, t_parse_message::lexical_error);
    EXPECT_EQ(outcome.token_text, u"X");
    // With case_sensitive off, "X" must match the lower-case set, and "x" must still be accepted.
    tables.parameters.case_sensitive = false;
    EXPECT_EQ(parse_with(tables, u"X = 1\n").end, t_parse_message::accept);
    EXPECT_EQ(parse_with(tables, u"x = 1\n").end, t_parse_message::accept);
}

TEST(GrammarEngine, AnswersNotLoadedWithoutATable)
{
    t_grammar_engine engine;
    engine.open_text(u"x = 1\n");
    EXPECT_EQ(engine.parse(), t_parse_message::not_loaded_error);

    // A table one byte short must fail to load. The engine stays unloaded afterwards and keeps
    // answering not_loaded_error.
    std::vector<std::uint8_t> bytes = write_grammar_table(toy::tables());
    bytes.resize(bytes.size() - 1);
    EXPECT_FALSE(engine.load_tables(bytes));
    EXPECT_FALSE(engine.load_error().empty());
    EXPECT_EQ(engine.parse(), t_parse_message::not_loaded_error);

    EXPECT_FALSE(engine.load_tables_file("/nonexistent/toy.cgt"));
    // A directory path must fail too. The message is checked after this last load attempt, so it
    // reflects the "/" attempt only.
    EXPECT_FALSE(engine.load_tables_file("/"));
    EXPECT_NE(engine.load_error().find("No grammar table file"), std::string::npos);
}

// Tables that read well but send the parser round in circles or nowhere: each parse must end
// with an internal error.
TEST(GrammarEngine, EndsInconsistentAndCyclicTablesWithAnInternalError)
{
    struct Case
    {
        const char *name;
        std::function<void(t_grammar_tables &)> spoil;
        const char16_t *text;
    };
    // Each case gets a name, a change to the toy tables, and a text that reaches the changed
    // action.
    const auto reduce = t_lalr_action_kind::reduce;
    const Case cases[] = {
        // <Program> reduced to itself for ever: no input is ever consumed.
        {"a reduction cycle", [](auto &t) { t.lalr_states[1].actions[0] = {toy::eof, reduce, 0}; }, u"x = 1\n"},
        // An empty rule whose goto leads back to the same state: the stack grows for ever.
        {"an empty rule cycle",
         [](auto &t) {
             // The toy grammar has rules 0 to 7, so this empty rule headed by Value becomes rule
             // 8.
             t.rules.push_back({toy::value, {}});
             // State 0 reduces by rule 8 on the end symbol, and its goto on Value below returns to
             // state 0, so nothing is ever consumed.
             t.lalr_states[0].actions.push_back({toy::eof, reduce, 8});
             t.lalr_states[0].actions.push_back({toy::value, t_lalr_action_kind::go_to, 0});
         },
         u""},
        // A shift of the end of the input, which the scanner gives again and again.
        {"shifting the end", [](auto &t) { t.lalr_states[0].actions.push_back({toy::eof, t_lalr_action_kind::shift, 0}); },
         u""},
        {"no goto after a reduction", [](auto &t) { t.lalr_states[9].actions.pop_back(); }, u"x = 1\n"},
        {"a goto on a terminal", [](auto &t) { t.lalr_states[6].actions[0].kind = t_lalr_action_kind::go_to; },
         u"x = 1\n"},
        {"a rule longer than the stack", [](auto &t) { t.lalr_states[0].actions[0] = {toy::identifier, reduce, 5}; },
         u"x = 1\n"},
    };
    for (const Case &c : cases) {
        // Both trim settings are run, because trimming changes how reductions pass through the
        // engine.
        for (const bool trim : {false, true}) {
            t_grammar_tables tables = toy::tables();
            c.spoil(tables);
            EXPECT_EQ(parse_with(tables, c.text, trim).end, t_parse_message::internal_error)
                << c.name << (trim ? " (trimmed)" : "");
        }
    }
}
