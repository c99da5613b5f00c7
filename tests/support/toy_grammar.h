#pragma once

#include "ui/parsers/grammar_tables.h"

// A small line-based grammar, its DFA and LALR tables built by hand:
//
//   <Program>   ::= <Lines>
//   <Lines>     ::= <Lines> <Line> | <Line>
//   <Line>      ::= <Statement> NewLine | NewLine
//   <Statement> ::= Identifier '=' <Value>
//   <Value>     ::= Number | Identifier
//
// Identifier = {Letter or _}{Letter, digit or _}*, Number = {Digit}+, NewLine = CR LF | LF | CR,
// blanks and tabs are whitespace, "//" starts a line comment, "/*" ... "*/" a block comment.
namespace toy {

enum symbol {
    eof = 0,
    error = 1,
    whitespace = 2,
    comment_end = 3,
    comment_line = 4,
    comment_start = 5,
    equals = 6,
    identifier = 7,
    new_line = 8,
    number = 9,
    line = 10,
    lines = 11,
    program = 12,
    statement = 13,
    value = 14,
};

// Index of the character set of the first letter of an identifier.
inline constexpr int identifier_start_set = 0;

t_grammar_tables tables();

} // namespace toy
