#pragma once

#include <QByteArray>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// What stands in a shown text where a password the user typed was.
inline const QString password_mask = QStringLiteral("********");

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
    t_password_mask() = default;
    explicit t_password_mask(const QString &password);

    bool is_empty() const { return m_length == 0; }
    // The password's length in letters as read (t_seen_letter).
    qsizetype length() const { return m_length; }

    // The text with every occurrence of the password, whatever lies inside it included,
    // replaced by the mask; occurrences are taken left to right and do not overlap.
    QString masked(const QString &text) const;
    // The same for lines that follow each other (the output lines of a tool run): an
    // occurrence broken over lines joins them into one masked line.
    QStringList masked(const QStringList &lines) const;

private:
    // Where an occurrence lies in the text: [begin, end).
    struct t_span
    {
        qsizetype begin;
        qsizetype end;
    };

    std::vector<t_span> occurrences(QStringView text) const;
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
