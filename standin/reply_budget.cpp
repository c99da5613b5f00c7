/*
 * Puts a reply's size on its budget hold and, on refusal, keeps a busy text naming the budget's
 * total or the party's share in whole megabytes.
 */
#include "reply_budget.h"

namespace standin {
namespace {

std::string busy_text(std::size_t bytes, const char *whose)
{
    return "The server is busy: replies of " + std::to_string(bytes / (1024 * 1024)) + " MB are waiting for " + whose
           + " clients. Try again in a moment.";
}

} // namespace

bool t_reply_share::hold(std::size_t bytes)
{
    // Up to uncounted_reply_bytes is held as zero: 64 KiB counts nothing, while 64 KiB plus one
    // byte is held in full.
    switch (m_hold.hold(bytes <= uncounted_reply_bytes ? 0 : bytes)) {
    case t_byte_budget::t_taken::yes:
        return true;
    case t_byte_budget::t_taken::over_budget:
        m_refusal = busy_text(m_hold.budget()->total_bytes(), "their");
        return false;
    case t_byte_budget::t_taken::over_share:
        m_refusal = busy_text(m_hold.budget()->share_bytes(), "your");
        return false;
    }
    return false;
}

} // namespace standin
