#pragma once

#include <QByteArrayView>
#include <QFont>

#include <Qsci/qscilexercustom.h>

// The highlighter of BASIC and B++ sources: "//" and "/* */" comments, preprocessor lines
// (a "#" first on the line) in a dotted frame, strings in double quotes, numbers, and words
// told apart by the lists of keywords, constants and object words, matched ignoring case.
// A lexer serves one editor at a time.
class t_basic_lexer : public QsciLexerCustom
{
    Q_OBJECT

public:
    enum style {
        Default,
        Comment,
        Identifier,
        Keyword,
        Constant,
        ObjectWord,
        Number,
        Preprocessor,
        String,
        Symbol,
    };

    // The indicator that frames preprocessor lines.
    static constexpr int frame_indicator = 8;

    // `font` is the face of every style; keywords take it in bold.
    explicit t_basic_lexer(const QFont &font, QObject *parent = nullptr);

    // The style of a word made of identifier characters: a constant, an object word, a
    // keyword, or a plain identifier.
    static style word_style(QByteArrayView word);

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void setEditor(QsciScintilla *editor) override;
    void styleText(int start, int end) override;

private:
    // Styles one line (with its line end) starting at document position `position`; answers
    // whether a block comment is still open at its end.
    bool style_line(const char *text, int length, int position, bool in_block_comment);
    void frame(int position, int length);

    QFont m_font;
};
