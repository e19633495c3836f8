#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <mfapi.h>

#include <gtest/gtest.h>

#include "capture/IVantrixCamCallback.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {

// COM for the whole test process (single-threaded, as the program's window thread; other
// threads then have no COM unless they start it): the camera list keeps its monikers until the
// process ends.
class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
};

// COM as above and Media Foundation, for the tests of readers and writers.
class MediaEnvironment : public ComEnvironment {
public:
    void SetUp() override
    {
        ComEnvironment::SetUp();
        MFStartup(MF_VERSION);
    }
};

// Records what reaches IVantrixCamCallback, with a real reference count.
//
// Threads: OnSample on a streaming thread, the reads on the test's; one lock.
class RecordingCamCallback final : public IVantrixCamCallback {
public:
    struct Frame {
        std::vector<BYTE> bytes;
        GUID majorType;
        GUID subtype;
        double time;
    };

    RecordingCamCallback() { InitializeCriticalSection(&m_lock); }
    ~RecordingCamCallback() { DeleteCriticalSection(&m_lock); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == __uuidof(IVantrixCamCallback)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_references)); }
    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID, const VIDEOINFOHEADER*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype, double time) override
    {
        EnterCriticalSection(&m_lock);
        m_frames.push_back({std::vector<BYTE>(buffer, buffer + length), majorType, subtype, time});
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }

    LONG References() const { return m_references; }
    std::vector<Frame> Frames()
    {
        EnterCriticalSection(&m_lock);
        std::vector<Frame> frames = m_frames;
        LeaveCriticalSection(&m_lock);
        return frames;
    }
    std::size_t FrameCount()
    {
        EnterCriticalSection(&m_lock);
        const std::size_t count = m_frames.size();
        LeaveCriticalSection(&m_lock);
        return count;
    }

private:
    LONG m_references = 1;
    CRITICAL_SECTION m_lock;
    std::vector<Frame> m_frames;
};

// An attribute of a media type (or any store), 0 or null when it lacks it; a pair of 32-bit
// halves (a size or a ratio).
inline GUID Guid(IMFAttributes* attributes, REFGUID key)
{
    GUID value{};
    attributes->GetGUID(key, &value);
    return value;
}

inline UINT32 Number(IMFAttributes* attributes, REFGUID key)
{
    UINT32 value = 0;
    attributes->GetUINT32(key, &value);
    return value;
}

inline std::pair<UINT32, UINT32> Pair(IMFAttributes* attributes, REFGUID key)
{
    UINT32 first = 0;
    UINT32 second = 0;
    MFGetAttribute2UINT32asUINT64(attributes, key, &first, &second);
    return {first, second};
}

// Every filter of a graph, in the graph's order.
inline std::vector<ComPtr<IBaseFilter>> GraphFilters(IFilterGraph* graph)
{
    std::vector<ComPtr<IBaseFilter>> filters;
    ComPtr<IEnumFilters> all;
    if (FAILED(graph->EnumFilters(&all))) {
        return filters;
    }
    ComPtr<IBaseFilter> filter;
    while (all->Next(1, &filter, nullptr) == S_OK) {
        filters.push_back(filter);
    }
    return filters;
}

inline ComPtr<IBaseFilter> CreateFilter(const CLSID& classId)
{
    ComPtr<IBaseFilter> filter;
    CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    return filter;
}

} // namespace Quillmark::CaptureTests
