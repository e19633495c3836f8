#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <dbt.h>
#include <dshow.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <mftransform.h>

#include "canvas/CriticalSection.h"
#include "canvas/DrawDevice.h"
#include "canvas/FontFormat.h"
#include "capture/IReaderCallBack.h"
#include "capture/MediaPlatform.h"
#include "capture/ReaderRequests.h"
#include "capture/ThreadSafeQueue.h"
#include "common/CommandId.h"
#include "common/TipInfo.h"
#include "common/UniqueHandle.h"
#include "framework/ComPtr.h"

namespace Quillmark {

// The canvas object of one mode: it owns the mode's DrawDevice (so each mode keeps its own
// annotations, history and view), forwards the preview pane's drawing, view and pointer
// commands to it, posts notifications and tips to its owner window, and carries the camera
// operations (brightness, focus, the extension unit, hardware zoom) that the live camera object
// overrides. It is the target of two source-reader callbacks and keeps the Media Foundation
// objects of recordings and reader paths, which its base close releases.
//
// Created only through CreateInstance (the live camera object through its own); one interlocked
// reference count. Each reader callback holds a reference, so the owner calls ReleaseCallbacks
// before its last release.
//
// Threads: the facade and the camera operations run on the user-interface thread (the first
// open of the live camera on the preview pane's start-up thread); Notify may be called from any
// thread, it only posts; synchronous tips are sent from the user-interface thread only. Frames
// reach the DrawDevice on streaming threads under the canvas lock. Wine's source reader runs the
// callbacks of a file or a camera on several threads at once. A seek puts its move and its read in
// a ring and returns; the object's asking thread asks them of the reader's ReaderRequests in
// order, which makes the move at its flush's answer, on that answer's thread once a frame being
// shown under the object lock has been shown. No lock of the object is held over a
// call into a reader (a read, a flush, a move): a callback decides its next read under the
// object lock and asks it once the lock is free. The opens configure their new reader under
// the lock, which none of its callbacks can yet want, and ask its first read after it; a reader
// recording's start asks its new sound reader's first read under the recording lock, so that
// its answer waits until the recording runs. The reads the audio renderer's requests ask of a
// file's reader are asked from Media Foundation's multithreaded work queue, where they may wait
// for a seek to end. The object lock guards the Media Foundation members; lock order: the object
// lock, then the recording lock, then a reader's request count (ReaderRequests), then the canvas
// lock. Every source reader is let go of through its ReaderRequests, outside these locks, once
// nothing asked of it is unanswered.
class CPreview : public IReaderCallBack, public IMFAsyncCallback {
public:
    // E_POINTER for a null out, E_OUTOFMEMORY when the object cannot be made; otherwise the
    // result of Initialize, the object handed out with one reference only on success.
    static HRESULT CreateInstance(HWND canvasWindow, HWND ownerWindow, CPreview** out);

    CPreview(const CPreview&) = delete;
    CPreview& operator=(const CPreview&) = delete;

    // Answers IUnknown and IReaderCallBack.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample, void* context) override;
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex, void* context) override;
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent* event, void* context) override;

    HRESULT STDMETHODCALLTYPE GetParameters(DWORD* flags, DWORD* queue) override;
    HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) override;

    // Ends what a recording or a reader path left open (a running reader recording as its stop
    // ends it, the readers once nothing asked of them is unanswered), clears the hardware-zoom
    // flag and posts NotifyRecordingStopped (1). S_OK, or HRESULT_FROM_WIN32(ERROR_TIMEOUT) when
    // a reader was let go of before it was quiet (ReaderRequests::Release). Not from a reader's
    // callback.
    virtual HRESULT CloseCamera();
    // The camera of the reader path; with none open they do nothing and answer S_OK.
    virtual HRESULT SetBrightness(int percent);
    virtual HRESULT SetAutoFocus(bool on);
    // A request to the camera's extension unit (a node of its kernel-streaming topology): get
    // reads size bytes into data, otherwise writes them. With no camera open, S_OK.
    virtual HRESULT ExtensionUnitProperty(GUID propertySet, ULONG propertyId, ULONG nodeId, void* data, ULONG dataSize,
                                          bool get);

    HRESULT Initialize();
    HRESULT ReleaseCallbacks();
    // Tests put stand-ins for the system's sink writer, audio endpoints and message boxes in
    // place; the platform outlives the object.
    void SetMediaPlatform(MediaPlatform& platform) { m_platform = &platform; }
    // A source reader on the source, asynchronous through the callback, with no converters.
    HRESULT OpenMediaSource(IMFMediaSource* source, IMFSourceReader** reader, IMFSourceReaderCallback* callback);
    // The value of key in from, set on to. from's failure (MF_E_ATTRIBUTENOTFOUND for a key it
    // lacks) leaves to as it was.
    static HRESULT CopyAttribute(IMFAttributes* from, IMFAttributes* to, REFGUID key);
    HRESULT SetActive(bool active, const D2D1_COLOR_F* pageColour, bool dropFrames);
    HRESULT SetFrameSize(int width, int height);
    HRESULT Repaint();
    // Posts NotifyCommand with the code to the owner window, when there is one; 0.
    int Notify(unsigned code, LPARAM value);
    // 1 for a device path carrying the id of a supported camera (setting the hardware-zoom
    // flag for a hardware-zoom camera), else 0.
    int IsSupportedCamera(const wchar_t* devicePath);
    // Zoom mode 0 in, 1 out (each with its tip, on press and release), 2 the third command;
    // the command, then the button state, through ExtensionUnitProperty.
    HRESULT HardwareZoom(int mode, bool pressed);
    // The camera of the reader path: its focus and brightness ranges are read and the
    // brightness posted.
    HRESULT SetMediaSource(IMFMediaSource* source);
    // The object's canvas, for what the preview pane sets on it directly: whether video feeds
    // it, and the freeze cleared without a tip.
    DrawDevice& GetDrawDevice() { return m_drawDevice; }

    // The Media Foundation reader paths, which the program's own paths do not take: a camera
    // as a media source, a media file with its sound through the audio renderer, seeking, and
    // recording the reader's frames and sound into an MP4 file. Their failures go to the owner
    // as PreviewErrorMessage or through the platform's message box.
    //
    // The index-th video capture source of Media Foundation's list.
    HRESULT OpenCameraAt(int index);
    // Under the object lock: the device's source read through the video callback in the first
    // native type the canvas can take, with the colour converter to RGB32; the first frame asked
    // for once the lock is free.
    HRESULT OpenCameraFromActivate(IMFActivate* device);
    // As above for one given type (the native types without one), after the supported-camera
    // check; posts NotifyDeviceOpened: 1 when it opened with a given type, else 0.
    HRESULT OpenCameraDevice(IMFActivate* device, IMFMediaType* type);
    // The native type, or the first frame format of the canvas's table it takes, as the
    // reader's current video type; the canvas follows it. The format taken for a native subtype
    // is asked first the next time.
    HRESULT SelectVideoType(IMFMediaType* nativeType);
    // Under the object lock: the file read through the video callback, its sound through the
    // streaming audio renderer (with the resampler when the renderer needs another type), the
    // duration and the video height posted; the first sample asked for once the lock is free.
    HRESULT OpenMediaFile(const std::wstring& path);
    HRESULT GetDuration(LONGLONG* duration);
    bool CanSeek();
    HRESULT SetPosition(LONGLONG position);
    // phase 0 a press (reading pauses), 1 the release; perMille of the duration.
    HRESULT Seek(int phase, int perMille);
    HRESULT PauseReading();
    HRESULT ResumeReading();
    // Under the object lock: the reader's frames at the recording size in H.264 and the
    // source's sound in AAC into a new "<date>-<time>.mp4" of the folder. MF_E_INVALIDREQUEST
    // while a reader recording runs.
    HRESULT StartReaderRecording(IMFMediaSource* audioSource, const std::wstring& folder, int quality);
    HRESULT StopReaderRecording();
    HRESULT ResizeCanvas(int width, int height);
    // The device-change code of a broadcast: an audio interface arriving 2, a video interface
    // 5 (6 while a camera is open); any other event of an audio interface 1, of the open
    // camera 4, of another video interface 6; 0 for other broadcasts.
    HRESULT CheckDeviceEvent(WPARAM event, const DEV_BROADCAST_HDR* header, int* code);
    // PreviewErrorMessage with the failure to the owner window.
    void PostError(HRESULT error);
    // A frame for the reader recording's worker, dropped when eight already wait.
    HRESULT QueueRecordingFrame(IMFSample* frame);

    // The facade: each passes its arguments to the DrawDevice unchanged.
    HRESULT SetRotation(float degrees);
    HRESULT SetZoom(float factor);
    HRESULT ZoomOut(bool pressed);
    HRESULT ZoomIn(bool pressed);
    HRESULT SetFillColor(const D2D1_COLOR_F* color);
    HRESULT SetLineColor(const D2D1_COLOR_F* color);
    HRESULT SetStrokeWidth(float width);
    HRESULT SetFlipHorizontal(bool on);
    HRESULT SetFlipVertical(bool on);
    HRESULT SaveSnapshot(const std::wstring& folder);
    // Closes the camera (through the virtual slot) before the picture is shown.
    HRESULT OpenPicture(const std::wstring& path);
    HRESULT ImportPicture(const std::wstring& path);
    HRESULT ExportPicture(const std::wstring& path);
    HRESULT SetFreeze(bool freeze);
    HRESULT OnMouseEnter(float x, float y);
    HRESULT OnMouseLeave();
    HRESULT OnLeftButtonDown(float x, float y);
    HRESULT OnLeftButtonUp(float x, float y);
    HRESULT OnMouseMove(float x, float y);
    HRESULT OnMouseMoveAlong(const std::vector<D2D1_POINT_2F>& passed, float x, float y);
    HRESULT OnContextMenu(POINT point);
    HRESULT OnEditCommand(int command);
    HRESULT OnChar(UINT character, UINT repeat);
    HRESULT OnKeyDown(UINT virtualKey);
    HRESULT Undo();
    HRESULT Redo();
    HRESULT SetTool(int tool);
    HRESULT EraseAll();
    HRESULT DuplicateSelection();
    HRESULT CutSelection();
    HRESULT SetTextFont(FontFormat font);
    HRESULT SetPageColor(float r, float g, float b, float a);
    HRESULT SetBackgroundColor(float r, float g, float b, float a);
    HRESULT ReservedCanvasCall();
    HRESULT SetOperationText(const std::wstring& text);
    HRESULT ReservedCanvasCommand(int first, int second, int third, int fourth);

protected:
    CPreview(HWND canvasWindow, HWND ownerWindow);
    virtual ~CPreview();

    // Sends the tip to the owner window and waits until it was taken.
    void SendTip();
    // The brightness tip with the value as shown ("-3.0" to "3.0" on the camera's scale).
    void SendBrightnessTip(const wchar_t* shown);
    // An interface of the reader path's camera; false with none open or when it lacks it.
    bool SourceInterface(REFIID iid, void** object) const;
    // Initializes a freshly made object (null when it could not be made) and hands it out with
    // one reference; on failure it goes with its last reference.
    template <class Object>
    static HRESULT HandOut(Object* made, Object** out)
    {
        ComPtr<Object> created;
        created.Attach(made);
        if (!created) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = created->Initialize();
        if (FAILED(hr)) {
            // The callbacks hold the object; without them it goes with the last reference.
            created->ReleaseCallbacks();
            return hr;
        }
        *out = created.Detach();
        return hr;
    }
    // What a recording's video stream holds: its subtype and average bit rate.
    struct VideoOutput {
        GUID subtype;
        UINT32 bitRate;
    };
    // The file's video stream for the input type (its size, rate and interlacing copied), the
    // colour converter registered for this process, then the input type.
    HRESULT AddVideoStream(const VideoOutput& output, IMFMediaType* input, DWORD* streamIndex);
    // One rung of the writer's size ladder: a new writer for path, the recording size one step
    // smaller (see StepRecordingSizeDown) into the input type, and the video stream again.
    // Called only while the size can step down; m_pWriter stays null when no writer could be
    // made.
    HRESULT CreateSinkWriter(const VideoOutput& output, IMFMediaType* input, const std::wstring& path,
                             DWORD* streamIndex);
    // The video stream into the video stream index, and when the writer refuses it, the
    // ladder's rungs until one takes it, no writer can be made, or the size cannot step down.
    HRESULT AddVideoStreamOrSmaller(const VideoOutput& output, IMFMediaType* input, const std::wstring& path);
    // A writer for path into m_pWriter: with the recording attributes, else without.
    HRESULT NewSinkWriter(const std::wstring& path);
    // The next smaller recording size: widths above 640 down the list 1280, 1024, 960, 720, 640
    // with the height in proportion, else both halved. False, the size untouched, when a side
    // would drop below 2.
    static bool StepRecordingSizeDown(UINT32* width, UINT32* height);
    // The start tip with the file's name, kept for the stop tip, and NotifyRecordingStarted (1);
    // user-interface thread.
    void AnnounceRecording(const std::wstring& name);
    // The writer and the sound reader taken out under the recording lock, so no callback uses
    // them after; the writer finalised (when it began) and both released outside the lock, as
    // a reader's release waits for its callbacks. The sound reader's release's result.
    HRESULT ReleaseRecordingObjects(bool finalize);
    // The reader recording's end without its tip and notification: flag cleared, worker joined,
    // file finalised, sound reader let go of (its release's result). Outside the object lock.
    HRESULT EndReaderRecording();
    HRESULT BeginReaderRecording(IMFMediaSource* audioSource, const std::wstring& path, int quality);
    // A sample of the file's or the camera's reader, and the end of one of its streams.
    // taken: the reader's moves when the callback began.
    HRESULT ReaderSample(DWORD streamIndex, LONGLONG timestamp, IMFSample* sample, const ReaderRequests::Moves& taken);
    HRESULT ReaderEndOfStream(DWORD streamIndex, const ReaderRequests::Moves& taken);
    // The reader path's pieces: its video sample (under the object lock) and the time a file's
    // frame is due (counter ticks; 0 for what is not paced), taken being the reader's moves when
    // the callback began, the wait for that time outside the lock, the frame shown (under the
    // object lock), its file sound, the colour converter's one frame, the worker thread and what
    // ends reading. The sample and the frame answer the stream to read on next
    // (ReaderRequests::kNoStream for none), asked by the caller once the object lock is free.
    DWORD ReaderVideoSample(DWORD streamIndex, LONGLONG timestamp, IMFSample* sample,
                            const ReaderRequests::Moves& taken, LONGLONG* due);
    DWORD ReaderVideoFrame(LONGLONG time, IMFSample* sample, unsigned seeksLooked);
    // Waits until the frame of the time is due and no earlier frame waits for its own; frames
    // waiting for their time are counted under m_framesWaitingLock.
    void WaitUntilDue(LONGLONG due, LONGLONG time);
    // Whether a frame of the time, after a move, lies where the frames handed out before the move
    // did: a few frames from the last one shown before it. Under the object lock.
    bool NearTheFramesBeforeTheMove(LONGLONG time) const;
    bool EarlierFrameWaits(LONGLONG time);
    HRESULT ReaderSoundSample(DWORD streamFlags, LONGLONG timestamp, IMFSample* sample);
    // The end of a file's sound stream, taken being the reader's moves when its callback began;
    // under the object lock. Whether reading goes on.
    bool EndFileSound(const ReaderRequests::Moves& taken);
    // Whether the end of the picture's stream, taken being the reader's moves when its callback
    // began, comes after a move that the reader made from its end (no sample came since an end
    // under earlier moves); under the object lock.
    bool EndedBeforeTheMove(const ReaderRequests::Moves& taken);
    HRESULT PlayFileSound(IMFSample* sample);
    HRESULT ConvertFrame(IMFSample* input, IMFSample** output);
    // The reader camera's open, closing first; with checkSupported the device's link is first
    // checked for a supported camera.
    HRESULT OpenReaderCamera(IMFActivate* device, IMFMediaType* onlyType, bool checkSupported);
    // The opens themselves, under the object lock, up to the first read: the reader, new, has
    // no callback running that the lock could hold up.
    HRESULT OpenCameraReader(IMFActivate* device, IMFMediaType* onlyType, bool checkSupported, IMFMediaSource** source);
    HRESULT OpenFileReader(const std::wstring& path);
    HRESULT OpenReaderVideo(IMFSourceReader* reader, IMFMediaType* onlyType);
    HRESULT OpenFileSound(IMFMediaType* nativeType);
    // The stream the reader path reads on after a sample (ReaderRequests::kNoStream for none),
    // under the object lock; and its read, asked outside it, a failure posted to the owner. With
    // taken, the moves a sample's callback began under, nothing is asked once a move was asked
    // or made since (ReaderRequests::ReadAfter).
    DWORD NextReadStream() const;
    HRESULT ReadStream(DWORD stream, const ReaderRequests::Moves* taken = nullptr);
    // The next sample of the stream, asked from a work queue's thread.
    HRESULT ReadOnWorkQueue(DWORD stream);
    // Requests go to the reader just opened; its frames follow none of an earlier one's moves.
    // Under the object lock.
    void BeginReading();
    void ShowMessage(const std::wstring& text, const wchar_t* caption);
    // What a seek or a resume asks of the reader: a move to the position, or a read of the
    // stream.
    struct ReaderAsk {
        bool move = false;
        LONGLONG position = 0;
        DWORD stream = 0;
    };
    // Hands the ask to the asking thread, which asks the reader in the order put. The window's
    // thread, one at a time; it waits only while kReaderAsks asks wait already.
    void PutReaderAsk(const ReaderAsk& ask);
    // Waits until the asks put so far have been asked, at most five seconds.
    void WaitForReaderAsks();
    // The reader's moves, a seek put and not yet asked counting as a move waiting: what a
    // callback hands out meanwhile is from before it.
    ReaderRequests::Moves MovesNow();
    static DWORD WINAPI ReaderAskThread(void* parameter);
    void AskReaderAsks();
    static DWORD WINAPI ReaderRecordingThread(void* parameter);
    void WriteQueuedFrames();
    // False, posting nothing, when a seek was put since seeksLooked was read.
    bool PostPlaybackTime(LONGLONG time, unsigned seeksLooked);
    // What was asked of the reader of a callback's context: the video reader's (non-null), else
    // the sound reader's.
    ReaderRequests& RequestsOf(void* context) { return context != nullptr ? m_readerReads : m_soundReads; }

    // Brightness or focus as a camera reports them: its range and its value.
    struct PropertyRange {
        LONG minimum = 0;
        LONG maximum = 0;
        LONG step = 0;
        LONG defaultValue = 0;
        LONG capabilities = 0;
        LONG value = 0;
        LONG flags = 0;
    };
    // Reads both ranges and posts NotifyBrightness (value - minimum) x 100 / (maximum - minimum)
    // when the brightness was read and its range is not empty.
    void ReadCameraRanges(IAMCameraControl* camera, IAMVideoProcAmp* amplifier);
    // The camera's current focus set manual, then automatic when on.
    static HRESULT SetFocusMode(IAMCameraControl* camera, bool on);

    DrawDevice m_drawDevice;
    LONG m_referenceCount = 1;
    CriticalSection m_objectLock;
    // Taken by the recording's start, stop, writer thread and sound callback: it guards the
    // writer and the sound reader; always before the canvas lock.
    CriticalSection m_recordingLock;
    MediaPlatform* m_platform;
    HWND m_canvasWindow;
    HWND m_ownerWindow;
    BYTE m_readerRecording = 0;
    ComPtr<IMFMediaSink> m_pAudioRenderer;
    ComPtr<IMFPresentationClock> m_pClock;
    ComPtr<IMFTransform> m_pAudioTransform;
    ComPtr<IMFSourceReader> m_pReader;
    ComPtr<IMFMediaSource> m_pMediaSource;
    ComPtr<IMFSourceReader> m_pAudioReader;
    ComPtr<IMFSourceReaderCallback> m_videoCallback;
    ComPtr<IMFSourceReaderCallback> m_audioCallback;
    int m_videoContext = 0;
    ComPtr<IMFSinkWriter> m_pWriter;
    ThreadSafeQueue<IMFSample> m_sampleQueue;
    KernelHandle m_sampleQueueEvent;
    BYTE m_fileSource = 0;
    // Read by a file's frame waiting for its time outside the object lock.
    std::atomic<BYTE> m_readingEnabled{1};
    DWORD m_fileAudioStream = 0;
    bool m_hasFileAudio = false;
    // Samples of the file's or the camera's reader being handled, on any of the reader's threads.
    std::atomic<int> m_samplesInProgress{0};
    // The file's sound has ended since the reader last moved: the audio renderer's requests read
    // no more of it. Read by those requests on a work queue's thread.
    std::atomic<bool> m_soundEnded{false};
    BYTE m_playbackFirstSample = 1;
    BYTE m_recordingFirstSample = 1;
    LONGLONG m_playbackBaseTime = 0;
    LONGLONG m_recordingBaseTime = 0;
    // Frames are paced from the first of their run of times: its time, the counter when it came,
    // and the latest time of the run so far; a resume starts a run (set by the window's thread).
    LONGLONG m_pacingBaseTime = 0;
    LONGLONG m_playbackStartCounter = 0;
    LONGLONG m_latestPacedTime = 0;
    std::atomic<bool> m_pacingRestart{false};
    // The reader's moves the frames have followed, whether there was one since the open, and the
    // place the last one went to: frames from before that place are not shown, and the pacing
    // and the positions count from it.
    unsigned m_movesSeen = 0;
    bool m_moved = false;
    LONGLONG m_seekTarget = 0;
    // Whether a frame was shown since the reader was opened or last moved, and the reader's time
    // of the last one: frames are shown in the order of their times.
    bool m_frameShown = false;
    LONGLONG m_lastShownTime = 0;
    // Frames far past the last move's place passed over before its first was shown. Under the
    // object lock.
    int m_farFramesPassedOver = 0;
    // The reader's time of the last frame shown before the last move, when one was shown since
    // the reader was opened. Under the object lock.
    std::optional<LONGLONG> m_shownBeforeMove;
    // The place's frame of the last move was shown while reading was paused; a resume clears it
    // (on the window's thread).
    std::atomic<bool> m_placeShownPaused{false};
    // The moves made when the picture's stream last ended, while no sample has come since: Wine's
    // reader, moved from its end, answers the reads after the move with that end again until its
    // source has told it that its streams moved. Under the object lock. The moves made again for
    // such ends since the last sample.
    std::optional<unsigned> m_pictureEndedUnder;
    std::atomic<int> m_endMovesAgain{0};
    LONGLONG m_duration = 0;
    UINT32 m_readerFrameWidth = 0;
    UINT32 m_readerFrameHeight = 0;
    // A frame's time by the video type's frame rate (100-ns units); 0 when it tells none.
    LONGLONG m_readerFramePeriod = 0;
    int m_lastPlaybackSecond = -1;
    BYTE m_seekPaused = 0;
    // Whether the reader's source can seek, asked when reading begins.
    bool m_canSeek = false;
    LONGLONG m_positionPerMille = 0;
    wchar_t m_durationText[256] = {};
    wchar_t m_heightText[256] = {};
    ComPtr<IMFStreamSink> m_pAudioStreamSink;
    KernelHandle m_workerThread;
    DWORD m_workerThreadId = 0;
    // What was asked of the file's or the camera's reader and of the sound reader; requests go
    // only through them.
    ReaderRequests m_readerReads;
    ReaderRequests m_soundReads;
    // Set by a close (manual reset): a frame waiting for its time stops waiting.
    KernelHandle m_pacingEnd;
    // The times of the file's frames waiting for their time, each on one of the reader's threads:
    // a frame is shown only once the earlier ones have been, since on a busy machine a thread
    // whose frame is due may wait for a processor while the next frame's thread is woken first.
    // Taken inside the object lock or alone, and nothing is taken inside it.
    CriticalSection m_framesWaitingLock;
    std::multiset<LONGLONG> m_framesWaiting;
    // The asks of seeks and resumes, a ring that the window's thread puts into and the asking
    // thread takes from. Neither waits for the other's lock: the window's thread returns at once
    // even when the reader's threads, or the lock of the requests they hold, wait long for a
    // processor. The counts only grow; an ask is in the ring from its put until it is asked.
    static constexpr unsigned kReaderAsks = 64;
    std::array<ReaderAsk, kReaderAsks> m_readerAsks{};
    std::atomic<unsigned> m_readerAsksPut{0};
    std::atomic<unsigned> m_readerAsksAsked{0};
    std::atomic<bool> m_readerAsksEnd{false};
    // The seeks' moves put, and of those the ones asked of the requests.
    std::atomic<unsigned> m_seekMovesPut{0};
    // Held while a move is put, and by a frame's or an end's post from its last look at the
    // seeks put: nothing from before a press is posted after the press returns. Held for a post
    // only, so the window's thread waits no longer; taken inside the object lock (a frame's) or
    // alone (an end's), and nothing is taken inside it.
    CriticalSection m_seekGate;
    std::atomic<unsigned> m_seekMovesAsked{0};
    KernelHandle m_readerAskThread;
    DWORD m_videoStreamIndex = 0;
    DWORD m_audioStreamIndex = 0;
    BYTE m_audioFirstSample = 1;
    LONGLONG m_audioBaseTime = 0;
    // The recording size the start and the ladder work on.
    UINT32 m_recordingWidth = 0;
    UINT32 m_recordingHeight = 0;
    // The text of the last start tip; the stop tip takes the file name from it.
    std::wstring m_recordingTip;
    int m_lastRecordingSecond = 0;
    // "hh:mm:ss" of the recording's time; its address goes out with NotifyRecordingTime.
    wchar_t m_timeText[256] = {};
    wchar_t* m_symbolicLink = nullptr;
    UINT32 m_symbolicLinkLength = 0;
    ComPtr<IMFTransform> m_pColorConverter;
    // The frame format each native subtype the canvas does not take was last read in; under the
    // object lock.
    struct ReaderFormat {
        GUID native;
        GUID format;
    };
    std::vector<ReaderFormat> m_readerFormats;
    BYTE m_active = 1;
    BYTE m_hardwareZoom = 0;
    BYTE m_capability = 0;
    TipInfo m_tip;
    PropertyRange m_brightness;
    PropertyRange m_focus;

private:
    friend class CPreviewProbe;
};

} // namespace Quillmark
