#include "capture/ReaderRequests.h"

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

ReaderRequests::ReaderRequests() : m_quiet(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

void ReaderRequests::Begin(IMFSourceReader* reader)
{
    CriticalSectionLock hold(m_lock);
    m_reader = reader;
    ++m_generation;
    m_reads = 0;
    m_flushes = 0;
    SetQuietWhenAnswered();
}

HRESULT ReaderRequests::Read(DWORD stream)
{
    return AskCurrent(Answer::Read, stream);
}

HRESULT ReaderRequests::Flush(DWORD stream)
{
    return AskCurrent(Answer::Flush, stream);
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
    ++(answer == Answer::Flush ? m_flushes : m_reads);
    ResetEvent(m_quiet.Get());
    return m_generation;
}

HRESULT ReaderRequests::Ask(IMFSourceReader* reader, Answer answer, DWORD stream, unsigned generation)
{
    const HRESULT hr = answer == Answer::Flush ? reader->Flush(stream)
                                               : reader->ReadSample(stream, 0, nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        // Refused: nothing will answer it. What was counted for another reader since stays.
        CriticalSectionLock hold(m_lock);
        int& count = answer == Answer::Flush ? m_flushes : m_reads;
        if (generation == m_generation && count > 0) {
            --count;
            SetQuietWhenAnswered();
        }
    }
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
    // A read may wait for ever once nothing else is read: a file's streams come interleaved,
    // and one is not read on while another's samples pile up. A flush drops what waits, and
    // its answer answers every read before it.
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
    const DWORD waited = WaitForSingleObject(m_quiet.Get(), kAnswerWait);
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
    return waited == WAIT_OBJECT_0 ? S_OK : HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

int ReaderRequests::Outstanding()
{
    CriticalSectionLock hold(m_lock);
    return m_reads + m_flushes + m_callbacks;
}

void ReaderRequests::Started(Answer answer)
{
    CriticalSectionLock hold(m_lock);
    ++m_callbacks;
    ResetEvent(m_quiet.Get());
    if (answer == Answer::Read && m_reads > 0) {
        --m_reads;
    } else if (answer == Answer::Flush) {
        m_reads = 0;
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
    if (m_reads == 0 && m_flushes == 0 && m_callbacks == 0) {
        SetEvent(m_quiet.Get());
    }
}

} // namespace Quillmark
