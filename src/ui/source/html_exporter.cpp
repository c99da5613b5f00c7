/*
 * Turns the editor's styled text into an HTML page. Scintilla is first asked to style the whole
 * text, and the character and style byte pairs are then read back. Consecutive bytes of one style
 * are grouped into runs. Each run is decoded as UTF-8, escaped and wrapped in a span whose CSS
 * comes from the lexer's style.
 */
#include "html_exporter.h"

#include <QStringList>

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

namespace {

bool is_continuation_byte(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; for example, "é" is C3 A9, and A9 & C0 =
    // 80.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The CSS of a style: its colour and the font's weight, slant and underline.
QString style_css(const QsciScintilla &editor, int style)
{
    const QsciLexer *lexer = editor.lexer();
    // Without a lexer every style gets the editor's own colour and nothing else.
    const QColor color = lexer ? lexer->color(style) : editor.color();
    QString css = QStringLiteral("color: ") + color.name();
    if (!lexer)
        return css;
    const QFont font = lexer->font(style);
    if (font.bold())
        css += QStringLiteral("; font-weight: bold");
    if (font.italic())
        css += QStringLiteral("; font-style: italic");
    if (font.underline())
        css += QStringLiteral("; text-decoration: underline");
    return css;
}

QString font_family(const QsciScintilla &editor)
{
    const QsciLexer *lexer = editor.lexer();
    return (lexer ? lexer->font(lexer->defaultStyle()) : editor.font()).family();
}

} // namespace

QString editor_text_as_html(QsciScintilla &editor)
{
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Styling from 0 to the end (-1) first makes the style bytes read next current for the whole
    // text.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // Character and style byte, one pair per byte of the text, and two closing zeros.
    QByteArray cells(int(2 * length + 2), '\0');
    editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0L, length, cells.data());

    QString body;
    QByteArray run;
    int run_style = -1;
    const auto close_run = [&]() {
        if (!run.isEmpty())
            body += QStringLiteral("<span style=\"") + style_css(editor, run_style) + QStringLiteral("\">")
                    + QString::fromUtf8(run).toHtmlEscaped() + QStringLiteral("</span>");
        run.clear();
    };
    for (long i = 0; i < length; ++i) {
        char c = cells[int(2 * i)];
        if (c == '\r') {
            // For the text a CR LF b, the CR at index 1 is skipped and the LF at index 2 ends the
            // line with its own style; a CR with no LF after it becomes LF.
            if (i + 1 < length && cells[int(2 * i + 2)] == '\n')
                continue; // CR LF ends a line as LF
            c = '\n';
        }
        const int style = static_cast<unsigned char>(cells[int(2 * i + 1)]);
        // A character whose bytes were styled apart stays whole in the run of its first byte.
        if (style != run_style && !is_continuation_byte(c)) {
            close_run();
            run_style = style;
        }
        run += c;
    }
    // No style change follows the last run, so it is closed here.
    close_run();

    // The empty last item makes the joined page end with a newline.
    const QStringList page = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"),
        QStringLiteral("<title>Untitled</title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<pre><code><font size=\"3\" face=\"") + font_family(editor).toHtmlEscaped()
            + QStringLiteral("\">") + body + QStringLiteral("</font></code></pre>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
        QString(),
    };
    return page.join(QLatin1Char('\n'));
}
