#include "editor_settings.h"

#include "basic_lexer.h"
#include "highlight_colors.h"

#include "tables/utility_routines.h"
#include "ui/common/fixed_pitch_font.h"

#include <Qsci/qscilexercpp.h>

#include <utility>

namespace {

using namespace highlight_color;

// The colours of the C-family highlighter by style; any style not named stays black.
const std::pair<int, QColor> c_family_colors[] = {
    {QsciLexerCPP::Comment, green},
    {QsciLexerCPP::CommentLine, green},
    {QsciLexerCPP::CommentDoc, green},
    {QsciLexerCPP::CommentLineDoc, green},
    {QsciLexerCPP::CommentDocKeyword, green},
    {QsciLexerCPP::CommentDocKeywordError, green},
    {QsciLexerCPP::PreProcessorComment, green},
    {QsciLexerCPP::PreProcessorCommentLineDoc, green},
    {QsciLexerCPP::PreProcessor, olive},
    {QsciLexerCPP::Identifier, navy},
    {QsciLexerCPP::UnclosedString, red},
    {QsciLexerCPP::Keyword, blue},
    {QsciLexerCPP::KeywordSet2, blue},
    {QsciLexerCPP::GlobalClass, blue},
    {QsciLexerCPP::Number, fuchsia},
    {QsciLexerCPP::DoubleQuotedString, teal},
    {QsciLexerCPP::SingleQuotedString, teal},
    {QsciLexerCPP::RawString, teal},
    {QsciLexerCPP::VerbatimString, teal},
    {QsciLexerCPP::TripleQuotedVerbatimString, teal},
    {QsciLexerCPP::HashQuotedString, teal},
    {QsciLexerCPP::EscapeSequence, teal},
    {QsciLexerCPP::Operator, blue},
};

} // namespace

TDataModule2::TDataModule2()
    : m_font(fixed_pitch_font(QStringLiteral("Courier New")))
{
    // The system's fixed face by name where Courier New is missing: the editor measures and
    // draws each style with the family it is given, and a substituted family spaces the text
    // unevenly.
    m_font.setPointSize(10);
}

QsciLexer *TDataModule2::create_syn_basic_white(QObject *parent) const
{
    return new t_basic_lexer(m_font, parent);
}

QsciLexer *TDataModule2::create_SynCppSyn1(QObject *parent) const
{
    auto *lexer = new QsciLexerCPP(parent);
    lexer->setFont(m_font, -1);
    lexer->setColor(Qt::black, -1);
    for (const auto &[style, color] : c_family_colors)
        lexer->setColor(color, style);
    return lexer;
}

QsciLexer *TDataModule2::create_highlighter_for(const QString &file_name, QObject *parent) const
{
    return is_basic_source_file(file_name) ? create_syn_basic_white(parent) : create_SynCppSyn1(parent);
}

TDataModule2 &data_module_editor_settings()
{
    static TDataModule2 module;
    return module;
}
