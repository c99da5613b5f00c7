/*
 * Maps a file name's extension to a parser kind and builds the matching language parser behind
 * TParser. parser_kind_of_file walks an ordered rule table. TParser keeps the source as lines and
 * rejoins them when execute() hands the text and kind to that parser.
 */
#include "parsers.h"

#include "tables/text_split.h"
#include "tables/utility_routines.h"
#include "b_plus_parser.h"
#include "basic_parser.h"
#include "c_parser.h"
#include "csharp_parser.h"
#include "j_parser.h"
#include "p_basic_parser.h"
#include "parsers_environment.h"
#include "pascal_parser.h"
#include "wiring_parser.h"

namespace {

// How a rule compares: against the upper-cased or lower-cased extension, in exact case, or by the
// BASIC source test on the whole name.
enum class t_extension_test { upper, lower, exact, basic };

struct t_extension_rule
{
    t_extension_test test;
    const char *extension;
    int kind;
};

// In this order; the first rule that matches decides.
const t_extension_rule extension_rules[] = {
    {t_extension_test::upper, ".PAS", 1},  {t_extension_test::lower, ".old", 0},  {t_extension_test::basic, "", 8},
    {t_extension_test::upper, ".JAVA", 3}, {t_extension_test::exact, ".S", 7},    {t_extension_test::exact, ".c", 5},
    {t_extension_test::exact, ".C", 4},    {t_extension_test::upper, ".CS", 4},   {t_extension_test::upper, ".PDE", 5},
    {t_extension_test::upper, ".INO", 5},  {t_extension_test::upper, ".CPP", 2},  {t_extension_test::upper, ".C++", 2},
    {t_extension_test::upper, ".H", 5},    {t_extension_test::upper, ".BS2", 6},
};

bool matches(const t_extension_rule &rule, const QString &file_name, const QString &extension)
{
    const QLatin1String wanted(rule.extension);
    switch (rule.test) {
    case t_extension_test::upper:
        // Upper-casing lets ".pas" and ".Pas" match ".PAS".
        return extension.toUpper() == wanted;
    case t_extension_test::lower:
        return extension.toLower() == wanted;
    case t_extension_test::exact:
        return extension == wanted;
    case t_extension_test::basic:
        // Ignores the extension; is_basic_source_file decides from the whole name.
        return is_basic_source_file(file_name);
    }
    return false;
}

std::unique_ptr<TBaseParser> create_language_parser(int kind, const QString &file_name)
{
    // Kind 7 has no case here, so a ".S" file raises t_error when TParser is constructed.
    switch (kind) {
    case 0: return std::make_unique<TBasicParser>();
    case 1: return std::make_unique<TPascalParser>();
    case 2: return std::make_unique<TCParser>();
    case 3: return std::make_unique<TJParser>();
    case 4: return std::make_unique<TCSharpParser>();
    case 5: return std::make_unique<TWiringParser>();
    case 6: return std::make_unique<T_P_Basic_Parser>();
    case 8: return std::make_unique<t_b_plus_parser>();
    default: throw t_error(QStringLiteral("Unknown File Type: '") + file_name + QLatin1Char('\''));
    }
}

} // namespace

int parser_kind_of_file(const QString &file_name)
{
    // The extension keeps its dot, so "a.b.cpp" gives ".cpp"; a name without a dot gives an empty
    // extension, which only the BASIC test can match.
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : file_name.mid(dot);
    // The first match decides. ".c" gives kind 5 and ".C" gives kind 4, both by exact rules, and
    // any name the BASIC test accepts gets kind 8 unless it ends in ".PAS" or ".old".
    for (const t_extension_rule &rule : extension_rules) {
        if (matches(rule, file_name, extension))
            return rule.kind;
    }
    throw t_error(QStringLiteral("Unsupported filetype [") + file_name + QLatin1Char(']'));
}

// Members are set in declaration order, so m_kind is ready before create_language_parser reads it.
TParser::TParser(const QString &file_name, const QString &text)
    : m_kind(parser_kind_of_file(file_name))
    , m_source_lines(split_lines(text))
    , m_language_parser(create_language_parser(m_kind, file_name))
{}

TParser::~TParser() = default;

void TParser::set_file_name(const QString &name)
{
    m_language_parser->file_name = name;
}

void TParser::set_on_message(t_parser_message_event event)
{
    m_language_parser->on_message = std::move(event);
}

void TParser::set_expected_only(bool expected_only)
{
    m_expected_only = expected_only;
}

bool TParser::execute()
{
    // Copied at execute time, so set_expected_only may be called at any point before this.
    m_language_parser->expected_only = m_expected_only;
    QString text;
    // Each line, the last included, gets "\r\n", so the text handed on ends with a line break.
    for (const QString &line : m_source_lines)
        text += line + QStringLiteral("\r\n");
    return m_language_parser->execute(text, m_kind);
}
