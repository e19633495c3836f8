// The preview pane on the program's camera list with virtual cameras registered in the test
// prefix: the camera and format it chooses at start, and what a removal of its camera does.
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
#include "testing/SettingsKeySnapshot.h"

namespace QuillmarkTest {
namespace {

using Quillmark::ComPtr;
using Quillmark::CaptureFixtures::ScopedVirtualCamera;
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

} // namespace
} // namespace QuillmarkTest
