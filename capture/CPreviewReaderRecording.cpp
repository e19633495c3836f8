// The canvas object's reader recording: the reader's frames, scaled to the recording size by a
// worker thread, and a sound source's samples written into an MP4 file through a sink writer,
// from its start to its stop or the close.
//
// Threads: the start and the stop run on the user-interface thread, the start under the object
// and the recording lock; the frames are queued from the reader's callbacks and written by the
// worker, the sound written from the sound reader's callbacks, each under the recording lock.
#include "capture/CPreview.h"

#include <cstdio>
#include <iterator>

#include <mfapi.h>
#include <mferror.h>

#include "canvas/FrameBufferLock.h"
#include "canvas/FrameScaling.h"
#include "canvas/ImageFiles.h"
#include "capture/ReaderPathStreams.h"
#include "common/AppDirectory.h"
#include "common/Localization.h"

namespace Quillmark {

namespace {

// Frames waiting for the reader recording's worker beyond this are dropped.
constexpr DWORD kMaxWaitingFrames = 8;

} // namespace

// --- Reader recording ------------------------------------------------------------------------

HRESULT CPreview::QueueRecordingFrame(IMFSample* frame)
{
    HRESULT hr = S_OK;
    // With eight frames already waiting, the new one is dropped and the result stays S_OK, so a
    // slow worker costs frames but doesn't raise the write error the caller shows for a failed
    // push.
    if (m_sampleQueue.Size() < kMaxWaitingFrames) {
        hr = m_sampleQueue.Push(frame);
    }
    SetEvent(m_sampleQueueEvent.Get());
    return hr;
}

HRESULT CPreview::StartReaderRecording(IMFMediaSource* audioSource, const std::wstring& folder, int quality)
{
    if (audioSource == nullptr) {
        return E_POINTER;
    }
    std::wstring name;
    std::wstring path;
    HRESULT hr = S_OK;
    {
        CriticalSectionLock hold(m_objectLock);
        // Refused before a file is created, and returned from here directly: the failure path
        // below would release the objects the running recording still uses.
        if (m_readerRecording != 0) {
            // The running recording's writer and sound reader are in use.
            return MF_E_INVALIDREQUEST;
        }
        SYSTEMTIME now{};
        GetLocalTime(&now);
        hr = ImageFiles::CreateTimeStampedFile(folder, now, L".mp4", &name);
        if (FAILED(hr)) {
            return hr;
        }
        path = folder + L"\\" + name;
        hr = BeginReaderRecording(audioSource, path, quality);
    }
    // Reached with the object lock free. The recording objects are let go first, as a file the
    // writer still holds open may refuse to be deleted; a failed start then leaves no file behind.
    if (FAILED(hr)) {
        ReleaseRecordingObjects(false);
        DeleteFileW(path.c_str());
        return hr;
    }
    AnnounceRecording(name);
    return S_OK;
}

// Under the object lock.
HRESULT CPreview::BeginReaderRecording(IMFMediaSource* audioSource, const std::wstring& path, int quality)
{
    // Taken inside the object lock, and held through the whole setup, so a sound callback can't
    // reach a half-configured writer.
    CriticalSectionLock recording(m_recordingLock);
    HRESULT hr = OpenMediaSource(audioSource, &m_pAudioReader, m_audioCallback.Get());
    if (FAILED(hr)) {
        return hr;
    }
    m_soundReads.Begin(m_pAudioReader.Get());
    const D2D1_SIZE_U drawing = m_drawDevice.GetDrawingSize();
    const D2D1_SIZE_U size = m_drawDevice.GetRecordingSize();
    m_recordingWidth = size.width;
    m_recordingHeight = size.height;
    constexpr UINT32 kRate = 30;
    constexpr UINT32 kDivisors[] = {1, 2, 4};
    // A quality outside 0 to 2 counts as 0, the full rate. The rate follows the drawing's size,
    // not the recording's: a 640 by 480 drawing at quality 1 gives 640 * 480 * 30 / 2 = 4608000.
    const UINT32 divisor = quality >= 0 && quality < 3 ? kDivisors[quality] : 1;
    VideoOutput output{MFVideoFormat_H264, drawing.width * drawing.height * kRate / divisor};

    hr = NewSinkWriter(path);
    ComPtr<IMFMediaType> input;
    if (SUCCEEDED(hr)) {
        hr = MFCreateMediaType(&input);
    }
    if (SUCCEEDED(hr)) {
        input->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        input->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
        MFSetAttributeSize(input.Get(), MF_MT_FRAME_SIZE, m_recordingWidth, m_recordingHeight);
        MFSetAttributeRatio(input.Get(), MF_MT_FRAME_RATE, kRate, 1);
        input->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
        input->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
        hr = AddVideoStreamOrSmaller(output, input.Get(), path);
    }
    ComPtr<IMFMediaType> soundType;
    if (SUCCEEDED(hr)) {
        // The sound reader's own type both picks the AAC format below and becomes the writer's
        // input type.
        hr = m_pAudioReader->GetCurrentMediaType(kFirstAudio, &soundType);
    }
    ComPtr<IMFMediaType> aac;
    if (SUCCEEDED(hr)) {
        ComPtr<IMFCollection> available;
        hr = m_platform->AudioOutputTypes(MFAudioFormat_AAC, &available);
        DWORD count = 0;
        if (SUCCEEDED(hr)) {
            available->GetElementCount(&count);
        }
        const UINT32 channels = MFGetAttributeUINT32(soundType.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0);
        const UINT32 rate = MFGetAttributeUINT32(soundType.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
        // The first AAC type with the sound's channel count and sample rate wins, whatever its
        // other attributes: 2 channels at 48000 Hz take the first 2-channel, 48000 Hz entry. An
        // entry that can't be fetched is passed over.
        for (DWORD i = 0; SUCCEEDED(hr) && !aac && i < count; ++i) {
            ComPtr<IUnknown> element;
            ComPtr<IMFMediaType> candidate;
            if (SUCCEEDED(available->GetElement(i, &element)) && SUCCEEDED(element->QueryInterface(IID_PPV_ARGS(&candidate))) &&
                MFGetAttributeUINT32(candidate.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0) == channels &&
                MFGetAttributeUINT32(candidate.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0) == rate) {
                aac = candidate;
            }
        }
        // No matching AAC type fails the start; there is no fallback to a recording without sound.
        if (SUCCEEDED(hr) && !aac) {
            hr = MF_E_INVALIDMEDIATYPE;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->AddStream(aac.Get(), &m_audioStreamIndex);
    }
    if (SUCCEEDED(hr)) {
        hr = m_pWriter->SetInputMediaType(m_audioStreamIndex, soundType.Get(), nullptr);
    }
    if (SUCCEEDED(hr)) {
        // The sink writer takes samples only after this call, and both streams and their input
        // types must be set before it.
        hr = m_pWriter->BeginWriting();
    }
    if (SUCCEEDED(hr)) {
        // Its answer waits for the recording lock, held until the flags below say the
        // recording runs; a refusal fails the start before anything runs.
        m_audioFirstSample = 1;
        // Only the first read is asked here. ReaderSoundSample asks the next one after each
        // sample, so the sound keeps itself going until the requests are stopped.
        hr = m_soundReads.Read(kFirstAudio);
    }
    if (FAILED(hr)) {
        return hr;
    }
    m_drawDevice.SetRecordingSize(m_recordingWidth, m_recordingHeight);
    m_drawDevice.SetRecordingFlag();
    m_readerRecording = 1;
    // The first frame recorded becomes time 0: frames stamped 52000000 and 52333333 are written at
    // 0 and 333333.
    m_recordingFirstSample = 1;
    return S_OK;
}

HRESULT CPreview::StopReaderRecording()
{
    // The recording is ended before the tip and the notice go out, and its result is returned
    // after them, so the window hears of the stop even when the release failed.
    const HRESULT ended = EndReaderRecording();
    if (!m_recordingTip.empty()) {
        m_tip.m_text = Localize(L"Stop Recording") + m_recordingTip.substr(m_recordingTip.rfind(L'\n'));
        m_tip.m_imagePath = GetAppDirectory() + L"Resources\\button_recordstart.png";
        m_tip.m_imageId = 210;
        SendTip();
    }
    Notify(NotifyRecordingStopped, 1);
    return ended;
}

HRESULT CPreview::EndReaderRecording()
{
    KernelHandle worker;
    {
        CriticalSectionLock hold(m_objectLock);
        // ReaderVideoFrame tests this flag under the same lock, so from here on it queues no frame
        // and creates no worker. The handle is moved out so that the wait below runs without the
        // lock.
        m_readerRecording = 0;
        worker = std::move(m_workerThread);
    }
    // The worker is created with the first recorded frame, so a recording stopped before one has
    // no thread to wait for.
    if (worker) {
        // The worker drains what waits and ends; it takes no object lock.
        SetEvent(m_sampleQueueEvent.Get());
        WaitForSingleObject(worker.Get(), INFINITE);
    }
    // The worker writes through the writer, so the objects are released only once it has ended.
    const HRESULT released = ReleaseRecordingObjects(true);
    m_drawDevice.ClearRecordingFlag();
    return released;
}

DWORD WINAPI CPreview::ReaderRecordingThread(void* parameter)
{
    static_cast<CPreview*>(parameter)->WriteQueuedFrames();
    return 0;
}

void CPreview::WriteQueuedFrames()
{
    // Read once: the worker starts after the recording's size is set, and keeps these sizes to its
    // end.
    const D2D1_SIZE_U source = D2D1::SizeU(m_readerFrameWidth, m_readerFrameHeight);
    const D2D1_SIZE_U target = D2D1::SizeU(m_recordingWidth, m_recordingHeight);
    for (;;) {
        WaitForSingleObject(m_sampleQueueEvent.Get(), INFINITE);
        ComPtr<IMFSample> frame;
        // One signal may stand for several queued frames, so the queue is emptied each time.
        while (m_sampleQueue.Pop(&frame) == S_OK) {
            ComPtr<IMFMediaBuffer> input;
            ComPtr<IMFMediaBuffer> scaled;
            ComPtr<IMFSample> sample;
            LONGLONG time = 0;
            frame->GetSampleTime(&time);
            // A frame that fails at any step from here is left out, and the worker goes on with
            // the next.
            HRESULT hr = frame->ConvertToContiguousBuffer(&input);
            if (SUCCEEDED(hr)) {
                hr = MFCreateMemoryBuffer(target.width * target.height * 4, &scaled);
            }
            if (SUCCEEDED(hr)) {
                FrameBufferLock from(input.Get());
                FrameBufferLock to(scaled.Get());
                BYTE* rows = nullptr;
                BYTE* out = nullptr;
                LONG stride = 0;
                LONG outStride = 0;
                hr = from.LockBuffer(static_cast<LONG>(source.width * 4), source.height, &rows, &stride);
                if (SUCCEEDED(hr)) {
                    hr = to.LockBuffer(static_cast<LONG>(target.width * 4), target.height, &out, &outStride);
                }
                if (SUCCEEDED(hr)) {
                    hr = ScaleFrameOpaque(SystemCanvasServices(), rows, source, static_cast<UINT32>(stride), out, target);
                }
            }
            if (SUCCEEDED(hr)) {
                // A new memory buffer reports a length of 0, which would make the sample empty to
                // the writer.
                scaled->SetCurrentLength(target.width * target.height * 4);
                hr = MFCreateSample(&sample);
            }
            if (SUCCEEDED(hr)) {
                sample->AddBuffer(scaled.Get());
                sample->SetSampleTime(time);
                // Taken only for the write, so the sound callbacks don't wait for the scaling.
                // Frames popped after a stop has cleared the flag are drained without being
                // written.
                CriticalSectionLock hold(m_recordingLock);
                if (m_readerRecording != 0 && m_pWriter) {
                    m_pWriter->WriteSample(m_videoStreamIndex, sample.Get());
                }
            }
        }
        // Looked at only with the queue empty. The stop clears the flag before it sets the event,
        // so the worker it wakes gets here and ends.
        if (m_readerRecording == 0) {
            return;
        }
    }
}

} // namespace Quillmark
