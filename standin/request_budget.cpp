#include "request_budget.h"

#include <algorithm>

namespace standin {
namespace {

constexpr std::size_t tree_step_bytes = 1024 * 1024;

} // namespace

void t_request_budget::set_total_bytes(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_total = bytes;
}

std::size_t t_request_budget::total_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::size_t t_request_budget::held_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t t_request_budget::peak_bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void t_request_budget::stop_waits()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_given_back.notify_all();
}

std::string t_request_budget::refusal() const
{
    return "The server is busy: requests of " + std::to_string(total_bytes() / (1024 * 1024))
           + " MB are being read. Try again in a moment.";
}

bool t_request_budget::take(std::size_t bytes, t_clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    const auto has_room = [&] { return bytes <= m_total && m_held <= m_total - bytes; };
    // A request larger than the whole budget never gets room: it is not kept waiting for it.
    if (bytes > m_total || !m_given_back.wait_until(lock, until, [&] { return m_stopped || has_room(); })
        || m_stopped)
        return false;
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    return true;
}

void t_request_budget::give_back(std::size_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    m_given_back.notify_all();
}

bool t_request_hold::hold_request(std::size_t message_bytes, t_request_budget::t_clock::time_point until)
{
    release();
    if (!m_budget || message_bytes <= uncounted_request_bytes)
        return true;
    const std::size_t tree_room = message_bytes + uncounted_tree_bytes;
    if (!m_budget->take(message_bytes + tree_room, until))
        return false;
    m_held = message_bytes + tree_room;
    m_tree_room = tree_room;
    return true;
}

bool t_request_hold::hold_tree(std::size_t tree_bytes)
{
    if (!m_budget || tree_bytes <= m_tree_room)
        return true;
    // In steps, so that a growing tree does not come back for every node.
    const std::size_t more = std::max(tree_bytes - m_tree_room, tree_step_bytes);
    if (m_refused || !m_budget->take(more, t_request_budget::t_clock::time_point::min())) {
        m_refused = true;
        return false;
    }
    m_held += more;
    m_tree_room += more;
    return true;
}

void t_request_hold::release()
{
    if (m_budget && m_held > 0)
        m_budget->give_back(m_held);
    m_held = 0;
    m_tree_room = uncounted_tree_bytes;
    m_refused = false;
}

} // namespace standin
