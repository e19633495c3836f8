#include "capture/PlaybackFunctions.h"

#include <objbase.h>
#include <uuids.h>

#include "canvas/CriticalSection.h"
#include "capture/PlaybackGraph.h"
#include "framework/ComPtr.h"

namespace Quillmark {

namespace {

// The player the graph calls back, replaced by SetPlayCallback. Frames take their own reference
// under the lock and call outside it, so a replacement never pulls the player away from a frame
// in progress.
class PlayCallbackHolder {
public:
    void Set(IVantrixPlayCallback* callback)
    {
        ComPtr<IVantrixPlayCallback> previous;
        CriticalSectionLock hold(m_lock);
        previous = std::move(m_callback);
        m_callback = callback;
    }
    ComPtr<IVantrixPlayCallback> Get()
    {
        CriticalSectionLock hold(m_lock);
        return m_callback;
    }

private:
    CriticalSection m_lock;
    ComPtr<IVantrixPlayCallback> m_callback;
};

// Made before the program starts, destroyed at exit: the holder goes first and lets the player
// go, then the graph is torn down.
PlaybackGraph g_playbackGraph;
PlayCallbackHolder g_playCallback;

} // namespace

PlaybackGraph& ProcessPlaybackGraph()
{
    return g_playbackGraph;
}

int SetPlayCallback(IVantrixPlayCallback* callback)
{
    CoInitialize(nullptr);
    g_playCallback.Set(callback);
    return 0;
}

int PreparePlayback()
{
    if (FAILED(CoInitialize(nullptr))) {
        return -1;
    }
    return g_playbackGraph.Prepare() != 0 ? 0 : -1;
}

int OpenPlaybackFile(const wchar_t* path)
{
    if (FAILED(CoInitialize(nullptr))) {
        return -1;
    }
    return FAILED(g_playbackGraph.Open(path)) ? -1 : 0;
}

int GetPlaybackDuration(LONGLONG* duration)
{
    if (SUCCEEDED(CoInitialize(nullptr))) {
        g_playbackGraph.GetDuration(duration);
    }
    return 0;
}

int RunPlayback()
{
    return g_playbackGraph.Run() < 0 ? -1 : 0;
}

int PausePlayback()
{
    g_playbackGraph.Pause();
    return 0;
}

int StopPlayback()
{
    g_playbackGraph.Stop();
    return 0;
}

int SetPlaybackVolume(int level)
{
    g_playbackGraph.SetVolume(level);
    return 0;
}

int SeekPlayback(LONGLONG position)
{
    return g_playbackGraph.Seek(position) < 0 ? -1 : 0;
}

LONGLONG GetPlaybackPosition()
{
    return g_playbackGraph.GetPosition();
}

int ReportMediaType()
{
    GUID subtype = GUID_NULL;
    int width = 0;
    int height = 0;
    g_playbackGraph.GetConnectedVideoInfo(&subtype, &width, &height);
    if (const ComPtr<IVantrixPlayCallback> callback = g_playCallback.Get()) {
        callback->OnMediaType(subtype, width, height);
    }
    return 0;
}

int ReportEndOfStream()
{
    if (const ComPtr<IVantrixPlayCallback> callback = g_playCallback.Get()) {
        callback->OnEndOfStream();
    }
    return 0;
}

int OnPlaybackBuffer(BYTE* buffer, long length, double sampleTime)
{
    GUID subtype = GUID_NULL;
    int width = 0;
    int height = 0;
    if (FAILED(g_playbackGraph.GetConnectedVideoInfo(&subtype, &width, &height))) {
        return -1;
    }
    DeliverPlaybackFrame(buffer, length, width, height, subtype, g_playbackGraph.MediaTime(sampleTime));
    // Only once the player has it: a run waiting for the first frame starts the clock with it.
    g_playbackGraph.NoteFrameShown();
    return 0;
}

int DeliverPlaybackFrame(BYTE* buffer, long length, int width, int height, GUID subtype, double sampleTime)
{
    if (const ComPtr<IVantrixPlayCallback> callback = g_playCallback.Get()) {
        callback->OnSample(buffer, length, width, height, subtype, sampleTime);
    }
    return 0;
}

const PlaybackFunctions& SystemPlaybackFunctions()
{
    static const PlaybackFunctions functions = {&SetPlayCallback, &OpenPlaybackFile, &GetPlaybackDuration,
                                                &RunPlayback,     &PausePlayback,    &StopPlayback,
                                                &SetPlaybackVolume, &SeekPlayback, &PreparePlayback};
    return functions;
}

} // namespace Quillmark
