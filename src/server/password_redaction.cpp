#include "password_redaction.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// A password that is part of the mask would show through it: the other mask has none of its
// characters.
QString mask_for(const QString &password)
{
    return password_mask.contains(password) ? QStringLiteral("[hidden]") : password_mask;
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
    // Left to right, an occurrence at a time, as QString::replace finds them.
    QString result;
    qsizetype copied = 0;
    for (qsizetype at = 0; at + m_length <= text.size();) {
        if (digest(QStringView(text).mid(at, m_length)) != m_digest) {
            ++at;
            continue;
        }
        result += QStringView(text).mid(copied, at - copied);
        result += m_mask;
        at += m_length;
        copied = at;
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}
