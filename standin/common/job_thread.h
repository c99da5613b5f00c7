#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace standin {

// A thread of its own that runs the jobs handed to it one at a time, each while its caller
// waits, and its idle routine whenever it waited a period for a job in vain. What must stay
// on one thread (a QtSql connection belongs to the thread that made it) lives there. Both
// sides stay awake a moment for the other before they sleep, so that a job that follows
// another closely is not held up by the thread's waking.
class t_job_thread
{
public:
    using t_job = std::function<void()>;

    t_job_thread(std::chrono::milliseconds idle_period, t_job on_idle);
    // Runs no more jobs and joins the thread.
    ~t_job_thread();
    t_job_thread(const t_job_thread &) = delete;
    t_job_thread &operator=(const t_job_thread &) = delete;

    // Runs `job` on the thread and returns when it is done; what it throws is thrown here.
    // Not from a job of this thread.
    void run(const t_job &job);

private:
    void serve();

    std::mutex m_callers; // one job at a time
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const t_job *m_job = nullptr;
    // Set with the mutex held, read awake without it too.
    std::atomic<bool> m_posted{false};
    std::atomic<bool> m_done{false};
    std::exception_ptr m_failure;
    bool m_stopping = false;
    const std::chrono::milliseconds m_idle_period;
    const t_job m_on_idle;
    std::thread m_thread; // last: started once the rest is made
};

} // namespace standin
