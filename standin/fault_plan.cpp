/*
 * Keeps per-operation queues of deliberate faults under one mutex: add appends an entry with a use
 * count, take hands out the front entry of the operation's queue and removes it when its count
 * runs out, and clear empties every queue.
 */
#include "fault_plan.h"

namespace standin {

t_fault t_fault::of(t_fault_kind kind, int milliseconds)
{
    t_fault fault;
    fault.kind = kind;
    fault.milliseconds = milliseconds;
    return fault;
}

t_fault t_fault::fault(std::string code, std::string text, bool has_fault_string)
{
    t_fault fault;
    fault.kind = t_fault_kind::fault_reply;
    fault.fault_code = std::move(code);
    fault.fault_string = std::move(text);
    fault.has_fault_string = has_fault_string;
    return fault;
}

void t_fault_plan::add(const std::string &operation, t_fault fault, int times)
{
    std::lock_guard lock(m_mutex);
    m_queues[operation].push_back({std::move(fault), times});
}

void t_fault_plan::clear()
{
    std::lock_guard lock(m_mutex);
    m_queues.clear();
}

std::optional<t_fault> t_fault_plan::take(const std::string &operation)
{
    std::lock_guard lock(m_mutex);
    auto it = m_queues.find(operation);
    if (it == m_queues.end() || it->second.empty())
        return std::nullopt;
    auto &entry = it->second.front();
    t_fault fault = entry.fault;
    // An entry with times 2 is handed out twice and then erased; one with times 0 or less never
    // counts down, so it stays in front and blocks any entry queued after it.
    if (entry.remaining > 0 && --entry.remaining == 0)
        it->second.erase(it->second.begin());
    return fault;
}

} // namespace standin
