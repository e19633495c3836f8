#include "capture/PlayerRequests.h"

#include <objbase.h>

namespace Quillmark {

PlayerRequests::PlayerRequests()
{
    auto shared = std::make_unique<std::shared_ptr<Shared>>(m_shared);
    m_thread.Reset(CreateThread(nullptr, 0, &PlayerRequests::Thread, shared.get(), 0, &m_threadId));
    if (m_thread) {
        shared.release();
    }
}

PlayerRequests::~PlayerRequests()
{
    End();
}

void PlayerRequests::End()
{
    std::deque<Request> dropped;
    {
        CriticalSectionLock hold(m_shared->lock);
        m_shared->ending = true;
        dropped.swap(m_shared->queue);
    }
    SetEvent(m_shared->queued.Get());
    // A request that lets the last reference of the player go destroys this on the thread
    // itself, which ends once that request has returned.
    if (m_thread && !OnRequestThread()) {
        WaitForSingleObject(m_thread.Get(), INFINITE);
    }
}

void PlayerRequests::Post(Kind kind, std::function<void()> request)
{
    {
        CriticalSectionLock hold(m_shared->lock);
        if (m_shared->ending) {
            return;
        }
        std::deque<Request>& queue = m_shared->queue;
        if (kind == Kind::Open) {
            queue.clear();
        } else if ((kind == Kind::Move || kind == Kind::Volume) && !queue.empty() && queue.back().kind == kind) {
            queue.pop_back();
        }
        queue.push_back(Request{kind, std::move(request)});
        ResetEvent(m_shared->idle.Get());
    }
    SetEvent(m_shared->queued.Get());
}

bool PlayerRequests::Settle(DWORD milliseconds)
{
    return WaitForSingleObject(m_shared->idle.Get(), milliseconds) == WAIT_OBJECT_0;
}

DWORD WINAPI PlayerRequests::Thread(void* shared)
{
    const std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(shared));
    // The graph's functions start COM on the calling thread as a single-threaded apartment, as
    // the window's thread has it.
    const HRESULT com = CoInitialize(nullptr);
    Run(**held);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}

void PlayerRequests::Run(Shared& shared)
{
    for (;;) {
        Request request;
        {
            CriticalSectionLock hold(shared.lock);
            if (!shared.queue.empty()) {
                request = std::move(shared.queue.front());
                shared.queue.pop_front();
            } else {
                SetEvent(shared.idle.Get());
                if (shared.ending) {
                    return;
                }
            }
        }
        if (request.run) {
            request.run();
            continue;
        }
        // A single-threaded apartment takes its messages while it waits.
        HANDLE queued = shared.queued.Get();
        if (MsgWaitForMultipleObjectsEx(1, &queued, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
        }
    }
}

} // namespace Quillmark
