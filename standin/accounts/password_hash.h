#pragma once

#include <QByteArray>
#include <QString>

namespace standin {

// A password as the server keeps it: PBKDF2 with SHA-256 over the UTF-8 password, a random
// salt of its own and the iteration count it was made with. The password itself is never kept.
struct t_password_hash
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;

    // The sizes of what make() writes.
    static constexpr qsizetype salt_bytes = 16;
    static constexpr qsizetype hash_bytes = 32;

    bool is_empty() const { return hash.isEmpty(); }
    // Whether a hash kept elsewhere (a state file of an earlier server) is one this server
    // could have made: salt and digest of make()'s sizes and from 1 to `most_iterations`
    // iterations, since every login with it costs the server that many. False with the fault.
    bool is_well_formed(int most_iterations, QString &fault) const;

    static t_password_hash make(const QString &password, int iterations);
    // Compares in constant time; an empty hash matches nothing.
    bool matches(const QString &password) const;
};

// Random bytes from the system's cryptographic source.
QByteArray random_bytes(int count);
// A session id: 256 random bits as 64 hexadecimal digits.
QString random_session_id();
// A password for a new or recovered account: letters and digits, beginning with a letter,
// so that it passes the client's own password rule.
QString random_password();

} // namespace standin
