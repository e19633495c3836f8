// The canvas object's Media Foundation reader paths on a real canvas under Wine: the frame queue
// of a reader recording, device-change codes, the reader's end of stream, cameras Wine does
// not list, the generated clips through Wine's source reader, and the MP4 recording through a
// fake sink writer.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <dbt.h>
#include <mfapi.h>
#include <mferror.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/AudioEnumerator.h"
#include "capture/CPreview.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FakeAudioEndpoints.h"
#include "capture/tests/FakeSinkWriter.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::AudioEnumerator;
using Quillmark::CPreview;
using Quillmark::CPreviewProbe;
using Quillmark::CaptureTests::FakeMediaPlatform;
using Quillmark::CaptureTests::FakePlatform;
using Quillmark::CaptureTests::FakeSinkWriter;

const auto* const g_media = ::testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::MediaEnvironment);

std::wstring Media(const wchar_t* name)
{
    return (std::filesystem::path(Quillmark::CaptureFixtures::CaptureMediaFolder()) / name).wstring();
}

// A canvas object on a 640 x 360 window that is its owner, with fake writers and no audio
// endpoints.
class ReaderPathTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_window = std::make_unique<CanvasWindow>(640, 360);
        Testing::PumpMessagesFor(100);
        ASSERT_EQ(S_OK, CPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &m_object));
        m_object->SetMediaPlatform(m_media);
    }

    void TearDown() override
    {
        if (m_object) {
            m_object->CloseCamera();
            m_object->ReleaseCallbacks();
            m_object = nullptr;
        }
        m_window.reset();
        ComFixture::TearDown();
    }

    FakePlatform m_audioPlatform{{}};
    AudioEnumerator m_audio{m_audioPlatform};
    FakeMediaPlatform m_media{m_audio};
    std::unique_ptr<CanvasWindow> m_window;
    ComPtr<CPreview> m_object;
};

// Eight frames wait at most for the recording's worker: a ninth is dropped.
TEST_F(ReaderPathTest, ANinthWaitingFrameIsDropped)
{
    std::vector<ComPtr<IMFSample>> frames(9);
    for (ComPtr<IMFSample>& frame : frames) {
        ASSERT_EQ(S_OK, MFCreateSample(&frame));
        EXPECT_EQ(S_OK, m_object->QueueRecordingFrame(frame.Get()));
    }
    EXPECT_EQ(8u, CPreviewProbe::QueuedFrames(*m_object.Get()));
}

// A device-interface broadcast of each kind, with and without a reader camera open.
TEST_F(ReaderPathTest, DeviceEventsGiveTheirCodes)
{
    struct Case {
        const char* name;
        WPARAM event;
        DWORD deviceType;
        GUID interfaceClass;
        const wchar_t* path;
        const wchar_t* openCamera;
        bool shortHeader;
        int code;
    };
    const wchar_t* camera = L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&1&0&0000#{6994ad05-93ef-11d0-a3cc-00a0c9223196}\\global";
    const wchar_t* sameCameraUpper =
        L"\\\\?\\USB#VID_3C4D&PID_F0CA&MI_00#7&1&0&0000#{E5323777-F976-4F5B-9B55-B94699C46E44}\\GLOBAL";
    const wchar_t* other = L"\\\\?\\usb#vid_1111&pid_2222&mi_00#7&9&0&0000#{6994ad05-93ef-11d0-a3cc-00a0c9223196}";
    const wchar_t* microphone = L"\\\\?\\swd#mmdevapi#{0.0.1.00000000}";
    using Quillmark::KsCategoryAudio;
    using Quillmark::KsCategoryVideo;
    const Case cases[] = {
        {"audio arrives", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryAudio, microphone, nullptr, false, 2},
        {"video arrives", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other, nullptr, false, 5},
        {"video arrives, camera open", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other, camera,
         false, 6},
        {"audio leaves", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryAudio, microphone, nullptr,
         false, 1},
        {"open camera leaves", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, sameCameraUpper,
         camera, false, 4},
        {"other camera leaves", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other, camera,
         false, 6},
        {"video leaves, none open", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryVideo, other,
         nullptr, false, 6},
        {"another class", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, Quillmark::KsCategoryCapture, other, nullptr,
         false, 0},
        {"a volume", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, KsCategoryAudio, microphone, nullptr, false, 0},
        {"too short for its class", DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, KsCategoryAudio, microphone,
         nullptr, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewProbe::SetSymbolicLink(*m_object.Get(), c.openCamera);
        std::vector<BYTE> bytes(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + wcslen(c.path) * sizeof(wchar_t));
        auto* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
        header->dbcc_size = c.shortHeader ? sizeof(DEV_BROADCAST_HDR) : static_cast<DWORD>(bytes.size());
        header->dbcc_devicetype = c.deviceType;
        header->dbcc_classguid = c.interfaceClass;
        std::memcpy(header->dbcc_name, c.path, (wcslen(c.path) + 1) * sizeof(wchar_t));
        int code = -1;
        EXPECT_EQ(S_OK, m_object->CheckDeviceEvent(c.event, reinterpret_cast<DEV_BROADCAST_HDR*>(header), &code));
        EXPECT_EQ(c.code, code);
    }
    int code = -1;
    EXPECT_EQ(S_OK, m_object->CheckDeviceEvent(DBT_DEVNODES_CHANGED, nullptr, &code));
    EXPECT_EQ(0, code);
    CPreviewProbe::SetSymbolicLink(*m_object.Get(), nullptr);
}

// Wine lists no video capture source: the reader camera cannot open, and says so by its
// result alone.
TEST_F(ReaderPathTest, AReaderCameraWineDoesNotListFailsToOpen)
{
    m_window->Forget();
    EXPECT_TRUE(FAILED(m_object->OpenCameraAt(0)));
    EXPECT_TRUE(m_window->Received(NotifyDeviceOpened).empty() ||
                m_window->Received(NotifyDeviceOpened).back().value == 0);
    EXPECT_EQ(E_POINTER, m_object->OpenCameraDevice(nullptr, nullptr));
}

// The end of a file's stream rewinds and tells the owner; a zero duration seeks to the start.
TEST_F(ReaderPathTest, TheEndOfTheStreamIsPostedAndSeekingWithoutDurationStaysAtTheStart)
{
    int context = 1;
    m_window->Forget();
    EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, MF_SOURCE_READERF_ENDOFSTREAM, 0, nullptr, &context));
    const std::vector<Notification> ended = m_window->Received(NotifyEndOfStream);
    ASSERT_EQ(1u, ended.size());
    EXPECT_EQ(0, ended[0].value);
    // Nothing reads: a failed status or a sound sample has nothing to go to.
    EXPECT_EQ(S_OK, m_object->OnReadSample(E_FAIL, 0, 0, 0, nullptr, &context));
    EXPECT_EQ(S_OK, m_object->OnReadSample(S_OK, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(S_OK, m_object->Seek(0, 500));
    EXPECT_EQ(S_OK, m_object->Seek(1, 500));
}

// The generated .wmv clip through Wine's source reader: it plays, its duration and height
// posted, its frames paced and their time posted. (Wine 8's source resolver never returns for
// the generated .avi and .mpg clips: measured, so they are not opened here.)
TEST_F(ReaderPathTest, AClipPlaysThroughWinesSourceReader)
{
    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->OpenMediaFile(Media(L"clip.wmv")));
    EXPECT_EQ(1u, m_window->Received(NotifyPlaying).size());
    const std::vector<Notification> duration = m_window->Received(NotifyDuration);
    ASSERT_EQ(1u, duration.size());
    EXPECT_EQ(L"00:00:03", std::wstring(reinterpret_cast<const wchar_t*>(duration[0].value)));
    const std::vector<Notification> height = m_window->Received(NotifyVideoHeight);
    ASSERT_EQ(1u, height.size());
    EXPECT_EQ(L"240p", std::wstring(reinterpret_cast<const wchar_t*>(height[0].value)));
    Testing::PumpMessagesFor(1500);
    const std::vector<Notification> positions = m_window->Received(NotifyPlaybackPosition);
    ASSERT_FALSE(positions.empty());
    // Wine's reader hands some frames out of their order: the positions are checked as a set.
    const auto [lowest, highest] = std::minmax_element(
        positions.begin(), positions.end(), [](const Notification& a, const Notification& b) { return a.value < b.value; });
    EXPECT_EQ(0, lowest->value);
    EXPECT_GT(highest->value, 100);
    EXPECT_LE(highest->value, 1000);
    EXPECT_FALSE(m_window->Received(NotifyPlaybackTime).empty());
    EXPECT_EQ(S_OK, m_object->CloseCamera());
}

// The MP4 recording of the reader path through the writer seam: H.264 at the recording size,
// the sound in the AAC type of the reader's channels and rate, written from its first sample.
TEST_F(ReaderPathTest, TheMp4RecordingWritesH264AtTheRecordingSize)
{
    ASSERT_EQ(S_OK, m_object->SetFrameSize(1600, 900));
    Testing::TemporaryFolder folder;
    ComPtr<IMFMediaSource> tone;
    ASSERT_EQ(S_OK, m_audioPlatform.CreateAudioSource(L"{tone}", &tone));
    m_window->Forget();
    ASSERT_EQ(S_OK, m_object->StartReaderRecording(tone.Get(), folder.Path(), 1));
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStarted).size());
    Testing::PumpMessagesFor(300);
    EXPECT_EQ(S_OK, m_object->StopReaderRecording());
    EXPECT_EQ(1u, m_window->Received(NotifyRecordingStopped).size());

    const std::vector<ComPtr<FakeSinkWriter>> writers = m_media.Writers();
    ASSERT_EQ(1u, writers.size());
    FakeSinkWriter& writer = *writers[0].Get();
    EXPECT_EQ(1, writer.Count("Finalize"));
    EXPECT_EQ(0, writer.CallsAfterFinalize());
    const std::vector<FakeSinkWriter::Stream> streams = writer.Streams();
    ASSERT_EQ(2u, streams.size());
    GUID subtype{};
    streams[0].type->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(MFVideoFormat_H264, subtype);
    UINT32 width = 0;
    UINT32 height = 0;
    MFGetAttributeSize(streams[0].type.Get(), MF_MT_FRAME_SIZE, &width, &height);
    EXPECT_EQ(1600u, width);
    EXPECT_EQ(900u, height);
    EXPECT_EQ(1600u * 900u * 30u / 2u, MFGetAttributeUINT32(streams[0].type.Get(), MF_MT_AVG_BITRATE, 0));
    streams[1].type->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(MFAudioFormat_AAC, subtype);
    EXPECT_EQ(2u, MFGetAttributeUINT32(streams[1].type.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0));
    EXPECT_EQ(48000u, MFGetAttributeUINT32(streams[1].type.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
    streams[1].input->GetGUID(MF_MT_SUBTYPE, &subtype);
    EXPECT_EQ(MFAudioFormat_PCM, subtype);
    std::vector<LONGLONG> times;
    for (const FakeSinkWriter::Sample& sample : writer.Samples()) {
        EXPECT_EQ(1u, sample.stream);
        times.push_back(sample.time);
    }
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(0, times.front());
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

} // namespace
} // namespace QuillmarkTest
