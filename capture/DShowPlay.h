#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

#include "canvas/CriticalSection.h"
#include "capture/CPreview.h"
#include "capture/IVantrixPlayCallback.h"
#include "capture/PlayFrameQueue.h"
#include "capture/PlaybackFunctions.h"
#include "capture/PlayerRequests.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

// The canvas object of playback mode: plays one video file at a time through the process's
// playback graph (reached through a table of its flat functions), draws its frames on its own
// DrawDevice and tells the preview pane the duration, the time and position, the video height,
// that playback runs and that it ended. Motion-JPEG frames of ".avi" files go through two
// buffers to a decode thread, which decodes, widens to 32 bits and draws them; 32-bit RGB
// frames are drawn on the graph's streaming thread unless they are a whole second late. An open
// lets go of the old file's pictures before it opens the new file, which can take seconds.
//
// Open, play, pause, stop, seek and volume are asked for on the user-interface thread and return
// at once: what waits for the graph runs on the player's own thread (PlayerRequests), which tells
// the window what became of it by posted notifications (the length, that it plays, the end, and
// NotifyPictureNotShown when the file cannot be opened or brings no frame within the graph's
// bound). A pause stops the picture at once; a run starts once the place's first frame is shown.
//
// Threads: the public operations on the user-interface thread; OnMediaType and the graph's calls
// on the player's thread; OnSample on the graph's streaming thread; OnEndOfStream on the graph's
// event thread; the decode thread decodes and draws. The flags are atomics shared without a lock;
// the request numbers let the player's thread drop what a later request made moot. Locks, in
// order: the decode lock (held by the decode thread while it drains the queue and by the open
// around the new graph's build, never while a thread is joined), then the thread lock, then the
// frame queue's own small lock (never held across anything but the list operations and a copy),
// then the canvas lock inside DrawFrame. The decode thread is ended and joined before a new one
// starts, at every open and before the object goes; the player's thread ends, after what was
// asked of it, before the object goes.
class DShowPlay final : public IVantrixPlayCallback, public CPreview {
public:
    // E_POINTER for a null out, E_OUTOFMEMORY when the object cannot be made; otherwise the
    // result of Initialize, the object handed out with one reference on success.
    static HRESULT CreateInstance(HWND canvasWindow, HWND ownerWindow, DShowPlay** out);
    // The same over another table of graph functions.
    static HRESULT CreateInstance(HWND canvasWindow, HWND ownerWindow, const PlaybackFunctions& graph,
                                  DShowPlay** out);

    // IVantrixPlayCallback answers that base; every other identifier is CPreview's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CPreview::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CPreview::Release(); }

    HRESULT STDMETHODCALLTYPE OnMediaType(GUID subtype, int width, int height) override;
    HRESULT STDMETHODCALLTYPE OnEndOfStream() override;
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                       double sampleTime) override;

    // Asks for the file to be opened and played: S_OK. When it cannot be played, its frames are
    // ignored and NotifyPictureNotShown is posted with its path.
    HRESULT OpenMedia(std::wstring path);
    // After the end of the file, starts again from the resume position.
    HRESULT Play();
    HRESULT Pause();
    // Stops and rewinds; the graph cannot run again until the next open.
    HRESULT Stop();
    // The position slider: phase 0 press, 2 drag, 1 release; permille of the duration.
    HRESULT Seek(int phase, int permille);
    // Stores "VolumeValue" and sets the graph's volume; the registry write's status.
    HRESULT SetVolume(int level);

private:
    friend class DShowPlayProbe;

    DShowPlay(HWND canvasWindow, HWND ownerWindow, const PlaybackFunctions& graph);
    ~DShowPlay() override;

    // Sets the stop byte, wakes the decode thread and waits for it to end.
    void EndDecodeThread();
    static DWORD WINAPI DecodeThread(void* self);
    void DecodeFrames();
    void PostTime(std::int64_t seconds);
    // On the player's thread: what the requests of the same names wait for. The file number is
    // the open's; the request number lets a later request keep the picture still.
    void OpenNow(const std::wstring& path, unsigned file, unsigned request);
    void PlayNow(unsigned request);
    void MoveNow(LONGLONG position, bool run, unsigned request);
    // Runs the graph, the pacing counted from its first frame after the run; false when no frame
    // of the place came.
    bool Run();
    // Frames are drawn again unless a later request stopped them.
    void ShowFramesUnlessStoppedSince(unsigned request);
    // The file cannot be played (or brought no frame in time): nothing more of it is drawn, and
    // the window is told with its path, unless another file was asked for since.
    void TellFailure(unsigned file);

    const PlaybackFunctions& m_graph;
    wchar_t m_timeText[256] = {};
    wchar_t m_durationText[256] = {};
    wchar_t m_heightText[256] = {};
    std::atomic<int> m_position{0};
    std::atomic<LONGLONG> m_duration{0};
    std::atomic<LONGLONG> m_resumePosition{0};
    std::atomic<int> m_ended{0};
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    // Whether the file plays as the user last asked (the window's thread), or until its end.
    std::atomic<int> m_playing{0};
    std::atomic<int> m_volume{50};
    std::atomic<int> m_accepting{0};
    std::atomic<int> m_resync{0};
    LONGLONG m_referenceCounter = 0;
    double m_referenceTime = 0;
    std::atomic<int> m_sliderHeld{0};
    std::atomic<std::int64_t> m_lastSecond{-1};
    std::wstring m_path;
    std::atomic<bool> m_avi{false};
    std::unique_ptr<std::uint8_t[]> m_rgb24;
    std::size_t m_rgb24Size = 0;
    std::unique_ptr<std::uint8_t[]> m_rgb32;
    std::size_t m_rgb32Size = 0;
    std::atomic<int> m_frameWidth{0};
    std::atomic<int> m_frameHeight{0};
    std::atomic<bool> m_stopDecoding{false};
    std::atomic<bool> m_resetTime{false};
    // Whether playback ran when the position slider was pressed.
    bool m_wasPlaying = false;
    // Set by a pause: no frame is drawn until a later request shows the place or runs.
    std::atomic<bool> m_stillPicture{false};
    // Numbers of the opens (and stops), and of every request that changes what plays; the file
    // the graph holds, by its open's number.
    std::atomic<unsigned> m_fileNumber{0};
    std::atomic<unsigned> m_requestNumber{0};
    std::atomic<unsigned> m_graphFile{0};
    // Guards the decode thread's handle and the accepting flag's clearing: delivery starts a
    // thread only while frames are accepted, EndDecodeThread stops accepting and takes it. A
    // 32-bit frame is drawn under it, so that no frame is drawn once frames are not accepted.
    CriticalSection m_threadLock;
    KernelHandle m_decodeThread;
    KernelHandle m_wake;
    PlayFrameQueue m_frames;
    CriticalSection m_decodeLock;
    // Last, so that it is made after everything its requests use; ended first in the destructor.
    std::unique_ptr<PlayerRequests> m_requests;
};

} // namespace Quillmark
