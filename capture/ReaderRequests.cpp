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
    m_reads = 0;
    m_flushes = 0;
    if (m_callbacks == 0) {
        SetEvent(m_quiet.Get());
    }
}

HRESULT ReaderRequests::Read(DWORD stream)
{
    CriticalSectionLock hold(m_lock);
    return m_reader != nullptr ? Ask(m_reader, Answer::Read, stream) : S_FALSE;
}

HRESULT ReaderRequests::Flush(DWORD stream)
{
    CriticalSectionLock hold(m_lock);
    return m_reader != nullptr ? Ask(m_reader, Answer::Flush, stream) : S_FALSE;
}

HRESULT ReaderRequests::Ask(IMFSourceReader* reader, Answer answer, DWORD stream)
{
    int& count = answer == Answer::Flush ? m_flushes : m_reads;
    ++count;
    ResetEvent(m_quiet.Get());
    const HRESULT hr = answer == Answer::Flush ? reader->Flush(stream)
                                               : reader->ReadSample(stream, 0, nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr) && count > 0) {
        --count;
    }
    return hr;
}

void ReaderRequests::Stop()
{
    CriticalSectionLock hold(m_lock);
    m_reader = nullptr;
}

void ReaderRequests::Release(ComPtr<IMFSourceReader>& reader)
{
    Stop();
    if (!reader) {
        return;
    }
    {
        CriticalSectionLock hold(m_lock);
        // A read may wait for ever once nothing else is read: a file's streams come interleaved,
        // and one is not read on while another's samples pile up. A flush drops what waits, and
        // its answer answers every read before it.
        if (m_reads > 0 && m_flushes == 0) {
            Ask(reader.Get(), Answer::Flush, static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS));
        }
    }
    WaitForSingleObject(m_quiet.Get(), kAnswerWait);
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
    if (m_reads == 0 && m_flushes == 0 && m_callbacks == 0) {
        SetEvent(m_quiet.Get());
    }
}

} // namespace Quillmark
