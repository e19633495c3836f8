#include "capture/ReaderRequests.h"

#include <algorithm>
#include <utility>

#include <mferror.h>

namespace Quillmark {

namespace {

// Bounded: a request that is never answered must not hang the window.
constexpr DWORD kAnswerWait = 5000;
// How long after our callback returned the work item that ran it surely has ended too.
constexpr ULONGLONG kAnswerItemEnd = 250;
// Flushes one move asks at most: a read taken between a flush's answer and the move (its call
// was inside the reader) makes the reader refuse the position, and the next flush drops it.
constexpr int kMoveFlushes = 3;
// Flushes one release asks at most: reads answered after a flush's answer were taken after it.
constexpr int kReleaseFlushes = 3;
// A read refused because a flush was pending, when that flush was answered before the refusal
// was counted, is asked again this often.
constexpr int kReadsAfterAnswer = 1;
constexpr DWORD kAllStreams = static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS);
// What StartMove answers when it gives way to a move that waits.
constexpr HRESULT kAnotherMoveWaits = MF_E_INVALIDREQUEST;

void SetOrReset(const KernelHandle& event, bool set)
{
    if (set) {
        SetEvent(event.Get());
    } else {
        ResetEvent(event.Get());
    }
}

} // namespace

ReaderRequests::Callback::Callback(ReaderRequests& requests, Answer answer, DWORD stream)
    : m_requests(requests), m_moves(requests.Started(answer, stream))
{
    if (answer == Answer::Flush) {
        m_requests.Flushed();
    } else if (answer == Answer::Read) {
        m_requests.AdvanceMove();
    }
}

ReaderRequests::Callback::~Callback()
{
    m_requests.Ended();
}

ReaderRequests::ReaderRequests() : ReaderRequests(ReadsWait{})
{
}

ReaderRequests::ReaderRequests(ReadsWait readsWait, ULONGLONG moveBound)
    : m_readsWait(readsWait),
      m_moveBound(moveBound),
      m_quiet(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_noneInside(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_readsAnswered(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_noFlushPending(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_moveEnded(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_timer(CreateThreadpoolTimer(TimerFired, this, nullptr))
{
}

ReaderRequests::~ReaderRequests()
{
    if (m_timer) {
        SetThreadpoolTimer(m_timer.get(), nullptr, 0, 0);
        WaitForThreadpoolTimerCallbacks(m_timer.get(), TRUE);
    }
}

void ReaderRequests::Begin(IMFSourceReader* reader)
{
    CriticalSectionLock hold(m_lock);
    m_reader = reader;
    ++m_generation;
    m_reads = 0;
    m_readsInside = 0;
    m_apartStream = kNoStream;
    m_apartReads = 0;
    m_readTaken = false;
    m_flushes = 0;
    m_lateAnswers = 0;
    m_held.clear();
    UpdateEvents();
}

void ReaderRequests::TellFailedMoves(std::function<void(HRESULT)> tell)
{
    CriticalSectionLock hold(m_lock);
    m_tellFailedMove = std::move(tell);
}

void ReaderRequests::SetApart(DWORD stream)
{
    CriticalSectionLock hold(m_lock);
    m_apartStream = stream;
}

HRESULT ReaderRequests::Read(DWORD stream)
{
    return ReadSince(stream, nullptr);
}

HRESULT ReaderRequests::ReadAfter(DWORD stream, const Moves& taken)
{
    return ReadSince(stream, &taken);
}

HRESULT ReaderRequests::ReadSince(DWORD stream, const Moves* since)
{
    HRESULT hr = S_OK;
    for (int asked = 0;; ++asked) {
        const Asked outcome = AskRead(stream, since, asked, &hr);
        if (outcome == Asked::Again) {
            continue;
        }
        // A read held or refused may leave a waiting move's flush due: the reads before it
        // answered, or their time up.
        if (outcome == Asked::MoveMayAdvance) {
            AdvanceMove();
        }
        return hr;
    }
}

ReaderRequests::Asked ReaderRequests::AskRead(DWORD stream, const Moves* since, int asked, HRESULT* result)
{
    ComPtr<IMFSourceReader> reader;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        // Checked and counted under one lock: a move asked after it waits for this read.
        const bool moved = since != nullptr && (since->waiting || m_moveWaiting || m_movesMade != since->made);
        if (m_reader == nullptr || moved) {
            *result = S_FALSE;
            return Asked::Done;
        }
        if (m_moveWaiting) {
            Hold(stream);
            *result = S_OK;
            return Asked::MoveMayAdvance;
        }
        // The owner lets go of its reference only after Stop, under this lock.
        reader = m_reader;
        generation = Count(Answer::Read, stream);
    }
    const HRESULT hr = reader->ReadSample(stream, 0, nullptr, nullptr, nullptr, nullptr);
    *result = hr;
    CriticalSectionLock hold(m_lock);
    // What was counted for another reader since stays.
    if (generation != m_generation) {
        return Asked::Done;
    }
    --m_readsInside;
    if (SUCCEEDED(hr)) {
        m_readTaken = true;
        UpdateEvents();
        // Its answer may have been counted while the call was still inside: the reads a waiting
        // move waits for may have settled only now.
        return m_moveWaiting ? Asked::MoveMayAdvance : Asked::Done;
    }
    // Refused: nothing will answer it.
    if (m_reads > 0) {
        --m_reads;
    }
    if (stream == m_apartStream && m_apartReads > 0) {
        --m_apartReads;
    }
    m_apartReads = std::min(m_apartReads, m_reads);
    m_lastReadActivity = GetTickCount64();
    UpdateEvents();
    if (hr == MF_E_NOTACCEPTING && m_reader != nullptr) {
        if (m_flushes > 0 || m_moveWaiting) {
            Hold(stream);
            *result = S_OK;
            return Asked::MoveMayAdvance;
        }
        if (asked < kReadsAfterAnswer) {
            return Asked::Again;
        }
    }
    return Asked::MoveMayAdvance;
}

HRESULT ReaderRequests::Flush()
{
    ComPtr<IMFSourceReader> reader;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        if (m_reader == nullptr) {
            return S_FALSE;
        }
        reader = m_reader;
        generation = Count(Answer::Flush, kNoStream);
    }
    return AskFlush(reader.Get(), generation);
}

unsigned ReaderRequests::Count(Answer answer, DWORD stream)
{
    if (answer == Answer::Flush) {
        ++m_flushes;
    } else {
        ++m_reads;
        ++m_readsInside;
        if (stream == m_apartStream) {
            ++m_apartReads;
        }
        m_lastReadActivity = GetTickCount64();
    }
    UpdateEvents();
    return m_generation;
}

HRESULT ReaderRequests::AskFlush(IMFSourceReader* reader, unsigned generation)
{
    const HRESULT hr = reader->Flush(kAllStreams);
    if (FAILED(hr)) {
        // Refused: nothing will answer it. What was counted for another reader since stays.
        CriticalSectionLock hold(m_lock);
        if (generation == m_generation && m_flushes > 0) {
            --m_flushes;
            UpdateEvents();
        }
    }
    return hr;
}

HRESULT ReaderRequests::Move(LONGLONG position)
{
    unsigned ticket = 0;
    const HRESULT started = StartMove(position, nullptr, true, &ticket);
    if (started != S_OK) {
        return started;
    }
    // The move goes on on the reader's side; this only waits for it to end.
    const ULONGLONG deadline = GetTickCount64() + m_moveBound;
    for (;;) {
        {
            CriticalSectionLock hold(m_lock);
            if (m_movesEnded >= ticket) {
                return m_moveResult;
            }
        }
        if (!WaitUntil(m_moveEnded.Get(), deadline)) {
            break;
        }
    }
    MoveEnd end;
    {
        CriticalSectionLock hold(m_lock);
        if (m_movesEnded >= ticket) {
            return m_moveResult;
        }
        end = EndMove(HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    FinishMove(end);
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

HRESULT ReaderRequests::AskMove(LONGLONG position)
{
    unsigned ticket = 0;
    return StartMove(position, nullptr, false, &ticket);
}

bool ReaderRequests::MoveUnlessMoving(LONGLONG position, const Moves& taken)
{
    unsigned ticket = 0;
    return StartMove(position, &taken, false, &ticket) != kAnotherMoveWaits;
}

HRESULT ReaderRequests::StartMove(LONGLONG position, const Moves* since, bool waited, unsigned* ticket)
{
    {
        CriticalSectionLock hold(m_lock);
        if (since != nullptr && (m_moveWaiting || m_movesMade != since->made)) {
            return kAnotherMoveWaits;
        }
        if (m_reader == nullptr) {
            return S_FALSE;
        }
        // A move that replaces a waiting one goes on where that one is: its reads are the same.
        // One that is not waited for asks its flush at once: it is made at the end of the
        // reader's stream, after which the reader hands out nothing more from before it.
        if (!m_moveWaiting) {
            m_moveWaiting = true;
            m_moveFlushAsked = false;
            m_moveUnanswered = 0;
            m_moveReadsEnd = GetTickCount64() + (since != nullptr ? 0 : m_readsWait.most);
        }
        m_moveFlushes = 0;
        m_movePosition = position;
        m_moveWaited = waited;
        m_moveDeadline = GetTickCount64() + m_moveBound;
        *ticket = ++m_movesAsked;
        ResetEvent(m_moveEnded.Get());
        UpdateEvents();
        // Asked by the window's thread, the flush is asked on the timer's, even when it is due
        // now: Wine's Flush waits for the reader's lock, which its busy threads hold.
        if (since == nullptr) {
            SetTimerForMove();
            return S_OK;
        }
    }
    AdvanceMove();
    return S_OK;
}

bool ReaderRequests::MoveFlushDue() const
{
    return m_reader != nullptr && m_moveWaiting && !m_moveFlushAsked && m_flushes == 0 &&
           ReadsSettle(m_moveReadsEnd) == 0;
}

ULONGLONG ReaderRequests::ReadsSettle(ULONGLONG end) const
{
    if (m_reads == 0 && m_readsInside == 0) {
        return 0;
    }
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG quiet = m_lastReadActivity + m_readsWait.quiet;
    if (now >= end || (m_readsInside == 0 && now >= quiet)) {
        return 0;
    }
    return m_readsInside == 0 ? std::min(quiet, end) : end;
}

void ReaderRequests::AdvanceMove()
{
    ComPtr<IMFSourceReader> reader;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        if (!MoveFlushDue()) {
            SetTimerForMove();
            return;
        }
        m_moveFlushAsked = true;
        ++m_moveFlushes;
        reader = m_reader;
        generation = Count(Answer::Flush, kNoStream);
    }
    const HRESULT hr = AskFlush(reader.Get(), generation);
    if (SUCCEEDED(hr)) {
        // Its answer makes the move; one that never comes is waited for until the move's time
        // has run out.
        CriticalSectionLock hold(m_lock);
        SetTimerForMove();
        return;
    }
    // Nothing will answer: the move ends with the refusal, unless another flush is pending now
    // (the reader refuses a flush while one is), whose answer makes it.
    MoveEnd end;
    {
        CriticalSectionLock hold(m_lock);
        if (generation != m_generation || m_flushes > 0 || !m_moveWaiting) {
            return;
        }
        end = EndMove(hr);
    }
    FinishMove(end);
}

void ReaderRequests::SetTimerForMove()
{
    if (!m_timer || m_reader == nullptr || !m_moveWaiting) {
        return;
    }
    const ULONGLONG now = GetTickCount64();
    ULONGLONG wake = m_moveDeadline;
    // With its flush pending (the move's own, or another's), the flush's answer advances it.
    if (!m_moveFlushAsked && m_flushes == 0) {
        const ULONGLONG settle = ReadsSettle(m_moveReadsEnd);
        wake = settle == 0 ? now : std::min(wake, settle);
    }
    // Relative, in 100-ns units; at least one, as a time of 0 would be absolute.
    const LONGLONG after = wake > now ? static_cast<LONGLONG>(wake - now) * 10000 : 1;
    ULARGE_INTEGER due{};
    due.QuadPart = static_cast<ULONGLONG>(-after);
    FILETIME dueTime{due.LowPart, due.HighPart};
    SetThreadpoolTimer(m_timer.get(), &dueTime, 0, 0);
}

VOID CALLBACK ReaderRequests::TimerFired(PTP_CALLBACK_INSTANCE, PVOID context, PTP_TIMER)
{
    auto* requests = static_cast<ReaderRequests*>(context);
    requests->EndMoveOutOfTime();
    requests->AdvanceMove();
}

void ReaderRequests::EndMoveOutOfTime()
{
    MoveEnd end;
    {
        CriticalSectionLock hold(m_lock);
        if (!m_moveWaiting || GetTickCount64() < m_moveDeadline) {
            return;
        }
        end = EndMove(HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    FinishMove(end);
}

void ReaderRequests::Flushed()
{
    ComPtr<IMFSourceReader> reader;
    unsigned generation = 0;
    unsigned ticket = 0;
    LONGLONG position = 0;
    std::vector<DWORD> held;
    {
        CriticalSectionLock hold(m_lock);
        // The answer of the last flush pending moves the reader and lets the reads go.
        if (m_reader == nullptr || m_flushes > 0) {
            return;
        }
        reader = m_reader;
        generation = m_generation;
        if (m_moveWaiting && m_moveFlushAsked) {
            ticket = m_movesAsked;
            position = m_movePosition;
        } else if (!m_moveWaiting) {
            held = std::exchange(m_held, {});
            UpdateEvents();
        }
    }
    if (ticket == 0) {
        // A flush that was not the waiting move's: the move's own may be due now.
        AdvanceMove();
        AskHeld(held);
        return;
    }
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_I8;
    value.hVal.QuadPart = position;
    const HRESULT hr = reader->SetCurrentPosition(GUID_NULL, value);
    MoveEnd end;
    {
        CriticalSectionLock hold(m_lock);
        // Stop gave the move up meanwhile.
        if (generation != m_generation || m_reader == nullptr || !m_moveWaiting) {
            return;
        }
        if (m_movesAsked != ticket || (hr == MF_E_INVALIDREQUEST && m_moveFlushes < kMoveFlushes)) {
            // A later move was asked while this one was made, or a read was taken between the
            // flush's answer and the move: another flush, whose answer makes the move.
            m_moveFlushAsked = false;
        } else {
            if (SUCCEEDED(hr)) {
                ++m_movesMade;
                m_madePosition = position;
                // A later move leaves the late answers of an earlier one as they were: a seek's
                // press and release move twice, well within one late answer's delay.
                m_lateAnswers += std::exchange(m_moveUnanswered, 0);
            }
            end = EndMove(hr);
        }
    }
    AdvanceMove();
    FinishMove(end);
}

ReaderRequests::MoveEnd ReaderRequests::EndMove(HRESULT result)
{
    m_moveWaiting = false;
    m_moveFlushAsked = false;
    m_moveResult = result;
    m_movesEnded = m_movesAsked;
    SetEvent(m_moveEnded.Get());
    MoveEnd end;
    end.held = std::exchange(m_held, {});
    if (FAILED(result) && result != MF_E_SHUTDOWN && !m_moveWaited) {
        end.tell = m_tellFailedMove;
        end.failure = result;
    }
    UpdateEvents();
    return end;
}

void ReaderRequests::FinishMove(const MoveEnd& end)
{
    if (end.tell) {
        end.tell(end.failure);
    }
    AskHeld(end.held);
}

void ReaderRequests::AskHeld(const std::vector<DWORD>& held)
{
    for (const DWORD stream : held) {
        Read(stream);
    }
}

ReaderRequests::Moves ReaderRequests::LastMoves()
{
    CriticalSectionLock hold(m_lock);
    return Moves{m_moveWaiting, m_movesMade, m_madePosition};
}

bool ReaderRequests::TakeLateAnswer(const Moves& taken)
{
    CriticalSectionLock hold(m_lock);
    if (taken.made != m_movesMade || m_lateAnswers == 0) {
        return false;
    }
    --m_lateAnswers;
    return true;
}

void ReaderRequests::Hold(DWORD stream)
{
    // The reads of the apart stream are asked one for each of the owner's asks. A read of another
    // stream goes on reading it, each answer asking the next: one held before this one would go
    // on beside it, and two would read each other's frames. It takes that one's place.
    if (stream != m_apartStream) {
        m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [this](DWORD held) { return held != m_apartStream; }),
                     m_held.end());
    }
    m_held.push_back(stream);
    UpdateEvents();
}

void ReaderRequests::Stop()
{
    CriticalSectionLock hold(m_lock);
    m_reader = nullptr;
    if (m_moveWaiting) {
        EndMove(MF_E_SHUTDOWN);
    }
    m_held.clear();
    UpdateEvents();
}

HRESULT ReaderRequests::Release(ComPtr<IMFSourceReader>& reader)
{
    Stop();
    if (!reader) {
        return S_OK;
    }
    const ULONGLONG deadline = GetTickCount64() + kAnswerWait;
    // A read whose call returns from now on may have been taken after every flush so far.
    WaitUntil(m_noneInside.Get(), deadline);
    // A read asked before the flush below may still be taken after it; once answered, it is
    // not. One that may never be answered (a file's streams come interleaved, and one is not
    // read on while another's samples pile up) the flush drops: its answer answers every read
    // the reader took before it. Reads the reader takes while a flush is pending it refuses.
    const ULONGLONG readsEnd = std::min(deadline, GetTickCount64() + m_readsWait.most);
    for (;;) {
        ULONGLONG settle = 0;
        {
            CriticalSectionLock hold(m_lock);
            settle = ReadsSettle(readsEnd);
        }
        if (settle == 0) {
            break;
        }
        WaitUntil(m_readsAnswered.Get(), settle);
    }
    for (int flushes = 0; flushes < kReleaseFlushes; ++flushes) {
        // The reader takes one flush at a time.
        if (!WaitUntil(m_noFlushPending.Get(), deadline)) {
            break;
        }
        unsigned generation = 0;
        {
            CriticalSectionLock hold(m_lock);
            generation = Count(Answer::Flush, kNoStream);
        }
        if (FAILED(AskFlush(reader.Get(), generation)) || !WaitUntil(m_noFlushPending.Get(), deadline)) {
            break;
        }
        // Answers to reads the reader took after the flush may come on its other threads, also
        // after the flush's answer.
        WaitUntil(m_noneInside.Get(), deadline);
        WaitUntilAnswerItemsEnded(deadline);
        CriticalSectionLock hold(m_lock);
        if (!m_readTaken && m_reads == 0) {
            break;
        }
    }
    const bool quiet = WaitUntilAnswerItemsEnded(deadline);
    reader = nullptr;
    return quiet ? S_OK : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

bool ReaderRequests::WaitUntilAnswerItemsEnded(ULONGLONG deadline)
{
    const bool quiet = WaitUntil(m_quiet.Get(), deadline);
    ULONGLONG answered = 0;
    {
        CriticalSectionLock hold(m_lock);
        answered = m_lastAnswer;
    }
    const ULONGLONG since = GetTickCount64() - answered;
    if (since < kAnswerItemEnd) {
        Sleep(static_cast<DWORD>(kAnswerItemEnd - since));
    }
    return quiet;
}

bool ReaderRequests::WaitUntil(HANDLE event, ULONGLONG deadline)
{
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    return WaitForSingleObject(event, left) == WAIT_OBJECT_0;
}

int ReaderRequests::Outstanding()
{
    CriticalSectionLock hold(m_lock);
    return std::max(m_reads, m_readsInside) + static_cast<int>(m_held.size()) + m_flushes + m_callbacks;
}

ReaderRequests::Moves ReaderRequests::Started(Answer answer, DWORD stream)
{
    CriticalSectionLock hold(m_lock);
    const Moves before{m_moveWaiting, m_movesMade, m_madePosition};
    ++m_callbacks;
    if (answer == Answer::Read) {
        if (m_reads > 0) {
            --m_reads;
        }
        // Reads of any stream may be answered from the apart one too: then fewer of its reads
        // are counted than remain, and more of the others, which are only doubted.
        if (stream == m_apartStream && m_apartReads > 0) {
            --m_apartReads;
        }
        m_apartReads = std::min(m_apartReads, m_reads);
        m_readTaken = true;
        m_lastReadActivity = GetTickCount64();
    } else if (answer == Answer::Flush) {
        // The waiting move's flush: the reads taken and unanswered now were handed out before
        // it, their callbacks still to come, or are dropped by it.
        if (m_moveWaiting && m_moveFlushAsked) {
            m_moveUnanswered += UnansweredOutsideApart();
        }
        // Only reads whose call has not returned can still be taken: every other one the reader
        // has dropped or answered.
        m_reads = std::min(m_reads, m_readsInside);
        m_apartReads = std::min(m_apartReads, m_reads);
        m_readTaken = false;
        if (m_flushes > 0) {
            --m_flushes;
        }
    }
    UpdateEvents();
    return before;
}

int ReaderRequests::UnansweredOutsideApart() const
{
    const int taken = std::max(m_reads - m_readsInside, 0);
    // Each call still inside may be one of the apart stream's.
    const int apartTaken = std::max(m_apartReads - m_readsInside, 0);
    return std::max(taken - apartTaken, 0);
}

void ReaderRequests::Ended()
{
    CriticalSectionLock hold(m_lock);
    --m_callbacks;
    m_lastAnswer = GetTickCount64();
    UpdateEvents();
}

void ReaderRequests::UpdateEvents()
{
    SetOrReset(m_noneInside, m_readsInside == 0);
    SetOrReset(m_readsAnswered, m_reads == 0 && m_readsInside == 0);
    SetOrReset(m_noFlushPending, m_flushes == 0);
    SetOrReset(m_quiet,
               m_reads == 0 && m_readsInside == 0 && m_flushes == 0 && m_callbacks == 0 && m_held.empty());
}

} // namespace Quillmark
