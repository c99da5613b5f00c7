/*
 * Runs jobs on one owned thread while each caller waits for its job. run() posts the job under the
 * mutex and wakes the thread; serve() runs it without the lock, keeps what it throws and signals
 * done. Both sides spin briefly on an atomic flag before blocking on the shared condition
 * variable. A wait that reaches the idle period with no job or stop calls the idle routine. The
 * destructor sets the stop flag, notifies and joins the thread.
 */
#include "job_thread.h"

#include <utility>

namespace standin {
namespace {

// How long each side stays awake for the other before it sleeps: the jobs of one change follow
// one another closely, and waking a sleeping thread costs more than this.
constexpr std::chrono::microseconds stay_awake{100};

template <typename t_ready>
void wait_awake(const t_ready &ready)
{
    const auto until = std::chrono::steady_clock::now() + stay_awake;
    // Returns on readiness or after 100 µs either way; callers still block on the condition
    // afterwards, so the spin only spares a wake-up.
    while (!ready() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

} // namespace

t_job_thread::t_job_thread(std::chrono::milliseconds idle_period, t_job on_idle)
    : m_idle_period(idle_period)
    , m_on_idle(std::move(on_idle))
    , m_thread([this] { serve(); })
{}

t_job_thread::~t_job_thread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void t_job_thread::run(const t_job &job)
{
    // Serialises callers, because m_job, m_done and m_failure describe a single job.
    std::lock_guard caller(m_callers);
    {
        std::lock_guard lock(m_mutex);
        // Only a pointer is kept: the caller's job stays alive because run() does not return
        // before serve() has finished calling it.
        m_job = &job;
        m_done = false;
        m_posted = true;
    }
    m_changed.notify_all();
    wait_awake([this] { return m_done.load(); });
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the mutex, so a completion between the spin and the lock is
    // not missed.
    m_changed.wait(lock, [this] { return m_done.load(); });
    // Clearing the failure keeps it from being thrown again by the next run().
    if (const std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

void t_job_thread::serve()
{
    for (;;) {
        wait_awake([this] { return m_posted.load(); });
        std::unique_lock lock(m_mutex);
        if (!m_job && !m_stopping) {
            // False only when the whole period passed with neither a job nor a stop. For example,
            // a 1000 ms period calls on_idle after a second with no job. The lock is released so
            // run() can post meanwhile.
            if (!m_changed.wait_for(lock, m_idle_period, [this] { return m_job || m_stopping; }) && m_on_idle) {
                lock.unlock();
                m_on_idle();
            }
            continue;
        }
        if (m_stopping)
            return;
        const t_job *job = std::exchange(m_job, nullptr);
        // Cleared before the job runs, so the next spin waits for a new post.
        m_posted = false;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        // Set under the mutex before notifying, so run()'s predicate wait cannot miss it.
        m_done = true;
        lock.unlock();
        m_changed.notify_all();
    }
}

} // namespace standin
