#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

#include "capture/AviFileWriter.h"
#include "capture/CPreview.h"
#include "capture/IVantrixCamCallback.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

// The canvas object of live mode: opens the chosen camera through the capture device with
// itself as the frame callback, draws the camera's frames on its DrawDevice, and sets the
// camera's brightness, focus, power-line frequency and extension-unit properties, and records
// what the canvas shows, with the sound of an audio capture endpoint, into a WMV file.
//
// Threads: OnVideoFormat runs on the thread that opens the camera, inside the capture device's
// lock, before frames flow; OnSample on the capture graph's streaming thread, without a lock of
// its own (the DrawDevice takes the canvas lock), reading the kept format, which changes only
// while no graph runs; SetAudioDevice also on the audio notification thread, under a lock of
// the choice's own that guards nothing else; everything else on the user-interface thread (the
// first open on the preview pane's start-up thread).
// A recording adds two threads: the writer thread, which composes and writes one frame each
// time OnSample wakes it, and the sound reader's thread (OnReadSample). The recording lock
// guards the writer and the sound reader; the start and the stop write the recording flags
// under it, the streaming thread makes the writer thread under it, and the stop joins that
// thread outside it. Lock order: the recording lock, then the canvas lock. Any other thread may
// wait for a recording's end.
class DShowPreview final : public IVantrixCamCallback, public CPreview {
public:
    static HRESULT CreateInstance(HWND canvasWindow, HWND ownerWindow, DShowPreview** out);

    // IVantrixCamCallback answers that base; every other identifier is CPreview's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return CPreview::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return CPreview::Release(); }

    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) override;
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX* format) override;
    // Draws 32-bit RGB frames that fill the kept format's size while the object is active.
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype,
                                       double sampleTime) override;

    // Records the canvas's frames at the quality's size ("VideoQuality": 0 high, 1 medium,
    // 2 low) with the chosen sound device into a new "<date>-<time>.wmv" of the folder ("-1",
    // "-2", ... when that name is taken). On success the start tip is sent and
    // NotifyRecordingStarted (1) posted; a failed start leaves no file and stays idle.
    HRESULT StartRecord(const std::wstring& folder, int quality);
    // Ends the writer thread and finalises the file; posts NotifyRecordingStopped (1) and, after
    // a start, the stop tip; S_OK, also with no recording.
    HRESULT StopRecord();
    // The recording's sound: each sample written at its time from the first, the next asked for.
    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                                           IMFSample* sample, void* context) override;
    // Returns once no recording runs: at once when idle, else when the running one has ended
    // (stopped, or ended by a failed frame write). Never from a thread the end needs: the one
    // that would stop the recording, or the writer thread.
    HRESULT WaitForRecordingEnd();

    // Opens camera videoIndex of the camera list; posts NotifyDeviceOpened (1) on success. The
    // camera list's failure (E_INVALIDARG past its end) or E_FAIL, with nothing posted. The
    // audio index goes to the capture device only: recordings take SetAudioDevice's device.
    HRESULT OpenCamera(int videoIndex, int audioIndex);
    // Posts NotifyDeviceOpened (0) and closes the capture device; the hardware-zoom flag stays.
    HRESULT CloseCamera() override;
    // The audio capture endpoint whose sound recordings take, by its endpoint id, which stays
    // the same wherever changes of the audio list move it; when it has gone, the first device.
    HRESULT SetAudioDevice(const std::wstring& endpointId);
    // The "VideoFlicker" setting (0 off, 1 50 Hz, 2 60 Hz) as the camera's power-line frequency.
    HRESULT SetPowerLineFrequency(int value);
    // Brightness in percent of the camera's range, with its tip (-3.0 to 3.0).
    HRESULT SetBrightness(int percent) override;
    HRESULT SetAutoFocus(bool on) override;
    // -1 without an open camera that has an IKsControl.
    HRESULT ExtensionUnitProperty(GUID propertySet, ULONG propertyId, ULONG nodeId, void* data, ULONG dataSize,
                                  bool get) override;

    std::wstring AudioEndpointId();

private:
    friend class DShowPreviewProbe;

    DShowPreview(HWND canvasWindow, HWND ownerWindow);
    ~DShowPreview() override;

    static DWORD WINAPI RecordWriterThread(void* parameter);
    // The writer thread's loop: one composed frame per wake-up while the recording runs.
    void WriteFrames();
    // One frame of the canvas to the writer; S_OK without writing for a frame of another size.
    HRESULT WriteFrame();
    // The sound reader of the chosen device with its first read asked, and its type; null, with
    // no reader, without a device or when the device fails (it went). Before the recording
    // lock, outside which a reader is let go of.
    ComPtr<IMFMediaType> OpenSoundReader();
    // The writer and its streams (the sound's of that type, when there is one), begun; the
    // recording flags set on success. Under the recording lock.
    HRESULT BeginRecording(const std::wstring& path, int quality, IMFMediaType* sound);
    HRESULT AddSoundStream(IMFMediaType* type);
    // On the streaming thread: the recording's time (posted each new second), the writer
    // thread, the latest sample time, and a wake-up of the writer thread for a video sample.
    void KeepRecordingClock(bool video);
    // On the streaming thread: the writer thread for the running recording, made once.
    void StartWriterThread();
    // The recording's end without its notifications: flags cleared, writer thread joined, file
    // finalised.
    void EndRecording();
    // A writer thread that ended by itself (a failed write) is joined.
    void JoinWriterThread();
    // A failed frame write ends the recording as a stop does, from the writer thread, which
    // must not wait for itself: its handle is joined by the next start or stop.
    void EndRecordingAfterFailedWrite();
    // "Stop Recording" with the file name of the last start.
    std::wstring StopTipText() const;

    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_firstFrame{true};
    std::atomic<LONGLONG> m_recordingStart{0};
    // Nothing of the program makes one; one given is closed with the object.
    std::unique_ptr<AviFileWriter> m_aviWriter;
    std::unique_ptr<VIDEOINFOHEADER> m_videoFormat;
    std::unique_ptr<WAVEFORMATEX> m_audioFormat;
    KernelHandle m_writerThread;
    DWORD m_writerThreadId = 0;
    std::atomic<bool> m_writerThreadMade{false};
    // Wakes the writer thread once per video sample; bursts merge (auto-reset).
    KernelHandle m_sampleEvent;
    // Set when a recording has ended (auto-reset): it wakes one waiter, which passes it on.
    KernelHandle m_recordingEndEvent;
    // Set from the user-interface thread and the audio notification thread, read by a start.
    std::mutex m_audioDeviceLock;
    std::wstring m_audioEndpointId;
    // 100-ns units since the recording's first frame.
    std::atomic<LONGLONG> m_latestSampleTime{0};
    // The size of the writer's input type: only frames of it are written.
    UINT32 m_inputWidth = 0;
    UINT32 m_inputHeight = 0;
    // The stop tip of a recording that a failed write ended; posted from the writer thread.
    TipInfo m_endedTip;
};

} // namespace Quillmark
