/*
 * Shares the parts of a step between the calling thread and helpers that sleep between steps.
 * Start publishes the work under the mutex and raises the round number; woken helpers and the
 * caller in Finish then draw part numbers from one atomic counter. Finish withdraws the work and
 * waits until no helper is busy, so a Start must be matched by its Finish before the next Start
 * resets the counter.
 */
#include "ShareWorkers.h"

#include <system_error>
#include <utility>

ShareWorkers::ShareWorkers(int threads)
{
    try {
        // Counts from 1 because the caller takes parts too: 4 threads start 3 helpers, 1 starts
        // none.
        for (int t = 1; t < threads; ++t)
            m_threads.emplace_back(&ShareWorkers::Serve, this);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started take the parts.
    }
}

ShareWorkers::~ShareWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_start.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ShareWorkers::Run(int parts, const std::function<void(int)>& work)
{
    Start(parts, work);
    Finish();
}

void ShareWorkers::Start(int parts, const std::function<void(int)>& work)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work = &work;
        m_nParts = parts;
        m_nextPart.store(0, std::memory_order_relaxed);
        m_error = nullptr;
        ++m_round;
    }
    if (!m_threads.empty())
        m_start.notify_all();
}

void ShareWorkers::Finish()
{
    const std::function<void(int)>* work = nullptr;
    int parts = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        work = m_work;
        parts = m_nParts;
    }
    if (work)
        TakeParts(*work, parts);
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // No helper joins the step from now on; those at work finish the part they took.
        m_work = nullptr;
        m_done.wait(lock, [this] { return m_nBusy == 0; });
        error = std::exchange(m_error, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

void ShareWorkers::TakeParts(const std::function<void(int)>& work, int parts)
{
    // Each thread's last draw lies past the end: with 3 parts and 2 threads, draws 0 to 2 are
    // worked and 3 and 4 end the loops.
    for (int part = m_nextPart.fetch_add(1); part < parts; part = m_nextPart.fetch_add(1)) {
        try {
            work(part);
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
        }
    }
}

void ShareWorkers::Serve()
{
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_bStopping || m_round != seen; });
        if (m_bStopping)
            return;
        seen = m_round;
        const std::function<void(int)>* work = m_work;
        // A helper that wakes after Finish withdrew the work has noted the round and just waits
        // for the next.
        if (!work)
            continue;
        const int parts = m_nParts;
        ++m_nBusy;
        lock.unlock();
        TakeParts(*work, parts);
        lock.lock();
        if (--m_nBusy == 0)
            m_done.notify_one();
    }
}
