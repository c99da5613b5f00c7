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

// No code point's form has more than 4 letters (U+1F82 has 4); a form is cut at 8.
constexpr int max_form_letters = 8;

struct t_letters
{
    std::array<char32_t, max_form_letters> letters;
    int count = 0;

    void append(char32_t c)
    {
        if (count < max_form_letters)
            letters[size_t(count++)] = c;
    }
    const char32_t *begin() const { return letters.data(); }
    const char32_t *end() const { return letters.data() + count; }
};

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

// What a code point beyond ASCII is to a reader, with its letters: decomposed, folded and
// decomposed again, so that folding and canonical equivalence give one form whichever comes
// first.
struct t_seen_letters::t_cached_form
{
    enum class t_kind : quint8 { ignored, line_break, character, attached };

    char32_t code_point = char32_t(-1); // none yet
    t_kind kind = t_kind::ignored;
    bool word = false;
    quint8 count = 0;
    std::array<std::pair<char32_t, quint8>, max_form_letters> letters;
};

t_seen_letters::t_seen_letters(QStringView text) : m_text(text) {}

t_seen_letters::~t_seen_letters() = default;

bool t_seen_letters::read()
{
    if (m_at < m_text.size()) {
        if (m_text[m_at].unicode() >= 0x80) {
            read_beyond_ascii();
        } else if (is_plain_ascii(m_text[m_at].unicode())) {
            close_character();
            read_ascii();
        } else {
            ++m_at;
            close_character();
            m_line_break = true;
        }
        return true;
    }
    if (m_open.isEmpty())
        return false;
    close_character();
    return true;
}

const t_seen_letters::t_cached_form &t_seen_letters::seen_form(char32_t c)
{
    if (!m_forms)
        m_forms = std::make_unique<std::array<t_cached_form, 256>>();
    t_cached_form &form = (*m_forms)[c & 0xff];
    if (form.code_point == c)
        return form;
    form = t_cached_form();
    form.code_point = c;
    if (c == U'\u0085' || c == U'\u2028' || c == U'\u2029') {
        form.kind = t_cached_form::t_kind::line_break;
        return form;
    }
    if (u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return form;
    form.kind = attaches(c) ? t_cached_form::t_kind::attached : t_cached_form::t_kind::character;
    form.word = is_word(c);
    t_letters decomposed;
    decompose(c, decomposed);
    t_letters folded;
    for (const char32_t d : decomposed)
        fold(d, folded);
    t_letters letters;
    for (const char32_t f : folded)
        decompose(f, letters);
    for (const char32_t letter : letters)
        form.letters[form.count++] = {letter, quint8(u_getCombiningClass(UChar32(letter)))};
    return form;
}

void t_seen_letters::read_beyond_ascii()
{
    const qsizetype begin = m_at;
    char32_t c = m_text[m_at++].unicode();
    if (QChar::isHighSurrogate(c) && m_at < m_text.size() && m_text[m_at].isLowSurrogate())
        c = QChar::surrogateToUcs4(char16_t(c), m_text[m_at++].unicode());
    const t_cached_form &form = seen_form(c);
    switch (form.kind) {
    case t_cached_form::t_kind::ignored:
        return;
    case t_cached_form::t_kind::line_break:
        close_character();
        m_line_break = true;
        return;
    case t_cached_form::t_kind::character:
    case t_cached_form::t_kind::attached:
        break;
    }
    if (m_open.isEmpty() || form.kind == t_cached_form::t_kind::character
        || m_open.size() + form.count > max_character_letters) {
        close_character();
        begin_character(begin, form.word);
    }
    m_open.append(form.letters.data(), form.count);
    m_open_character.end = m_at;
}

void t_seen_letters::close_character()
{
    if (m_open.isEmpty())
        return;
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
