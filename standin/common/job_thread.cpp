#include "job_thread.h"

#include <utility>

namespace standin {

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
    std::lock_guard caller(m_callers);
    std::unique_lock lock(m_mutex);
    m_job = &job;
    m_done = false;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_done; });
    if (const std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

void t_job_thread::serve()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_job) {
            if (!m_changed.wait_for(lock, m_idle_period, [this] { return m_job || m_stopping; }) && m_on_idle) {
                lock.unlock();
                m_on_idle();
                lock.lock();
            }
            continue;
        }
        const t_job *job = std::exchange(m_job, nullptr);
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        m_done = true;
        m_changed.notify_all();
    }
}

} // namespace standin
