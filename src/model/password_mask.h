#pragma once

#include <QByteArray>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <vector>

// What stands in a shown text where a password the user typed was.
inline const QString password_mask = QStringLiteral("********");

// A place in a text that comes a line at a time (the output lines of a tool run): the line, and
// the place in it.
struct t_line_place
{
    qsizetype line = 0;
    qsizetype at = 0;
};

// Where an occurrence of a password lies in such a text: [begin, end).
struct t_line_span
{
    t_line_place begin;
    t_line_place end;
};

struct t_seen_letter;

// A password the user typed, kept as its length and a salted digest only: enough to find it in
// a text a server sent and mask it where that text is shown, never enough to show or send it.
// It is found in every form a reader sees as the password (see t_seen_letters): in any letter
// case, composed or decomposed, with invisible characters or line and paragraph breaks
// anywhere inside it, so a server cannot show it by changing its form; where it covers part of
// a character (one s of "ß", the e of "é") the whole character is masked. A password of fewer
// than 4 characters is found only where it stands as a word (whole characters, no word
// character right before or after it), so that "e" does not mask every e of the IDE's own
// texts. An empty one masks nothing.
class t_password_mask
{
public:
    class t_search;

    t_password_mask() = default;
    explicit t_password_mask(const QString &password);

    bool is_empty() const { return m_length == 0; }
    // The password's length in letters as read (t_seen_letter).
    qsizetype length() const { return m_length; }
    // What stands in a shown text where the password was.
    const QString &mask_text() const { return m_mask; }

    // The text with every occurrence of the password, whatever lies inside it included,
    // replaced by the mask; occurrences are taken left to right and do not overlap.
    QString masked(const QString &text) const;
    // The same for lines that follow each other (the output lines of a tool run): an
    // occurrence broken over lines joins them into one masked line.
    QStringList masked(const QStringList &lines) const;

private:
    std::vector<t_line_span> occurrences(const QStringList &lines) const;
    QByteArray digest(const std::vector<char32_t> &letters) const;

    QByteArray m_salt;
    QByteArray m_digest;
    qsizetype m_length = 0; // in letters as read
    bool m_whole_words_only = false;
    QString m_mask;
    // A keyed rolling hash of the password: a text is searched in one pass, and only where the
    // rolling hash matches is the digest asked, so a long text costs no digest per position.
    quint64 m_base = 0;
    quint64 m_rolling = 0;
    quint64 m_leading_weight = 0; // m_base to the power m_length - 1
};

// The search for one password in a text that comes a line at a time, in one pass over the
// letters t_seen_letters reads from each line: an occurrence may begin in one line and end in a
// later one, a line break standing between the lines. Occurrences are found left to right and
// do not overlap; each is reported once the letter that completes it has been read (for a short
// password, once the letter after it or the line's end shows that it stands as a word).
class t_password_mask::t_search
{
public:
    // The search begins at the line of that number.
    explicit t_search(const t_password_mask &mask, qsizetype first_line = 0);

    // The current line's next letter; an occurrence it completes is appended to `found`.
    void take(const t_seen_letter &letter, std::vector<t_line_span> &found);
    // The current line has been read; the next letters are the next line's.
    void end_line(std::vector<t_line_span> &found);
    // The first line an occurrence not yet reported may begin in: no occurrence still to come
    // reaches back before it.
    qsizetype earliest_line() const;
    const t_password_mask &mask() const { return m_mask; }

private:
    // What the search keeps of a letter it holds.
    struct t_held_letter
    {
        char32_t key = 0;
        t_line_place begin;
        bool first_of_character = false;
        bool follows_word = false;
    };

    void found_one(const t_line_span &span, std::vector<t_line_span> &found);

    t_password_mask m_mask;
    qsizetype m_line;
    // The last m_length letters in a ring; m_next is the slot the next letter takes, which holds
    // the oldest one once the ring is full.
    std::vector<t_held_letter> m_letters;
    size_t m_held = 0;
    size_t m_next = 0;
    quint64 m_window = 0;
    // An occurrence of a short password that counts once the letter after it shows that it
    // ends where a word ends.
    std::optional<t_line_span> m_ending;
    // The rest of a character an occurrence ended in, in the current line, belongs to that
    // occurrence: letters that begin before this place are passed over.
    qsizetype m_passed_to = 0;
    std::vector<char32_t> m_in_order;
};
