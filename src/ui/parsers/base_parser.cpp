/*
 * Runs a whole text through a fresh grammar engine loaded with the table for a parser kind. It
 * keeps stepping the engine until it accepts or fails, and turns that outcome into one message for
 * on_message. Subclasses choose trimming in their constructor and may override on_reduction to see
 * each reduction as it happens.
 */
#include "base_parser.h"

#include "grammar_engine.h"
#include "parsers_environment.h"

#include <QFile>

namespace {

constexpr int level_ok = 0;
constexpr int level_error = 2;

QString token_name(const t_token &token)
{
    // A two-character token that starts with a carriage return is reported as End-Of-Line instead
    // of its raw characters.
    if (token.text.size() == 2 && token.text.front() == u'\r')
        return QStringLiteral("End-Of-Line");
    return QString::fromStdU16String(token.text);
}

QString expected_list(const t_grammar_engine &engine)
{
    // Names are joined with single spaces and the leading space is trimmed, so no expected symbols
    // gives an empty list.
    QString list;
    for (const int symbol : engine.expected_symbols())
        list += QLatin1Char(' ') + QString::fromStdU16String(engine.symbol_name(symbol));
    return list.trimmed();
}

QString error_text(const t_grammar_engine &engine, t_parse_message message, bool expected_only)
{
    switch (message) {
    case t_parse_message::lexical_error:
        return QStringLiteral("Lexical Error: Cannot recognize token: ") + QString::fromStdU16String(engine.current_token().text);
    case t_parse_message::syntax_error:
        // With expected_only the offending token is left out, leaving just the expected names.
        if (expected_only)
            return QStringLiteral("Expected: ") + expected_list(engine);
        return QStringLiteral("Syntax Error: '") + token_name(engine.current_token()) + QStringLiteral("' Expected: ")
            + expected_list(engine);
    case t_parse_message::comment_error:
        return QStringLiteral("Syntax Error: Unexpected end of file.");
    // Every other ending, including not_loaded_error and internal_error, gets this generic text.
    default:
        return QStringLiteral("Internal Parser error! Aborting!");
    }
}

} // namespace

TBaseParser::TBaseParser(bool trim)
    : trim_reductions(trim)
{}

TBaseParser::~TBaseParser() = default;

void TBaseParser::on_reduction(t_grammar_engine &) {}

bool TBaseParser::execute(const QString &text, int kind)
{
    // A new engine per call, so the table file is read again every time and nothing carries over
    // between texts.
    t_grammar_engine engine;
    const QString table_file = grammar_tables_folder() + grammar_table_file_of_kind(kind);
    // Covers a missing, unreadable or malformed table, and a kind with no table name; this message
    // carries no file and no line.
    if (!engine.load_tables_file(QFile::encodeName(table_file).toStdString())) {
        report(QStringLiteral("Grammar could not be loaded!"), QString(), 0, level_error);
        return false;
    }
    engine.open_text(text.toStdU16String());
    engine.set_trim_reductions(trim_reductions);
    // Each parse() call returns at a token, a reduction or an ending, so the loop keeps calling it
    // until accept or an error.
    for (;;) {
        const t_parse_message message = engine.parse();
        switch (message) {
        case t_parse_message::empty:
        case t_parse_message::token_read:
            continue;
        case t_parse_message::reduction:
            // The reduction is stamped with the line of the last token read before on_reduction
            // sees it.
            engine.current_reduction()->line = engine.current_line();
            if (!expected_only)
                on_reduction(engine);
            continue;
        case t_parse_message::accept:
            report(QStringLiteral("OK"), file_name, 0, level_ok);
            return true;
        default:
            // The error line is the line of the last token the engine read.
            report(error_text(engine, message, expected_only), file_name, engine.current_line(), level_error);
            return false;
        }
    }
}

void TBaseParser::report(const QString &text, const QString &file, int line, int level) const
{
    // Without a handler the message is dropped, and only the return value of execute tells the
    // outcome.
    if (on_message)
        on_message(text, file, line, level);
}

QString grammar_table_file_of_kind(int kind)
{
    // Only kinds 0 and 8 name a table.
    switch (kind) {
    case 0:
        return QStringLiteral("c_basic_2014.cgt");
    case 8:
        return QStringLiteral("b++.cgt");
    default:
        return QString(); // the folder itself, which never loads
    }
}
