/*
 * Runs queued jobs on a single thread: Add queues a job and wakes Run, which takes jobs from the
 * front under the mutex and calls them without it, while the destructor sets m_stop and joins.
 */
#include "canvas/SnapshotWorker.h"

#include <utility>

#include <objbase.h>

namespace Quillmark {

SnapshotWorker::~SnapshotWorker()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SnapshotWorker::Add(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable()) {
            // Started under the mutex, so two callers adding at once cannot start two threads.
            m_thread = std::thread([this] { Run(); });
        }
    }
    m_wake.notify_one();
}

void SnapshotWorker::WaitUntilDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A running job has already left the queue, so m_busy must be checked too.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SnapshotWorker::Run()
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        // The snapshots asked for are written before the worker goes.
        if (m_jobs.empty()) {
            break;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    lock.unlock();
    // Only a successful CoInitializeEx may be balanced.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

} // namespace Quillmark
