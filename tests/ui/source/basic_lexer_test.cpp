/*
 * Tests the Basic lexer made by the editor settings by loading text into a QsciScintilla editor,
 * forcing it to style the whole document, and reading back the style and frame indicator at a
 * token's first byte. The fixture owns the editor and the lexer pointer; show and colourise must
 * run before any style_of or framed call reads styles. The tests cover the style of each token
 * kind, the case-insensitive word lists, restyling when a block comment is opened and closed, and
 * the lexer's colours and fonts.
 */
#include "ui/source/basic_lexer.h"
#include "ui/source/editor_settings.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

class BasicLexer : public ::testing::Test
{
protected:
    // The lexer is created with the editor as its parent and is then installed as the editor's
    // lexer.
    BasicLexer()
        : lexer(data_module_editor_settings().create_syn_basic_white(&editor))
    {
        editor.setLexer(lexer);
    }

    void show(const QString &text)
    {
        editor.setText(text);
        colourise();
    }

    // Scintilla styles text lazily, so SCI_COLOURISE from 0 to -1 styles the whole document before
    // any style is read.
    void colourise() { editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L); }

    // The style of the first byte of the `occurrence`-th `token` in the (ASCII) text.
    int style_of(const char *token, int occurrence = 1)
    {
        // Scintilla positions are byte offsets, so the search runs over the UTF-8 bytes; with
        // ASCII text these match character offsets.
        const QByteArray text = editor.text().toUtf8();
        qsizetype at = -1;
        // Each search starts one byte past the previous hit; for occurrence 2 of "=", the first
        // pass finds the first "=" and the second pass finds the next one.
        for (int i = 0; i < occurrence; ++i)
            at = text.indexOf(token, at + 1);
        EXPECT_GE(at, 0) << token;
        return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
    }

    bool framed(const char *token)
    {
        // Only the first occurrence is checked, and a non-zero indicator value at its first byte
        // counts as framed.
        const qsizetype at = editor.text().toUtf8().indexOf(token);
        return editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, t_basic_lexer::frame_indicator, long(at))
               != 0;
    }

    QsciScintilla editor;
    QsciLexer *lexer;
};

} // namespace

TEST_F(BasicLexer, StylesEachKindOfToken)
{
    show(QStringLiteral("Dim count As Byte = 0x1F + 2.5 // done\r\n"
                        "  # include \"io.bh\"\r\n"
                        "x = \"C:\\dir\\\" + path ; TRUE false dimension Word16 refer_to\r\n"
                        "/* one\r\n"
                        "two */ y = 1 /**/ z\r\n"
                        "q = a#b\r\n"));
    struct Case
    {
        const char *token;
        int occurrence;
        int style;
    };
    const Case cases[] = {
        {"Dim", 1, t_basic_lexer::Keyword},
        {"count", 1, t_basic_lexer::Identifier},
        {"As", 1, t_basic_lexer::Keyword},
        {"Byte", 1, t_basic_lexer::Keyword},
        {"=", 1, t_basic_lexer::Symbol},
        {"0x1F", 1, t_basic_lexer::Number},
        {"2.5", 1, t_basic_lexer::Number},
        {"+", 1, t_basic_lexer::Symbol},
        {"// done", 1, t_basic_lexer::Comment},
        {"  #", 1, t_basic_lexer::Default},
        {"# include", 1, t_basic_lexer::Preprocessor},
        {"io.bh", 1, t_basic_lexer::Preprocessor},
        // Only a double quote ends a string: a backslash is an ordinary character in it.
        {"\"C:", 1, t_basic_lexer::String},
        {"dir", 1, t_basic_lexer::String},
        {"\\\" +", 1, t_basic_lexer::String},
        {"+ path", 1, t_basic_lexer::Symbol},
        {"path", 1, t_basic_lexer::Identifier},
        {";", 1, t_basic_lexer::Symbol},
        {"TRUE", 1, t_basic_lexer::Constant},
        {"false", 1, t_basic_lexer::Constant},
        {"dimension", 1, t_basic_lexer::Identifier},
        {"Word16", 1, t_basic_lexer::Keyword},
        {"refer_to", 1, t_basic_lexer::ObjectWord},
        {"/* one", 1, t_basic_lexer::Comment},
        {"two */", 1, t_basic_lexer::Comment},
        {"*/ y", 1, t_basic_lexer::Comment},
        {"y = 1", 1, t_basic_lexer::Identifier},
        {"/**/", 1, t_basic_lexer::Comment},
        {"z", 1, t_basic_lexer::Identifier},
        {"#b", 1, t_basic_lexer::Symbol},
    };
    for (const Case &c : cases)
        EXPECT_EQ(style_of(c.token, c.occurrence), c.style) << c.token;
    // Only the preprocessor line carries the frame, and a "#" inside a line stays a symbol without
    // one.
    EXPECT_TRUE(framed("include"));
    EXPECT_FALSE(framed("Dim"));
    EXPECT_FALSE(framed("#b"));
}

TEST_F(BasicLexer, EveryListedWordIsMatchedIgnoringCase)
{
    // The mixed-case spellings show that matching ignores case; word_style is static and needs no
    // editor.
    for (const char *word : {"__ASM__", "dim_task_data_as", "Make_Function_Pointer", "xor_eq", "WEAK_LINK", "comment"})
        EXPECT_EQ(t_basic_lexer::word_style(word), t_basic_lexer::Keyword) << word;
    for (const char *word : {"True", "FALSE"})
        EXPECT_EQ(t_basic_lexer::word_style(word), t_basic_lexer::Constant) << word;
    for (const char *word : {"address_of", "LREF", "Point_To", "RREF", "VALUE_AT"})
        EXPECT_EQ(t_basic_lexer::word_style(word), t_basic_lexer::ObjectWord) << word;
    // Words that only look like listed words, such as one with an extra S or an unlisted type, are
    // plain identifiers.
    for (const char *word : {"DIMS", "INTEGER", "PRINT", "_", "WORD8"})
        EXPECT_EQ(t_basic_lexer::word_style(word), t_basic_lexer::Identifier) << word;
}

TEST_F(BasicLexer, OpeningAndClosingACommentRestylesTheLinesAfterIt)
{
    show(QStringLiteral("x = 1\r\ny = 2\r\n#define z\r\n"));
    editor.insertAt(QStringLiteral("/* "), 0, 0);
    colourise();
    EXPECT_EQ(style_of("y"), t_basic_lexer::Comment);
    EXPECT_EQ(style_of("#define"), t_basic_lexer::Comment);
    EXPECT_FALSE(framed("#define"));

    editor.insertAt(QStringLiteral("*/"), 1, 5);
    colourise();
    EXPECT_EQ(style_of("y"), t_basic_lexer::Comment);
    EXPECT_EQ(style_of("#define"), t_basic_lexer::Preprocessor);
    EXPECT_TRUE(framed("#define"));
}

TEST_F(BasicLexer, KeywordsAndIdentifiersAreOrangeAndOnlyKeywordsBold)
{
    // The colour is RGB 255, 128, 64, which both keywords and identifiers share.
    const QColor orange(255, 128, 64);
    EXPECT_EQ(lexer->color(t_basic_lexer::Keyword), orange);
    EXPECT_EQ(lexer->color(t_basic_lexer::Identifier), orange);
    EXPECT_TRUE(lexer->font(t_basic_lexer::Keyword).bold());
    EXPECT_FALSE(lexer->font(t_basic_lexer::Identifier).bold());
    EXPECT_FALSE(lexer->font(t_basic_lexer::Comment).italic()) << "comments are plain";
    EXPECT_TRUE(lexer->font(t_basic_lexer::ObjectWord).underline());
}
