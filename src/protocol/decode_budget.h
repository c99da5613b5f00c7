#pragma once

#include <QtGlobal>

// A decoded reply is larger than its bytes: every node is an object of its own, however few
// bytes it took on the wire, and every item of a list read from it becomes a whole record with
// its nested records. The budget of one reply is this many times the reply's size (the floor
// keeps small replies of many short fields in); decoding the reply and reading its values into
// records pay into it before they make anything, and the payment that passes it fails with
// "Malformed reply: decoding needs more memory than the reply may take.".
inline constexpr qint64 reply_decode_budget_factor = 12;
inline constexpr qint64 min_reply_decode_budget = qint64(16) * 1024 * 1024;

class t_decode_budget
{
public:
    // Counts nothing: for a tree built in memory rather than decoded from a reply.
    t_decode_budget() = default;
    explicit t_decode_budget(qint64 reply_bytes);
    // A budget of exactly that many bytes (tests and fuzzing meet it with small replies).
    static t_decode_budget with_limit(qint64 bytes);

    void spend(qint64 bytes);
    // A text of that many UTF-16 units.
    void spend_text(qint64 units);
    // A byte array or string of that many bytes.
    void spend_array(qint64 bytes);

    qint64 spent() const { return m_spent; }
    qint64 limit() const { return m_limit; }

private:
    qint64 m_limit = -1; // none
    qint64 m_spent = 0;
};

// What the heap takes for one block besides the bytes asked for, and what a byte array or
// string keeps in front of its characters.
inline constexpr qint64 allocation_overhead = 16;
inline constexpr qint64 array_header_bytes = 16;
