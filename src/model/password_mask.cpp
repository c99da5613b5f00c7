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
    m_mask = occurrences(password_mask).empty() ? password_mask : QStringLiteral("[hidden]");
}

QByteArray t_password_mask::digest(const std::vector<char32_t> &letters) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_salt);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(letters.data()),
                                qsizetype(letters.size() * sizeof(char32_t))));
    return hash.result();
}

std::vector<t_password_mask::t_span> t_password_mask::occurrences(QStringView text) const
{
    std::vector<t_span> found;
    if (m_length == 0)
        return found;
    // The last m_length letters in a ring; `next` is the slot the next letter takes, which
    // holds the oldest one once the ring is full.
    const size_t length = size_t(m_length);
    std::vector<t_seen_letter> letters(length);
    std::vector<char32_t> in_order;
    size_t held = 0;
    size_t next = 0;
    quint64 window = 0;
    // The next occurrence begins after the one found.
    const auto found_one = [&](const t_span &span) {
        found.push_back(span);
        held = 0;
        next = 0;
        window = 0;
    };
    // An occurrence of a short password counts once the letter after it shows that it ends
    // where a word ends.
    std::optional<t_span> ending;
    t_seen_letters reader(text);
    for (t_seen_letter letter; reader.next(letter);) {
        if (ending) {
            if (letter.first_of_character && (letter.after_line_break || !letter.word))
                found_one(*ending);
            ending.reset();
        }
        // The rest of a character an occurrence ended in belongs to that occurrence.
        if (!found.empty() && letter.begin < found.back().end)
            continue;
        if (held == length)
            window = minus(window, times(letters[next].key, m_leading_weight));
        else
            ++held;
        letters[next] = letter;
        next = next + 1 == length ? 0 : next + 1;
        window = plus(times(window, m_base), letter.key);
        if (held < length || window != m_rolling)
            continue;
        const t_seen_letter &first = letters[next];
        if (m_whole_words_only && (!first.first_of_character || first.follows_word))
            continue;
        in_order.clear();
        for (size_t i = 0; i < length; ++i)
            in_order.push_back(letters[(next + i) % length].key);
        if (digest(in_order) != m_digest)
            continue;
        // An occurrence covers the whole characters it touches.
        const t_span span{first.begin, letter.end};
        if (m_whole_words_only)
            ending = span;
        else
            found_one(span);
    }
    if (ending)
        found.push_back(*ending);
    return found;
}

QString t_password_mask::masked(const QString &text) const
{
    const std::vector<t_span> found = occurrences(text);
    if (found.empty())
        return text;
    const QStringView view(text);
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (const t_span &span : found) {
        result += view.mid(copied, span.begin - copied);
        result += m_mask;
        copied = span.end;
    }
    result += view.mid(copied);
    return result;
}

QStringList t_password_mask::masked(const QStringList &lines) const
{
    if (m_length == 0 || lines.isEmpty())
        return lines;
    const QString joined = lines.join(QLatin1Char('\n'));
    const std::vector<t_span> found = occurrences(joined);
    if (found.empty())
        return lines;
    // The line ends that joined the lines, where the lines part again unless an occurrence
    // spans them.
    std::vector<qsizetype> breaks;
    qsizetype at = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        at += lines.at(i).size();
        breaks.push_back(at++);
    }
    const QStringView view(joined);
    QStringList result;
    QString line;
    qsizetype copied = 0;
    auto next_break = breaks.cbegin();
    const auto copy_to = [&](qsizetype to) {
        for (; next_break != breaks.cend() && *next_break < to; ++next_break) {
            line += view.mid(copied, *next_break - copied);
            result.append(std::exchange(line, QString()));
            copied = *next_break + 1;
        }
        line += view.mid(copied, to - copied);
        copied = to;
    };
    for (const t_span &span : found) {
        copy_to(span.begin);
        line += m_mask;
        copied = span.end;
        while (next_break != breaks.cend() && *next_break < copied)
            ++next_break;
    }
    copy_to(joined.size());
    result.append(line);
    return result;
}
