#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringView>

// A password the user typed never reaches a window or the log through what a server sends
// back: before a server's text is shown, logged or kept as a message, every occurrence of the
// password in it is masked. An empty password masks nothing.
inline const QString password_mask = QStringLiteral("********");

QString redact_password(const QString &text, const QString &password);

// The password an account logged in with, kept as its length and a salted digest only: enough
// to find it in a text the server sent and mask it where that text is shown, never enough to
// show or send it. An empty one masks nothing.
class t_password_mask
{
public:
    t_password_mask() = default;
    explicit t_password_mask(const QString &password);

    // The text with every occurrence of the password masked, as redact_password masks it.
    QString masked(const QString &text) const;

private:
    QByteArray digest(QStringView text) const;

    QByteArray m_salt;
    QByteArray m_digest;
    qsizetype m_length = 0;
    QString m_mask;
    // A keyed rolling hash of the password: a text is searched in one pass, and only where the
    // rolling hash matches is the digest asked, so a long text costs no digest per position.
    quint64 m_base = 0;
    quint64 m_rolling = 0;
    quint64 m_leading_weight = 0; // m_base to the power m_length - 1
};
