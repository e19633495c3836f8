#include "capture/DShowPlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include <mfapi.h>
#include <uuids.h>

#include "capture/FramePixelRoutines.h"
#include "capture/PlaybackTiming.h"
#include "common/CommandId.h"
#include "common/SettingsStore.h"
#include "jpeg/JpegDecoder.h"

namespace Quillmark {

namespace {

constexpr wchar_t kVolumeSetting[] = L"VolumeValue";

// How long a frame's wait for its time sleeps at once before it looks whether the user asked
// for something meanwhile.
constexpr ULONGLONG kPaceSliceMilliseconds = 10;

// The slider's phases.
constexpr int kSliderPressed = 0;
constexpr int kSliderReleased = 1;

// The whole second of a sample time; a time no file could hold counts as 0.
std::int64_t WholeSecond(double time)
{
    return std::fabs(time) < 1e12 ? static_cast<std::int64_t>(time) : 0;
}

bool IsBottomUpRgb(const GUID& subtype)
{
    return subtype == MEDIASUBTYPE_RGB24 || subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_RGB555 ||
           subtype == MEDIASUBTYPE_RGB565;
}

} // namespace

HRESULT DShowPlay::CreateInstance(HWND canvasWindow, HWND ownerWindow, DShowPlay** out)
{
    return CreateInstance(canvasWindow, ownerWindow, SystemPlaybackFunctions(), out);
}

HRESULT DShowPlay::CreateInstance(HWND canvasWindow, HWND ownerWindow, const PlaybackFunctions& graph,
                                  DShowPlay** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return HandOut(new (std::nothrow) DShowPlay(canvasWindow, ownerWindow, graph), out);
}

DShowPlay::DShowPlay(HWND canvasWindow, HWND ownerWindow, const PlaybackFunctions& graph)
    : CPreview(canvasWindow, ownerWindow), m_graph(graph), m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_notices(ownerWindow, [this](const PlayerNotices::Notice& notice) { return Admit(notice); }),
      m_requests(std::make_unique<PlayerRequests>())
{
    DWORD stored = 0;
    if (ReadRegistryDword(kVolumeSetting, stored) == ERROR_SUCCESS) {
        m_volume = static_cast<int>(stored);
    }
    // The graph's filters cost seconds the first time a process makes them (PlaybackGraph::Prepare):
    // made while the program starts, not after the user's first open. An open asked before this
    // started drops it.
    m_requests->Post(PlayerRequests::Kind::Other, [this] { m_graph.preparePlayback(); });
}

DShowPlay::~DShowPlay()
{
    // Nothing of the player's thread is left before the rest goes.
    m_requests.reset();
    EndDecodeThread();
}

HRESULT DShowPlay::ReleaseCallbacks()
{
    m_requests->End();
    // The graph's threads call the player through the holder: once it lets go, the player's
    // users hold its last references.
    if (m_holdsGraph.exchange(false)) {
        m_graph.stopPlayback();
        m_graph.setPlayCallback(nullptr);
    }
    m_notices.Detach();
    return CPreview::ReleaseCallbacks();
}

HRESULT STDMETHODCALLTYPE DShowPlay::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == __uuidof(IVantrixPlayCallback)) {
        *object = static_cast<IVantrixPlayCallback*>(this);
        AddRef();
        return S_OK;
    }
    return CPreview::QueryInterface(iid, object);
}

HRESULT DShowPlay::OpenMedia(std::wstring path)
{
    m_notices.Attach();
    const unsigned file = ++m_fileNumber;
    const unsigned request = ++m_requestNumber;
    {
        // No frame of the file before is drawn from here on.
        CriticalSectionLock hold(m_threadLock);
        m_accepting = 0;
    }
    m_playing = true;
    m_wasPlaying = false;
    m_knownDuration = -1;
    m_requests->Post(PlayerRequests::Kind::Open,
                     [this, path = std::move(path), file, request] { OpenNow(path, file, request); });
    return S_OK;
}

void DShowPlay::OpenNow(const std::wstring& path, unsigned file, unsigned request)
{
    // The next file's first frame counts as time 0; the old file's decode thread ends here, and
    // no frame of the old file starts another.
    m_resetTime = true;
    EndDecodeThread();
    m_path = path;
    m_avi = PlaybackPathIsAvi(m_path);
    m_graph.pausePlayback();
    m_ended = 0;
    m_atEnd = false;
    m_endTold = false;
    m_resumePosition = 0;
    // The old file's graph stops before its pictures go: no frame of it comes any more. Nothing
    // of it shows while the next one opens, which can take seconds, nor after an open that
    // fails. (A clear asked for on the window's thread may wait in the canvas's queue behind the
    // presenter and come after the next file's first frame.)
    m_graph.stopPlayback();
    m_drawDevice.ClearSource();
    if (file != m_fileNumber) {
        return;
    }
    bool opened = false;
    {
        CriticalSectionLock decode(m_decodeLock);
        m_graph.setPlayCallback(this);
        m_holdsGraph = true;
        // The graph opens paused, and its first frame comes through and shows while it pauses,
        // whatever was asked meanwhile; its time and place are this file's.
        m_stopDecoding = false;
        m_resync = 1;
        m_picture = Picture::StillAfterNext;
        m_frameFile = file;
        m_lastSecond = -1;
        m_paceFrames = true;
        m_accepting = 1;
        opened = m_graph.openPlaybackFile(m_path.c_str()) == 0;
    }
    if (!opened) {
        TellFailure(file);
        return;
    }
    m_graphFile = file;
    m_graph.setPlaybackVolume(m_volume);
    LONGLONG duration = 0;
    m_graph.getPlaybackDuration(&duration);
    m_duration = duration;
    Tell(NotifyDuration, file, duration, PlaybackTimeText(duration / kPlaybackUnitsPerSecond));
    Tell(NotifyVideoHeight, file, 0, std::to_wstring(m_videoHeight) + L"p");
    // A pause, a move or a play asked meanwhile decides whether the file runs, a stop or another
    // open drops it.
    if (!SetPictureUnlessAskedSince(request, Picture::Flowing)) {
        return;
    }
    if (!Run()) {
        TellFailure(file);
        return;
    }
    Tell(NotifyPlaying, file);
}

HRESULT DShowPlay::Play()
{
    m_notices.Attach();
    const unsigned request = ++m_requestNumber;
    const unsigned file = m_fileNumber;
    m_playing = true;
    m_requests->Post(PlayerRequests::Kind::Other, [this, request, file] { PlayNow(request, file); });
    return S_OK;
}

void DShowPlay::PlayNow(unsigned request, unsigned file)
{
    // Nothing plays of a file that did not open, and a later request decides what plays.
    if (file != m_graphFile || !SetPictureUnlessAskedSince(request, Picture::Flowing)) {
        return;
    }
    if (m_ended != 0 || m_atEnd) {
        // After the end, from the place moved to since (the start when none was); from a move to
        // the end, from the start. The graph brings the place's frame before it runs.
        m_graph.pausePlayback();
        m_resync = 1;
        m_paceFrames = false;
        if (m_graph.seekPlayback(m_atEnd ? 0 : m_resumePosition.load()) != 0) {
            TellFailure(file);
            return;
        }
        m_ended = 0;
        m_atEnd = false;
        m_endTold = false;
        m_accepting = 1;
    }
    if (!Run()) {
        TellFailure(file);
        return;
    }
    Tell(NotifyPlaying, file);
}

bool DShowPlay::Run()
{
    // The graph runs once the place's frame has been shown, however long that took: the pacing
    // counts from the first frame after the run.
    const bool ran = m_graph.runPlayback() == 0;
    m_resync = 1;
    return ran;
}

bool DShowPlay::SetPictureUnlessAskedSince(unsigned request, Picture picture)
{
    CriticalSectionLock hold(m_pictureLock);
    if (request != m_requestNumber) {
        return false;
    }
    m_picture = picture;
    return true;
}

void DShowPlay::TellFailure(unsigned file)
{
    if (file != m_fileNumber) {
        return;
    }
    {
        CriticalSectionLock hold(m_threadLock);
        m_accepting = 0;
    }
    // Nothing asked later plays the graph of the failed file.
    m_graphFile = 0;
    // Told before the graph stops: a stop waits for a frame still on its way, which may be what
    // kept the graph from going on.
    PlayerNotices::Notice failed;
    failed.code = NotifyPictureNotShown;
    failed.file = file;
    failed.path = m_path;
    m_notices.Post(std::move(failed));
    m_graph.stopPlayback();
}

HRESULT DShowPlay::Pause()
{
    m_notices.Attach();
    {
        // The picture stops at the next frame, whatever the graph still delivers before it
        // pauses: the place's frame when none has come yet.
        CriticalSectionLock hold(m_pictureLock);
        ++m_requestNumber;
        if (m_picture == Picture::Flowing) {
            m_picture = Picture::StillAfterNext;
        }
    }
    m_playing = false;
    m_requests->Post(PlayerRequests::Kind::Other, [this] { m_graph.pausePlayback(); });
    return S_OK;
}

HRESULT DShowPlay::Stop()
{
    m_notices.Attach();
    ++m_fileNumber;
    ++m_requestNumber;
    {
        CriticalSectionLock hold(m_threadLock);
        m_accepting = 0;
    }
    m_playing = false;
    m_knownDuration = -1;
    m_requests->Post(PlayerRequests::Kind::Other, [this] { m_graph.stopPlayback(); });
    return S_OK;
}

HRESULT DShowPlay::Seek(int phase, int permille)
{
    m_notices.Attach();
    const unsigned file = m_fileNumber;
    // The place's time is told at once when the file's length is known here; else the player's
    // thread tells it once it places the move by the length of the file it opened.
    const bool timeTold = m_knownDuration >= 0;
    if (timeTold) {
        PostTime(file, PlaybackSeekPosition(permille, m_knownDuration) / kPlaybackUnitsPerSecond);
    }
    if (phase == kSliderPressed) {
        m_sliderHeld = 1;
    } else if (phase == kSliderReleased) {
        m_sliderHeld = 0;
    }
    bool run = false;
    if (phase == kSliderPressed && m_playing) {
        m_wasPlaying = true;
    } else if (phase == kSliderReleased && m_wasPlaying) {
        run = true;
        m_wasPlaying = false;
    }
    const unsigned request = ++m_requestNumber;
    // Of a run of moves only the last is made.
    m_requests->Post(PlayerRequests::Kind::Move, [this, permille, run, request, file, timeTold] {
        MoveNow(permille, run, request, file, timeTold);
    });
    return S_OK;
}

void DShowPlay::MoveNow(int permille, bool run, unsigned request, unsigned file, bool timeTold)
{
    if (file != m_graphFile) {
        return;
    }
    const LONGLONG duration = m_duration;
    const LONGLONG position = PlaybackSeekPosition(permille, duration);
    if (!timeTold) {
        PostTime(file, position / kPlaybackUnitsPerSecond);
    }
    m_resumePosition = position;
    m_ended = 0;
    m_atEnd = position >= duration;
    // At the end the time and the place shown are the length's, not those of the last frame,
    // a frame's time short of it.
    m_endTold = m_atEnd;
    // Every move is made paused: the graph brings the place's frame, which shows, and a release
    // that plays on runs it once that frame has come. That frame is not paced against the
    // frames before. A frame of the place before may still be on its way (an open's first frame
    // comes after the open returned): it shows first, and the place's after it.
    m_graph.pausePlayback();
    m_resync = 1;
    m_paceFrames = false;
    // The place's frame carries the place's time, even when it is the first of the file to come.
    m_resetTime = false;
    SetPictureUnlessAskedSince(request, Picture::Flowing);
    if (m_graph.seekPlayback(position) != 0 || (run && !Run())) {
        TellFailure(file);
        return;
    }
    if (run) {
        Tell(NotifyPlaying, file);
    }
}

HRESULT DShowPlay::SetVolume(int level)
{
    m_volume = level;
    const LSTATUS status = WriteRegistryDword(kVolumeSetting, static_cast<DWORD>(level));
    m_requests->Post(PlayerRequests::Kind::Volume, [this, level] { m_graph.setPlaybackVolume(level); });
    return HRESULT_FROM_WIN32(status);
}

HRESULT STDMETHODCALLTYPE DShowPlay::OnMediaType(GUID subtype, int width, int height)
{
    // RGB subtypes store their rows bottom-up. Every other subtype (and a decoded motion-JPEG
    // frame) is top-down, whatever the file played before.
    m_drawDevice.SetSourceFlip(FALSE, IsBottomUpRgb(subtype) ? TRUE : FALSE);
    GUID format = subtype;
    if (subtype == MEDIASUBTYPE_RGB32) {
        format = MFVideoFormat_RGB32;
    } else if (subtype == MEDIASUBTYPE_RGB24) {
        format = MFVideoFormat_RGB24;
    }
    HRESULT hr = m_drawDevice.SetFrameFormat(format);
    if (SUCCEEDED(hr)) {
        hr = SetFrameSize(width, std::abs(height));
    }
    m_videoWidth = width;
    m_videoHeight = height;
    if (m_avi) {
        m_frames.Allocate(width, std::abs(height));
    } else {
        m_frames.Clear();
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE DShowPlay::OnEndOfStream()
{
    // The end of a file that another open or a stop has already let go.
    const unsigned file = m_graphFile;
    if (file != m_fileNumber) {
        return S_OK;
    }
    m_ended = 1;
    m_resumePosition = 0;
    // Told only while the user has not paused since (Admit).
    Tell(NotifyEndOfStream, file);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DShowPlay::OnSample(BYTE* buffer, long length, int width, int height, GUID subtype,
                                              double sampleTime)
{
    if (m_accepting == 0 || m_picture == Picture::Still) {
        return S_OK;
    }
    LARGE_INTEGER frequency = {};
    LARGE_INTEGER counter = {};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    // The first frame of a file counts as time 0, as the pacing reference too: a file whose
    // first sample time is seconds in would otherwise be a whole second late from its start.
    if (m_resetTime.exchange(false)) {
        sampleTime = 0;
    }
    if (m_resync.exchange(0) != 0) {
        m_referenceCounter = counter.QuadPart;
        m_referenceTime = sampleTime;
    }
    m_frameWidth = width;
    m_frameHeight = height;

    // The time and the position shown are those of the picture: of a frame drawn (or handed to
    // the decode thread), not of one passed over.
    const auto tellTime = [this, second = WholeSecond(sampleTime)] {
        if (m_endTold.exchange(false)) {
            m_lastSecond = second;
            return;
        }
        if (second != m_lastSecond && m_sliderHeld == 0) {
            m_lastSecond = second;
            m_position = PlaybackPermille(second, m_duration);
            const unsigned file = m_frameFile;
            Tell(NotifyPlaybackPosition, file, m_position);
            PostTime(file, second);
            m_ended = 0;
        }
    };
    // A pause's next frame is the last drawn.
    const auto drawn = [this] {
        Picture next = Picture::StillAfterNext;
        m_picture.compare_exchange_strong(next, Picture::Still);
    };

    if (m_avi) {
        tellTime();
        {
            CriticalSectionLock hold(m_threadLock);
            if (m_accepting == 0) {
                return S_OK;
            }
            if (length > 0) {
                m_frames.Deliver(buffer, static_cast<std::size_t>(length));
            }
            if (!m_decodeThread) {
                m_decodeThread.Reset(CreateThread(nullptr, 0, &DShowPlay::DecodeThread, this, 0, nullptr));
            }
        }
        SetEvent(m_wake.Get());
        drawn();
        return S_OK;
    }

    if (PlaybackFrameIsLate(counter.QuadPart, frequency.QuadPart, m_referenceCounter, sampleTime, m_referenceTime)) {
        m_resync = 1;
        return S_OK;
    }
    if (m_paceFrames) {
        WaitForTheFramesTime(counter.QuadPart, frequency.QuadPart, sampleTime);
    }
    if (buffer == nullptr || length <= 0 || width <= 0) {
        return S_OK;
    }
    // Drawn under the thread lock, so that once an open has stopped taking frames (and lets go
    // of the old file's pictures) none of the old file is still on its way to the canvas.
    CriticalSectionLock hold(m_threadLock);
    if (m_accepting == 0) {
        return S_OK;
    }
    tellTime();
    const HRESULT hr = m_drawDevice.DrawFrame(buffer, static_cast<size_t>(length), static_cast<UINT32>(width) * 4);
    drawn();
    return hr;
}

void DShowPlay::WaitForTheFramesTime(LONGLONG counter, LONGLONG frequency, double sampleTime)
{
    // The graph's clock can have started before the first frame came (its run did not wait for
    // a pause that brought none, or the decoders started late): the renderer behind the grabber
    // then holds no frame back, and the first seconds would rush by. Each frame waits here for its
    // time after the reference frame. A request of the user's ends the wait, so that a pause, a
    // move or a stop never waits for it; a frame a whole second ahead starts a new reference.
    const std::int64_t wait = PlaybackFrameWaitMilliseconds(counter, frequency, m_referenceCounter, sampleTime,
                                                            m_referenceTime);
    if (wait < 0) {
        m_referenceCounter = counter;
        m_referenceTime = sampleTime;
        return;
    }
    const unsigned request = m_requestNumber;
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(wait);
    for (ULONGLONG now = GetTickCount64(); now < until && request == m_requestNumber && m_accepting != 0;
         now = GetTickCount64()) {
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(until - now, kPaceSliceMilliseconds)));
    }
}

void DShowPlay::EndDecodeThread()
{
    KernelHandle thread;
    {
        CriticalSectionLock hold(m_threadLock);
        m_accepting = 0;
        m_stopDecoding = true;
        thread = std::move(m_decodeThread);
    }
    SetEvent(m_wake.Get());
    if (thread) {
        WaitForSingleObject(thread.Get(), INFINITE);
    }
}

DWORD WINAPI DShowPlay::DecodeThread(void* self)
{
    static_cast<DShowPlay*>(self)->DecodeFrames();
    return 0;
}

void DShowPlay::DecodeFrames()
{
    const int width = m_frameWidth;
    const int height = std::abs(static_cast<int>(m_frameHeight));
    const std::uint64_t pixels = width > 0 ? static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) : 0;
    // The decoder takes its output size as an int.
    const bool drawable = pixels > 0 && pixels * 4 <= 0x7FFFFFFF;
    auto state = std::make_unique<Jpeg::JpegDecoderState>();
    for (;;) {
        WaitForSingleObject(m_wake.Get(), INFINITE);
        if (m_stopDecoding) {
            return;
        }
        CriticalSectionLock decode(m_decodeLock);
        if (drawable && (!m_rgb24 || m_rgb24Size != pixels * 3)) {
            m_rgb24.reset(new (std::nothrow) std::uint8_t[pixels * 3]);
            m_rgb24Size = m_rgb24 ? static_cast<std::size_t>(pixels * 3) : 0;
        }
        if (drawable && (!m_rgb32 || m_rgb32Size != pixels * 4)) {
            m_rgb32.reset(new (std::nothrow) std::uint8_t[pixels * 4]);
            m_rgb32Size = m_rgb32 ? static_cast<std::size_t>(pixels * 4) : 0;
        }
        while (!m_stopDecoding) {
            PlayFrameQueue::Buffer* frame = m_frames.Take();
            if (frame == nullptr) {
                break;
            }
            // A fresh state per frame: nothing of one frame's tables leaks into the next.
            *state = Jpeg::JpegDecoderState{};
            int decodedWidth = 0;
            int decodedHeight = 0;
            if (drawable && m_rgb24 && m_rgb32 &&
                Jpeg::JpegDecode(static_cast<int>(frame->length), frame->data.get(), m_rgb24.get(),
                                 static_cast<int>(m_rgb24Size), &decodedWidth, &decodedHeight, Jpeg::kJpegFormatBgr,
                                 state.get()) == 0 &&
                ConvertRgb24ToRgb32(m_rgb24.get(), m_rgb32.get(), decodedWidth * decodedHeight)) {
                m_drawDevice.DrawFrame(m_rgb32.get(), m_rgb32Size, static_cast<UINT32>(decodedWidth) * 4);
            }
            m_frames.Return(frame);
        }
    }
}

void DShowPlay::Tell(NotifyCode code, unsigned file, LONGLONG value, std::wstring text)
{
    PlayerNotices::Notice notice;
    notice.code = code;
    notice.file = file;
    notice.value = value;
    notice.text = std::move(text);
    m_notices.Post(std::move(notice));
}

void DShowPlay::PostTime(unsigned file, std::int64_t seconds)
{
    Tell(NotifyPlaybackTime, file, 0, PlaybackTimeText(seconds));
}

bool DShowPlay::Admit(const PlayerNotices::Notice& notice)
{
    if (notice.file != m_fileNumber) {
        return false;
    }
    switch (notice.code) {
    case NotifyDuration:
        m_knownDuration = notice.value;
        return true;
    case NotifyPlaying:
        return m_playing;
    case NotifyEndOfStream:
        if (!m_playing) {
            return false;
        }
        m_playing = false;
        return true;
    case NotifyPictureNotShown:
        m_playing = false;
        return true;
    default:
        return true;
    }
}

} // namespace Quillmark
