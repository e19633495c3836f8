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
#include "capture/PlayerNotices.h"
#include "capture/PlaybackFunctions.h"
#include "capture/PlayerRequests.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

// The canvas object of playback mode: plays one video file at a time through the process's
// playback graph (reached through a table of its flat functions), draws its frames on its own
// DrawDevice and tells the preview pane the duration, the time and position, the video height,
// that playback runs and that it ended. Motion-JPEG frames of ".avi" files go through two
// buffers to a decode thread, which decodes, widens to 32 bits and draws them; 32-bit RGB
// frames are drawn on the graph's streaming thread unless they are a whole second late, those of
// an open each at its time after the first shown (a frame that comes early waits for it). An open lets go of
// the old file's pictures before it opens the new file, which can take seconds. The graph is
// made on the player's thread as the player is made, so that its first making, which costs
// seconds once, is done before the first open.
//
// Open, play, pause, stop, seek and volume are asked for on the user-interface thread and return
// at once: what waits for the graph runs on the player's own thread (PlayerRequests), which tells
// the window what became of it by notifications (the length, that it plays, the end, and
// NotifyPictureNotShown when the file cannot be opened or brings no frame within the graph's
// bound). Each notification reaches the window only if it is still true when the window's thread
// takes it (PlayerNotices): of the file asked for last, "playing" and the end only while the user
// has not paused since. A pause stops the picture at the next frame, so that the place's frame
// shows even when the pause came before it; a run starts once the place's first frame is shown. A
// pause, a move or a play asked while an open is under way decides what the open leaves running;
// a move asked before the new file's length is known is placed by that length on the player's
// thread. A move to the end shows the file's last frame, and a play from there starts again.
//
// Threads: the public operations and the notifications' check on the user-interface thread (the
// window's thread); OnMediaType and the graph's calls on the player's thread; OnSample on the
// graph's streaming thread; OnEndOfStream on the graph's event thread; the decode thread decodes
// and draws. What the user last asked (playing, the known length, the was-playing byte) belongs to
// the window's thread alone; the other flags are atomics shared without a lock; the file and
// request numbers let the player's thread drop what a later request made moot, and the window's
// thread the notifications of a file or a run asked before. ReleaseCallbacks, on the window's
// thread, ends the player's thread with what is queued and lets the graph go of the player before
// its users do. Locks, in order: the decode lock (held by the decode thread while it drains the
// queue and by the open around the new graph's build, never while a thread is joined), then the
// thread lock, then the frame queue's own small lock (never held across anything but the list
// operations and a copy), then the canvas lock inside DrawFrame; the picture lock is held for no
// call at all. The decode thread is ended and joined before a new one starts, at every open and
// before the object goes.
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
    // Before the player's users let go of it: drops what is queued for its thread, waits for
    // what runs there and ends it, stops the graph and takes the player out of it, and sends no
    // notification any more; then the base's callbacks. Nothing asked later runs.
    HRESULT ReleaseCallbacks();

private:
    friend class DShowPlayProbe;

    DShowPlay(HWND canvasWindow, HWND ownerWindow, const PlaybackFunctions& graph);
    ~DShowPlay() override;

    // What the picture does with the frames that come: draws them, draws the next and then
    // stands still, or stands still.
    enum class Picture { Flowing, StillAfterNext, Still };

    // On the graph's streaming thread: waits until the frame's time after the pacing reference
    // has come, unless the user asks for something meanwhile.
    void WaitForTheFramesTime(LONGLONG counter, LONGLONG frequency, double sampleTime);
    // Sets the stop byte, wakes the decode thread and waits for it to end.
    void EndDecodeThread();
    static DWORD WINAPI DecodeThread(void* self);
    void DecodeFrames();
    // Posts the notification of the file on its way to the window.
    void Tell(NotifyCode code, unsigned file, LONGLONG value = 0, std::wstring text = {});
    void PostTime(unsigned file, std::int64_t seconds);
    // On the window's thread, as a notification comes: whether it is still true, keeping what
    // it tells the window's thread.
    bool Admit(const PlayerNotices::Notice& notice);
    // On the player's thread: what the requests of the same names wait for. The file number is
    // that of the open the request was asked after; the request number tells whether a later
    // request decides what the picture does.
    void OpenNow(const std::wstring& path, unsigned file, unsigned request);
    void PlayNow(unsigned request, unsigned file);
    // The place in per mille of the length of the file the graph holds; whether the window's
    // thread told the place's time already.
    void MoveNow(int permille, bool run, unsigned request, unsigned file, bool timeTold);
    // Runs the graph, the pacing counted from its first frame after the run; false when no frame
    // of the place came.
    bool Run();
    // The picture does as asked, unless a later request decides; whether it does.
    bool SetPictureUnlessAskedSince(unsigned request, Picture picture);
    // The file cannot be played (or brought no frame in time): nothing more of it is drawn, and
    // the window is told with its path, unless another file was asked for since.
    void TellFailure(unsigned file);

    const PlaybackFunctions& m_graph;
    std::atomic<int> m_position{0};
    // The length of the file the graph holds (the player's thread), and of the file asked for
    // last as the window's thread has been told it, -1 until then.
    std::atomic<LONGLONG> m_duration{0};
    LONGLONG m_knownDuration = -1;
    std::atomic<LONGLONG> m_resumePosition{0};
    std::atomic<int> m_ended{0};
    // Moved to the end: a play starts from the start (the player's thread), and the end's frame
    // tells no time of its own.
    bool m_atEnd = false;
    std::atomic<bool> m_endTold{false};
    // Whether frames wait for their time here (WaitForTheFramesTime): after an open, whose graph
    // may have run before its first frame came; not after a move or a play from the end, which
    // run the graph once the place's frame has come, as the graph's clock then paces the frames.
    std::atomic<bool> m_paceFrames{false};
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    // Whether the file plays as the user last asked, until its end (the window's thread).
    bool m_playing = false;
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
    // A pause asks for the next frame and then none, until a later request shows the place or
    // runs. The picture lock makes a pause's new request number and its stop one step against
    // the player's thread's check of the number and its setting of the picture.
    std::atomic<Picture> m_picture{Picture::Flowing};
    CriticalSection m_pictureLock;
    // Numbers of the opens (and stops), and of every request that changes what plays; the file
    // the graph holds and the file its frames are told as, by its open's number.
    std::atomic<unsigned> m_fileNumber{0};
    std::atomic<unsigned> m_requestNumber{0};
    std::atomic<unsigned> m_graphFile{0};
    std::atomic<unsigned> m_frameFile{0};
    // Whether the graph's callback holder was given this player.
    std::atomic<bool> m_holdsGraph{false};
    // Guards the decode thread's handle and the accepting flag's clearing: delivery starts a
    // thread only while frames are accepted, EndDecodeThread stops accepting and takes it. A
    // 32-bit frame is drawn under it, so that no frame is drawn once frames are not accepted.
    CriticalSection m_threadLock;
    KernelHandle m_decodeThread;
    KernelHandle m_wake;
    PlayFrameQueue m_frames;
    CriticalSection m_decodeLock;
    // After everything its check reads, so that it goes before them.
    PlayerNotices m_notices;
    // Last, so that it is made after everything its requests use; ended first in the destructor.
    std::unique_ptr<PlayerRequests> m_requests;
};

} // namespace Quillmark
