/*
 * Makes and checks PBKDF2-SHA256 password hashes, and supplies the random material the accounts
 * use: salts, session ids and generated passwords. make() draws a fresh salt through random_bytes
 * and runs derive over it. matches() derives again with the stored salt and count, then compares
 * the result with same_bytes, whose running time does not depend on where the bytes differ.
 * is_well_formed lets a hash read from elsewhere be checked before use, so that a login never runs
 * an unbounded iteration count.
 */
#include "password_hash.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

namespace standin {
namespace {

// OpenSSL's PBKDF2 keeps the HMAC's keyed state across iterations and so costs a fraction of
// a digest made anew each round: a login with the server's 120,000 iterations stays short
// also on a busy machine. The bytes are PBKDF2's whichever implementation makes them.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    // The buffer is sized before the call because PKCS5_PBKDF2_HMAC writes exactly the requested
    // key length into it.
    QByteArray key(t_password_hash::hash_bytes, '\0');
    const int made = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                       reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                       iterations, EVP_sha256(), int(key.size()),
                                       reinterpret_cast<unsigned char *>(key.data()));
    // PKCS5_PBKDF2_HMAC returns 1 on success. On failure an empty array comes back, which make
    // stores as an empty hash, and matches refuses an empty hash.
    if (made != 1)
        return {};
    return key;
}

bool same_bytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are ORed into one byte instead of returning at the first mismatch, so every pair
    // is visited whatever the content. Only a size difference ends the comparison early.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

t_password_hash t_password_hash::make(const QString &password, int iterations)
{
    t_password_hash result;
    result.salt = random_bytes(int(salt_bytes));
    result.iterations = iterations;
    result.hash = derive(password, result.salt, iterations);
    return result;
}

bool t_password_hash::is_well_formed(int most_iterations, QString &fault) const
{
    if (salt.size() != salt_bytes)
        fault = QStringLiteral("a salt of %1 bytes instead of %2").arg(salt.size()).arg(salt_bytes);
    else if (hash.size() != hash_bytes)
        fault = QStringLiteral("a digest of %1 bytes instead of %2").arg(hash.size()).arg(hash_bytes);
    else if (iterations < 1 || iterations > most_iterations)
        fault = QStringLiteral("%1 iterations, not from 1 to %2").arg(iterations).arg(most_iterations);
    else
        return true;
    return false;
}

bool t_password_hash::matches(const QString &password) const
{
    // A hash with no digest, or with a count below 1, is refused before any derivation is made.
    if (is_empty() || iterations <= 0)
        return false;
    return same_bytes(derive(password, salt, iterations), hash);
}

QByteArray random_bytes(int count)
{
    QByteArray bytes(count, '\0');
    // bounded(256) yields 0 to 255, which is one full byte per draw.
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QString random_session_id()
{
    return QString::fromLatin1(random_bytes(32).toHex());
}

QString random_password()
{
    static const QString letters = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ");
    static const QString others = letters + QStringLiteral("23456789");
    QString password;
    // The first character comes from letters only, so the password starts with a letter. The other
    // 13 characters may also be digits.
    password.append(letters.at(QRandomGenerator::system()->bounded(letters.size())));
    while (password.size() < 14)
        password.append(others.at(QRandomGenerator::system()->bounded(others.size())));
    return password;
}

} // namespace standin
