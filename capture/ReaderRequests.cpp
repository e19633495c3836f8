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
// A read refused because a flush was pending, when that flush was answered before the refusal
// was counted, is asked again this often.
constexpr int kReadsAfterAnswer = 1;
constexpr DWORD kAllStreams = static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS);
// What StartMove answers when it gives way to a move that waits.
constexpr HRESULT kAnotherMoveWaits = MF_E_INVALIDREQUEST;

} // namespace

ReaderRequests::Callback::Callback(ReaderRequests& requests, Answer answer) : m_requests(requests)
{
    m_requests.Started(answer);
    if (answer == Answer::Flush) {
        m_requests.Flushed();
    }
}

ReaderRequests::Callback::~Callback()
{
    m_requests.Ended();
}

ReaderRequests::ReaderRequests()
    : m_quiet(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_noneInside(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_moveEnded(CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
}

void ReaderRequests::Begin(IMFSourceReader* reader)
{
    CriticalSectionLock hold(m_lock);
    m_reader = reader;
    ++m_generation;
    m_reads = 0;
    m_readsInside = 0;
    m_readTaken = false;
    m_flushes = 0;
    m_held.clear();
    SetQuietWhenAnswered();
}

HRESULT ReaderRequests::Read(DWORD stream)
{
    for (int asked = 0;; ++asked) {
        ComPtr<IMFSourceReader> reader;
        unsigned generation = 0;
        {
            CriticalSectionLock hold(m_lock);
            if (m_reader == nullptr) {
                return S_FALSE;
            }
            if (m_moveWaiting) {
                Hold(stream);
                return S_OK;
            }
            // The owner lets go of its reference only after Stop, under this lock.
            reader = m_reader;
            generation = Count(Answer::Read);
        }
        const HRESULT hr = reader->ReadSample(stream, 0, nullptr, nullptr, nullptr, nullptr);
        CriticalSectionLock hold(m_lock);
        // What was counted for another reader since stays.
        if (generation != m_generation) {
            return hr;
        }
        --m_readsInside;
        if (SUCCEEDED(hr)) {
            m_readTaken = true;
        } else {
            // Refused: nothing will answer it.
            if (m_reads > 0) {
                --m_reads;
            }
            if (hr == MF_E_NOTACCEPTING && m_reader != nullptr) {
                if (m_flushes > 0 || m_moveWaiting) {
                    Hold(stream);
                    SetQuietWhenAnswered();
                    return S_OK;
                }
                if (asked < kReadsAfterAnswer) {
                    SetQuietWhenAnswered();
                    continue;
                }
            }
        }
        SetQuietWhenAnswered();
        return hr;
    }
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
        generation = Count(Answer::Flush);
    }
    return AskFlush(reader.Get(), generation);
}

unsigned ReaderRequests::Count(Answer answer)
{
    if (answer == Answer::Flush) {
        ++m_flushes;
    } else {
        ++m_reads;
        ++m_readsInside;
        ResetEvent(m_noneInside.Get());
    }
    ResetEvent(m_quiet.Get());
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
            SetQuietWhenAnswered();
        }
    }
    return hr;
}

HRESULT ReaderRequests::Move(LONGLONG position)
{
    unsigned ticket = 0;
    const HRESULT started = StartMove(position, false, &ticket);
    if (started != S_OK) {
        return started;
    }
    const ULONGLONG deadline = GetTickCount64() + kAnswerWait;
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
    std::vector<DWORD> held;
    {
        CriticalSectionLock hold(m_lock);
        if (m_movesEnded >= ticket) {
            return m_moveResult;
        }
        held = EndMove(HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    for (const DWORD stream : held) {
        Read(stream);
    }
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

bool ReaderRequests::MoveUnlessMoving(LONGLONG position)
{
    unsigned ticket = 0;
    return StartMove(position, true, &ticket) != kAnotherMoveWaits;
}

HRESULT ReaderRequests::StartMove(LONGLONG position, bool unlessMoving, unsigned* ticket)
{
    ComPtr<IMFSourceReader> reader;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        if (unlessMoving && m_moveWaiting) {
            return kAnotherMoveWaits;
        }
        if (m_reader == nullptr) {
            return S_FALSE;
        }
        m_moveWaiting = true;
        m_movePosition = position;
        *ticket = ++m_movesAsked;
        ResetEvent(m_moveEnded.Get());
        // A flush already pending makes the move at its answer: no read was taken since it was
        // asked, and none is asked before the move.
        if (m_flushes > 0) {
            return S_OK;
        }
        m_moveFlushes = 1;
        reader = m_reader;
        generation = Count(Answer::Flush);
    }
    const HRESULT hr = AskFlush(reader.Get(), generation);
    if (SUCCEEDED(hr)) {
        return S_OK;
    }
    // Nothing will answer: the move ends with the refusal, unless another flush is pending now.
    std::vector<DWORD> held;
    {
        CriticalSectionLock hold(m_lock);
        if (generation != m_generation || m_flushes > 0 || !m_moveWaiting) {
            return S_OK;
        }
        held = EndMove(hr);
    }
    for (const DWORD stream : held) {
        Read(stream);
    }
    return S_OK;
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
        if (m_moveWaiting) {
            ticket = m_movesAsked;
            position = m_movePosition;
        } else {
            held = std::exchange(m_held, {});
        }
    }
    if (ticket != 0) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_I8;
        value.hVal.QuadPart = position;
        const HRESULT hr = reader->SetCurrentPosition(GUID_NULL, value);
        bool again = false;
        {
            CriticalSectionLock hold(m_lock);
            // Stop gave the move up meanwhile.
            if (generation != m_generation || m_reader == nullptr) {
                return;
            }
            if (hr == MF_E_INVALIDREQUEST && m_moveFlushes < kMoveFlushes && m_flushes == 0) {
                ++m_moveFlushes;
                Count(Answer::Flush);
                again = true;
            } else if (m_movesAsked == ticket) {
                if (SUCCEEDED(hr)) {
                    ++m_movesMade;
                    m_madePosition = position;
                }
                held = EndMove(hr);
            }
            // Otherwise a later move was asked while this one was made, with a flush of its own.
        }
        if (again && FAILED(AskFlush(reader.Get(), generation))) {
            CriticalSectionLock hold(m_lock);
            if (generation == m_generation && m_flushes == 0 && m_moveWaiting) {
                held = EndMove(hr);
            }
        }
    }
    for (const DWORD stream : held) {
        Read(stream);
    }
}

std::vector<DWORD> ReaderRequests::EndMove(HRESULT result)
{
    m_moveWaiting = false;
    m_moveResult = result;
    m_movesEnded = m_movesAsked;
    SetEvent(m_moveEnded.Get());
    std::vector<DWORD> held = std::exchange(m_held, {});
    SetQuietWhenAnswered();
    return held;
}

ReaderRequests::Moves ReaderRequests::LastMoves()
{
    CriticalSectionLock hold(m_lock);
    return Moves{m_moveWaiting, m_movesMade, m_madePosition};
}

void ReaderRequests::Hold(DWORD stream)
{
    m_held.push_back(stream);
    ResetEvent(m_quiet.Get());
}

void ReaderRequests::Stop()
{
    CriticalSectionLock hold(m_lock);
    m_reader = nullptr;
    if (m_moveWaiting) {
        EndMove(MF_E_SHUTDOWN);
    }
    m_held.clear();
    SetQuietWhenAnswered();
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
    // A read may wait for ever once nothing else is read: a file's streams come interleaved,
    // and one is not read on while another's samples pile up. A flush drops what waits, and
    // its answer answers every read the reader took before it. Reads the reader takes while a
    // flush is pending it refuses.
    bool flush = false;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        flush = (m_reads > 0 || m_readTaken) && m_flushes == 0;
        if (flush) {
            generation = Count(Answer::Flush);
        }
    }
    if (flush) {
        AskFlush(reader.Get(), generation);
    }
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
    reader = nullptr;
    return quiet ? S_OK : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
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

void ReaderRequests::Started(Answer answer)
{
    CriticalSectionLock hold(m_lock);
    ++m_callbacks;
    ResetEvent(m_quiet.Get());
    if (answer == Answer::Read && m_reads > 0) {
        --m_reads;
    } else if (answer == Answer::Flush) {
        // Only reads whose call has not returned can still be taken: every other one the reader
        // has dropped or answered.
        m_reads = std::min(m_reads, m_readsInside);
        m_readTaken = false;
        if (m_flushes > 0) {
            --m_flushes;
        }
    }
}

void ReaderRequests::Ended()
{
    CriticalSectionLock hold(m_lock);
    --m_callbacks;
    m_lastAnswer = GetTickCount64();
    SetQuietWhenAnswered();
}

void ReaderRequests::SetQuietWhenAnswered()
{
    if (m_readsInside == 0) {
        SetEvent(m_noneInside.Get());
    }
    if (m_reads == 0 && m_readsInside == 0 && m_flushes == 0 && m_callbacks == 0 && m_held.empty()) {
        SetEvent(m_quiet.Get());
    }
}

} // namespace Quillmark
