#include "capture/ReaderRequests.h"

#include <algorithm>

namespace Quillmark {

namespace {

// Bounded: a request that is never answered must not hang the window.
constexpr DWORD kAnswerWait = 5000;
// How long after our callback returned the work item that ran it surely has ended too.
constexpr ULONGLONG kAnswerItemEnd = 250;

} // namespace

ReaderRequests::Callback::Callback(ReaderRequests& requests, Answer answer) : m_requests(requests)
{
    m_requests.Started(answer);
}

ReaderRequests::Callback::~Callback()
{
    m_requests.Ended();
}

ReaderRequests::ReaderRequests()
    : m_quiet(CreateEventW(nullptr, TRUE, TRUE, nullptr)), m_noneInside(CreateEventW(nullptr, TRUE, TRUE, nullptr))
{
}

void ReaderRequests::Begin(IMFSourceReader* reader)
{
    CriticalSectionLock hold(m_lock);
    m_reader = reader;
    ++m_generation;
    m_reads = 0;
    m_readsInside = 0;
    m_flushes = 0;
    SetQuietWhenAnswered();
}

HRESULT ReaderRequests::Read(DWORD stream)
{
    return AskCurrent(Answer::Read, stream);
}

HRESULT ReaderRequests::Flush()
{
    return AskCurrent(Answer::Flush, static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS));
}

HRESULT ReaderRequests::AskCurrent(Answer answer, DWORD stream)
{
    ComPtr<IMFSourceReader> reader;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        if (m_reader == nullptr) {
            return S_FALSE;
        }
        // The owner lets go of its reference only after Stop, under this lock.
        reader = m_reader;
        generation = Count(answer);
    }
    return Ask(reader.Get(), answer, stream, generation);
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

HRESULT ReaderRequests::Ask(IMFSourceReader* reader, Answer answer, DWORD stream, unsigned generation)
{
    const HRESULT hr = answer == Answer::Flush ? reader->Flush(stream)
                                               : reader->ReadSample(stream, 0, nullptr, nullptr, nullptr, nullptr);
    CriticalSectionLock hold(m_lock);
    // What was counted for another reader since stays.
    if (generation != m_generation) {
        return hr;
    }
    if (answer == Answer::Read) {
        --m_readsInside;
    }
    // Refused: nothing will answer it.
    int& count = answer == Answer::Flush ? m_flushes : m_reads;
    if (FAILED(hr) && count > 0) {
        --count;
    }
    SetQuietWhenAnswered();
    return hr;
}

void ReaderRequests::Stop()
{
    CriticalSectionLock hold(m_lock);
    m_reader = nullptr;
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
    // its answer answers every read the reader took before it.
    bool flush = false;
    unsigned generation = 0;
    {
        CriticalSectionLock hold(m_lock);
        flush = m_reads > 0 && m_flushes == 0;
        if (flush) {
            generation = Count(Answer::Flush);
        }
    }
    if (flush) {
        Ask(reader.Get(), Answer::Flush, static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), generation);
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
    // A read still inside the reader may have been answered already, and is then no longer
    // counted in m_reads.
    return std::max(m_reads, m_readsInside) + m_flushes + m_callbacks;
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
    if (m_reads == 0 && m_readsInside == 0 && m_flushes == 0 && m_callbacks == 0) {
        SetEvent(m_quiet.Get());
    }
}

} // namespace Quillmark
