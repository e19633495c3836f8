#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>

#include <gtest/gtest.h>

#include "capture/DShowPlay.h"
#include "capture/FilterGraphEdits.h"
#include "capture/IVantrixPlayCallback.h"
#include "capture/PlaybackFunctions.h"
#include "capture/PlaybackGraph.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The playback graph's insides as the tests read them.
class PlaybackGraphProbe {
public:
    static IGraphBuilder* Graph(PlaybackGraph& graph) { return graph.m_graph.Get(); }
    // Whether the audio renderer's input pin is connected.
    static bool SoundConnected(PlaybackGraph& graph)
    {
        return graph.m_audioRenderer && !FirstFreePin(graph.m_audioRenderer.Get(), PINDIR_INPUT);
    }
    static bool GetVolume(PlaybackGraph& graph, long* volume)
    {
        return graph.m_basicAudio && SUCCEEDED(graph.m_basicAudio->get_Volume(volume));
    }
    static bool HoldsEventThread(PlaybackGraph& graph)
    {
        CriticalSectionLock hold(graph.m_threadLock);
        return static_cast<bool>(graph.m_eventThread);
    }
    static bool EventThreadRunning(PlaybackGraph& graph)
    {
        CriticalSectionLock hold(graph.m_threadLock);
        return graph.m_eventThreadRunning;
    }
    static LONG EventThreadsStarted(PlaybackGraph& graph) { return graph.m_eventThreadsStarted; }
    static LONG EventThreadsEnded(PlaybackGraph& graph) { return graph.m_eventThreadsEnded; }
};

// The player's insides as the tests read them.
class DShowPlayProbe {
public:
    static std::size_t QueuedFrames(DShowPlay& player) { return player.m_frames.QueuedCount(); }
    static std::size_t FreeFrameBuffers(DShowPlay& player) { return player.m_frames.FreeCount(); }
    // A handle of its own on the decode thread, empty when there is none.
    static KernelHandle DecodeThread(DShowPlay& player)
    {
        CriticalSectionLock hold(player.m_threadLock);
        KernelHandle copy;
        if (player.m_decodeThread) {
            DuplicateHandle(GetCurrentProcess(), player.m_decodeThread.Get(), GetCurrentProcess(), copy.Put(),
                            SYNCHRONIZE, FALSE, 0);
        }
        return copy;
    }
    static int VolumeLevel(const DShowPlay& player) { return player.m_volume; }
    // A handle of the test's own on the player's thread.
    static KernelHandle RequestThread(DShowPlay& player)
    {
        std::atomic<DWORD> id{0};
        player.m_requests->Post(PlayerRequests::Kind::Other, [&id] { id = GetCurrentThreadId(); });
        player.m_requests->Settle(60000);
        return KernelHandle(OpenThread(SYNCHRONIZE, FALSE, id));
    }
    // Waits, at most the time given, until the player's thread has done everything asked of it.
    static bool Settle(DShowPlay& player, DWORD milliseconds = 60000) { return player.m_requests->Settle(milliseconds); }
};

} // namespace Quillmark

namespace Quillmark::CaptureTests {

// A play callback's IUnknown with a real reference count that deletes nothing: the test owns the
// callback, and may read the count.
//
// Threads: any; the count changes interlocked.
class CountedPlayCallback : public IVantrixPlayCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == __uuidof(IVantrixPlayCallback)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_references)); }

    LONG References() const { return m_references; }

private:
    LONG m_references = 1;
};

// Records what the playback graph tells its player, with a real reference count.
//
// Threads: OnMediaType on the opening thread, OnSample on the streaming thread, OnEndOfStream
// on the event thread; reads on the test's. One lock; the end sets an event.
class RecordingPlayCallback final : public CountedPlayCallback {
public:
    struct MediaType {
        GUID subtype;
        int width;
        int height;
    };
    struct Frame {
        long length;
        int width;
        int height;
        GUID subtype;
        double time;
    };

    RecordingPlayCallback() : m_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { InitializeCriticalSection(&m_lock); }
    ~RecordingPlayCallback() { DeleteCriticalSection(&m_lock); }

    HRESULT STDMETHODCALLTYPE OnMediaType(GUID subtype, int width, int height) override
    {
        EnterCriticalSection(&m_lock);
        m_types.push_back({subtype, width, height});
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEndOfStream() override
    {
        InterlockedIncrement(&m_ends);
        SetEvent(m_ended.Get());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                       double time) override
    {
        EnterCriticalSection(&m_lock);
        m_frames.push_back({buffer != nullptr ? length : -1, width, height, subtype, time});
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }

    LONG Ends() const { return m_ends; }
    bool WaitForEnd(DWORD milliseconds) { return WaitForSingleObject(m_ended.Get(), milliseconds) == WAIT_OBJECT_0; }
    std::vector<MediaType> Types()
    {
        EnterCriticalSection(&m_lock);
        std::vector<MediaType> types = m_types;
        LeaveCriticalSection(&m_lock);
        return types;
    }
    std::vector<Frame> Frames()
    {
        EnterCriticalSection(&m_lock);
        std::vector<Frame> frames = m_frames;
        LeaveCriticalSection(&m_lock);
        return frames;
    }
    void Forget()
    {
        EnterCriticalSection(&m_lock);
        m_types.clear();
        m_frames.clear();
        LeaveCriticalSection(&m_lock);
        m_ends = 0;
        ResetEvent(m_ended.Get());
    }

private:
    LONG m_ends = 0;
    KernelHandle m_ended;
    CRITICAL_SECTION m_lock;
    std::vector<MediaType> m_types;
    std::vector<Frame> m_frames;
};

// The frame number that a frame of the numbered clips shows (bit i a stripe 32 pixels wide from
// the left, light over dark for a 1, dark over light for a 0), read from its 32-bit pixels of the
// given width and height, rows bottom-up as the graph delivers them; -1 when the picture is no
// numbered frame.
inline int NumberOfFrame(const std::uint32_t* pixels, int width, int height)
{
    if (pixels == nullptr || width < 320 || height < 240) {
        return -1;
    }
    const auto light = [&](int x, int y) {
        const std::uint32_t pixel = pixels[static_cast<std::size_t>(height - 1 - y) * width + x];
        return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
    };
    int number = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = bit * 32 + 16;
        const int upper = light(x, 60);
        const int lower = light(x, 180);
        if (upper >= 170 && lower <= 85) {
            number |= 1 << bit;
        } else if (!(upper <= 85 && lower >= 170)) {
            return -1;
        }
    }
    return number;
}

// Lets the process's graph go at the end of a test: stopped, torn down, no player held.
inline void ReleaseProcessPlayback()
{
    StopPlayback();
    ProcessPlaybackGraph().Teardown();
    SetPlayCallback(nullptr);
}

} // namespace Quillmark::CaptureTests
