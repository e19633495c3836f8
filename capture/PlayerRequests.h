#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <windows.h>

#include "canvas/CriticalSection.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

// The file player's requests, carried out one after another on a thread of the player's own:
// each waits for the playback graph (its build, its stop, its first frame), which the window's
// thread that asks for them must not. Only the last of a run of moves or of volume changes
// counts, and an open makes what was asked before it moot. Once ended, it drops what was queued
// and every later request: nothing asked of the player runs after its users let go of it.
//
// Threads: Post, Settle and End from any thread but the requests' own; the requests run on the
// thread, which has COM (single-threaded) and takes its messages between requests. One lock
// guards the queue and is held for no request.
class PlayerRequests {
public:
    enum class Kind { Open, Move, Volume, Other };

    PlayerRequests();
    // Ends, as End does.
    ~PlayerRequests();
    PlayerRequests(const PlayerRequests&) = delete;
    PlayerRequests& operator=(const PlayerRequests&) = delete;

    // Queues the request. An open drops every request queued before it that has not started; a
    // move or a volume change replaces one of its kind queued last.
    void Post(Kind kind, std::function<void()> request);
    // Waits, at most the time given, until every request queued so far has run; false when the
    // bound ran out.
    bool Settle(DWORD milliseconds);
    // Drops what is queued, waits for the request under way and for the thread's end; later
    // requests are dropped.
    void End();
    // Whether the calling thread is the requests' own.
    bool OnRequestThread() const { return GetCurrentThreadId() == m_threadId; }

private:
    struct Request {
        Kind kind = Kind::Other;
        std::function<void()> run;
    };
    // Shared with the thread, which may outlive this object by the request that let it go.
    struct Shared {
        CriticalSection lock;
        std::deque<Request> queue;
        bool ending = false;
        // Signalled while a request waits: auto reset.
        KernelHandle queued{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
        // Signalled while nothing is queued or running: manual reset.
        KernelHandle idle{CreateEventW(nullptr, TRUE, TRUE, nullptr)};
    };

    static DWORD WINAPI Thread(void* shared);
    static void Run(Shared& shared);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    KernelHandle m_thread;
    DWORD m_threadId = 0;
};

} // namespace Quillmark
