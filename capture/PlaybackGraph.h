#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <dshow.h>

#include "canvas/CriticalSection.h"
#include "capture/CPalySampleGrabberCB.h"
#include "capture/DirectShowDefinitions.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// Plays one video file through a DirectShow graph filled anew for every file: the file's source,
// a sample grabber asking for motion-JPEG (".avi") or 32-bit RGB frames with a null renderer
// behind it, and the audio renderer for the sound. A file whose video cannot reach the grabber
// and its renderer does not run; one whose sound cannot be rendered plays silent. Frames go to
// the process's play callback through the embedded grabber callback; an event thread notices
// the end of the file and reports it once.
//
// Under Wine every filter graph leaves an event open at its last release, every search of the
// filter mapper (the graph's connection searches it for the decoders a file needs) leaves 37
// registry keys open, and every graph that ran with an audio renderer leaves a thread: 38 handles
// and, with sound, a thread each time a clip was opened. So one graph and one audio renderer are
// kept from the first open to the teardown, the graph emptied at each open, and the filters the
// connections put on the way from the source to the grabber and to the audio renderer are
// remembered by the file's extension: the next open of such a file adds them to the graph first,
// where the connections take them without a search.
//
// Threads: every operation on the player's own thread (the player's calls wait for the graph,
// which the window's thread must not); GetConnectedVideoInfo, MediaTime and NoteFrameShown also
// on the graph's streaming thread (the grabber is released only after the graph has stopped,
// and the segment start changes only while it is stopped or about to start); the event thread
// waits on the graph's events. The thread lock guards the event thread's handle and its decision
// to end against Run and Seek starting one; the graph lock serializes the operations (but
// GetConnectedVideoInfo, MediaTime and NoteFrameShown, which the streaming thread calls while an
// operation under it may wait for that thread), so that a teardown of another thread (a test's,
// the process's end) never meets one of the player's thread half done. Lock order: graph lock,
// then thread lock. Teardown ends the event thread and waits for it, then takes the graph
// out of the running object table, before the graph's interfaces go.
class PlaybackGraph {
public:
    PlaybackGraph() = default;
    ~PlaybackGraph();
    PlaybackGraph(const PlaybackGraph&) = delete;
    PlaybackGraph& operator=(const PlaybackGraph&) = delete;

    // Makes the graph and the filters every open makes, and lets the filters go again: the
    // platform's first making of them costs seconds once in a process (under Wine the first
    // builds GStreamer's list of plugins in a new home and starts the sound device), which the
    // player takes off the first open. 1, or 0 when the graph cannot be made.
    int Prepare();
    // Builds the graph for the file and pauses it, so that its first frame comes through; the
    // failure of the video chain (the graph, the source, the grabber, the null renderer) or of
    // the pause. The player hears the connected type before it returns.
    HRESULT Open(const wchar_t* path);
    // 1 when a graph can run or pause, else 0 (nothing done). A run after an open or a move
    // waits, bounded, until the place's first frame has been handed to the player, so that the
    // clock starts with that frame shown; -1 when none came within the bound (the graph is left
    // paused). The first run after an open runs the graph anyway once its pause has brought no
    // frame for a moment, and goes on waiting for the frame: Wine's paused graph can bring none
    // for seconds where a running one brings it at once.
    int Run();
    int Pause();
    // Stops, rewinds to 0 and lets the control go: until the next Open, Run and Pause do
    // nothing. 1 when there was a control, else 0.
    int Stop();
    // The volume table's entry for the level (clamped to the table); 1 with an audio
    // renderer, else 0.
    int SetVolume(int level);
    int GetDuration(LONGLONG* duration);
    // 1, 0 without seeking; -1 when a running graph's frame of the place did not come within the
    // bound of a run (it is left paused). A place at or past the end moves to the last frame.
    int Seek(LONGLONG position);
    LONGLONG GetPosition();
    int SetRate(double rate);
    // The grabber's connected subtype, and the width and height of its VIDEOINFOHEADER (the
    // height keeps its sign); S_OK with nothing written when there is no grabber.
    HRESULT GetConnectedVideoInfo(GUID* subtype, int* width, int* height);
    // Stops, removes and releases every filter and the graph; the result of the last removal.
    HRESULT Teardown();
    // The position in the file, in seconds, of a frame of the given sample time: after a seek
    // the graph's sample times count from the new position.
    double MediaTime(double sampleTime) const;
    // A frame has been handed to the player: a run waiting for the place's first frame goes on.
    void NoteFrameShown();

    CPalySampleGrabberCB& GrabberCallback() { return m_grabberCallback; }

private:
    friend class PlaybackGraphProbe;

    // Stops the graph, ends the event thread, drops the graph's queued events and removes and
    // releases every filter; the graph and the audio renderer stay. The result of the last
    // removal.
    HRESULT Empty();
    HRESULT CreateFilters();
    // Adds to the graph a filter of each class remembered for files of the extension; those added.
    std::vector<ComPtr<IBaseFilter>> AddRememberedFilters(const std::wstring& extension);
    // Once the file's chains are connected: takes the added filters no connection used out of the
    // graph and remembers for the extension the classes of the filters on the ways to the grabber
    // and to the audio renderer, besides those remembered before.
    void RememberFilters(const std::wstring& extension, const std::vector<ComPtr<IBaseFilter>>& added);
    void AddFilters(bool avi);
    HRESULT AddSource(const wchar_t* path, bool avi);
    HRESULT ConnectFilters(IBaseFilter* from, IBaseFilter* to);
    // The source to the AVI splitter, and the first of the splitter's output pins that connects
    // directly to the grabber.
    HRESULT ConnectAviVideo();
    // Connects the first unconnected output pin offering sound, of any filter in the graph, to
    // the audio renderer: the graph's own source hands its single pin to the splitter it
    // inserts, whose sound pin stays free.
    HRESULT ConnectFreeSoundPin();
    void RemoveDownstream(IBaseFilter* filter);
    // One frame's time of the connected video, in 100-ns units.
    LONGLONG FrameTime();
    // Whether a frame was handed to the player since the last open or move, waiting for one at
    // most kFirstFrameWaitMilliseconds; when asked to, the graph runs once the frame is
    // kOpenedPauseMilliseconds late, and the wait goes on.
    bool WaitForFirstFrame(bool runWhenLate);
    void StartEventThreadIfNone();
    void EndEventThread();
    static DWORD WINAPI EventThread(void* self);
    void RunEventLoop();

    // Per extension (lower case, with its dot), the class ids of the filters the connections put
    // between the source and the grabber or the audio renderer, upstream first.
    std::vector<std::pair<std::wstring, std::vector<CLSID>>> m_rememberedFilters;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaSeeking> m_seeking;
    ComPtr<IMediaEvent> m_events;
    ComPtr<IBaseFilter> m_nullRenderer;
    ComPtr<IBasicAudio> m_basicAudio;
    // Kept from the first open to the teardown; in the graph only while its pin is connected.
    ComPtr<IBaseFilter> m_audioRenderer;
    ComPtr<IBaseFilter> m_aviSplitter;
    ComPtr<IBaseFilter> m_grabberFilter;
    ComPtr<ISampleGrabber> m_grabber;
    ComPtr<IBaseFilter> m_source;
    CPalySampleGrabberCB m_grabberCallback;
    KernelHandle m_eventThread;
    bool m_eventThreadRunning = false;
    std::atomic<LONG> m_stop{0};
    // Where the graph last started from, in 100-ns units: 0 after an open or a stop, a seek's
    // position after it.
    std::atomic<LONGLONG> m_segmentStart{0};
    // Opened and not yet run, moved or stopped since.
    bool m_justOpened = false;
    std::atomic<LONG> m_eventThreadsStarted{0};
    std::atomic<LONG> m_eventThreadsEnded{0};
    // Set once a frame has been handed to the player since the graph was last paused from a
    // stop (an open or a move); manual reset.
    KernelHandle m_frameShown{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // The graph's entry in the running object table, taken out at teardown: the entry keeps the
    // graph manager alive, with a thread and dozens of handles of its own.
    DWORD m_rotCookie = 0;
    bool m_inRot = false;
    CriticalSection m_graphLock;
    CriticalSection m_threadLock;
};

// The process's playback graph.
PlaybackGraph& ProcessPlaybackGraph();

} // namespace Quillmark
