#include "password_mask.h"

#include "seen_letters.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <optional>
#include <utility>

namespace {

// A password of fewer characters is found only where it stands as a word.
constexpr qsizetype short_password_characters = 4;

// Arithmetic modulo the prime 2^61 - 1, for the rolling hash.
constexpr quint64 rolling_prime = (quint64(1) << 61) - 1;

// The compilers' 128-bit integer, which ISO C++ lacks (__extension__ keeps -Wpedantic quiet).
__extension__ using t_product = unsigned __int128;

quint64 times(quint64 a, quint64 b)
{
    const t_product product = static_cast<t_product>(a) * b;
    quint64 folded = quint64(product & rolling_prime) + quint64(product >> 61);
    while (folded >= rolling_prime)
        folded -= rolling_prime;
    return folded;
}

quint64 plus(quint64 a, quint64 b)
{
    const quint64 sum = a + b;
    return sum >= rolling_prime ? sum - rolling_prime : sum;
}

quint64 minus(quint64 a, quint64 b)
{
    return a >= b ? a - b : a + rolling_prime - b;
}

} // namespace

t_password_mask::t_password_mask(const QString &password)
{
    std::vector<char32_t> letters;
    qsizetype characters = 0;
    t_seen_letters reader(password);
    for (t_seen_letter letter; reader.next(letter);) {
        letters.push_back(letter.key);
        characters += letter.first_of_character ? 1 : 0;
    }
    if (letters.empty())
        return;
    m_length = qsizetype(letters.size());
    m_whole_words_only = characters < short_password_characters;
    constexpr int salt_words = 4;
    quint32 salt[salt_words];
    QRandomGenerator::system()->fillRange(salt);
    m_salt = QByteArray(reinterpret_cast<const char *>(salt), sizeof salt);
    m_digest = digest(letters);
    m_base = QRandomGenerator::system()->bounded(quint64(1) << 32, rolling_prime);
    m_leading_weight = 1;
    for (qsizetype i = 0; i < m_length; ++i) {
        m_rolling = plus(times(m_rolling, m_base), letters[size_t(i)]);
        if (i > 0)
            m_leading_weight = times(m_leading_weight, m_base);
    }
    // A password that is part of the mask would show through it: the other mask has none of
    // its characters.
    m_mask = occurrences(QStringList{password_mask}).empty() ? password_mask : QStringLiteral("[hidden]");
}

QByteArray t_password_mask::digest(const std::vector<char32_t> &letters) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_salt);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(letters.data()),
                                qsizetype(letters.size() * sizeof(char32_t))));
    return hash.result();
}

std::vector<t_line_span> t_password_mask::occurrences(const QStringList &lines) const
{
    std::vector<t_line_span> found;
    if (m_length == 0 || lines.isEmpty())
        return found;
    t_search search(*this);
    t_seen_letters reader(lines.front());
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (line > 0)
            reader.begin_line(lines.at(line));
        for (t_seen_letter letter; reader.next(letter);)
            search.take(letter, found);
        search.end_line(found);
    }
    return found;
}

QString t_password_mask::masked(const QString &text) const
{
    const std::vector<t_line_span> found = occurrences(QStringList{text});
    if (found.empty())
        return text;
    const QStringView view(text);
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const t_line_span &span : found) {
        result += view.mid(copied, span.begin.at - copied);
        result += m_mask;
        copied = span.end.at;
    }
    result += view.mid(copied);
    return result;
}

QStringList t_password_mask::masked(const QStringList &lines) const
{
    const std::vector<t_line_span> found = occurrences(lines);
    if (found.empty())
        return lines;
    QStringList result;
    QString line;
    t_line_place copied;
    // The rest of the lines up to the one of the place, each ending a line of the result.
    const auto copy_lines_to = [&](qsizetype to) {
        for (; copied.line < to; ++copied.line, copied.at = 0) {
            line += QStringView(lines.at(copied.line)).mid(copied.at);
            result.append(std::exchange(line, QString()));
        }
    };
    for (const t_line_span &span : found) {
        copy_lines_to(span.begin.line);
        line += QStringView(lines.at(copied.line)).mid(copied.at, span.begin.at - copied.at);
        line += m_mask;
        copied = span.end;
    }
    copy_lines_to(lines.size());
    return result;
}

t_password_mask::t_search::t_search(const t_password_mask &mask, qsizetype first_line)
    : m_mask(mask)
    , m_line(first_line)
    , m_letters(size_t(mask.m_length))
{}

void t_password_mask::t_search::found_one(const t_line_span &span, std::vector<t_line_span> &found)
{
    found.push_back(span);
    // The next occurrence begins after the one found.
    m_held = 0;
    m_next = 0;
    m_window = 0;
    if (span.end.line == m_line)
        m_passed_to = span.end.at;
}

void t_password_mask::t_search::take(const t_seen_letter &letter, std::vector<t_line_span> &found)
{
    const t_password_mask &mask = m_mask;
    if (mask.m_length == 0)
        return;
    if (m_ending) {
        if (letter.first_of_character && (letter.after_line_break || !letter.word))
            found_one(*m_ending, found);
        m_ending.reset();
    }
    if (letter.begin < m_passed_to)
        return;
    const size_t length = m_letters.size();
    if (m_held == length)
        m_window = minus(m_window, times(m_letters[m_next].key, mask.m_leading_weight));
    else
        ++m_held;
    m_letters[m_next] = {letter.key, {m_line, letter.begin}, letter.first_of_character, letter.follows_word};
    m_next = m_next + 1 == length ? 0 : m_next + 1;
    m_window = plus(times(m_window, mask.m_base), letter.key);
    if (m_held < length || m_window != mask.m_rolling)
        return;
    const t_held_letter &first = m_letters[m_next];
    if (mask.m_whole_words_only && (!first.first_of_character || first.follows_word))
        return;
    m_in_order.clear();
    for (size_t i = 0; i < length; ++i)
        m_in_order.push_back(m_letters[(m_next + i) % length].key);
    if (mask.digest(m_in_order) != mask.m_digest)
        return;
    // An occurrence covers the whole characters it touches.
    const t_line_span span{first.begin, {m_line, letter.end}};
    if (mask.m_whole_words_only)
        m_ending = span;
    else
        found_one(span, found);
}

void t_password_mask::t_search::end_line(std::vector<t_line_span> &found)
{
    // A line break, or the end of the text, follows the line: a short password that ended it
    // stands as a word.
    if (m_ending) {
        found_one(*m_ending, found);
        m_ending.reset();
    }
    ++m_line;
    m_passed_to = 0;
}

qsizetype t_password_mask::t_search::earliest_line() const
{
    if (m_held == 0)
        return m_line;
    // The oldest letter held: the ring fills from its first slot.
    return m_letters[m_held < m_letters.size() ? 0 : m_next].begin.line;
}
