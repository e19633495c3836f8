// The preview pane on the program's camera list with virtual cameras registered in the test
// prefix: the camera and format it chooses at start, what a removal of its camera does, and what
// opening and closing the program's live camera at changes of mode leaves behind.
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <dbt.h>

#include <gtest/gtest.h>

#include "capture/DeviceEnumeratorImpl.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "common/SettingsStore.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "testing/MessagePump.h"
#include "testing/ProcessCounts.h"
#include "testing/SettingsKeySnapshot.h"

namespace QuillmarkTest {
namespace {

using Quillmark::ComPtr;
using Quillmark::CaptureFixtures::ScopedMjpegDecompressor;
using Quillmark::CaptureFixtures::ScopedVirtualCamera;
using Quillmark::Testing::ProcessCounts;
using Strings = std::vector<std::string>;

// Two supported cameras (ids of the supported list), as Windows spells their paths.
const wchar_t kFirstPath[] =
    L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&1a2b3c&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
const wchar_t kSecondPath[] =
    L"\\\\?\\usb#vid_2e1a&pid_0101&mi_00#7&99&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

std::string PathOf(IDeviceEnumerator* cameras, int index)
{
    ComPtr<IDeviceInfo> device;
    return SUCCEEDED(cameras->GetDevice(index, true, &device)) ? Narrow(device->GetDevicePath()) : "none";
}

TEST(WindowPreviewCameraListTest, TheFirstCameraOpensWithItsFullHdFormatAndItsRemovalOpensTheNext)
{
    Quillmark::Testing::SettingsKeySnapshot settings;
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
    const std::wstring formats = L"MJPG 1280x720 VIH;MJPG 1920x1080 VIH;MJPG 640x480 VIH;MJPG 1920x1080 VIH2";
    auto first = std::make_unique<ScopedVirtualCamera>(
        L"Document Camera", kFirstPath,
        std::vector<Quillmark::CaptureFixtures::CameraProperty>{{Quillmark::CaptureFixtures::kCapabilitiesProperty,
                                                                 formats}});
    auto second = std::make_unique<ScopedVirtualCamera>(
        L"Second Camera", kSecondPath,
        std::vector<Quillmark::CaptureFixtures::CameraProperty>{{Quillmark::CaptureFixtures::kCapabilitiesProperty,
                                                                 formats}});
    ASSERT_EQ(S_OK, first->Result());
    ASSERT_EQ(S_OK, second->Result());

    FakeCapture capture;
    IDeviceEnumerator* cameras = Quillmark::DeviceEnumeratorImpl::GetInstance();
    capture.enumerator = cameras;
    {
        PreviewWindows windows(capture);
        ASSERT_EQ(2, cameras->GetDeviceCount(true));
        ComPtr<IDeviceInfo> chosen;
        ASSERT_EQ(S_OK, cameras->GetDevice(0, true, &chosen));
        ComPtr<IFormatInfo> format;
        ASSERT_EQ(S_OK, chosen->GetFormat(chosen->GetCurrentFormatIndex(), &format));
        EXPECT_EQ(L"MJPG,1920 x 1080", format->GetDescription());

        windows.Create();
        const std::string firstListed = PathOf(cameras, 0);
        const std::string secondListed = PathOf(cameras, 1);
        EXPECT_EQ(1u, capture.journal.With("live.OpenCamera 0 0 " + firstListed + " creating-thread").size());

        // The first listed camera goes; the list learns of it from the window's message.
        capture.journal.Clear();
        (firstListed.find("VID_3C4D") != std::string::npos ? first : second).reset();
        DEV_BROADCAST_DEVICEINTERFACE_W header{};
        header.dbcc_size = sizeof(header);
        header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        header.dbcc_classguid = {0x6994ad05, 0x93ef, 0x11d0, {0xa3, 0xcc, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};
        windows.Send(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(1, cameras->GetDeviceCount(true));
        EXPECT_EQ((Strings{"live.CloseCamera", "live.SetAudioDevice ", "live.OpenCamera 0 0 " + secondListed,
                           "live.SetPowerLineFrequency 0"}),
                  CanvasCalls(capture.journal));
        EXPECT_EQ(0, Quillmark::WindowPreviewProbe::VideoDeviceIndex(windows.Pane()));
    }
}

// How many times the virtual cameras of this process were started running.
size_t CameraRuns()
{
    const std::wstring log = Quillmark::CaptureFixtures::VirtualCameraLog();
    const std::wstring run = L"IMediaFilter::Run";
    size_t runs = 0;
    for (size_t at = log.find(run); at != std::wstring::npos; at = log.find(run, at + run.size())) {
        ++runs;
    }
    return runs;
}

// A hundred changes of mode from the live view to the board or the player and back, through the
// pane's camera switch, with the program's live camera on a virtual camera through Wine's capture
// graph: each closes the camera and opens it again, and the process's handles and threads end
// where they were after the first (a worker of Wine's thread pool comes and goes at its own time).
TEST(WindowPreviewCameraListTest, OpeningAndClosingTheCameraAtChangesOfModeLeavesNothingBehind)
{
    constexpr int kRounds = 100;
    Quillmark::Testing::SettingsKeySnapshot settings;
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
    const ScopedMjpegDecompressor decompressor;
    ASSERT_EQ(S_OK, decompressor.Result());
    const ScopedVirtualCamera camera(
        L"Document Camera", kFirstPath,
        std::vector<Quillmark::CaptureFixtures::CameraProperty>{
            {Quillmark::CaptureFixtures::kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    ASSERT_EQ(S_OK, camera.Result());
    FakeCapture capture;
    capture.enumerator = Quillmark::DeviceEnumeratorImpl::GetInstance();
    capture.behaviour.programLiveCamera = true;
    PreviewWindows windows(capture);
    windows.Create();
    const auto awayAndBack = [&](int round) {
        windows.Preview()->SetMode(round % 2 == 0 ? Quillmark::UiModeDrawing : Quillmark::UiModePlayback);
        Quillmark::WindowPreviewProbe::SettleCamera(windows.Pane());
        windows.Preview()->SetMode(Quillmark::UiModeLive);
        Quillmark::WindowPreviewProbe::SettleCamera(windows.Pane());
        Quillmark::Testing::PumpMessagesFor(10);
    };
    // The first round leaves what stays for the process's life: Wine's libraries and classes.
    awayAndBack(0);
    Quillmark::Testing::PumpMessagesFor(3000);
    const size_t runs = CameraRuns();
    const ProcessCounts before = Quillmark::Testing::CountProcessHandlesAndThreads();
    for (int round = 1; round <= kRounds; ++round) {
        awayAndBack(round);
    }
    EXPECT_EQ(runs + kRounds, CameraRuns());
    constexpr int kPoolWorker = 3;
    ProcessCounts after;
    Quillmark::Testing::PumpMessagesUntil(
        [&] {
            after = Quillmark::Testing::CountProcessHandlesAndThreads();
            return after.handles <= before.handles && after.threads <= before.threads;
        },
        20000);
    EXPECT_LE(after.handles, before.handles + kPoolWorker) << before.handles << " before";
    EXPECT_LE(after.threads, before.threads + kPoolWorker) << before.threads << " before";
}

} // namespace
} // namespace QuillmarkTest
