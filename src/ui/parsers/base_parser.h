#pragma once

#include <QString>

#include <functional>

class t_grammar_engine;

// Receives the outcome of a check: a text, the file it concerns, a line (0: none) and a level
// (0 success, 2 error).
using t_parser_message_event = std::function<void(const QString &text, const QString &file_name, int line, int level)>;

// Base of the language parsers: parses a whole text with the grammar table of its kind and
// reports the outcome as exactly one message.
class TBaseParser
{
public:
    virtual ~TBaseParser();
    TBaseParser(const TBaseParser &) = delete;
    TBaseParser &operator=(const TBaseParser &) = delete;

    QString file_name; // reported with every message
    t_parser_message_event on_message;
    bool expected_only = false; // syntax errors name only what was expected
    bool trim_reductions = false;

    // True when the grammar of `kind` accepts `text`. Reads the grammar table afresh.
    bool execute(const QString &text, int kind);

    // Called for each reduction of the parse.
    virtual void on_reduction(t_grammar_engine &engine);

protected:
    explicit TBaseParser(bool trim);

private:
    void report(const QString &text, const QString &file, int line, int level) const;
};

// The grammar table file of a parser kind; empty for the kinds that have none.
QString grammar_table_file_of_kind(int kind);
