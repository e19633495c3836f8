// The canvas object's reader paths from the reader's answers on: a sample handed to the canvas
// (converted to RGB32, paced by its time, dropped when it is from before a move or a little
// earlier than one shown), the next read chosen under the object lock and asked once it is
// free, the end of a stream (the sound's, or the clip's that rewinds it), the file's sound into
// the audio renderer through the resampler, and the renderer's events.
//
// Threads: the reader's callbacks, on several of Wine's threads at once; a frame waits for its
// time outside the object lock and is shown under it. The renderer's events come on Media
// Foundation's standard work queue.
#include "capture/CPreview.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <mfapi.h>
#include <mferror.h>

#include "capture/ReaderPathStreams.h"

namespace Quillmark {

namespace {

// Stream-sink events of the audio renderer.
constexpr MediaEventType kSinkRequestSample = 305;
constexpr MediaEventType kSinkPrerolled = 307;
// How far apart in time (100-ns units) frames racing for the object lock can be: as many as the
// reader has threads, a few frames' time at any usual rate.
constexpr LONGLONG kRacingFramesReach = 10000000;
// How far past a move's place its first frame may be, when the video type tells no frame rate: a
// frame of a clip of 2 frames a second.
constexpr LONGLONG kPlaceReach = 5000000;
// How often a move is made again for ends that answer the reads after it before any sample of
// its place has come.
constexpr int kEndMovesAgain = 3;
// How many frames' time a frame waits for the frames between it and the last one shown.
constexpr LONGLONG kFramesBetweenWait = 4;
// How many frames past a move's place that come before any of the place's are passed over,
// whatever the moves counted of the reads they left unanswered.
constexpr int kFarFramesPassedOver = 8;

LONGLONG Counter()
{
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

LONGLONG CounterFrequency()
{
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

// One output of the transform into a sample of the caller's.
HRESULT ProcessOutputInto(IMFTransform* transform, IMFSample* sample)
{
    MFT_OUTPUT_DATA_BUFFER data{};
    data.pSample = sample;
    DWORD status = 0;
    const HRESULT hr = transform->ProcessOutput(0, 1, &data, &status);
    if (data.pEvents != nullptr) {
        data.pEvents->Release();
    }
    return hr;
}

} // namespace

// --- Samples ---------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPreview::OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                 LONGLONG timestamp, IMFSample* sample, void* context)
{
    const ReaderRequests::Callback answer(RequestsOf(context), ReaderRequests::Answer::Read, streamIndex);
    if ((streamFlags & MF_SOURCE_READERF_ENDOFSTREAM) != 0 && context != nullptr) {
        return ReaderEndOfStream(streamIndex, answer.MovesAtStart());
    }
    if (!m_pWriter && !m_pReader) {
        return S_OK;
    }
    if (FAILED(status)) {
        return status;
    }
    if (context == nullptr) {
        return ReaderSoundSample(streamFlags, timestamp, sample);
    }
    ++m_samplesInProgress;
    const HRESULT hr = ReaderSample(streamIndex, timestamp, sample, answer.MovesAtStart());
    --m_samplesInProgress;
    return hr;
}

HRESULT CPreview::ReaderEndOfStream(DWORD streamIndex, const ReaderRequests::Moves& taken)
{
    bool sound = false;
    bool endedBefore = false;
    DWORD readOn = kNoRead;
    // Taken here, as a close may be letting go of it on another thread: the rewind below is asked
    // with the object lock free, and its flush's answer, which sets the reader's position, may
    // run on another of the reader's threads at once.
    ComPtr<IMFPresentationClock> clock;
    {
        CriticalSectionLock hold(m_objectLock);
        sound = m_fileSource != 0 && m_hasFileAudio && streamIndex == m_fileAudioStream;
        if (sound && EndFileSound(taken)) {
            readOn = NextReadStream();
        }
        if (!sound) {
            endedBefore = EndedBeforeTheMove(taken);
        }
        clock = m_pClock;
    }
    if (sound) {
        return ReadStream(readOn);
    }
    // An end handed out while a move waited is from before that move.
    if (taken.waiting) {
        return S_OK;
    }
    // Wine's reader runs its callbacks on several threads at once: frames handed out before the
    // end may still wait for their time, or be about to. They are shown first.
    while (m_samplesInProgress > 0 && !MovesNow().waiting) {
        if (WaitForSingleObject(m_pacingEnd.Get(), 1) == WAIT_OBJECT_0) {
            break;
        }
    }
    // A move asked or made since the end was handed out leaves the end behind, as it leaves a
    // frame. The seeks put are counted first: one put after this look is caught at the end's post.
    const unsigned seeksLooked = m_seekMovesPut;
    const ReaderRequests::Moves now = MovesNow();
    if (now.waiting || now.made != taken.made) {
        return S_OK;
    }
    // An end whose read a move left unanswered when it flushed (quiet a while on a busy machine)
    // may come only now, and would rewind the clip from the place the user chose. The reader
    // tells: a read of the picture's stream answers the end again at the clip's end, and a frame
    // of the place otherwise, which a paused clip shows as the seek's. The read is asked outside
    // the object lock: Wine's may wait for its other threads, whose callbacks take that lock.
    if (m_readerReads.TakeLateAnswer(taken)) {
        return ReadStream(streamIndex);
    }
    // Moved from its end, Wine's reader may answer the first reads after the move with its
    // stream's end again, from before the move, until its source has told it that its streams
    // moved (a seek back to 0.3 of a clip, made 2 ms after the clip's end, was answered so 4 ms
    // after the move and undone). The move is made again, a few times at most: an end that
    // still comes then is the clip's, at the place the move went to.
    if (endedBefore) {
        ++m_endMovesAgain;
        if (!m_readerReads.MoveUnlessMoving(taken.position, taken)) {
            return S_OK;
        }
        return ReadStream(streamIndex);
    }
    // The rewind is not waited for: its flush's answer runs on another of the reader's threads.
    // It is asked only while no move was asked or made since the end was handed out.
    if (!m_readerReads.MoveUnlessMoving(0, taken)) {
        return S_OK;
    }
    {
        // A press put since the look above: the end is from before it, and the press's move
        // follows the rewind.
        CriticalSectionLock gate(m_seekGate);
        if (m_seekMovesPut != seeksLooked) {
            return S_OK;
        }
        m_soundEnded = false;
        PauseReading();
        Notify(NotifyEndOfStream, 0);
    }
    if (clock) {
        clock->Start(0);
    }
    return S_OK;
}

bool CPreview::EndedBeforeTheMove(const ReaderRequests::Moves& taken)
{
    if (m_pictureEndedUnder && *m_pictureEndedUnder < taken.made && m_endMovesAgain < kEndMovesAgain) {
        return true;
    }
    // The reader's end at the place of the moves taken; one from before them tells nothing more.
    if (!m_pictureEndedUnder || *m_pictureEndedUnder < taken.made) {
        m_pictureEndedUnder = taken.made;
        m_endMovesAgain = 0;
    }
    return false;
}

HRESULT CPreview::ReaderSample(DWORD streamIndex, LONGLONG timestamp, IMFSample* sample,
                               const ReaderRequests::Moves& taken)
{
    LONGLONG due = 0;
    DWORD readOn = kNoRead;
    {
        CriticalSectionLock hold(m_objectLock);
        readOn = ReaderVideoSample(streamIndex, timestamp, sample, taken, &due);
    }
    if (due != 0) {
        // A file's frame waits for its time without the object lock, so a close or an open from
        // the user-interface thread does not wait as long as a jump in the file's times, and a
        // seek's move, made at its flush's answer once that lock is free, does not wait for it
        // either.
        WaitUntilDue(due, timestamp);
        // Counted before the look at the moves: a press put after it is caught at the frame's
        // post.
        const unsigned seeksLooked = m_seekMovesPut;
        CriticalSectionLock hold(m_objectLock);
        {
            CriticalSectionLock waiting(m_framesWaitingLock);
            m_framesWaiting.erase(m_framesWaiting.find(timestamp));
        }
        const ReaderRequests::Moves now = MovesNow();
        // Closed meanwhile, or a seek came meanwhile: the frame is from before it.
        if (!m_pReader || now.waiting || now.made != taken.made) {
            return S_OK;
        }
        readOn = ReaderVideoFrame(timestamp, sample, seeksLooked);
    }
    // The next read is asked once the object lock is free: Wine's ReadSample may wait for the
    // reader's other threads, whose callbacks, and a flush's answer that makes a seek's move,
    // take that lock; so does the window's thread. A seek asked meanwhile did not wait for it:
    // it is then not asked, as its answer would have come from before the seek.
    return ReadStream(readOn, &taken);
}

// The audio renderer asks for the clip's sound as fast as it can take it, so the sound ends long
// before the frames: its end ends only the sound, and the clip ends with its frames. The
// renderer's requests read no more of it until the reader moves, and the first end goes on
// reading as a frame would (it may have come in a frame's place); the others answer reads the
// renderer asked. An end whose callback began before a move, or while one waited, is from before
// it, however late it comes: the move's reads go on after it.
bool CPreview::EndFileSound(const ReaderRequests::Moves& taken)
{
    const ReaderRequests::Moves now = MovesNow();
    if (taken.waiting || now.waiting || now.made != taken.made) {
        return false;
    }
    if (m_soundEnded.exchange(true)) {
        return false;
    }
    // A seek asks its move and then clears the end on the window's thread, without a lock of
    // the callbacks': one asked between the look above and the end set clears it before it was
    // set, and its clearing stands.
    const ReaderRequests::Moves after = MovesNow();
    if (after.waiting || after.made != taken.made) {
        m_soundEnded = false;
        return false;
    }
    return true;
}

bool CPreview::PostPlaybackTime(LONGLONG time, unsigned seeksLooked)
{
    // The slider's press puts its move under this gate without waiting for the frames: a frame
    // is posted before the press returns, or it sees the press and is not posted at all.
    CriticalSectionLock gate(m_seekGate);
    if (m_seekMovesPut != seeksLooked) {
        return false;
    }
    m_positionPerMille = m_duration > 0 ? time * 1000 / m_duration : 0;
    Notify(NotifyPlaybackPosition, static_cast<LPARAM>(m_positionPerMille));
    const int second = static_cast<int>(time / 10000000);
    if (second != m_lastPlaybackSecond) {
        m_lastPlaybackSecond = second;
        FormatTime(m_timeText, second);
        Notify(NotifyPlaybackTime, reinterpret_cast<LPARAM>(m_timeText));
    }
    return true;
}

DWORD CPreview::ReaderVideoSample(DWORD streamIndex, LONGLONG timestamp, IMFSample* sample,
                                  const ReaderRequests::Moves& taken, LONGLONG* due)
{
    *due = 0;
    const ReaderRequests::Moves moves = MovesNow();
    if (taken.waiting || moves.waiting || moves.made != taken.made) {
        // From before a move; the reads it holds back go on after it.
        return kNoRead;
    }
    if (moves.made != m_movesSeen) {
        m_movesSeen = moves.made;
        m_moved = true;
        m_seekTarget = moves.position;
        m_playbackFirstSample = 1;
        if (m_frameShown) {
            m_shownBeforeMove = m_lastShownTime;
        }
        m_frameShown = false;
        m_placeShownPaused = false;
        m_farFramesPassedOver = 0;
    }
    const bool fileSound = m_fileSource != 0 && m_hasFileAudio && streamIndex == m_fileAudioStream;
    if (sample == nullptr) {
        return NextReadStream();
    }
    if (fileSound) {
        PlayFileSound(sample);
        return NextReadStream();
    }
    // The picture's stream has moved from any end it had reached. The sound's samples tell
    // nothing of it: Wine's reader moves each stream apart, and the sound's of the new place may
    // come before the picture's end from before the move.
    m_pictureEndedUnder.reset();
    m_endMovesAgain = 0;
    if (m_fileSource != 0 && timestamp < m_seekTarget) {
        // Decoded before the place the reader moved to (from the key frame before it, or still
        // from before the move): not shown. The frames go on to that place, also while reading
        // is paused, as the seek's frame.
        return m_readingEnabled != 0 ? kAnyStream : kFirstVideo;
    }
    // A frame more than a frame's time past a move's place before the place's first, while the
    // move left reads unanswered: one of those answers, handed out from the old place (on a busy
    // machine long after the move was made). So is one a few frames from the last one shown
    // before the move, whatever was counted: on two cores the frame that followed those shown
    // before a seek back came after the move, before the place's, and showed first (1 round of
    // 10). Shown, it would hold back the place's own frames, which are earlier. Not shown; as a
    // frame before the place, it reads on to the place's. A clip whose frames lie far apart
    // loses at most those few.
    // Neither tells every such answer: after quick seeks while paused, the frame of the third of
    // six places showed as the sixth's and held its own back (once in thousands of rounds). So a
    // few more frames past the place's reach are passed over whatever was counted; one that
    // still comes after those is where the reader went.
    const LONGLONG placeReach = m_readerFramePeriod > 0 ? m_readerFramePeriod * 3 / 2 : kPlaceReach;
    if (m_fileSource != 0 && m_moved && m_playbackFirstSample != 0 && timestamp - m_seekTarget > placeReach) {
        if (m_readerReads.TakeLateAnswer(taken) || NearTheFramesBeforeTheMove(timestamp)) {
            return m_readingEnabled != 0 ? kAnyStream : kFirstVideo;
        }
        if (m_farFramesPassedOver < kFarFramesPassedOver) {
            ++m_farFramesPassedOver;
            return m_readingEnabled != 0 ? kAnyStream : kFirstVideo;
        }
    }
    const bool resumed = m_pacingRestart.exchange(false);
    if (m_playbackFirstSample != 0) {
        m_playbackFirstSample = 0;
        // After a move the times count from its place, not from the first frame that came: the
        // reader's other threads may hand over an earlier one after it. From the open they count
        // from the first sample.
        m_playbackBaseTime = m_moved ? m_seekTarget : timestamp;
        m_pacingBaseTime = m_playbackBaseTime;
        m_latestPacedTime = timestamp;
        m_playbackStartCounter = Counter();
    } else if (resumed || timestamp < m_latestPacedTime - kRacingFramesReach) {
        // Resumed after a pause, or further back than frames racing for the object lock can be
        // (the times start again, a camera's or a clip's): the frames are paced by their own
        // times from this one, which is due now as the first was. Paced from the first, the
        // pause's time, or all of the new run, would be due at once.
        m_pacingBaseTime = timestamp;
        m_latestPacedTime = timestamp;
        m_playbackStartCounter = Counter();
    }
    m_latestPacedTime = std::max(m_latestPacedTime, timestamp);
    if (m_fileSource == 0) {
        return ReaderVideoFrame(timestamp, sample, m_seekMovesPut);
    }
    // Paced: the frame is shown when its time has come since the first of its run.
    const LONGLONG time = timestamp - m_pacingBaseTime;
    const LONGLONG frequency = CounterFrequency();
    *due = m_playbackStartCounter + time / 10000000 * frequency + time % 10000000 * frequency / 10000000;
    // A frame more than a frame's time past the last one shown, due already: the frames between,
    // handed out before it, may reach this callback on the reader's other threads only a moment
    // after it (on two busy cores, three frames 6 to 7 ms after the one past them, which showed
    // first and left them out). It waits a few frames' time more for them, and they show first.
    if (m_frameShown && m_readerFramePeriod > 0 && timestamp - m_lastShownTime > m_readerFramePeriod * 3 / 2) {
        *due = std::max(*due, Counter() + kFramesBetweenWait * m_readerFramePeriod * frequency / 10000000);
    }
    CriticalSectionLock waiting(m_framesWaitingLock);
    m_framesWaiting.insert(timestamp);
    return kNoRead;
}

bool CPreview::NearTheFramesBeforeTheMove(LONGLONG time) const
{
    // Frames handed out before the move were at most a few frames ahead of the one shown, as
    // each waits for its time; those racing it for the object lock may lie before it.
    const LONGLONG period = m_readerFramePeriod > 0 ? m_readerFramePeriod : kPlaceReach;
    return m_shownBeforeMove && time >= *m_shownBeforeMove - kRacingFramesReach &&
           time <= *m_shownBeforeMove + kFramesBetweenWait * period;
}

void CPreview::WaitUntilDue(LONGLONG due, LONGLONG time)
{
    while ((Counter() < due || EarlierFrameWaits(time)) && m_readingEnabled != 0 && !MovesNow().waiting) {
        if (WaitForSingleObject(m_pacingEnd.Get(), 1) == WAIT_OBJECT_0) {
            return;
        }
    }
}

bool CPreview::EarlierFrameWaits(LONGLONG time)
{
    CriticalSectionLock waiting(m_framesWaitingLock);
    return !m_framesWaiting.empty() && *m_framesWaiting.begin() < time;
}

DWORD CPreview::ReaderVideoFrame(LONGLONG timestamp, IMFSample* sample, unsigned seeksLooked)
{
    // Frames waiting for their time on several of the reader's threads race for the object
    // lock: one whose later neighbour has shown already is not shown after it. A frame further
    // back than such a neighbour can be starts a new run of times (a camera's, or a clip's, whose
    // times start again), which is shown.
    if (m_frameShown && timestamp < m_lastShownTime && m_lastShownTime - timestamp <= kRacingFramesReach) {
        return NextReadStream();
    }
    // Paused, a move shows its place's frame alone. A frame after it answers a read asked beside
    // the one that brought the place's (the doubt of an end from before the move): not shown, and
    // nothing more is read on from it.
    const bool paused = m_fileSource != 0 && m_readingEnabled == 0;
    if (paused && m_placeShownPaused) {
        return kNoRead;
    }
    const LONGLONG time = timestamp - m_playbackBaseTime;
    // From the place the reader last moved to, not from 0 again. A frame a press came after is
    // from before its seek.
    if (m_fileSource != 0 && !PostPlaybackTime(m_seekTarget + time, seeksLooked)) {
        return kNoRead;
    }
    if (paused && m_moved && !m_frameShown) {
        m_placeShownPaused = true;
    }
    m_frameShown = true;
    m_lastShownTime = timestamp;
    HRESULT hr = S_OK;
    ComPtr<IMFSample> frame;
    if (m_pColorConverter) {
        hr = ConvertFrame(sample, &frame);
        m_drawDevice.SetFrameConverted(TRUE);
    } else {
        frame = sample;
        m_drawDevice.SetFrameConverted(FALSE);
    }
    ComPtr<IMFMediaBuffer> input;
    ComPtr<IMFMediaBuffer> output;
    const D2D1_SIZE_U recording = m_drawDevice.GetRecordingSize();
    if (SUCCEEDED(hr)) {
        frame->SetSampleTime(time);
        hr = frame->ConvertToContiguousBuffer(&input);
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateMemoryBuffer(recording.width * recording.height * 4, &output);
    }
    if (SUCCEEDED(hr)) {
        m_drawDevice.DrawSample(input.Get(), output.Get());
    }
    if (SUCCEEDED(hr) && m_readerRecording != 0) {
        if (m_recordingFirstSample != 0) {
            m_recordingFirstSample = 0;
            m_recordingBaseTime = timestamp;
        }
        const LONGLONG recorded = timestamp - m_recordingBaseTime;
        frame->SetSampleTime(recorded);
        if (!m_workerThread) {
            m_workerThread.Reset(CreateThread(nullptr, 0, ReaderRecordingThread, this, 0, &m_workerThreadId));
        }
        hr = QueueRecordingFrame(frame.Get());
        FormatTime(m_timeText, recorded / 10000000);
        Notify(NotifyRecordingTime, reinterpret_cast<LPARAM>(m_timeText));
        if (FAILED(hr)) {
            wchar_t text[64];
            std::swprintf(text, std::size(text), L"Write sample error hr=0x%x", static_cast<unsigned>(hr));
            ShowMessage(text, L"Message");
        }
    }
    return NextReadStream();
}

DWORD CPreview::NextReadStream() const
{
    if (!m_pReader) {
        return kNoRead;
    }
    if (m_fileSource != 0) {
        return m_readingEnabled != 0 ? kAnyStream : kNoRead;
    }
    return kFirstVideo;
}

HRESULT CPreview::ReadStream(DWORD stream, const ReaderRequests::Moves* taken)
{
    if (stream == kNoRead) {
        return S_OK;
    }
    const HRESULT hr = taken != nullptr ? m_readerReads.ReadAfter(stream, *taken) : m_readerReads.Read(stream);
    if (FAILED(hr)) {
        PostError(hr);
    }
    return hr;
}

HRESULT CPreview::ConvertFrame(IMFSample* input, IMFSample** output)
{
    MFT_OUTPUT_STREAM_INFO info{};
    HRESULT hr = m_pColorConverter->GetOutputStreamInfo(0, &info);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
    if (SUCCEEDED(hr)) {
        hr = m_pColorConverter->ProcessInput(0, input, 0);
    }
    ComPtr<IMFSample> converted;
    ComPtr<IMFMediaBuffer> buffer;
    if (SUCCEEDED(hr)) {
        hr = MFCreateSample(&converted);
    }
    if (SUCCEEDED(hr)) {
        hr = MFCreateMemoryBuffer(info.cbSize, &buffer);
    }
    if (SUCCEEDED(hr)) {
        hr = converted->AddBuffer(buffer.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = ProcessOutputInto(m_pColorConverter.Get(), converted.Get());
    }
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0);
    m_pColorConverter->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0);
    if (SUCCEEDED(hr)) {
        LONGLONG value = 0;
        if (SUCCEEDED(input->GetSampleTime(&value))) {
            converted->SetSampleTime(value);
        }
        if (SUCCEEDED(input->GetSampleDuration(&value))) {
            converted->SetSampleDuration(value);
        }
        *output = converted.Detach();
    }
    return hr;
}

HRESULT CPreview::PlayFileSound(IMFSample* sample)
{
    if (!m_pAudioStreamSink) {
        return S_OK;
    }
    if (!m_pAudioTransform) {
        return m_pAudioStreamSink->ProcessSample(sample);
    }
    HRESULT hr = m_pAudioTransform->ProcessInput(0, sample, 0);
    while (SUCCEEDED(hr)) {
        MFT_OUTPUT_STREAM_INFO info{};
        m_pAudioTransform->GetOutputStreamInfo(0, &info);
        constexpr DWORD kSmallestOutput = 128;
        ComPtr<IMFSample> out;
        ComPtr<IMFMediaBuffer> buffer;
        hr = MFCreateSample(&out);
        if (SUCCEEDED(hr)) {
            hr = MFCreateMemoryBuffer(info.cbSize > kSmallestOutput ? info.cbSize : kSmallestOutput, &buffer);
        }
        if (SUCCEEDED(hr)) {
            hr = out->AddBuffer(buffer.Get());
        }
        if (FAILED(hr)) {
            break;
        }
        hr = ProcessOutputInto(m_pAudioTransform.Get(), out.Get());
        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
            return S_OK;
        }
        if (SUCCEEDED(hr)) {
            hr = m_pAudioStreamSink->ProcessSample(out.Get());
        }
    }
    return hr;
}

HRESULT CPreview::ReaderSoundSample(DWORD streamFlags, LONGLONG timestamp, IMFSample* sample)
{
    // A device that failed or ended sends no more: asking again would only spin this thread.
    if ((streamFlags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_ERROR)) != 0) {
        return S_OK;
    }
    if (sample != nullptr) {
        CriticalSectionLock hold(m_recordingLock);
        if (m_audioFirstSample != 0) {
            m_audioFirstSample = 0;
            m_audioBaseTime = timestamp;
        }
        sample->SetSampleTime(timestamp - m_audioBaseTime);
        if (m_readerRecording != 0 && m_pWriter) {
            const HRESULT hr = m_pWriter->WriteSample(m_audioStreamIndex, sample);
            if (FAILED(hr)) {
                return hr;
            }
        }
    }
    // Asked without the recording lock, which the recording's stop takes on the window's thread:
    // Wine's ReadSample may wait for the reader's other threads. A stop meanwhile has stopped the
    // requests, and the read asks nothing.
    return m_soundReads.Read(kFirstAudio);
}

HRESULT STDMETHODCALLTYPE CPreview::Invoke(IMFAsyncResult* result)
{
    ComPtr<IMFStreamSink> sink = m_pAudioStreamSink;
    if (!sink) {
        return S_OK;
    }
    ComPtr<IMFMediaEvent> event;
    HRESULT hr = sink->EndGetEvent(result, &event);
    MediaEventType type = MEUnknown;
    if (SUCCEEDED(hr)) {
        hr = event->GetType(&type);
    }
    if (SUCCEEDED(hr) && type == kSinkRequestSample && m_hasFileAudio && !m_soundEnded) {
        // This runs on the standard queue. A refused request is asked again by the next one.
        ReadOnWorkQueue(m_fileAudioStream);
    } else if (SUCCEEDED(hr) && type == kSinkPrerolled && m_pClock) {
        m_pClock->Start(0);
    }
    if (SUCCEEDED(hr)) {
        hr = sink->BeginGetEvent(this, nullptr);
    }
    return hr;
}

} // namespace Quillmark
