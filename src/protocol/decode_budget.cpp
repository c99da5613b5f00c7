/*
 * Tallies the memory a decoded reply takes and throws a malformed-reply failure once the total
 * passes the limit; with a negative limit it only counts.
 */
#include "protocol/decode_budget.h"

#include "protocol/binary_node.h"
#include "protocol/service_errors.h"

// A 1 MiB reply gets the 16 MiB floor, not 12 MiB.
t_decode_budget::t_decode_budget(qint64 reply_bytes)
    : m_limit(qMax(min_reply_decode_budget, reply_bytes * reply_decode_budget_factor))
{}

t_decode_budget t_decode_budget::with_limit(qint64 bytes)
{
    t_decode_budget budget;
    budget.m_limit = bytes;
    return budget;
}

void t_decode_budget::spend(qint64 bytes)
{
    m_spent += bytes;
    if (m_limit >= 0 && m_spent > m_limit)
        throw EBinaryFormatterException(malformed_reply_text("decoding needs more memory than the reply may take"));
}

void t_decode_budget::spend_text(qint64 units)
{
    spend_array(units * 2);
}

void t_decode_budget::spend_array(qint64 bytes)
{
    // Empty or negative sizes cost nothing; spend_text(5) charges 10+16+16 = 42.
    if (bytes > 0)
        spend(bytes + array_header_bytes + allocation_overhead);
}
