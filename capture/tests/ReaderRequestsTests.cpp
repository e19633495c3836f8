// What a reader path asks of its source reader and the one way it lets go of one, against a
// reader of the test's own: refused requests leave nothing behind, and a request the reader
// never answers holds up neither its callbacks nor the release.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <windows.h>

#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <gtest/gtest.h>

#include "capture/ReaderRequests.h"
#include "common/UniqueHandle.h"
#include "framework/ComBase.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {
namespace {

// Far beyond anything the release waits for: only a hang runs into it.
constexpr DWORD kHangGuard = 20000;

// A source reader whose reads and flushes answer what the test gives them; it says when it
// goes.
class FakeReader final : public ComBase<QiList<IMFSourceReader, QiListNil>> {
public:
    FakeReader(std::function<HRESULT()> read, std::function<HRESULT()> flush, std::atomic<bool>& gone)
        : m_read(std::move(read)), m_flush(std::move(flush)), m_gone(gone)
    {
    }
    ~FakeReader() override { m_gone = true; }

    HRESULT STDMETHODCALLTYPE ReadSample(DWORD, DWORD, DWORD*, DWORD*, LONGLONG*, IMFSample**) override
    {
        return m_read();
    }
    HRESULT STDMETHODCALLTYPE Flush(DWORD) override { return m_flush(); }
    HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD, DWORD*, IMFMediaType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPresentationAttribute(DWORD, REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }

private:
    std::function<HRESULT()> m_read;
    std::function<HRESULT()> m_flush;
    std::atomic<bool>& m_gone;
};

KernelHandle NewEvent()
{
    return KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// The reader's answer to a flush, on a thread of its own as Wine answers on one of its queue's.
void AnswerFlush(ReaderRequests& requests, std::vector<std::thread>& answers)
{
    answers.emplace_back([&requests] { ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Flush); });
}

// Refused reads and flushes, alone or after a read that waits: each leaves the count as it was,
// and the release finds the reader quiet (a read still waiting is dropped by the release's
// flush, whose answer answers it) instead of waiting out its bound.
TEST(ReaderRequestsTest, RefusedRequestsLeaveTheCountAndTheQuietAsTheyWere)
{
    enum Step { AcceptedRead, RefusedRead, RefusedFlush };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int outstanding;
    };
    const Case cases[] = {
        {"a refused read", {RefusedRead}, 0},
        {"a refused flush", {RefusedFlush}, 0},
        {"a refused read, then a refused flush", {RefusedRead, RefusedFlush}, 0},
        {"a read that waits, then a refused read and flush", {AcceptedRead, RefusedRead, RefusedFlush}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        std::atomic<bool> refuse{false};
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeReader(
            [&] { return refuse ? MF_E_NOTACCEPTING : S_OK; },
            [&]() -> HRESULT {
                if (refuse) {
                    return MF_E_NOTACCEPTING;
                }
                AnswerFlush(requests, answers);
                return S_OK;
            },
            gone));
        requests.Begin(reader.Get());
        for (const Step step : c.steps) {
            refuse = step != AcceptedRead;
            const HRESULT hr = step == RefusedFlush ? requests.Flush(0) : requests.Read(0);
            EXPECT_EQ(step == AcceptedRead ? S_OK : MF_E_NOTACCEPTING, hr);
        }
        EXPECT_EQ(c.outstanding, requests.Outstanding());
        refuse = false;
        EXPECT_EQ(S_OK, requests.Release(reader));
        for (std::thread& answer : answers) {
            answer.join();
        }
        EXPECT_EQ(0, requests.Outstanding());
        EXPECT_TRUE(gone);
    }
}

// A read the reader never answers (Wine's waits for a seek that never ends): the reader's other
// callbacks still run, and the release returns within its bound, found quiet when the flush it
// asks is answered and out of time when not. The reader, let go of by its owner, stays until
// the read that is inside it returns.
TEST(ReaderRequestsTest, AReadThatNeverReturnsHoldsUpNeitherTheCallbacksNorTheRelease)
{
    struct Case {
        const char* name;
        bool flushAnswered;
        HRESULT released;
    };
    const Case cases[] = {
        {"the flush answered", true, S_OK},
        {"the flush unanswered", false, HRESULT_FROM_WIN32(ERROR_TIMEOUT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRequests requests;
        const KernelHandle inside = NewEvent();
        const KernelHandle leave = NewEvent();
        std::vector<std::thread> answers;
        std::atomic<bool> gone{false};
        ComPtr<IMFSourceReader> reader(new FakeReader(
            [&]() -> HRESULT {
                SetEvent(inside.Get());
                WaitForSingleObject(leave.Get(), INFINITE);
                return S_OK;
            },
            [&]() -> HRESULT {
                if (c.flushAnswered) {
                    AnswerFlush(requests, answers);
                }
                return S_OK;
            },
            gone));
        requests.Begin(reader.Get());
        std::thread seek([&] { requests.Read(0); });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inside.Get(), kHangGuard));

        // An event of the reader's, while the read waits inside it.
        const KernelHandle eventDone = NewEvent();
        std::thread event([&] {
            ReaderRequests::Callback answer(requests, ReaderRequests::Answer::Event);
            SetEvent(eventDone.Get());
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(eventDone.Get(), kHangGuard));

        HRESULT released = E_PENDING;
        const KernelHandle releaseDone = NewEvent();
        std::thread close([&] {
            released = requests.Release(reader);
            SetEvent(releaseDone.Get());
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(releaseDone.Get(), kHangGuard));
        EXPECT_FALSE(gone);

        SetEvent(leave.Get());
        seek.join();
        event.join();
        close.join();
        for (std::thread& answer : answers) {
            answer.join();
        }
        EXPECT_EQ(c.released, released);
        EXPECT_TRUE(gone);
    }
}

} // namespace
} // namespace Quillmark::CaptureTests
