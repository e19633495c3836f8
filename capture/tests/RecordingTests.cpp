// The live camera object's recordings through fake sink writers on a real canvas: the types and
// sizes the writer is given, the ladder of smaller sizes, three seconds of the virtual camera
// with an annotation and the generated tone as sound, the start's failures, Wine's own writer,
// and start-stop cycles under load.
#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <mfapi.h>
#include <mferror.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/AudioEnumerator.h"
#include "capture/DShowPreview.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FreshCameraList.h"
#include "capture/tests/FakeAudioEndpoints.h"
#include "capture/tests/FakeSinkWriter.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "capture/tests/fixtures/TestPicture.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::AudioEnumerator;
using Quillmark::CPreviewProbe;
using Quillmark::DShowPreview;
using Quillmark::DShowPreviewProbe;
using Quillmark::CaptureTests::Endpoint;
using Quillmark::CaptureTests::FakeMediaPlatform;
using Quillmark::CaptureTests::FakePlatform;
using Quillmark::CaptureTests::FakeSinkWriter;
using Quillmark::CaptureTests::Guid;
using Quillmark::CaptureTests::Number;
using Quillmark::CaptureTests::kDeviceGone;
using Quillmark::CaptureTests::Pair;
using Quillmark::CaptureTests::ReaderBreak;
using Quillmark::CaptureTests::SinkWriterRules;
using namespace Quillmark::CaptureFixtures;

const auto* const g_media = ::testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::MediaEnvironment);
const auto* const g_cameraList = Quillmark::CaptureTests::AddFreshCameraList();

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring FileName(const std::wstring& path)
{
    return std::filesystem::path(path).filename().wstring();
}

VIDEOINFOHEADER CameraFormat(LONG width, LONG height, REFERENCE_TIME period)
{
    VIDEOINFOHEADER format{};
    format.AvgTimePerFrame = period;
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    return format;
}

// The live camera object on a 640 x 360 window that is also its owner, recording into a
// folder of the test's own through fake writers; the audio endpoints are the test's (none
// unless a test makes some).
class RecordingTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        UseEndpoints({});
        m_window = std::make_unique<CanvasWindow>(640, 360);
        Testing::PumpMessagesFor(100);
        ASSERT_EQ(S_OK, DShowPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &m_camera));
        m_camera->SetMediaPlatform(*m_media);
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        m_camera->SetActive(true, &black, false);
    }

    void TearDown() override
    {
        if (m_camera) {
            m_camera->CloseCamera();
            m_camera->ReleaseCallbacks();
            m_camera = nullptr;
        }
        m_window.reset();
        ComFixture::TearDown();
    }

    // The audio endpoints the next start finds, each reading the generated tone.
    void UseEndpoints(std::vector<Endpoint> endpoints)
    {
        m_audioPlatform = std::make_unique<FakePlatform>(std::move(endpoints));
        m_audio = std::make_unique<AudioEnumerator>(*m_audioPlatform);
        m_media = std::make_unique<FakeMediaPlatform>(*m_audio);
        if (m_camera) {
            m_camera->SetMediaPlatform(*m_media);
        }
    }

    // A camera format of that size and frame period, as the capture device gives it.
    void SetCameraFormat(LONG width, LONG height, REFERENCE_TIME period)
    {
        const VIDEOINFOHEADER format = CameraFormat(width, height, period);
        ASSERT_EQ(S_OK, m_camera->OnVideoFormat(MEDIASUBTYPE_RGB32, &format));
    }

    DrawDevice& Canvas() { return CPreviewProbe::Canvas(*m_camera.Get()); }
    std::wstring Folder() const { return m_folder.Path(); }

    Testing::TemporaryFolder m_folder;
    std::unique_ptr<FakePlatform> m_audioPlatform;
    std::unique_ptr<AudioEnumerator> m_audio;
    std::unique_ptr<FakeMediaPlatform> m_media;
    std::unique_ptr<CanvasWindow> m_window;
    ComPtr<DShowPreview> m_camera;
};

// The writer's input and stream types follow the drawing, the quality and the camera's rate.
TEST_F(RecordingTest, TypesFollowTheDrawingTheQualityAndTheCamerasRate)
{
    struct Case {
        LONG width;
        LONG height;
        int quality;
        REFERENCE_TIME period;
        UINT32 recordedWidth;
        UINT32 recordedHeight;
        UINT32 rate;
        UINT32 bitRate;
    };
    const Case cases[] = {
        {1600, 900, 1, 333333, 1280, 720, 30, 21600000},
        {600, 400, 2, 333333, 600, 400, 30, 1800000},
        {1920, 1080, 0, 333333, 1920, 1080, 30, 62208000},
        {1920, 1080, 0, 333334, 1920, 1080, 29, 60134400},
        {1920, 1080, 0, 0, 1920, 1080, 30, 62208000},
        // No cap for an unknown quality: the drawing at the high rate.
        {1600, 900, 7, 333333, 1600, 900, 30, 43200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " quality " << c.quality << " period "
                                        << c.period);
        UseEndpoints({});
        SetCameraFormat(c.width, c.height, c.period);
        ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), c.quality));
        const std::vector<ComPtr<FakeSinkWriter>> writers = m_media->Writers();
        ASSERT_EQ(1u, writers.size());
        EXPECT_TRUE(writers[0]->WithAttributes());
        const std::vector<FakeSinkWriter::Stream> streams = writers[0]->Streams();
        // No audio endpoint: the video alone.
        ASSERT_EQ(1u, streams.size());
        IMFMediaType* input = streams[0].input.Get();
        ASSERT_NE(nullptr, input);
        EXPECT_EQ(MFMediaType_Video, Guid(input, MF_MT_MAJOR_TYPE));
        EXPECT_EQ(MFVideoFormat_RGB32, Guid(input, MF_MT_SUBTYPE));
        EXPECT_EQ(std::make_pair(c.recordedWidth, c.recordedHeight), Pair(input, MF_MT_FRAME_SIZE));
        EXPECT_EQ(std::make_pair(c.rate, 1u), Pair(input, MF_MT_FRAME_RATE));
        EXPECT_EQ(static_cast<UINT32>(MFVideoInterlace_Progressive), Number(input, MF_MT_INTERLACE_MODE));
        EXPECT_EQ(1u, Number(input, MF_MT_ALL_SAMPLES_INDEPENDENT));
        EXPECT_EQ(1u, Number(input, MF_MT_FIXED_SIZE_SAMPLES));
        IMFMediaType* stream = streams[0].type.Get();
        EXPECT_EQ(MFVideoFormat_WMV1, Guid(stream, MF_MT_SUBTYPE));
        EXPECT_EQ(c.bitRate, Number(stream, MF_MT_AVG_BITRATE));
        EXPECT_EQ(std::make_pair(c.recordedWidth, c.recordedHeight), Pair(stream, MF_MT_FRAME_SIZE));
        EXPECT_EQ(std::make_pair(c.rate, 1u), Pair(stream, MF_MT_FRAME_RATE));
        EXPECT_EQ(static_cast<UINT32>(MFVideoInterlace_Progressive), Number(stream, MF_MT_INTERLACE_MODE));
        const D2D1_SIZE_U recording = Probe::RecordingSize(Canvas());
        EXPECT_EQ(c.recordedWidth, recording.width);
        EXPECT_EQ(c.recordedHeight, recording.height);
        EXPECT_EQ(S_OK, m_camera->StopRecord());
        EXPECT_EQ(1, writers[0]->Count("Finalize"));
    }
}

// A writer that refuses a size is made again for the next smaller one; one that refuses every
// size ends the start with its failure, leaving nothing behind.
TEST_F(RecordingTest, RefusedSizesStepDownTheLadderUntilItEnds)
{
    SetCameraFormat(1920, 1080, 333333);
    SinkWriterRules refuseWide;
    refuseWide.refuseSize = [](UINT32 width, UINT32) { return width >= 1920; };
    m_media->SetRules(refuseWide);
    m_window->Forget();
    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 0));
    std::vector<ComPtr<FakeSinkWriter>> writers = m_media->Writers();
    ASSERT_EQ(2u, writers.size());
    EXPECT_EQ((std::vector<std::pair<UINT32, UINT32>>{{1920, 1080}}), writers[0]->SizesSeen());
    EXPECT_EQ((std::vector<std::pair<UINT32, UINT32>>{{1280, 720}}), writers[1]->SizesSeen());
    EXPECT_EQ(0, writers[0]->Count("BeginWriting"));
    EXPECT_EQ(1, writers[1]->Count("BeginWriting"));
    const D2D1_SIZE_U recording = Probe::RecordingSize(Canvas());
    EXPECT_EQ(1280u, recording.width);
    EXPECT_EQ(720u, recording.height);
    m_camera->StopRecord();

    const std::vector<std::wstring> before = FilesIn(Folder());
    UseEndpoints({});
    SinkWriterRules refuseAll;
    refuseAll.refuseSize = [](UINT32, UINT32) { return true; };
    m_media->SetRules(refuseAll);
    m_window->Forget();
    EXPECT_EQ(MF_E_INVALIDMEDIATYPE, m_camera->StartRecord(Folder(), 0));
    std::vector<std::pair<UINT32, UINT32>> seen;
    for (const ComPtr<FakeSinkWriter>& writer : m_media->Writers()) {
        const auto sizes = writer->SizesSeen();
        seen.insert(seen.end(), sizes.begin(), sizes.end());
        EXPECT_EQ(0, writer->Count("BeginWriting"));
    }
    const std::vector<std::pair<UINT32, UINT32>> ladder = {{1920, 1080}, {1280, 720}, {1024, 576}, {960, 540},
                                                           {720, 405},   {640, 360},  {320, 180},  {160, 90},
                                                           {80, 45},     {40, 22},    {20, 11},    {10, 5},
                                                           {5, 2}};
    EXPECT_EQ(ladder, seen);
    EXPECT_TRUE(m_window->Received(NotifyTip).empty());
    EXPECT_TRUE(m_window->Received(NotifyRecordingStarted).empty());
    EXPECT_EQ(before, FilesIn(Folder()));
    EXPECT_FALSE(DShowPreviewProbe::Recording(*m_camera.Get()));
}

// Three seconds of the virtual camera with a rectangle drawn over it and the tone as sound.
TEST_F(RecordingTest, RecordsTheCameraWithItsAnnotationAndSound)
{
    const ScopedMjpegDecompressor decompressor;
    ASSERT_EQ(S_OK, decompressor.Result());
    const ScopedVirtualCamera camera(L"Recorded", L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&40&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                                     {{kCapabilitiesProperty, L"MJPG 640x480 VIH"}});
    ASSERT_EQ(S_OK, camera.Result());
    UseEndpoints({{L"{0.0.1.00000000}.{tone}", L"Microphone"}});
    ASSERT_EQ(S_OK, m_camera->OpenCamera(0, 0));
    // A rectangle from (200, 100) to (300, 200) in window units: the 640 x 480 picture fills
    // the window's height, 480 / 360 drawing pixels to a unit, from x 80.
    Probe::SetPen(Canvas(), 10.0f, Rgb(kLine));
    Probe::SetFill(Canvas(), Rgb(kFill));
    ASSERT_EQ(S_OK, m_camera->SetTool(Quillmark::ShapeKindRectangle));
    m_camera->OnLeftButtonDown(200, 100);
    for (int step = 1; step <= 4; ++step) {
        m_camera->OnMouseMove(200.0f + 25 * step, 100.0f + 25 * step);
    }
    m_camera->OnLeftButtonUp(300, 200);
    m_camera->SetTool(Quillmark::ShapeKindNone);
    // The tool's choice, like the press, waits for the canvas only while it draws.
    Probe::TakeWaitingInput(Canvas());
    ASSERT_EQ(1u, Probe::DoneCount(Canvas()));
    Testing::PumpMessagesFor(300);

    m_window->Forget();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 1));
    const std::vector<ComPtr<FakeSinkWriter>> writers = m_media->Writers();
    ASSERT_EQ(1u, writers.size());
    const std::wstring name = FileName(writers[0]->Path());
    std::vector<Notification> tips = m_window->Received(NotifyTip);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"Start Recording\n" + name, tips[0].tip);
    EXPECT_EQ(211, CPreviewProbe::Tip(*m_camera.Get()).m_imageId);
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStarted).size());
    // The recording runs until ten frames were written, one of them two seconds or more after
    // the first sample, and the clock, which starts at that sample, told three seconds. A busy
    // machine brings the frames late, so the wait is long and ends when they came. Each time
    // posted carries the clock's one text, read when the message is taken.
    std::vector<std::wstring> times;
    const auto videoTimesWritten = [&] {
        std::vector<LONGLONG> written;
        for (const FakeSinkWriter::Sample& sample : writers[0]->Samples()) {
            if (sample.stream == 0) {
                written.push_back(sample.time);
            }
        }
        return written;
    };
    const bool recorded = Testing::PumpMessagesUntil(
        [&] {
            for (const Notification& time : m_window->Received(NotifyRecordingTime)) {
                times.push_back(time.tip);
            }
            m_window->Notifications().clear();
            const std::vector<LONGLONG> written = videoTimesWritten();
            return written.size() >= 10 && written.back() >= 20000000 && times.size() >= 3;
        },
        120000);
    EXPECT_TRUE(recorded) << times.size() << " times told, " << videoTimesWritten().size() << " frames written";
    const DWORD threadId = DShowPreviewProbe::WriterThreadId(*m_camera.Get());
    m_window->TakePosted();
    for (const Notification& time : m_window->Received(NotifyRecordingTime)) {
        times.push_back(time.tip);
    }
    m_window->Forget();
    ASSERT_EQ(S_OK, m_camera->StopRecord());
    const auto stopped = std::chrono::steady_clock::now();

    FakeSinkWriter& writer = *writers[0].Get();
    EXPECT_EQ(1, writer.Count("BeginWriting"));
    EXPECT_EQ(1, writer.Count("Finalize"));
    EXPECT_EQ(0, writer.CallsAfterFinalize());
    // One time a second of the clock, in order: at least three, and no more than the seconds
    // that the last one tells (a camera held back for over a second skips one).
    ASSERT_GE(times.size(), 3u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(times.back(), L"00:00:02");
    const std::wstring& last = times.back();
    const int lastSecond = std::stoi(last.substr(0, 2)) * 3600 + std::stoi(last.substr(3, 2)) * 60 +
        std::stoi(last.substr(6, 2));
    EXPECT_LE(times.size(), static_cast<size_t>(lastSecond) + 1) << "more times than seconds";
    // The writer thread is gone.
    ASSERT_NE(0u, threadId);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (thread != nullptr) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
        CloseHandle(thread);
    }
    tips = m_window->Received(NotifyTip);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"Stop Recording\n" + name, tips[0].tip);
    EXPECT_EQ(210, CPreviewProbe::Tip(*m_camera.Get()).m_imageId);
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStopped).size());

    // The sound stream is the reader's own type, written as it came.
    const std::vector<FakeSinkWriter::Stream> streams = writer.Streams();
    ASSERT_EQ(2u, streams.size());
    IMFMediaType* sound = streams[1].input.Get();
    EXPECT_EQ(MFMediaType_Audio, Guid(sound, MF_MT_MAJOR_TYPE));
    EXPECT_EQ(MFAudioFormat_PCM, Guid(sound, MF_MT_SUBTYPE));
    EXPECT_EQ(2u, Number(sound, MF_MT_AUDIO_NUM_CHANNELS));
    EXPECT_EQ(48000u, Number(sound, MF_MT_AUDIO_SAMPLES_PER_SECOND));
    EXPECT_EQ(16u, Number(sound, MF_MT_AUDIO_BITS_PER_SAMPLE));
    EXPECT_EQ(1, writer.Count("AddStream") - 1);

    std::vector<LONGLONG> videoTimes;
    std::vector<LONGLONG> soundTimes;
    for (const FakeSinkWriter::Sample& sample : writer.Samples()) {
        if (sample.stream == 0) {
            EXPECT_EQ(640u * 480u * 4u, sample.length);
            videoTimes.push_back(sample.time);
        } else {
            soundTimes.push_back(sample.time);
        }
    }
    ASSERT_GE(videoTimes.size(), 10u);
    // The clock starts at the first sample of either kind, after the start, so every frame's
    // time lies within the recording's span (on a loaded machine the first frame, composed on
    // a new off-screen target, was seen to follow the first sound by 3.7 s).
    const LONGLONG span = std::chrono::duration_cast<std::chrono::nanoseconds>(stopped - started).count() / 100;
    EXPECT_GE(videoTimes.front(), 0);
    EXPECT_LE(videoTimes.back(), span);
    EXPECT_TRUE(std::is_sorted(videoTimes.begin(), videoTimes.end()));
    EXPECT_GE(videoTimes.back(), 20000000);
    ASSERT_FALSE(soundTimes.empty());
    EXPECT_EQ(0, soundTimes.front());
    EXPECT_TRUE(std::is_sorted(soundTimes.begin(), soundTimes.end()));

    // The last frame: the bars upright under the rectangle's outline, in place.
    const std::vector<BYTE> frame = writer.LastVideoFrame();
    ASSERT_EQ(640u * 480u * 4u, frame.size());
    const auto pixel = [&](int x, int y) {
        const BYTE* p = frame.data() + (static_cast<size_t>(y) * 640 + x) * 4;
        return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
    };
    for (int bar = 0; bar < kBarCount; ++bar) {
        const Quillmark::CaptureFixtures::Rgb colour = BarColour(bar);
        ExpectNear((colour.r << 16) | (colour.g << 8) | colour.b, pixel(bar * 80 + 40, 420), 24, "bar");
    }
    // The outline's left side runs down x = (200 - 80) x 4 / 3 = 160, from y 133 to 267.
    ExpectNear(kLine, pixel(160, 200), 24, "outline");
    ExpectNear(kLine, pixel(227, 134), 24, "top outline");
    EXPECT_GT(std::abs(static_cast<int>(pixel(120, 200) & 0xFF) - static_cast<int>(kLine & 0xFF)) +
                  std::abs(static_cast<int>(pixel(120, 200) >> 16) - static_cast<int>(kLine >> 16)),
              24);
}

// The start's sound: none without an endpoint, the chosen endpoint wherever the list has it,
// the first device for an endpoint that is gone, and a failing sound step fails the whole start;
// a second start within the same second gets a name of its own.
TEST_F(RecordingTest, SoundDevicesAndNamesOfTheStart)
{
    SetCameraFormat(320, 240, 333333);
    UseEndpoints({{L"{first}", L"Microphone"}, {L"{second}", L"Line In"}});
    m_camera->SetAudioDevice(L"{gone}");
    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 2));
    // The list reads every endpoint's formats through a source of its own first.
    EXPECT_EQ(L"{first}", m_audioPlatform->SourceIds().back());
    EXPECT_EQ(2u, m_media->Writers()[0]->Streams().size());
    // A start while recording leaves the running recording's writer alone.
    EXPECT_EQ(MF_E_INVALIDREQUEST, m_camera->StartRecord(Folder(), 2));
    EXPECT_EQ(1u, m_media->Writers().size());
    EXPECT_TRUE(DShowPreviewProbe::Recording(*m_camera.Get()));
    m_camera->StopRecord();

    m_camera->SetAudioDevice(L"{second}");
    UseEndpoints({{L"{document-camera}", L"Document Camera"}, {L"{first}", L"Microphone"}, {L"{second}", L"Line In"}});
    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 2));
    EXPECT_EQ(L"{second}", m_audioPlatform->SourceIds().back());
    m_camera->StopRecord();

    // The sound stream refused: the start fails before BeginWriting and leaves no file.
    UseEndpoints({{L"{first}", L"Microphone"}});
    SinkWriterRules refuseSound;
    refuseSound.failCall = "AddStream";
    refuseSound.failAt = 2;
    m_media->SetRules(refuseSound);
    const std::vector<std::wstring> before = FilesIn(Folder());
    m_window->Forget();
    EXPECT_EQ(E_FAIL, m_camera->StartRecord(Folder(), 2));
    ASSERT_EQ(1u, m_media->Writers().size());
    EXPECT_EQ(0, m_media->Writers()[0]->Count("BeginWriting"));
    EXPECT_TRUE(m_window->Received(NotifyRecordingStarted).empty());
    EXPECT_TRUE(m_window->Received(NotifyTip).empty());
    EXPECT_EQ(before, FilesIn(Folder()));
    EXPECT_FALSE(DShowPreviewProbe::Recording(*m_camera.Get()));

    // Two starts in one second, each attempt in a folder of its own (tried again when the
    // clock's second turned between them).
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::wstring folder = Folder() + L"\\same-" + std::to_wstring(attempt);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        UseEndpoints({});
        ASSERT_EQ(S_OK, m_camera->StartRecord(folder, 2));
        m_camera->StopRecord();
        ASSERT_EQ(S_OK, m_camera->StartRecord(folder, 2));
        m_camera->StopRecord();
        const std::vector<ComPtr<FakeSinkWriter>> writers = m_media->Writers();
        ASSERT_EQ(2u, writers.size());
        const std::wstring first = FileName(writers[0]->Path());
        const std::wstring second = FileName(writers[1]->Path());
        const std::wstring stem = first.substr(0, first.size() - 4);
        if (second.compare(0, stem.size(), stem) == 0) {
            EXPECT_EQ(stem + L"-1.wmv", second);
            EXPECT_EQ((std::vector<std::wstring>{second, first}), FilesIn(folder));
            return;
        }
    }
    ADD_FAILURE() << "no two starts within one second";
}

// The last sound device goes as the recording starts (the audio list changes on the audio
// notification thread), at each step of the start's sound: while the start waits to read the
// choice, before its lookup; after the lookup, as its source is made; after its source, as its
// reader is made; after its reader, as its type is read; after its type, as its first read is
// asked. Each leaves the recording without sound, as no device does: it starts, with its video
// stream only, and a stop finalises it.
TEST_F(RecordingTest, ASoundDeviceThatGoesAsTheRecordingStartsLeavesItWithoutSound)
{
    enum Step { Lookup, Source, Reader, Type, FirstRead };
    struct Case {
        const char* name;
        Step step;
    };
    const Case cases[] = {
        {"before its lookup", Lookup},        {"as its source is made", Source},
        {"as its reader is made", Reader},    {"as its type is read", Type},
        {"as its first read is asked", FirstRead},
    };
    SetCameraFormat(320, 240, 333333);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseEndpoints({{L"{only}", L"Microphone"}});
        m_camera->SetAudioDevice(L"{only}");
        const auto go = [&] { m_audio->OnDeviceStateChanged(L"{only}", DEVICE_STATE_NOTPRESENT); };
        switch (c.step) {
        case Lookup:
            break;
        case Source:
            m_audioPlatform->GoAtNextSource(L"{only}", go);
            break;
        case Reader:
            m_media->BreakNextReader(ReaderBreak::Creation, kDeviceGone, go);
            break;
        case Type:
            m_media->BreakNextReader(ReaderBreak::Type, kDeviceGone, go);
            break;
        case FirstRead:
            m_media->BreakNextReader(ReaderBreak::Reads, kDeviceGone, go);
            break;
        }
        m_window->Forget();
        std::atomic<bool> done{false};
        HRESULT started = E_PENDING;
        {
            // The start reads the chosen device under this lock when it looks the device up.
            std::unique_lock<std::mutex> chosen(DShowPreviewProbe::AudioDeviceLock(*m_camera.Get()));
            std::thread start([&] {
                started = m_camera->StartRecord(Folder(), 2);
                done = true;
            });
            if (c.step == Lookup) {
                // Time for the start to come to the lock. A start that looks at the list only
                // once it has the lock records without sound however long.
                Sleep(200);
                go();
                ASSERT_EQ(0, m_audio->GetDeviceCount());
            }
            chosen.unlock();
            // The start sends its tip to this thread's window.
            EXPECT_TRUE(Testing::PumpMessagesUntil([&] { return done.load(); }));
            start.join();
        }
        EXPECT_EQ(0, m_audio->GetDeviceCount());
        EXPECT_EQ(S_OK, started);
        ASSERT_EQ(1u, m_media->Writers().size());
        FakeSinkWriter& writer = *m_media->Writers()[0].Get();
        EXPECT_EQ(1u, writer.Streams().size());
        EXPECT_EQ(1, writer.Count("BeginWriting"));
        EXPECT_TRUE(DShowPreviewProbe::Recording(*m_camera.Get()));
        EXPECT_EQ(1u, m_window->Received(NotifyRecordingStarted).size());
        EXPECT_EQ(0, CPreviewProbe::SoundRequests(*m_camera.Get()));
        m_camera->StopRecord();
        EXPECT_EQ(1, writer.Count("Finalize"));
    }
}

// A sound device that ended or failed is asked for nothing more: the tone's end leaves no
// request outstanding, and a failed status or an error flag asks for no further sample.
TEST_F(RecordingTest, SoundThatEndedOrFailedIsAskedForNothingMore)
{
    SetCameraFormat(320, 240, 333333);
    UseEndpoints({{L"{tone}", L"Microphone"}});
    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 2));
    FakeSinkWriter& writer = *m_media->Writers()[0].Get();
    // The tone is read as fast as the reader goes; its end comes after 60 s of sound.
    EXPECT_TRUE(
        Testing::PumpMessagesUntil([&] { return CPreviewProbe::SoundRequests(*m_camera.Get()) == 0; }, 120000));
    const std::vector<FakeSinkWriter::Sample> samples = writer.Samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_GE(samples.back().time, 590000000);
    Testing::PumpMessagesFor(200);
    EXPECT_EQ(samples.size(), writer.Samples().size());
    EXPECT_EQ(0, CPreviewProbe::SoundRequests(*m_camera.Get()));

    struct Case {
        HRESULT status;
        DWORD flags;
        HRESULT result;
    };
    const Case cases[] = {
        {MF_E_HW_MFT_FAILED_START_STREAMING, 0, MF_E_HW_MFT_FAILED_START_STREAMING},
        {S_OK, MF_SOURCE_READERF_ERROR, S_OK},
        {S_OK, MF_SOURCE_READERF_ENDOFSTREAM, S_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, m_camera->OnReadSample(c.status, 0, c.flags, 0, nullptr, nullptr));
        EXPECT_EQ(0, CPreviewProbe::SoundRequests(*m_camera.Get()));
    }
    m_camera->StopRecord();
    EXPECT_EQ(1, writer.Count("Finalize"));
}

// Threads waiting for a recording's end return once it has ended, stopped or ended by a failed
// frame write, each after its file was finalised; without a recording a wait returns at once.
TEST_F(RecordingTest, WaitsForTheRecordingsEndReturnOnceItEnded)
{
    SetCameraFormat(320, 240, 333333);
    EXPECT_EQ(S_OK, m_camera->WaitForRecordingEnd());

    // What a waiting thread found when its wait returned.
    struct Waiter {
        std::thread thread;
        HRESULT result = E_PENDING;
        bool recording = true;
        int finalized = -1;
        std::atomic<bool> returned{false};
    };
    const auto wait = [&](Waiter& waiter, FakeSinkWriter& writer) {
        waiter.thread = std::thread([&] {
            waiter.result = m_camera->WaitForRecordingEnd();
            waiter.recording = DShowPreviewProbe::Recording(*m_camera.Get());
            waiter.finalized = writer.Count("Finalize");
            waiter.returned = true;
        });
    };

    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 2));
    FakeSinkWriter& stopped = *m_media->Writers()[0].Get();
    Waiter first;
    Waiter second;
    wait(first, stopped);
    wait(second, stopped);
    Testing::PumpMessagesFor(200);
    EXPECT_FALSE(first.returned);
    EXPECT_FALSE(second.returned);
    ASSERT_EQ(S_OK, m_camera->StopRecord());
    for (Waiter* waiter : {&first, &second}) {
        waiter->thread.join();
        EXPECT_EQ(S_OK, waiter->result);
        EXPECT_FALSE(waiter->recording);
        EXPECT_EQ(1, waiter->finalized);
    }

    // The first frame write fails: the recording ends by itself.
    SinkWriterRules failing;
    failing.failCall = "WriteSample";
    failing.failStream = 0;
    m_media->SetRules(failing);
    ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 2));
    FakeSinkWriter& failed = *m_media->Writers()[1].Get();
    Waiter third;
    wait(third, failed);
    std::vector<BYTE> frame(320 * 240 * 4, 0x40);
    Testing::PumpMessagesUntil(
        [&] {
            m_camera->OnSample(frame.data(), static_cast<long>(frame.size()), MEDIATYPE_Video, MEDIASUBTYPE_RGB32,
                               0.0);
            return third.returned.load();
        },
        120000);
    ASSERT_TRUE(third.returned) << "the failed write did not end the recording";
    third.thread.join();
    EXPECT_EQ(S_OK, third.result);
    EXPECT_FALSE(third.recording);
    EXPECT_EQ(1, third.finalized);
    EXPECT_EQ(1, failed.Count("WriteSample refused"));
    m_camera->StopRecord();
}

// Wine has no sink writer: the start fails with its answer and leaves nothing; a stop after it
// still reports a stopped recording, without a tip.
TEST_F(RecordingTest, WinesWriterFailsTheStartCleanly)
{
    SetCameraFormat(320, 240, 333333);
    m_camera->SetMediaPlatform(Quillmark::SystemMediaPlatform());
    m_window->Forget();
    EXPECT_EQ(E_INVALIDARG, m_camera->StartRecord(Folder(), 1));
    EXPECT_TRUE(m_window->Received(NotifyTip).empty());
    EXPECT_TRUE(m_window->Received(NotifyRecordingStarted).empty());
    EXPECT_TRUE(FilesIn(Folder()).empty());
    EXPECT_FALSE(DShowPreviewProbe::Recording(*m_camera.Get()));
    m_window->Forget();
    EXPECT_EQ(S_OK, m_camera->StopRecord());
    const std::vector<Notification> stopped = m_window->Received(NotifyRecordingStopped);
    ASSERT_EQ(1u, stopped.size());
    EXPECT_EQ(1, stopped[0].value);
    EXPECT_TRUE(m_window->Received(NotifyTip).empty());
}

// Start-stop cycles while frames come at 30 a second from a thread of the test's own, with
// sound, the canvas laid out anew during recordings, and one frame write failing: 30 cycles,
// 100 with QUILLMARK_LONG_SWEEPS set (about half a second each under Wine).
TEST_F(RecordingTest, StartsAndStopsUnderFramesSoundAndRelayouts)
{
    constexpr LONG kWidth = 320;
    constexpr LONG kHeight = 240;
    SetCameraFormat(kWidth, kHeight, 333333);
    // The frames end with the test, whatever stops it.
    struct FrameSource {
        std::atomic<bool> running{true};
        std::thread thread;
        ~FrameSource()
        {
            running = false;
            thread.join();
        }
    } frames;
    frames.thread = std::thread([&] {
        std::vector<BYTE> frame(kWidth * kHeight * 4, 0x80);
        while (frames.running) {
            m_camera->OnSample(frame.data(), static_cast<long>(frame.size()), MEDIATYPE_Video, MEDIASUBTYPE_RGB32, 0.0);
            Sleep(33);
        }
    });
    const int kCycles = std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr ? 100 : 30;
    const int kFailingCycle = kCycles / 2;
    UseEndpoints({{L"{tone}", L"Microphone"}});
    int waitedForAFrame = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        if (cycle == kFailingCycle || cycle == kFailingCycle + 1) {
            SinkWriterRules failing;
            failing.failCall = "WriteSample";
            failing.failStream = 0;
            failing.failAt = cycle == kFailingCycle ? 2 : 0;
            m_media->SetRules(failing);
        }
        m_window->Forget();
        ASSERT_EQ(S_OK, m_camera->StartRecord(Folder(), 2));
        if (cycle % 3 == 1) {
            // A relayout while recording: the canvas's drawing follows a new source size.
            m_camera->SetFrameSize(kWidth * 2, kHeight * 2);
        }
        if (cycle == kFailingCycle) {
            // The failed write ends the recording by itself: stopped, then the stop tip.
            Testing::PumpMessagesUntil([&] { return m_window->Received(NotifyTip).size() >= 2; });
            EXPECT_EQ(1u, m_window->Received(NotifyRecordingStopped).size());
            const std::vector<Notification> tips = m_window->Received(NotifyTip);
            EXPECT_EQ(2u, tips.size());
            EXPECT_EQ(0u, tips.back().tip.find(L"Stop Recording\n"));
            EXPECT_FALSE(DShowPreviewProbe::Recording(*m_camera.Get()));
        } else if (cycle % 3 == 0) {
            // One recording in three runs until its first frame was written, however late a busy
            // machine writes it (a first frame composes on a new target); the others stop after
            // a moment, with or without frames.
            FakeSinkWriter& writer = *m_media->Writers().back().Get();
            Testing::PumpMessagesUntil([&] {
                const std::vector<FakeSinkWriter::Sample> samples = writer.Samples();
                return std::any_of(samples.begin(), samples.end(),
                                   [](const FakeSinkWriter::Sample& sample) { return sample.stream == 0; });
            });
            ++waitedForAFrame;
        } else {
            Testing::PumpMessagesFor(60 + cycle % 5 * 20);
        }
        ASSERT_EQ(S_OK, m_camera->StopRecord());
        m_camera->SetFrameSize(kWidth, kHeight);
        ASSERT_EQ(static_cast<size_t>(cycle + 1), m_media->Writers().size());
    }
    const std::vector<ComPtr<FakeSinkWriter>> writers = m_media->Writers();
    int withFrames = 0;
    for (size_t i = 0; i < writers.size(); ++i) {
        SCOPED_TRACE(i);
        FakeSinkWriter& writer = *writers[i].Get();
        EXPECT_EQ(1, writer.Count("Finalize"));
        EXPECT_EQ(0, writer.CallsAfterFinalize());
        DWORD length = 0;
        for (const FakeSinkWriter::Sample& sample : writer.Samples()) {
            if (sample.stream != 0) {
                continue;
            }
            if (length == 0) {
                length = sample.length;
                ++withFrames;
            }
            EXPECT_EQ(length, sample.length);
        }
    }
    EXPECT_GE(withFrames, waitedForAFrame);
    EXPECT_EQ(1, writers[kFailingCycle]->Count("WriteSample refused"));
}

} // namespace
} // namespace QuillmarkTest
