// The live camera object on a real window with virtual cameras: the picture, the camera's
// brightness, focus and power-line frequency, hardware zoom through the extension unit, and the
// frames it refuses to draw.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <dshow.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include "canvas/tests/DrawDeviceTestSupport.h"
#include "capture/DShowPreview.h"
#include "capture/DeviceEnumeratorImpl.h"
#include "capture/tests/CanvasObjectProbe.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FreshCameraList.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "capture/tests/fixtures/TestPicture.h"

namespace QuillmarkTest {
namespace {

using Quillmark::CPreviewProbe;
using Quillmark::DShowPreview;
using namespace Quillmark::CaptureFixtures;

// The camera list keeps its monikers until the process ends: COM stays up past each test.
const auto* const g_com = ::testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::ComEnvironment);
const auto* const g_cameraList = Quillmark::CaptureTests::AddFreshCameraList();

std::wstring CameraPath(const wchar_t* vendorAndProduct, int serial)
{
    return std::wstring(L"\\\\?\\usb#") + vendorAndProduct + L"&mi_00#7&" + std::to_wstring(serial) +
           L"&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

// The index of the listed camera with that friendly name, or -1.
int CameraIndex(const wchar_t* name)
{
    IDeviceEnumerator* list = Quillmark::DeviceEnumeratorImpl::GetInstance();
    for (int i = 0; i < list->GetDeviceCount(true); ++i) {
        ComPtr<IDeviceInfo> device;
        if (SUCCEEDED(list->GetDevice(i, true, &device)) && device->GetFriendlyName() == name) {
            return i;
        }
    }
    return -1;
}

// A live camera object on a 640 x 360 window that is also its owner, over a black page; the
// decompressor is registered, the cameras each test registers before its first list query.
class LiveCameraTest : public ComFixture {
protected:
    void SetUp() override
    {
        ComFixture::SetUp();
        m_decompressor.emplace();
        ASSERT_EQ(S_OK, m_decompressor->Result());
        LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_window = std::make_unique<CanvasWindow>(640, 360);
        Testing::PumpMessagesFor(200);
        ASSERT_EQ(S_OK, DShowPreview::CreateInstance(m_window->Handle(), m_window->Handle(), &m_camera));
        m_window->PaintThrough(&Canvas());
        const D2D1_COLOR_F black = D2D1::ColorF(0, 1.0f);
        m_camera->SetActive(true, &black, false);
        ClearVirtualCameraLog();
    }

    void TearDown() override
    {
        m_window->PaintThrough(nullptr);
        if (m_camera) {
            m_camera->CloseCamera();
            m_camera->ReleaseCallbacks();
            m_camera = nullptr;
        }
        m_window.reset();
        m_decompressor.reset();
        ComFixture::TearDown();
    }

    DrawDevice& Canvas() { return CPreviewProbe::Canvas(*m_camera.Get()); }

    // The frame number the window shows, read from the blocks at the top of the video rectangle.
    std::uint32_t ShownFrameNumber(const Testing::Screenshot& shot)
    {
        // The canvas lays out in device-independent pixels, the window's pixels at 96 DPI.
        const D2D1_RECT_F video = Probe::VideoRect(Canvas());
        const float scale = (video.right - video.left) / 640.0f;
        std::uint32_t number = 0;
        for (int bit = 0; bit < kNumberBits; ++bit) {
            const int x = static_cast<int>(video.left + (bit * kNumberBlockSize + kNumberBlockSize / 2) * scale);
            const int y = static_cast<int>(video.top + kNumberBlockSize / 2 * scale);
            const std::uint32_t rgb = shot.Pixel(x, y);
            const int level = static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
            number = (number << 1) | (level >= 128 ? 1u : 0u);
        }
        return number;
    }

    std::unique_ptr<CanvasWindow> m_window;
    ComPtr<DShowPreview> m_camera;
    std::optional<ScopedMjpegDecompressor> m_decompressor;
};

TEST_F(LiveCameraTest, ShowsTheCameraUprightAndLetterboxedUntilItCloses)
{
    const ScopedVirtualCamera camera(L"Camera", CameraPath(L"vid_3c4d&pid_f0ca", 1),
                                     {{kCapabilitiesProperty, L"MJPG 640x480 VIH"}});
    ASSERT_EQ(S_OK, camera.Result());
    m_window->Forget();
    ASSERT_EQ(S_OK, m_camera->OpenCamera(0, 0));
    const std::vector<Notification> opened = m_window->Received(NotifyDeviceOpened);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(1, opened[0].value);
    // The 4:3 picture in the 16:9 window: 480 wide in the middle, black on both sides.
    const D2D1_RECT_F video = Probe::VideoRect(Canvas());
    EXPECT_EQ(80, video.left);
    EXPECT_EQ(560, video.right);

    // The first frame, however late a busy machine brings it: the first bar's colour in place.
    const Quillmark::CaptureFixtures::Rgb firstBar = BarColour(0);
    Testing::PumpMessagesUntil([&] {
        return Testing::ColorNear((firstBar.r << 16) | (firstBar.g << 8) | firstBar.b,
                                  Testing::Screenshot::OfClientArea(m_window->Handle()).Pixel(110, 200), 24);
    });
    const Testing::Screenshot first = Testing::Screenshot::OfClientArea(m_window->Handle());
    first.SavePng(L"live-camera-first.png");
    ExpectColor(first, 40, 180, 0x000000);
    ExpectColor(first, 600, 180, 0x000000);
    // The bars in their order from the left, under the number strip: upright.
    for (int bar = 0; bar < kBarCount; ++bar) {
        const Quillmark::CaptureFixtures::Rgb colour = BarColour(bar);
        ExpectColor(first, 80 + bar * 60 + 30, 200, (colour.r << 16) | (colour.g << 8) | colour.b, 24);
    }
    const std::uint32_t firstNumber = ShownFrameNumber(first);

    // A later frame follows.
    Testing::Screenshot second;
    Testing::PumpMessagesUntil([&] {
        second = Testing::Screenshot::OfClientArea(m_window->Handle());
        return ShownFrameNumber(second) > firstNumber;
    });
    second.SavePng(L"live-camera-second.png");
    EXPECT_GT(ShownFrameNumber(second), firstNumber);

    m_window->Forget();
    ASSERT_EQ(S_OK, m_camera->CloseCamera());
    const std::vector<Notification> closed = m_window->Received(NotifyDeviceOpened);
    ASSERT_EQ(1u, closed.size());
    EXPECT_EQ(0, closed[0].value);
    // No frame after the close: the kept frame stays the last one drawn.
    UINT32 width = 0;
    UINT32 height = 0;
    const std::vector<uint32_t> last = Probe::KeptFrame(Canvas(), &width, &height);
    Testing::PumpMessagesFor(300);
    EXPECT_EQ(last, Probe::KeptFrame(Canvas(), &width, &height));
}

TEST_F(LiveCameraTest, BrightnessFollowsTheCamerasRangeAndShowsItsTip)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* range;
        const wchar_t* amplifier;
        int openedPercent; // -1: no NotifyBrightness
        int percent;
        const wchar_t* set; // what the camera logs, or null for nothing
        const wchar_t* tip; // null: no tip
    };
    const Case cases[] = {
        {L"Wide", L"-64,64,1,0", L"1", 50, 50, L"IAMVideoProcAmp::Set 0 0 2", L"Brightness\n0.0"},
        {L"Wide", L"-64,64,1,0", L"1", 50, 100, L"IAMVideoProcAmp::Set 0 64 2", L"Brightness\n3.0"},
        {L"Wide", L"-64,64,1,0", L"1", 50, 0, L"IAMVideoProcAmp::Set 0 -64 2", L"Brightness\n-3.0"},
        {L"Byte", L"0,255,1,200", L"1", 78, 99, L"IAMVideoProcAmp::Set 0 252 2", L"Brightness\n3.0"},
        // An empty range: the one value it has, and the middle of the tip's scale.
        {L"Empty", L"0,0,1,0", L"1", -1, 60, L"IAMVideoProcAmp::Set 0 0 2", L"Brightness\n0.0"},
        {L"NoAmplifier", L"-64,64,1,0", L"0", -1, 50, nullptr, nullptr},
    };
    // One camera of each name, all registered before the list is first read.
    std::vector<std::unique_ptr<ScopedVirtualCamera>> cameras;
    std::vector<std::wstring> names;
    for (const Case& c : cases) {
        if (std::find(names.begin(), names.end(), c.name) != names.end()) {
            continue;
        }
        names.emplace_back(c.name);
        cameras.push_back(std::make_unique<ScopedVirtualCamera>(
            c.name, CameraPath(L"vid_3c4d&pid_f0ca", 10 + static_cast<int>(names.size())),
            std::vector<CameraProperty>{{kCapabilitiesProperty, L"MJPG 320x240 VIH"},
                                        {kBrightnessRangeProperty, c.range},
                                        {kVideoProcAmpProperty, c.amplifier}}));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " at " << c.percent);
        const int index = CameraIndex(c.name);
        ASSERT_GE(index, 0);
        m_window->Forget();
        ClearVirtualCameraLog();
        ASSERT_EQ(S_OK, m_camera->OpenCamera(index, 0));
        const std::vector<Notification> brightness = m_window->Received(NotifyBrightness);
        if (c.openedPercent < 0) {
            EXPECT_TRUE(brightness.empty());
        } else {
            ASSERT_EQ(1u, brightness.size());
            EXPECT_EQ(c.openedPercent, brightness[0].value);
        }
        m_window->Forget();
        EXPECT_EQ(S_OK, m_camera->SetBrightness(c.percent));
        const std::wstring log = VirtualCameraLog();
        const std::vector<Notification> tips = m_window->Received(NotifyTip);
        if (c.set == nullptr) {
            EXPECT_EQ(std::wstring::npos, log.find(L"IAMVideoProcAmp::Set"));
            EXPECT_TRUE(tips.empty());
        } else {
            EXPECT_NE(std::wstring::npos, log.find(std::wstring(c.name) + L": " + c.set)) << std::string(log.begin(), log.end());
            ASSERT_EQ(1u, tips.size());
            EXPECT_EQ(c.tip, tips[0].tip);
            EXPECT_EQ(229, CPreviewProbe::Tip(*m_camera.Get()).m_imageId);
            EXPECT_NE(std::wstring::npos, CPreviewProbe::Tip(*m_camera.Get()).m_imagePath.find(L"Resources\\tip_brightness.png"));
        }
        m_camera->CloseCamera();
    }
}

TEST_F(LiveCameraTest, PowerLineFrequencyAndAutofocusReachTheCamera)
{
    const ScopedVirtualCamera camera(L"Camera", CameraPath(L"vid_3c4d&pid_f0ca", 2),
                                     {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}, {kFocusRangeProperty, L"0,1023,1,300"}});
    ASSERT_EQ(S_OK, m_camera->OpenCamera(0, 0));
    ClearVirtualCameraLog();
    EXPECT_EQ(S_OK, m_camera->SetPowerLineFrequency(1));
    EXPECT_EQ(S_OK, m_camera->SetAutoFocus(true));
    EXPECT_EQ(S_OK, m_camera->SetAutoFocus(false));
    const std::wstring log = VirtualCameraLog();
    const std::vector<std::wstring> expected = {
        L"Camera: IAMVideoProcAmp::Set 13 1 2\n", L"Camera: IAMCameraControl::Get 6\n",
        L"Camera: IAMCameraControl::Set 6 300 2\n", L"Camera: IAMCameraControl::Set 6 300 1\n",
        L"Camera: IAMCameraControl::Get 6\n",       L"Camera: IAMCameraControl::Set 6 300 2\n",
        L"Camera: IAMCameraControl::Set 6 300 2\n"};
    std::size_t at = 0;
    for (const std::wstring& line : expected) {
        at = log.find(line, at);
        ASSERT_NE(std::wstring::npos, at) << std::string(line.begin(), line.end());
        at += line.size();
    }
    m_camera->CloseCamera();
    // Without a camera nothing is asked of one.
    EXPECT_EQ(S_OK, m_camera->SetPowerLineFrequency(2));
    EXPECT_EQ(S_OK, m_camera->SetAutoFocus(true));
    EXPECT_EQ(S_OK, m_camera->SetBrightness(50));
}

TEST_F(LiveCameraTest, HardwareZoomGoesToTheExtensionUnitOfAHardwareZoomCamera)
{
    const ScopedVirtualCamera zooming(L"Zooming", CameraPath(L"vid_3c4d&pid_f0ca", 3),
                                      {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    const ScopedVirtualCamera other(L"Other", CameraPath(L"vid_2e1a&pid_0102", 4),
                                    {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}});
    // No camera yet: the request fails, the tip is still shown.
    m_window->Forget();
    EXPECT_EQ(S_OK, m_camera->ZoomIn(true));
    EXPECT_NE(0u, Probe::ZoomInTimer(Canvas()));
    m_camera->ZoomIn(false);

    ASSERT_EQ(S_OK, m_camera->OpenCamera(CameraIndex(L"Other"), 0));
    EXPECT_FALSE(CPreviewProbe::HardwareZoom(*m_camera.Get()));
    ClearVirtualCameraLog();
    EXPECT_EQ(S_OK, m_camera->ZoomIn(true));
    EXPECT_NE(0u, Probe::ZoomInTimer(Canvas()));
    EXPECT_EQ(S_OK, m_camera->ZoomIn(false));
    EXPECT_EQ(std::wstring::npos, VirtualCameraLog().find(L"KsProperty"));

    ASSERT_EQ(S_OK, m_camera->OpenCamera(CameraIndex(L"Zooming"), 0));
    EXPECT_TRUE(CPreviewProbe::HardwareZoom(*m_camera.Get()));
    ClearVirtualCameraLog();
    m_window->Forget();
    // The one tip object travels by address: each post is read before the next press.
    std::vector<Notification> tips;
    for (const auto& press : std::vector<std::function<HRESULT()>>{[&] { return m_camera->ZoomIn(true); },
                                                                    [&] { return m_camera->ZoomIn(false); },
                                                                    [&] { return m_camera->ZoomOut(true); }}) {
        m_window->Forget();
        EXPECT_EQ(S_OK, press());
        const std::vector<Notification> posted = m_window->Received(NotifyTip);
        tips.insert(tips.end(), posted.begin(), posted.end());
    }
    EXPECT_EQ(0u, Probe::ZoomInTimer(Canvas()));
    const std::wstring unit = L"Zooming: IKsControl::KsProperty {63610682-5070-49AB-B8CC-B3855E8D221D} ";
    const std::wstring expected = unit + L"19 0x10000002 node 2 data A1000001\n" + unit +
                                  L"20 0x10000002 node 2 data 01000000\n" + unit +
                                  L"19 0x10000002 node 2 data A1000001\n" + unit +
                                  L"20 0x10000002 node 2 data 00000000\n" + unit +
                                  L"19 0x10000002 node 2 data A2000001\n" + unit +
                                  L"20 0x10000002 node 2 data 01000000\n";
    EXPECT_EQ(expected, VirtualCameraLog());
    ASSERT_EQ(3u, tips.size());
    EXPECT_EQ(L"Zoom\nZoom In", tips[0].tip);
    EXPECT_EQ(L"Zoom\nZoom In", tips[1].tip);
    EXPECT_EQ(L"Zoom\nZoom Out", tips[2].tip);
    EXPECT_EQ(240, CPreviewProbe::Tip(*m_camera.Get()).m_imageId);

    // The flag outlives the live camera's close: the zoom buttons still address the unit, which
    // is gone (-1); the base close clears it.
    ASSERT_EQ(S_OK, m_camera->CloseCamera());
    EXPECT_TRUE(CPreviewProbe::HardwareZoom(*m_camera.Get()));
    ClearVirtualCameraLog();
    m_window->Forget();
    EXPECT_EQ(-1, m_camera->ZoomIn(true));
    // Only the tip shows: no request reaches a camera, and the canvas does not zoom.
    const std::vector<Notification> tipOnly = m_window->Received(NotifyTip);
    ASSERT_EQ(1u, tipOnly.size());
    EXPECT_EQ(L"Zoom\nZoom In", tipOnly[0].tip);
    EXPECT_EQ(239, CPreviewProbe::Tip(*m_camera.Get()).m_imageId);
    EXPECT_EQ(std::wstring::npos, VirtualCameraLog().find(L"KsProperty"));
    EXPECT_EQ(0u, Probe::ZoomInTimer(Canvas()));
    m_camera->CPreview::CloseCamera();
    EXPECT_FALSE(CPreviewProbe::HardwareZoom(*m_camera.Get()));
}

// Only 32-bit RGB frames that fill the format's size are drawn: another subtype, a short buffer
// or sound leave the canvas as it was.
TEST_F(LiveCameraTest, FramesThatAreNotWholeRgbAreNotDrawn)
{
    VIDEOINFOHEADER format = {};
    format.bmiHeader.biWidth = 64;
    format.bmiHeader.biHeight = 48;
    format.bmiHeader.biBitCount = 32;
    ASSERT_EQ(S_OK, m_camera->OnVideoFormat(MEDIASUBTYPE_RGB32, &format));
    std::vector<BYTE> frame(64 * 48 * 4, 0x40);
    ASSERT_EQ(S_OK, m_camera->OnSample(frame.data(), static_cast<long>(frame.size()), MEDIATYPE_Video,
                                       MEDIASUBTYPE_RGB32, 0.0));
    UINT32 width = 0;
    UINT32 height = 0;
    const std::vector<uint32_t> drawn = Probe::KeptFrame(Canvas(), &width, &height);
    ASSERT_EQ(64u, width);

    std::vector<BYTE> other(frame.size(), 0xC0);
    struct Case {
        const char* name;
        long length;
        GUID major;
        GUID subtype;
    };
    const Case cases[] = {
        {"YUY2", static_cast<long>(other.size()), MEDIATYPE_Video, MEDIASUBTYPE_YUY2},
        {"short", static_cast<long>(other.size()) - 4, MEDIATYPE_Video, MEDIASUBTYPE_RGB32},
        {"sound", static_cast<long>(other.size()), MEDIATYPE_Audio, MEDIASUBTYPE_RGB32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S_OK, m_camera->OnSample(other.data(), c.length, c.major, c.subtype, 0.0)) << c.name;
        EXPECT_EQ(drawn, Probe::KeptFrame(Canvas(), &width, &height)) << c.name;
    }
    // An inactive canvas object draws nothing either.
    m_camera->SetActive(false, nullptr, false);
    m_camera->OnSample(other.data(), static_cast<long>(other.size()), MEDIATYPE_Video, MEDIASUBTYPE_RGB32, 0.0);
    EXPECT_EQ(drawn, Probe::KeptFrame(Canvas(), &width, &height));
}

// An index past the list, and a camera whose preview cannot run: no open camera is reported,
// so the record button stays off.
TEST_F(LiveCameraTest, OpensThatFailReportNoCamera)
{
    const ScopedVirtualCamera failing(L"Failing", CameraPath(L"vid_3c4d&pid_f0ca", 5),
                                      {{kCapabilitiesProperty, L"MJPG 320x240 VIH"}, {kRunResultProperty, L"80004005"}});
    m_window->Forget();
    EXPECT_EQ(E_INVALIDARG, m_camera->OpenCamera(1, 0));
    EXPECT_EQ(E_FAIL, m_camera->OpenCamera(0, 0));
    EXPECT_TRUE(m_window->Received(NotifyDeviceOpened).empty());
    ComPtr<IVantrixCamCallback> callback;
    EXPECT_EQ(S_OK, m_camera->QueryInterface(__uuidof(IVantrixCamCallback), reinterpret_cast<void**>(&callback)));
}

} // namespace
} // namespace QuillmarkTest
