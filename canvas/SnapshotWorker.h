#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Quillmark {

// The thread a canvas takes and writes its snapshots on, one after another in the order they
// were asked for, so that the thread that asks never waits for one: rendering a snapshot takes
// the canvas, and encoding and writing it take long on a busy machine, while under Wine the
// window's thread has to keep reading the pointer. The thread starts with the first snapshot,
// joins COM's multithreaded apartment for the imaging objects it uses and stops when the worker
// goes, once the snapshots asked for are written.
//
// Threads: Add and WaitUntilDone from any thread but the worker's own, where the jobs run. The
// queue's mutex is taken alone, never while a job runs.
class SnapshotWorker {
public:
    SnapshotWorker() = default;
    ~SnapshotWorker();
    SnapshotWorker(const SnapshotWorker&) = delete;
    SnapshotWorker& operator=(const SnapshotWorker&) = delete;

    void Add(std::function<void()> job);
    // Returns once every job added before it has run.
    void WaitUntilDone();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace Quillmark
