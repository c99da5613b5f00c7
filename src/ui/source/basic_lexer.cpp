/*
 * Gives QScintilla a custom lexer for a BASIC dialect. styleText fetches the requested text,
 * splits it into lines and styles each line with style_line. style_line classifies comments,
 * strings, numbers, words and symbols and returns whether a block comment is still open. That flag
 * is stored as the Scintilla line state, so a later restyle that starts mid-document knows whether
 * its first line begins inside a comment. Preprocessor lines, whose first non-blank byte is '#',
 * are also boxed with a dotted indicator; setEditor sets the indicator up, and styleText clears it
 * over each restyled range. Words are classed case-insensitively through three sets, with
 * constants checked first.
 */
#include "basic_lexer.h"

#include "highlight_colors.h"
#include "ui/common/form_style.h"

#include <QSet>

#include <Qsci/qsciscintilla.h>

namespace {

constexpr long in_block_comment_state = 1;

// The orange of identifiers and keywords, a colour value in blue-green-red order.
constexpr quint32 orange_bgr = 4227327;

using namespace highlight_color;

// Duplicate words collapse into one entry.
QSet<QByteArray> word_set(std::initializer_list<const char *> words)
{
    QSet<QByteArray> set;
    for (const char *word : words)
        set.insert(QByteArray(word));
    return set;
}

// The set is built once, on first use. FALSE and TRUE are also listed here, but word_style checks
// the constants first, so they never get the keyword style.
const QSet<QByteArray> &keywords_set()
{
    static const QSet<QByteArray> set = word_set({
        "__ASM__", "__ATTRIBUTE__", "ALIAS", "AND", "AND_EQ", "ARRAY_COUNT", "AS", "BASETYPE",
        "BEGIN_BLOCK", "BITAND", "BITOR", "BITXOR", "BOOL", "BOOLEAN", "BREAK", "BYTE",
        "C_HEADER_BEGIN", "C_HEADER_END", "CASE", "CATCH", "CHAR", "CIN", "CLASS", "COMMENT", "CONST",
        "CONSTRUCTOR", "CONTINUE", "CONVERSION", "COUT", "CSPACE", "DEBUG", "DEBUG_ARRAY",
        "DEBUG_BITFIELD", "DEBUG_MEMBER", "DEFAULT", "DELETE", "DESTRUCTOR", "DIM", "DIM_TASK_DATA_AS",
        "DO", "ELEMENTS", "ELSE", "END_BLOCK", "ENDCASE", "ENUM", "EXPLICIT", "EXTERN", "FALSE",
        "FASTBYTE", "FASTINTEGER16", "FASTINTEGER32", "FASTINTEGER64", "FASTINTEGER8", "FASTWORD16",
        "FASTWORD32", "FASTWORD64", "FLOAT", "FLOAT2", "FLOAT4", "FN", "FOR", "FRIEND", "FUNCN",
        "GOTO", "HERE", "IF", "IMPLICIT", "INCLUDE", "INHERIT", "INITLIST", "INLINE", "INTEGER16",
        "INTEGER32", "INTEGER64", "INTEGER8", "ISDEFAULT", "ISDELETE", "ISPURE", "LEASTBYTE",
        "LEASTINTEGER16", "LEASTINTEGER32", "LEASTINTEGER64", "LEASTINTEGER8", "LEASTWORD16",
        "LEASTWORD32", "LEASTWORD64", "LET", "MAKE_FUNCTION_POINTER", "MULTI_TASK", "MUTABLE",
        "NAMESPACE", "NEW", "NEWTYPE", "NOPARAMS", "NORESET", "NOT", "OPERATOR", "OR", "OR_EQ",
        "PBOOL", "PBYTE", "PCHAR", "PDOUBLE", "PFASTBYTE", "PFASTINTEGER16", "PFASTINTEGER32",
        "PFASTINTEGER64", "PFASTINTEGER8", "PFASTWORD16", "PFASTWORD32", "PFASTWORD64", "PFLOAT",
        "PFLOAT2", "PFLOAT4", "PINTEGER16", "PINTEGER32", "PINTEGER64", "PINTEGER8", "PLEASTBYTE",
        "PLEASTINTEGER16", "PLEASTINTEGER32", "PLEASTINTEGER64", "PLEASTINTEGER8", "PLEASTWORD16",
        "PLEASTWORD32", "PLEASTWORD64", "PRIVATE", "PROTECTED", "PTARGETINT", "PUBLIC", "PUTARGETINT",
        "PWIDECHAR", "PWORD16", "PWORD32", "PWORD64", "RBYTE", "RETURN", "RINTEGER16", "RINTEGER32",
        "RINTEGER8", "RTARGETINT", "RWIDECHAR", "RWORD16", "RWORD32", "RWORD64", "SCOPED_ENUM",
        "SHARED", "SIZEOF", "STATIC", "STRUCTURE", "SUBROUTINE", "SWITCH", "SYSTEM_LOOP",
        "SYSTEM_LOOP_STATUS", "SYSTEM_SETUP", "SYSTEM_SETUP_STATUS", "T_GENERIC_POINTER",
        "T_STRING_CONSTANT", "TARGETINT", "THEN", "THROW", "TRUE", "TRY", "TYPEDEF", "TYPEID",
        "TYPEOF", "UNHIDE", "UNION", "UNSHARED", "USING", "UTARGETINT", "VIRTUAL", "VOID", "VOLATILE",
        "WEAK_LINK", "WHILE", "WIDECHAR", "WORD16", "WORD32", "WORD64", "XOR", "XOR_EQ",
    });
    return set;
}

const QSet<QByteArray> &constants_set()
{
    static const QSet<QByteArray> set = word_set({"FALSE", "TRUE"});
    return set;
}

const QSet<QByteArray> &object_words_set()
{
    static const QSet<QByteArray> set =
        word_set({"ADDRESS_OF", "LREF", "POINT_TO", "REFER_TO", "RREF", "VALUE_AT"});
    return set;
}

// The test is ASCII only: a byte of a multibyte UTF-8 character is neither letter, digit nor
// blank, so it is styled as a one-byte symbol.
bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c)
{
    return is_letter(c) || is_digit(c);
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// The length of the line that starts at `text`, its line end ("\r\n", "\n" or "\r") included.
int line_length(const char *text, int length)
{
    int i = 0;
    while (i < length && !is_line_end(text[i]))
        ++i;
    // A "\r\n" pair counts as one line end: "ab\r\ncd" gives 4. A lone "\r" or "\n" also ends a
    // line.
    if (i < length && text[i] == '\r')
        ++i;
    if (i < length && text[i] == '\n')
        ++i;
    return i;
}

} // namespace

t_basic_lexer::t_basic_lexer(const QFont &font, QObject *parent)
    : QsciLexerCustom(parent)
    , m_font(font)
{}

// The word is upper-cased first, so "true", "True" and "TRUE" all match. A word listed in several
// sets takes the first set checked.
t_basic_lexer::style t_basic_lexer::word_style(QByteArrayView word)
{
    const QByteArray upper = word.toByteArray().toUpper();
    if (constants_set().contains(upper))
        return Constant;
    if (object_words_set().contains(upper))
        return ObjectWord;
    if (keywords_set().contains(upper))
        return Keyword;
    return Identifier;
}

const char *t_basic_lexer::language() const
{
    return "BASIC";
}

// An empty string tells QScintilla that the style number is not one this lexer uses.
QString t_basic_lexer::description(int style) const
{
    switch (style) {
    case Default:
        return tr("Space");
    case Comment:
        return tr("Comment");
    case Identifier:
        return tr("Identifier");
    case Keyword:
        return tr("Reserved word");
    case Constant:
        return tr("Constant");
    case ObjectWord:
        return tr("Object word");
    case Number:
        return tr("Number");
    case Preprocessor:
        return tr("Preprocessor");
    case String:
        return tr("String");
    case Symbol:
        return tr("Symbol");
    default:
        return {};
    }
}

QColor t_basic_lexer::defaultColor(int style) const
{
    switch (style) {
    case Comment:
        return grey;
    case Identifier:
    case Keyword:
        // Identifiers and keywords share this colour; in defaultFont, keywords differ only by
        // being bold.
        return color_from_bgr(orange_bgr);
    case Constant:
        return navy;
    case ObjectWord:
        return blue;
    case Number:
        return fuchsia;
    case Preprocessor:
        return olive;
    case String:
        return teal;
    default:
        return Qt::black;
    }
}

QFont t_basic_lexer::defaultFont(int style) const
{
    // Every style starts from the font given at construction.
    QFont font = m_font;
    font.setBold(style == Keyword);
    font.setUnderline(style == ObjectWord);
    return font;
}

void t_basic_lexer::setEditor(QsciScintilla *new_editor)
{
    // When the lexer moves to another editor, the old editor's frames are cleared over its whole
    // length, so no stale boxes remain there.
    if (QsciScintilla *old = editor(); old && old != new_editor) {
        old->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, frame_indicator);
        old->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL,
                           old->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    }
    QsciLexerCustom::setEditor(new_editor);
    if (!new_editor)
        return;
    // A dotted frame: the pixels of the outline alternate between full and no colour.
    new_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, frame_indicator,
                              long(QsciScintillaBase::INDIC_DOTBOX));
    // The frame uses olive, the same colour as the Preprocessor text.
    new_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, frame_indicator, olive);
    new_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, frame_indicator, 255L);
    new_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, frame_indicator, 0L);
}

void t_basic_lexer::styleText(int start, int end)
{
    QsciScintilla *e = editor();
    // Nothing is styled without an editor or for an empty or reversed range.
    if (!e || end <= start)
        return;
    // Styling always starts at the beginning of a line.
    long line = e->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, long(start));
    bool in_comment =
        line > 0 && e->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1) == in_block_comment_state;

    // One extra byte holds the terminating NUL that SCI_GETTEXTRANGE writes; chop removes it, so
    // text holds exactly end - start bytes.
    QByteArray text(end - start + 1, '\0');
    e->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, long(start), long(end), text.data());
    text.chop(1);

    // Old frames in the range are removed first, because style_line adds frames only to lines that
    // still start with '#'.
    e->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, frame_indicator);
    e->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start),
                     long(end - start));
    startStyling(start);
    // Each pass consumes one whole line, and line_length is at least 1 here, so offset always
    // lands on a line start and the loop always advances. The state is stored for every line, so
    // the next call reads a current value.
    for (int offset = 0; offset < text.size(); ++line) {
        const int length = line_length(text.constData() + offset, int(text.size()) - offset);
        in_comment = style_line(text.constData() + offset, length, start + offset, in_comment);
        e->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                         in_comment ? in_block_comment_state : 0L);
        offset += length;
    }
}

// Styles exactly length bytes from the current styling position and returns whether a block
// comment is open at the line's end. position is the document offset of text[0] and is used only
// for the frame.
bool t_basic_lexer::style_line(const char *text, int length, int position, bool in_comment)
{
    // content leaves out the trailing line end, which is styled on its own at the end of the
    // method.
    int content = length;
    while (content > 0 && is_line_end(text[content - 1]))
        --content;

    int i = 0;
    const auto take = [&](int count, int style) {
        setStyling(count, style);
        i += count;
    };

    // A '#' line inside a block comment stays a comment, not preprocessor.
    if (!in_comment) {
        int first = 0;
        while (first < content && is_blank(text[first]))
            ++first;
        // For "  #include x\n": 2 blanks get Default, 10 bytes get Preprocessor and are framed,
        // and 1 byte gets Default. Such a line never opens a comment.
        if (first < content && text[first] == '#') {
            take(first, Default);
            frame(position + first, content - first);
            take(content - first, Preprocessor);
            take(length - content, Default);
            return false;
        }
    }

    while (i < content) {
        const char c = text[i];
        const char next = i + 1 < content ? text[i + 1] : '\0';
        int j = i + 1;
        if (in_comment) {
            while (j < content && !(text[j - 1] == '*' && text[j] == '/'))
                ++j;
            in_comment = j >= content;
            take(std::min(j + 1, content) - i, Comment);
        } else if (c == '/' && next == '/') {
            take(content - i, Comment);
        } else if (c == '/' && next == '*') {
            in_comment = true;
            take(2, Comment);
        } else if (c == '"') {
            // An unclosed string runs to the end of the line; strings never carry over to the next
            // line.
            while (j < content && text[j] != '"')
                ++j;
            take(std::min(j + 1, content) - i, String);
        } else if (is_digit(c)) {
            // Digits, letters, underscores and dots all continue a number, so "0x1F" and "3.14"
            // are each one Number token.
            while (j < content && (is_identifier_char(text[j]) || text[j] == '.'))
                ++j;
            take(j - i, Number);
        } else if (is_letter(c)) {
            while (j < content && is_identifier_char(text[j]))
                ++j;
            take(j - i, word_style(QByteArrayView(text + i, j - i)));
        } else if (is_blank(c)) {
            while (j < content && is_blank(text[j]))
                ++j;
            take(j - i, Default);
        } else {
            // Any other byte is a one-byte symbol, so every branch advances i.
            take(1, Symbol);
        }
    }
    // The line end takes Comment while a block comment stays open, and Default otherwise.
    take(length - content, in_comment ? Comment : Default);
    return in_comment;
}

void t_basic_lexer::frame(int position, int length)
{
    // Fills with the current indicator, which styleText set to frame_indicator before styling
    // began.
    editor()->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(position),
                            long(length));
}
