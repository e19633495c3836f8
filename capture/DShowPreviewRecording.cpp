// The live camera object's WMV recording: the start with its writer, streams and sound, the
// recording clock kept by the camera's frames, the writer thread, the sound callback and the
// stop.
#include "capture/DShowPreview.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include <mfapi.h>
#include <mferror.h>
#include <uuids.h>

#include "canvas/FrameBufferLock.h"
#include "canvas/ImageFiles.h"
#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "common/Log.h"

namespace Quillmark {

namespace {

struct QualityRow {
    UINT32 widthCap; // 0: none
    UINT32 divisor;
};

// "VideoQuality" 0 high, 1 medium, 2 low; any other value records the drawing at the high bit
// rate without a cap.
QualityRow Quality(int quality)
{
    constexpr QualityRow kQualities[] = {{1920, 1}, {1280, 2}, {640, 4}};
    if (quality >= 0 && quality < 3) {
        return kQualities[quality];
    }
    return {0, 1};
}

// Counter ticks as 100-ns units, without overflowing for long recordings.
LONGLONG TicksToTime(LONGLONG ticks, LONGLONG frequency)
{
    return ticks / frequency * 10000000 + ticks % frequency * 10000000 / frequency;
}

} // namespace

HRESULT DShowPreview::StartRecord(const std::wstring& folder, int quality)
{
    WriteLog("StartRecord In");
    if (m_recording) {
        // The running recording's writer and thread are in use.
        return MF_E_INVALIDREQUEST;
    }
    JoinWriterThread();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The name is taken by an empty file at once, so a second start in the same second gets
    // the next free name instead of writing over the first.
    std::wstring name;
    HRESULT hr = ImageFiles::CreateTimeStampedFile(folder, now, L".wmv", &name);
    if (FAILED(hr)) {
        return hr;
    }
    const std::wstring path = folder + L"\\" + name;
    const ComPtr<IMFMediaType> sound = OpenSoundReader();
    hr = BeginRecording(path, quality, sound.Get());
    if (FAILED(hr)) {
        ReleaseRecordingObjects(false);
        DeleteFileW(path.c_str());
        return hr;
    }
    // Only a recording that runs is announced.
    AnnounceRecording(name);
    return S_OK;
}

HRESULT DShowPreview::BeginRecording(const std::wstring& path, int quality, IMFMediaType* sound)
{
    CriticalSectionLock hold(m_recordingLock);
    UINT32 rate = 30;
    if (m_videoFormat && m_videoFormat->AvgTimePerFrame > 0) {
        rate = static_cast<UINT32>(10000000 / m_videoFormat->AvgTimePerFrame);
    }
    constexpr UINT32 kRateDenominator = 1;
    VideoOutput output{MFVideoFormat_WMV1, 0};

    WriteLog("SafeRelease(&m_pWriter)");
    m_pWriter = nullptr;
    HRESULT hr = NewSinkWriter(path);
    WriteLog("MFCreateSinkWriterFromURL hr = 0x%x", static_cast<unsigned>(hr));

    const D2D1_SIZE_U drawing = m_drawDevice.GetDrawingSize();
    const D2D1_SIZE_U recording = m_drawDevice.GetRecordingSize();
    m_recordingWidth = recording.width;
    m_recordingHeight = recording.height;
    ComPtr<IMFMediaType> input;
    if (SUCCEEDED(hr)) {
        hr = MFCreateMediaType(&input);
    }
    if (SUCCEEDED(hr)) {
        hr = input->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    }
    if (SUCCEEDED(hr)) {
        hr = input->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeSize(input.Get(), MF_MT_FRAME_SIZE, m_recordingWidth, m_recordingHeight);
    }
    if (SUCCEEDED(hr)) {
        hr = MFSetAttributeRatio(input.Get(), MF_MT_FRAME_RATE, rate, kRateDenominator);
    }
    if (SUCCEEDED(hr)) {
        hr = input->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    }
    if (SUCCEEDED(hr)) {
        hr = input->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    }
    if (SUCCEEDED(hr)) {
        hr = input->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE);
    }

    const QualityRow row = Quality(quality);
    output.bitRate = drawing.width * drawing.height * rate / (row.divisor * kRateDenominator);
    if (row.widthCap != 0 && drawing.width >= row.widthCap) {
        m_recordingHeight = drawing.height * row.widthCap / drawing.width;
        m_recordingWidth = row.widthCap;
    }
    if (SUCCEEDED(hr) && m_recordingWidth != 0 && m_recordingHeight != 0) {
        hr = MFSetAttributeSize(input.Get(), MF_MT_FRAME_SIZE, m_recordingWidth, m_recordingHeight);
    }

    if (SUCCEEDED(hr)) {
        hr = AddVideoStreamOrSmaller(output, input.Get(), path);
    }
    if (SUCCEEDED(hr)) {
        hr = m_drawDevice.SetRecordingSize(m_recordingWidth, m_recordingHeight);
    }
    if (SUCCEEDED(hr) && sound != nullptr) {
        hr = AddSoundStream(sound);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->BeginWriting();
    }
    if (FAILED(hr)) {
        return hr;
    }
    m_inputWidth = m_recordingWidth;
    m_inputHeight = m_recordingHeight;
    m_lastRecordingSecond = 0;
    m_latestSampleTime = 0;
    m_firstFrame = true;
    m_recording = true;
    return S_OK;
}

ComPtr<IMFMediaType> DShowPreview::OpenSoundReader()
{
    AudioEnumerator& devices = m_platform->AudioDevices();
    // A chosen device that has gone since records the first one. Without an audio capture
    // device the file has only its video. The list changes on the audio notification thread, so
    // the lookup itself tells whether there is a device: one counted a moment before may be gone.
    std::shared_ptr<AudioDevice> device;
    if (FAILED(devices.FindDevice(AudioEndpointId(), &device)) && FAILED(devices.GetDevice(0, &device))) {
        return nullptr;
    }
    // The device may go at any moment after its lookup: its source, its reader, its type or its
    // first read then fails, and the recording goes on without sound, as with no device.
    ComPtr<IMFMediaSource> source;
    ComPtr<IMFSourceReader> reader;
    HRESULT hr = device->CreateMediaSource(&source);
    if (SUCCEEDED(hr)) {
        hr = OpenMediaSource(source.Get(), &reader, m_audioCallback.Get());
    }
    WriteLog("CPreview::OpenMediaSource hr = 0x%x", static_cast<unsigned>(hr));
    ComPtr<IMFMediaType> type;
    if (SUCCEEDED(hr)) {
        hr = reader->GetCurrentMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM), &type);
    }
    WriteLog("m_pAudioReader->GetCurrentMediaType hr = 0x%x", static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) {
        {
            CriticalSectionLock hold(m_recordingLock);
            m_audioFirstSample = 1;
            m_audioBaseTime = 0;
        }
        // Samples that come before the recording runs are not written; the first written one
        // is the sound's start.
        m_soundReads.Begin(reader.Get());
        hr = m_soundReads.Read(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM));
    }
    if (SUCCEEDED(hr)) {
        CriticalSectionLock hold(m_recordingLock);
        m_pAudioReader = reader;
        return type;
    }
    WriteLog("Recording without sound hr = 0x%x", static_cast<unsigned>(hr));
    // A reader shuts its source down when it goes; a source without one is shut down here.
    if (!reader && source) {
        source->Shutdown();
    }
    m_soundReads.Release(reader);
    return nullptr;
}

HRESULT DShowPreview::AddSoundStream(IMFMediaType* type)
{
    HRESULT hr = m_pWriter->AddStream(type, &m_audioStreamIndex);
    WriteLog("m_pWriter->AddStream hr = 0x%x", static_cast<unsigned>(hr));
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->SetInputMediaType(m_audioStreamIndex, type, nullptr);
    }
    WriteLog("m_pWriter->SetInputMediaType hr = 0x%x", static_cast<unsigned>(hr));
    return hr;
}

void DShowPreview::KeepRecordingClock(bool video)
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    if (m_firstFrame.exchange(false)) {
        m_recordingStart = now.QuadPart;
    }
    const LONGLONG elapsed = now.QuadPart - m_recordingStart;
    const int seconds = static_cast<int>(elapsed / frequency.QuadPart);
    if (seconds != m_lastRecordingSecond) {
        m_lastRecordingSecond = seconds;
        std::swprintf(m_timeText, std::size(m_timeText), L"%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60,
                      seconds % 60);
        Notify(NotifyRecordingTime, reinterpret_cast<LPARAM>(m_timeText));
    }
    if (!m_writerThreadMade) {
        StartWriterThread();
    }
    m_latestSampleTime = TicksToTime(elapsed, frequency.QuadPart);
    if (video) {
        SetEvent(m_sampleEvent.Get());
    }
}

void DShowPreview::StartWriterThread()
{
    // Made under the lock the stop takes, so a stop either sees the thread and joins it, or
    // ran before and the recording flag keeps it from being made.
    CriticalSectionLock hold(m_recordingLock);
    if (!m_recording || m_writerThreadMade) {
        return;
    }
    m_writerThread.Reset(CreateThread(nullptr, 0, RecordWriterThread, this, 0, &m_writerThreadId));
    m_writerThreadMade = true;
}

DWORD WINAPI DShowPreview::RecordWriterThread(void* parameter)
{
    static_cast<DShowPreview*>(parameter)->WriteFrames();
    return 0;
}

void DShowPreview::WriteFrames()
{
    while (m_recording) {
        WaitForSingleObject(m_sampleEvent.Get(), INFINITE);
        HRESULT hr = S_OK;
        {
            CriticalSectionLock hold(m_recordingLock);
            if (!m_recording) {
                return;
            }
            hr = WriteFrame();
        }
        if (FAILED(hr)) {
            EndRecordingAfterFailedWrite();
            return;
        }
    }
}

HRESULT DShowPreview::WriteFrame()
{
    int width = 0;
    int height = 0;
    const BYTE* frame = m_drawDevice.ComposeRecordingFrame(&width, &height);
    // The writer's input type has the size the recording began with: a frame of another size
    // (the canvas laid out anew) is not written.
    if (frame == nullptr || static_cast<UINT32>(width) != m_inputWidth || static_cast<UINT32>(height) != m_inputHeight) {
        return S_OK;
    }
    const DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    ComPtr<IMFMediaBuffer> buffer;
    HRESULT hr = MFCreateMemoryBuffer(bytes, &buffer);
    if (FAILED(hr)) {
        WriteLog("MFCreateMemoryBuffer hr = 0x%x", static_cast<unsigned>(hr));
        return hr;
    }
    ComPtr<IMFSample> sample;
    hr = MFCreateSample(&sample);
    if (FAILED(hr)) {
        WriteLog("MFCreateSample hr = 0x%x", static_cast<unsigned>(hr));
        return hr;
    }
    hr = sample->AddBuffer(buffer.Get());
    if (FAILED(hr)) {
        WriteLog("AddBuffer hr = 0x%x", static_cast<unsigned>(hr));
        return hr;
    }
    FrameBufferLock lock(buffer.Get());
    BYTE* rows = nullptr;
    LONG stride = 0;
    hr = lock.LockBuffer(width * 4, static_cast<DWORD>(height), &rows, &stride);
    if (FAILED(hr)) {
        WriteLog("buffer.LockBuffer hr = 0x%x", static_cast<unsigned>(hr));
        return hr;
    }
    std::memcpy(rows, frame, bytes);
    hr = buffer->SetCurrentLength(bytes);
    if (FAILED(hr)) {
        WriteLog("pTempBuffer->SetCurrentLength hr = 0x%x", static_cast<unsigned>(hr));
        return hr;
    }
    hr = sample->SetSampleTime(m_latestSampleTime);
    if (FAILED(hr)) {
        WriteLog("pTempSample->SetSampleTime hr = 0x%x", static_cast<unsigned>(hr));
        return hr;
    }
    if (m_pWriter) {
        hr = m_pWriter->WriteSample(m_videoStreamIndex, sample.Get());
        if (FAILED(hr)) {
            WriteLog("m_pWriter->WriteSample hr = 0x%x", static_cast<unsigned>(hr));
        }
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE DShowPreview::OnReadSample(HRESULT status, DWORD, DWORD streamFlags, LONGLONG timestamp,
                                                     IMFSample* sample, void*)
{
    const ReaderRequests::Callback answer(m_soundReads, ReaderRequests::Answer::Read);
    // A device that failed or ended sends no more: asking again would only spin this thread.
    if (FAILED(status)) {
        return status;
    }
    if ((streamFlags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR)) != 0) {
        return S_OK;
    }
    if (sample != nullptr) {
        // One lock with the stop, which takes the writer and the reader out under it: neither is
        // used after the stop released it.
        CriticalSectionLock hold(m_recordingLock);
        if (m_recording) {
            if (m_audioFirstSample != 0) {
                m_audioBaseTime = timestamp;
                m_audioFirstSample = 0;
            }
            HRESULT hr = sample->SetSampleTime(timestamp - m_audioBaseTime);
            if (FAILED(hr)) {
                return hr;
            }
            if (m_pWriter) {
                hr = m_pWriter->WriteSample(m_audioStreamIndex, sample);
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    // Asked without the recording lock, which the stop takes on the window's thread: Wine's
    // ReadSample may wait for the reader's other threads. A stop meanwhile has stopped the
    // requests, and the read asks nothing.
    return m_soundReads.Read(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM));
}

void DShowPreview::EndRecording()
{
    KernelHandle thread;
    {
        CriticalSectionLock hold(m_recordingLock);
        m_recording = false;
        m_firstFrame = true;
        thread = std::move(m_writerThread);
        m_writerThreadMade = false;
    }
    if (thread) {
        // Outside the lock: the thread may be waiting for it.
        SetEvent(m_sampleEvent.Get());
        WaitForSingleObject(thread.Get(), INFINITE);
    }
    ReleaseRecordingObjects(true);
    SetEvent(m_recordingEndEvent.Get());
}

HRESULT DShowPreview::WaitForRecordingEnd()
{
    bool woken = false;
    while (m_recording) {
        if (WaitForSingleObject(m_recordingEndEvent.Get(), INFINITE) != WAIT_OBJECT_0) {
            return HRESULT_FROM_WIN32(GetLastError());
        }
        woken = true;
    }
    // One end wakes one waiter of the auto-reset event: each passes it on to the next. A wake
    // left over finds the next recording running and waits again.
    if (woken) {
        SetEvent(m_recordingEndEvent.Get());
    }
    return S_OK;
}

void DShowPreview::JoinWriterThread()
{
    KernelHandle thread;
    {
        CriticalSectionLock hold(m_recordingLock);
        thread = std::move(m_writerThread);
        m_writerThreadMade = false;
    }
    if (thread) {
        WaitForSingleObject(thread.Get(), INFINITE);
    }
}

std::wstring DShowPreview::StopTipText() const
{
    return Localize(L"Stop Recording") + m_recordingTip.substr(m_recordingTip.rfind(L'\n'));
}

HRESULT DShowPreview::StopRecord()
{
    EndRecording();
    Notify(NotifyRecordingStopped, 1);
    if (!m_recordingTip.empty()) {
        m_tip.m_text = StopTipText();
        m_tip.m_imagePath = GetAppDirectory() + L"Resources\\button_recordstart.png";
        m_tip.m_imageId = 210;
        SendTip();
    }
    return S_OK;
}

void DShowPreview::EndRecordingAfterFailedWrite()
{
    {
        CriticalSectionLock hold(m_recordingLock);
        if (!m_recording) {
            // A stop is under way: it finalises the file.
            return;
        }
        m_recording = false;
        m_firstFrame = true;
    }
    ReleaseRecordingObjects(true);
    SetEvent(m_recordingEndEvent.Get());
    Notify(NotifyRecordingStopped, 1);
    // Tips are sent only from the user-interface thread: this one is posted, from a tip of its
    // own.
    m_endedTip.m_text = StopTipText();
    m_endedTip.m_imagePath = GetAppDirectory() + L"Resources\\button_recordstart.png";
    m_endedTip.m_imageId = 210;
    Notify(NotifyTip, reinterpret_cast<LPARAM>(&m_endedTip));
}

} // namespace Quillmark
