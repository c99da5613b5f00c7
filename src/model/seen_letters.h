#pragma once

#include <QStringView>
#include <QVarLengthArray>
#include <QtGlobal>

#include <array>
#include <memory>
#include <utility>
#include <vector>

// One letter of a text as a reader sees it, in a form that compares equal whatever form of it
// the text holds: folded to one letter case (fully: "ß" is "ss"; the dotless and the dotted i
// are "i"), decomposed into base letter and marks in the canonical order (precomposed "é" and
// "e" with a combining accent are one). A character (a base with the marks on it) may give
// several letters; each gives its character's place in the text.
struct t_seen_letter
{
    char32_t key = 0;
    // Where the character lies in the text: [begin, end), the invisible characters between
    // its parts included.
    qsizetype begin = 0;
    qsizetype end = 0;
    bool first_of_character = false;
    // Whether the character is part of a word (a letter, a digit, a mark or "_").
    bool word = false;
    // Whether a line or paragraph break (or the beginning of the text) comes right before the
    // character, and whether a word character does.
    bool after_line_break = false;
    bool follows_word = false;
};

// Reads a text's letters one by one, in one pass, leaving out what a reader does not see as a
// character of it: the default-ignorable code points (zero-width space and joiners, soft
// hyphen, word joiner, byte order mark, variation selectors, U+034F, ...) and the line and
// paragraph breaks (LF, VT, FF, CR, NEL, U+2028, U+2029), which it only notes on the letter
// that follows them.
class t_seen_letters
{
public:
    explicit t_seen_letters(QStringView text);
    ~t_seen_letters();

    // Goes on with the next line of a text that comes a line at a time, read as if a line break
    // had joined it to the text read so far (which must have been read to its end).
    void begin_line(QStringView line)
    {
        m_text = line;
        m_at = 0;
        m_line_break = true;
    }

    // The next letter; false at the end of the text.
    bool next(t_seen_letter &letter)
    {
        while (m_taken == m_ready.size()) {
            // Most text is ASCII: a character of one letter that ASCII follows is done.
            if (m_at < m_text.size() && m_open.size() == 1 && is_plain_ascii(m_text[m_at].unicode())) {
                letter = m_open_character;
                letter.key = m_open.front().first;
                letter.first_of_character = true;
                m_open.clear();
                read_ascii();
                return true;
            }
            if (!read())
                return false;
        }
        letter = m_ready[m_taken++];
        return true;
    }

private:
    struct t_cached_form;

    static bool is_plain_ascii(char16_t c) { return c < 0x80 && (c < u'\n' || c > u'\r'); }

    // Reads the next code point; false at the end of the text, once the last character is done.
    bool read();
    void read_ascii()
    {
        const char32_t c = m_text[m_at].unicode();
        const char32_t lower = c | 0x20;
        const bool letter = lower >= U'a' && lower <= U'z';
        begin_character(m_at++, letter || (c >= U'0' && c <= U'9') || c == U'_');
        m_open.append({letter ? lower : c, 0});
    }
    void read_beyond_ascii();
    const t_cached_form &seen_form(char32_t c);
    void begin_character(qsizetype begin, bool word)
    {
        m_open_character.begin = begin;
        m_open_character.end = m_at;
        m_open_character.word = word;
        m_open_character.after_line_break = m_line_break;
        m_open_character.follows_word = !m_line_break && m_last_word;
        m_line_break = false;
        m_last_word = word;
    }
    void close_character();

    QStringView m_text;
    qsizetype m_at = 0;
    // The character being read, whose marks may still come: its letters with their canonical
    // combining classes (none while no character is open).
    QVarLengthArray<std::pair<char32_t, quint8>, 16> m_open;
    t_seen_letter m_open_character;
    bool m_line_break = true;
    bool m_last_word = false;
    // The letters of the last character read whole.
    std::vector<t_seen_letter> m_ready;
    size_t m_taken = 0;
    // The forms of the code points beyond ASCII read last, made when the first one comes.
    std::unique_ptr<std::array<t_cached_form, 256>> m_forms;
};
