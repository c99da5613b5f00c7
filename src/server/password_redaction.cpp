/*
 * Masks a typed password in server text. redact_password replaces the plain password, while
 * t_password_mask keeps only a random salt, a salted SHA-256 digest and a keyed rolling hash, and
 * scans a text in one pass, computing the digest only where the rolling hash matches.
 */
#include "password_redaction.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// A password that is part of the mask would show through it: the other mask has none of its
// characters.
QString mask_for(const QString &password)
{
    // For example, a password of "**" lies inside the eight-star mask, so "[hidden]" replaces it
    // instead.
    return password_mask.contains(password) ? QStringLiteral("[hidden]") : password_mask;
}

// Arithmetic modulo the prime 2^61 - 1, for the rolling hash.
constexpr quint64 rolling_prime = (quint64(1) << 61) - 1;

quint64 times(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    // Since 2^61 is 1 modulo the prime, the 128-bit product folds into its low 61 bits plus the
    // bits above them, then is reduced below the prime.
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

quint64 rolling_hash(QStringView text, quint64 base)
{
    quint64 hash = 0;
    for (QChar c : text)
        hash = plus(times(hash, base), c.unicode());
    return hash;
}

} // namespace

QString redact_password(const QString &text, const QString &password)
{
    if (password.isEmpty() || !text.contains(password))
        return text;
    QString redacted = text;
    return redacted.replace(password, mask_for(password));
}

t_password_mask::t_password_mask(const QString &password)
    : m_length(password.size())
{
    if (password.isEmpty())
        return;
    constexpr int salt_words = 4;
    quint32 salt[salt_words];
    QRandomGenerator::system()->fillRange(salt);
    m_salt = QByteArray(reinterpret_cast<const char *>(salt), sizeof salt);
    m_digest = digest(password);
    m_mask = mask_for(password);
    // A fresh random base for each mask, at least 2^32, is larger than any UTF-16 code unit.
    m_base = QRandomGenerator::system()->bounded(quint64(1) << 32, rolling_prime);
    m_rolling = rolling_hash(password, m_base);
    // The weight of the character that leaves the window; for a 3-character password it is the
    // base squared.
    m_leading_weight = 1;
    for (qsizetype i = 1; i < m_length; ++i)
        m_leading_weight = times(m_leading_weight, m_base);
}

QByteArray t_password_mask::digest(QStringView text) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_salt);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))));
    return hash.result();
}

QString t_password_mask::masked(const QString &text) const
{
    if (m_length == 0 || text.size() < m_length)
        return text;
    // Left to right, an occurrence at a time, as QString::replace finds them. The rolling hash
    // covers the window at `at`; after a match it starts again past the occurrence.
    const QStringView view(text);
    QString result;
    qsizetype copied = 0;
    qsizetype at = 0;
    quint64 window = rolling_hash(view.mid(0, m_length), m_base);
    while (true) {
        // Rolling hashes can collide, so the salted digest confirms each candidate before it is
        // masked.
        if (window == m_rolling && digest(view.mid(at, m_length)) == m_digest) {
            result += view.mid(copied, at - copied);
            result += m_mask;
            at += m_length;
            copied = at;
            if (at + m_length > view.size())
                break;
            window = rolling_hash(view.mid(at, m_length), m_base);
            continue;
        }
        if (at + m_length >= view.size())
            break;
        // Slides by one: take away the leaving character times its weight, multiply by the base
        // and add the entering character, so with password "ab" the window "xa" of "xab" becomes
        // "ab".
        window = plus(times(minus(window, times(view.at(at).unicode(), m_leading_weight)), m_base),
                      view.at(at + m_length).unicode());
        ++at;
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}
