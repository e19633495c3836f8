#pragma once

#include <windows.h>

#include <mfidl.h>
#include <mfreadwrite.h>

#include "canvas/CriticalSection.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// What was asked of one asynchronous source reader and not yet answered, and the one way the
// program lets go of such a reader.
//
// Wine's source reader frees its work queue where its last reference goes, and every work item
// that carries a request or an answer holds a reference until just after the callback it runs
// has returned. A reader let go of while anything is in flight therefore goes last on a thread
// of its own queue, whose shutdown then waits for that very thread forever while holding the
// lock that every later media source of the process needs. So the owner asks nothing more, has
// what still waits dropped by a flush, waits until nothing asked is unanswered and no callback
// runs, and lets go on its own thread only once the work item of the last answer has surely
// ended. Wine's media source, shut down by that release while a request waits, would not return
// either.
//
// Requests are counted before the reader is asked (it may answer on the asking thread, inside
// the call); a callback counts from its start to its end. The answer to a flush answers every
// read the reader had taken when the flush was asked (the reader drops them, and refuses reads
// while a flush is pending), but not one still inside ReadSample: Wine's waits there while a
// seek of the source is under way and takes the read only then, after the flush. So reads are
// also counted while their call is inside the reader, and a flush's answer leaves as many reads
// as calls are still inside (fewer when some were answered meanwhile). A read counted so may
// have been dropped after all (taken just before the flush, its call not yet returned): the
// count errs only that way, and a release flushes once more when it finds a read counted.
//
// The reader is asked outside the lock, through a reference of the request's own: a request
// that Wine's reader keeps holds up neither the callbacks nor the owner's close, and the reader
// lasts until the request returns. A request the reader refuses is taken back, as if it had
// never been asked.
//
// Threads: any. Requests may come from inside the owner's locks and from callbacks; the lock is
// held only to count and to take the reader's reference, never across a call out. Lock order:
// the owner's locks, then this one.
class ReaderRequests {
public:
    // What a callback of the reader answers.
    enum class Answer { Read, Flush, Event };

    // Marks one callback of the reader from its start to its end.
    class Callback {
    public:
        Callback(ReaderRequests& requests, Answer answer);
        ~Callback();
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;

    private:
        ReaderRequests& m_requests;
    };

    ReaderRequests();
    ReaderRequests(const ReaderRequests&) = delete;
    ReaderRequests& operator=(const ReaderRequests&) = delete;

    // Requests go to the reader from now on; its owner holds it until it lets go through
    // Release. What was counted for an earlier reader is forgotten.
    void Begin(IMFSourceReader* reader);
    // The next sample of the stream; S_FALSE, asking nothing, when no reader takes requests.
    HRESULT Read(DWORD stream);
    // Every stream of the reader: a flush's answer is counted as answering every read.
    HRESULT Flush();
    // Asks nothing more of the reader: reads and flushes after it do nothing.
    void Stop();
    // Stops, waits for the calls still inside the reader to return, flushes the reader when
    // reads are counted, then lets go of it on this thread once nothing asked is unanswered and
    // the work item of the last answer has ended, all within five seconds. S_OK when the reader
    // was quiet, HRESULT_FROM_WIN32(ERROR_TIMEOUT) when the time ran out first (it is let go of
    // all the same). Never from one of the reader's callbacks, and never while holding a lock
    // the callbacks take.
    HRESULT Release(ComPtr<IMFSourceReader>& reader);
    // Reads and flushes asked and not yet answered (reads whose call is still inside the reader
    // among them), and callbacks still running: 0 once the reader is quiet.
    int Outstanding();

private:
    // A request of the reader that takes requests; S_FALSE when none does.
    HRESULT AskCurrent(Answer answer, DWORD stream);
    // Counts a request about to be asked; under m_lock. The reader's generation it belongs to.
    unsigned Count(Answer answer);
    // Asks the reader what was counted, outside m_lock; a refusal takes the count back.
    HRESULT Ask(IMFSourceReader* reader, Answer answer, DWORD stream, unsigned generation);
    void Started(Answer answer);
    void Ended();
    // Sets m_quiet once nothing asked is unanswered, no call is inside the reader and no
    // callback runs, and m_noneInside once no read's call is; under m_lock.
    void SetQuietWhenAnswered();
    // Waits until the event is set or the tick count reaches the deadline; whether it was set.
    static bool WaitUntil(HANDLE event, ULONGLONG deadline);

    CriticalSection m_lock;
    // Held by the owner, which lets go of it only after Stop.
    IMFSourceReader* m_reader = nullptr;
    // Counts the readers begun, so that a refusal from an earlier one changes nothing of a later.
    unsigned m_generation = 0;
    int m_reads = 0;
    // Reads whose ReadSample has not returned yet.
    int m_readsInside = 0;
    int m_flushes = 0;
    int m_callbacks = 0;
    // When the last callback ended (tick count).
    ULONGLONG m_lastAnswer = 0;
    // Set while nothing is asked and no callback runs (manual reset).
    KernelHandle m_quiet;
    // Set while no read's call is inside the reader (manual reset).
    KernelHandle m_noneInside;
};

} // namespace Quillmark
