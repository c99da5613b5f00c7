#include "toy_grammar.h"

namespace toy {

namespace {

constexpr auto shift = t_lalr_action_kind::shift;
constexpr auto reduce = t_lalr_action_kind::reduce;
constexpr auto go_to = t_lalr_action_kind::go_to;
constexpr auto accept = t_lalr_action_kind::accept;

const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
const std::u16string digits = u"0123456789";

// The reduction of `rule` on each lookahead that may follow a <Line> or <Lines>.
std::vector<t_lalr_action> reduce_at_line_end(int rule)
{
    return {{eof, reduce, rule}, {identifier, reduce, rule}, {new_line, reduce, rule}};
}

} // namespace

t_grammar_tables tables()
{
    t_grammar_tables t;
    t.parameters = {u"Toy", u"1.0", u"Tests", u"Assignments, one a line", true, program};
    t.symbols = {
        {u"EOF", t_symbol_kind::end},
        {u"Error", t_symbol_kind::error},
        {u"Whitespace", t_symbol_kind::whitespace},
        {u"Comment End", t_symbol_kind::comment_end},
        {u"Comment Line", t_symbol_kind::comment_line},
        {u"Comment Start", t_symbol_kind::comment_start},
        {u"=", t_symbol_kind::terminal},
        {u"Identifier", t_symbol_kind::terminal},
        {u"NewLine", t_symbol_kind::terminal},
        {u"Number", t_symbol_kind::terminal},
        {u"Line", t_symbol_kind::nonterminal},
        {u"Lines", t_symbol_kind::nonterminal},
        {u"Program", t_symbol_kind::nonterminal},
        {u"Statement", t_symbol_kind::nonterminal},
        {u"Value", t_symbol_kind::nonterminal},
    };
    // Sorted by character code, as a reader keeps them.
    t.char_sets = {
        {letters}, // 0: first letter of an identifier
        {digits}, // 1
        {u"\t "}, // 2
        {u"\r"}, // 3
        {u"\n"}, // 4
        {u"="}, // 5
        {u"/"}, // 6
        {u"*"}, // 7
        {digits + letters}, // 8: the rest of an identifier
    };
    t.rules = {
        {program, {lines}}, // 0
        {lines, {lines, line}}, // 1
        {lines, {line}}, // 2
        {line, {statement, new_line}}, // 3
        {line, {new_line}}, // 4
        {statement, {identifier, equals, value}}, // 5
        {value, {number}}, // 6
        {value, {identifier}}, // 7
    };
    t.dfa_states = {
        {-1, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}}, // 0: start
        {identifier, {{8, 1}}}, // 1
        {number, {{1, 2}}}, // 2
        {whitespace, {{2, 3}}}, // 3
        {new_line, {{4, 5}}}, // 4: CR
        {new_line, {}}, // 5: LF or CR LF
        {equals, {}}, // 6
        {-1, {{6, 9}, {7, 10}}}, // 7: "/"
        {-1, {{6, 11}}}, // 8: "*"
        {comment_line, {}}, // 9: "//"
        {comment_start, {}}, // 10: "/*"
        {comment_end, {}}, // 11: "*/"
    };
    t.lalr_states = {
        {{{identifier, shift, 6}, {new_line, shift, 5}, {line, go_to, 3}, {lines, go_to, 2}, {program, go_to, 1},
          {statement, go_to, 4}}}, // 0
        {{{eof, accept, 0}}}, // 1: <Program> .
        {{{eof, reduce, 0}, {identifier, shift, 6}, {new_line, shift, 5}, {line, go_to, 7},
          {statement, go_to, 4}}}, // 2: <Program> ::= <Lines> . | <Lines> ::= <Lines> . <Line>
        {reduce_at_line_end(2)}, // 3: <Lines> ::= <Line> .
        {{{new_line, shift, 8}}}, // 4: <Line> ::= <Statement> . NewLine
        {reduce_at_line_end(4)}, // 5: <Line> ::= NewLine .
        {{{equals, shift, 9}}}, // 6: <Statement> ::= Identifier . '=' <Value>
        {reduce_at_line_end(1)}, // 7: <Lines> ::= <Lines> <Line> .
        {reduce_at_line_end(3)}, // 8: <Line> ::= <Statement> NewLine .
        {{{identifier, shift, 12}, {number, shift, 11}, {value, go_to, 10}}}, // 9: ... '=' . <Value>
        {{{new_line, reduce, 5}}}, // 10: <Statement> ::= Identifier '=' <Value> .
        {{{new_line, reduce, 6}}}, // 11: <Value> ::= Number .
        {{{new_line, reduce, 7}}}, // 12: <Value> ::= Identifier .
    };
    t.dfa_initial = 0;
    t.lalr_initial = 0;
    return t;
}

} // namespace toy
