/*
 * Keeps a one-way flag behind a mutex and wakes every waiter through the condition variable when
 * it is raised.
 */
#include "stop_signal.h"

#include <chrono>

namespace standin {

void t_stop_signal::raise()
{
    {
        std::lock_guard lock(m_mutex);
        m_raised = true;
    }
    m_changed.notify_all();
}

bool t_stop_signal::raised() const
{
    std::lock_guard lock(m_mutex);
    return m_raised;
}

bool t_stop_signal::wait_for(int milliseconds) const
{
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wakeups and a raise made before the wait began; false means
    // the time ran out.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_raised; });
}

} // namespace standin
