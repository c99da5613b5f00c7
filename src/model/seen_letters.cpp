#include "seen_letters.h"

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

// A character with more marks than a reader could tell apart is read as several: a server's
// text of one letter and a million marks costs no more than any other.
constexpr qsizetype max_character_letters = 32;

using t_letters = QVarLengthArray<char32_t, 8>;

const UNormalizer2 *decomposition()
{
    static const UNormalizer2 *const nfd = [] {
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2 *instance = unorm2_getNFDInstance(&error);
        return U_SUCCESS(error) ? instance : nullptr;
    }();
    return nfd;
}

void append_code_points(const UChar *text, int32_t length, t_letters &out)
{
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U16_NEXT(text, at, length, c);
        out.append(char32_t(c));
    }
}

// The code point's full canonical decomposition.
void decompose(char32_t c, t_letters &out)
{
    UChar decomposed[32];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length =
        decomposition() ? unorm2_getDecomposition(decomposition(), UChar32(c), decomposed, 32, &error) : -1;
    if (U_FAILURE(error) || length < 0)
        out.append(c);
    else
        append_code_points(decomposed, length, out);
}

// The code point's full case folding; the dotless i folds to i as the dotted one does.
void fold(char32_t c, t_letters &out)
{
    if (c == U'\u0131') {
        out.append(U'i');
        return;
    }
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, UChar32(c));
    UChar folded[16];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t folded_length = u_strFoldCase(folded, 16, source, length, U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        out.append(c);
    else
        append_code_points(folded, folded_length, out);
}

// The letters of a code point beyond ASCII: decomposed, folded and decomposed again, so that
// folding and canonical equivalence give one form whichever comes first.
t_letters seen_form(char32_t c)
{
    t_letters decomposed;
    decompose(c, decomposed);
    t_letters folded;
    for (const char32_t d : decomposed)
        fold(d, folded);
    t_letters letters;
    for (const char32_t f : folded)
        decompose(f, letters);
    return letters;
}

// Whether the code point belongs to the character before it (a mark, a Hangul vowel or
// final consonant), as a reader groups them.
bool attaches(char32_t c)
{
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_SPACING_MARK:
    case U_GCB_V:
    case U_GCB_T:
        return true;
    default:
        return false;
    }
}

bool is_word(char32_t c)
{
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK | U_GC_PC_MASK)) != 0;
}

} // namespace

bool t_seen_letters::next(t_seen_letter &letter)
{
    while (m_taken == m_ready.size()) {
        if (m_at < m_text.size())
            read_code_point();
        else if (m_is_open)
            close_character();
        else
            return false;
    }
    letter = m_ready[m_taken++];
    return true;
}

void t_seen_letters::read_code_point()
{
    const qsizetype begin = m_at;
    char32_t c = m_text[m_at++].unicode();
    if (c < 0x80) {
        if (c >= U'\n' && c <= U'\r') {
            close_character();
            m_line_break = true;
            return;
        }
        const char32_t lower = c | 0x20;
        const bool letter = lower >= U'a' && lower <= U'z';
        open_character(begin, letter || (c >= U'0' && c <= U'9') || c == U'_');
        m_open.append({letter ? lower : c, 0});
        return;
    }
    if (QChar::isHighSurrogate(c) && m_at < m_text.size() && m_text[m_at].isLowSurrogate())
        c = QChar::surrogateToUcs4(char16_t(c), m_text[m_at++].unicode());
    if (c == U'\u0085' || c == U'\u2028' || c == U'\u2029') {
        close_character();
        m_line_break = true;
        return;
    }
    if (u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return;
    const t_letters letters = seen_form(c);
    if (!m_is_open || !attaches(c) || m_open.size() + letters.size() > max_character_letters)
        open_character(begin, is_word(c));
    for (const char32_t letter : letters)
        m_open.append({letter, quint8(u_getCombiningClass(UChar32(letter)))});
    m_open_character.end = m_at;
}

void t_seen_letters::open_character(qsizetype begin, bool word)
{
    close_character();
    m_open_character.begin = begin;
    m_open_character.end = m_at;
    m_open_character.word = word;
    m_open_character.after_line_break = m_line_break;
    m_open_character.follows_word = !m_line_break && m_last_word;
    m_line_break = false;
    m_last_word = word;
    m_is_open = true;
}

void t_seen_letters::close_character()
{
    if (!m_is_open)
        return;
    m_is_open = false;
    if (m_open.size() > 1) {
        // A dot above an i adds nothing a reader sees: "İ" reads as i, decomposed or not.
        char32_t base = 0;
        for (auto at = m_open.begin(); at != m_open.end();) {
            if (at->second == 0)
                base = at->first;
            if (at->first == U'\u0307' && base == U'i')
                at = m_open.erase(at);
            else
                ++at;
        }
        // The marks in canonical order: each run of them sorted by combining class, stably.
        for (qsizetype i = 1; i < m_open.size(); ++i) {
            const std::pair<char32_t, quint8> mark = m_open[i];
            qsizetype to = i;
            for (; to > 0 && m_open[to - 1].second > mark.second && mark.second != 0; --to)
                m_open[to] = m_open[to - 1];
            m_open[to] = mark;
        }
    }
    m_ready.clear();
    m_taken = 0;
    t_seen_letter letter = m_open_character;
    for (const std::pair<char32_t, quint8> &open : m_open) {
        letter.key = open.first;
        letter.first_of_character = m_ready.empty();
        m_ready.push_back(letter);
    }
    m_open.clear();
}
