#pragma once

#include <condition_variable>
#include <mutex>

namespace standin {

// Raised once when the server stops; threads that wait on purpose (a delayed or dripped
// reply) wait on it so that stopping never waits for them.
class t_stop_signal
{
public:
    void raise();
    bool raised() const;
    // Waits up to milliseconds; answers true when the signal was raised.
    bool wait_for(int milliseconds) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_raised = false;
};

} // namespace standin
