// The camera list on virtual cameras registered in the test prefix: the id test, the formats
// of a camera's capabilities, frame rates, and device changes told to listeners.
#include <windows.h>

#include <dshow.h>
#include <dbt.h>
#include <dvdmedia.h>

#include <gtest/gtest.h>

#include "capture/DeviceEnumeratorImpl.h"
#include "capture/DeviceInfoImpl.h"
#include "capture/DirectShowDefinitions.h"
#include "capture/MediaTypes.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FreshCameraList.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"

namespace Quillmark::CaptureTests {
namespace {

using CaptureFixtures::CameraProperty;
using CaptureFixtures::ScopedVirtualCamera;

// Registered during static initialization, before the tests run. Googletest sets environments up
// in the order of registration and tears them down in reverse.
const auto* const g_com = ::testing::AddGlobalTestEnvironment(new ComEnvironment);
const auto* const g_cameraList = Quillmark::CaptureTests::AddFreshCameraList();

// The reserved pair, spelt in lower case as Windows often hands it out.
const wchar_t kVirtualPath[] = L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&1a2b3c&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
// This pair is the first entry of the supported table, so the second camera passes the id test
// just as the reserved one does.
const wchar_t kSecondPath[] = L"\\\\?\\usb#vid_2e1a&pid_0101&mi_00#7&99&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
// No table entry has this vendor, so a camera with this path can be registered and still must not
// be listed.
const wchar_t kUnsupportedPath[] = L"\\\\?\\usb#vid_046d&pid_0825&mi_00#7&5&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

// Builds the device straight from the camera's moniker without going through the camera list, so
// format tests don't depend on the id test. Attach takes over the reference that Create returns
// and adds none of its own.
ComPtr<IDeviceInfo> DeviceOf(const ScopedVirtualCamera& camera)
{
    ComPtr<IDeviceInfo> device;
    device.Attach(DeviceInfoImpl::Create(camera.Moniker(), DeviceInfoImpl::Kind::Video));
    return device;
}

// Collects the format texts in index order, so one comparison checks both the content and the
// sorting. It uses EXPECT because the fatal ASSERT macros cannot be used in a function that
// returns a value.
std::vector<std::wstring> Descriptions(IDeviceInfo* device)
{
    std::vector<std::wstring> descriptions;
    for (int i = 0; i < device->GetFormatCount(); ++i) {
        ComPtr<IFormatInfo> format;
        EXPECT_EQ(S_OK, device->GetFormat(i, &format));
        descriptions.push_back(format->GetDescription());
    }
    return descriptions;
}

// Reads the interval, in units of 100 nanoseconds, through the header that formattype names.
// Anything but FORMAT_VideoInfo2 is read as a VIDEOINFOHEADER, so callers must pass a type with
// one of these two headers.
REFERENCE_TIME FrameInterval(const AM_MEDIA_TYPE& type)
{
    return type.formattype == FORMAT_VideoInfo2 ? reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame
                                                : reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
}

TEST(CameraListTest, ListsTheReservedPairUpperCasedWithItsName)
{
    // Both cameras are registered before the list is asked for its count, so the count of one
    // shows that the id test dropped the second.
    const ScopedVirtualCamera camera(L"Document Camera", kVirtualPath);
    const ScopedVirtualCamera unsupported(L"Web Camera", kUnsupportedPath);
    ASSERT_EQ(S_OK, camera.Result());
    ASSERT_EQ(S_OK, unsupported.Result());
    IDeviceEnumerator* list = DeviceEnumeratorImpl::GetInstance();
    ASSERT_EQ(1, list->GetDeviceCount(true));
    ComPtr<IDeviceInfo> device;
    ASSERT_EQ(S_OK, list->GetDevice(0, true, &device));
    EXPECT_EQ(L"Document Camera", device->GetFriendlyName());
    EXPECT_EQ(L"\\\\?\\USB#VID_3C4D&PID_F0CA&MI_00#7&1A2B3C&0&0000#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\GLOBAL",
              device->GetDevicePath());
    ComPtr<IMoniker> moniker;
    EXPECT_EQ(S_OK, device->GetMoniker(&moniker));
    EXPECT_EQ(4, device->GetFormatCount());

    // A raw pointer without a reference of its own, preset to a known value. A refused video index
    // must leave it as it was, while the refused audio index further down must set its pointer to
    // null.
    IDeviceInfo* untouched = device.Get();
    EXPECT_EQ(E_INVALIDARG, list->GetDevice(1, true, &untouched));
    EXPECT_EQ(E_INVALIDARG, list->GetDevice(-1, true, &untouched));
    EXPECT_EQ(device.Get(), untouched);
    EXPECT_EQ(0, list->GetDeviceCount(false));
    IDeviceInfo* audio = device.Get();
    EXPECT_EQ(E_INVALIDARG, list->GetDevice(0, false, &audio));
    EXPECT_EQ(nullptr, audio);
}

TEST(CameraListTest, WithoutCameraListsNothing)
{
    const ScopedVirtualCamera unsupported(L"Web Camera", kUnsupportedPath);
    IDeviceEnumerator* list = DeviceEnumeratorImpl::GetInstance();
    EXPECT_EQ(0, list->GetDeviceCount(true));
    ComPtr<IDeviceInfo> device;
    EXPECT_EQ(E_INVALIDARG, list->GetDevice(0, true, &device));
}

// Capabilities are read in their given order but listed by falling width, and the current index
// follows the last one kept. In the first case 1920 x 1080 is kept last and sorts to index 0; in
// the second 1280 x 720 is kept last and ends at index 1. YUY2 entries are dropped, and a VIH2
// entry that repeats the size just before it adds nothing.
TEST(CameraListTest, KeepsDistinctMjpgCapabilitiesWidestFirstWithTheLastKeptCurrent)
{
    struct Case {
        const wchar_t* capabilities;
        std::vector<std::wstring> descriptions;
        int currentIndex;
    };
    // In the third case the second 640 x 480 is dropped as a repeat, but the one after 320 x 240
    // is kept. It goes behind its equal and ahead of the narrower format, which makes the current
    // index 1.
    const Case cases[] = {
        {L"YUY2 640x480 VIH;MJPG 1280x720 VIH;MJPG 1280x720 VIH2;MJPG 1920x1080 VIH;MJPG 1920x1080 VIH2",
         {L"MJPG,1920 x 1080", L"MJPG,1280 x 720"}, 0},
        {L"YUY2 640x480 VIH;MJPG 1920x1080 VIH;MJPG 1920x1080 VIH2;MJPG 1280x720 VIH;MJPG 1280x720 VIH2",
         {L"MJPG,1920 x 1080", L"MJPG,1280 x 720"}, 1},
        // Equal headers in a row keep the first; the size again after another one is listed.
        {L"MJPG 640x480 VIH;MJPG 640x480 VIH;MJPG 320x240 VIH;MJPG 640x480 VIH",
         {L"MJPG,640 x 480", L"MJPG,640 x 480", L"MJPG,320 x 240"}, 1},
        // A format block shorter than its header is skipped, whichever header it claims.
        {L"MJPG 1280x720 VIH short;MJPG 640x480 VIH;MJPG 1920x1080 VIH2 short", {L"MJPG,640 x 480"}, 0},
        {L"MJPG 640x480 VIH;MJPG 640x360 VIH;MJPG 800x600 VIH",
         {L"MJPG,800 x 600", L"MJPG,640 x 480", L"MJPG,640 x 360"}, 0},
    };
    for (const Case& c : cases) {
        const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{CaptureFixtures::kCapabilitiesProperty, c.capabilities}});
        ASSERT_EQ(S_OK, camera.Result());
        const ComPtr<IDeviceInfo> device = DeviceOf(camera);
        EXPECT_EQ(c.descriptions, Descriptions(device.Get())) << std::string(c.capabilities, c.capabilities + wcslen(c.capabilities));
        EXPECT_EQ(c.currentIndex, device->GetCurrentFormatIndex());
    }
}

// With no formats the current index is still 0, which is not a valid index here, so a caller has
// to look at the format count or at the null media type.
TEST(CameraListTest, AYuy2OnlyCameraHasNoFormats)
{
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{CaptureFixtures::kCapabilitiesProperty, L"YUY2 640x480 VIH"}});
    const ComPtr<IDeviceInfo> device = DeviceOf(camera);
    EXPECT_EQ(0, device->GetFormatCount());
    EXPECT_EQ(0, device->GetCurrentFormatIndex());
    EXPECT_EQ(nullptr, device->GetCurrentMediaType());
    ComPtr<IFormatInfo> format;
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(0, &format));
    EXPECT_EQ(E_INVALIDARG, device->SetCurrentFormatIndex(0));
    EXPECT_EQ(L"Camera", device->GetFriendlyName());
}

// Rates are 10,000,000 divided by the interval, cut to a whole number: 333333 gives 30, and 666667
// gives 14 because the quotient lies just below 15. The interval of 0 keeps its place at index 2
// but yields no rate. Both header kinds run through the same checks.
TEST(CameraListTest, FrameRatesComeFromTheIntervalsAndRefuseIntervalsOfZero)
{
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath,
                                     {{CaptureFixtures::kCapabilitiesProperty, L"MJPG 1280x720 VIH;MJPG 640x480 VIH2"},
                                      {CaptureFixtures::kFrameIntervalsProperty, L"333333,666667,0"}});
    const ComPtr<IDeviceInfo> device = DeviceOf(camera);
    ASSERT_EQ(2, device->GetFormatCount());
    for (int index = 0; index < 2; ++index) {
        ComPtr<IFormatInfo> format;
        ASSERT_EQ(S_OK, device->GetFormat(index, &format));
        // No interval gives -7, so finding it again after the refused calls proves that they left
        // the output alone.
        int rate = -7;
        EXPECT_EQ(S_OK, format->GetFrameRate(0, &rate));
        EXPECT_EQ(30, rate);
        EXPECT_EQ(S_OK, format->GetFrameRate(1, &rate));
        EXPECT_EQ(14, rate);
        rate = -7;
        for (int bad : {2, 3, -1}) {
            EXPECT_EQ(E_INVALIDARG, format->GetFrameRate(bad, &rate)) << bad;
        }
        EXPECT_EQ(-7, rate);

        // GetCurrentMediaType answers for the device's current format, so this format has to be
        // selected before its chosen rate can show up in the type.
        ASSERT_EQ(S_OK, device->SetCurrentFormatIndex(index));
        EXPECT_EQ(S_OK, format->SetFrameRateIndex(1));
        EXPECT_EQ(1, format->GetCurrentFrameRateIndex());
        for (int bad : {3, -1}) {
            EXPECT_EQ(E_INVALIDARG, format->SetFrameRateIndex(bad));
        }
        EXPECT_EQ(1, format->GetCurrentFrameRateIndex());
        const UniqueMediaType current(device->GetCurrentMediaType());
        ASSERT_NE(nullptr, current);
        EXPECT_EQ(index == 0 ? FORMAT_VideoInfo : FORMAT_VideoInfo2, current->formattype);
        // Index 1 selects the second interval, and the type must carry its exact 666667, not a
        // value worked back from the rounded rate of 14.
        EXPECT_EQ(666667, FrameInterval(*current));
    }
    // Index 2 is one past the two formats. The refusal must keep the 1 set in the loop's last
    // round.
    EXPECT_EQ(E_INVALIDARG, device->SetCurrentFormatIndex(2));
    EXPECT_EQ(1, device->GetCurrentFormatIndex());
}

// The failed query costs the camera its rates but not its formats: all four are still listed, and
// rate index 0 is refused for both reading and choosing.
TEST(CameraListTest, AFailedRateQueryLeavesAFormatWithoutRates)
{
    const ScopedVirtualCamera camera(L"Camera", kVirtualPath, {{CaptureFixtures::kFrameIntervalsProperty, L"fail"}});
    const ComPtr<IDeviceInfo> device = DeviceOf(camera);
    ASSERT_EQ(4, device->GetFormatCount());
    ComPtr<IFormatInfo> format;
    ASSERT_EQ(S_OK, device->GetFormat(0, &format));
    int rate = 0;
    EXPECT_EQ(E_INVALIDARG, format->GetFrameRate(0, &rate));
    EXPECT_EQ(E_INVALIDARG, format->SetFrameRateIndex(0));
    // Until a rate is chosen the type carries the capability's own interval.
    const UniqueMediaType current(device->GetCurrentMediaType());
    EXPECT_EQ(333333, FrameInterval(*current));
}

// Records the listener calls.
class RecordingListener final : public IDeviceChangeListener {
public:
    struct Call {
        int index;
        int change;
        // Holds a reference, so a removed device stays alive and can still be compared after the
        // list has dropped it.
        ComPtr<IDeviceInfo> device;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is plain and Release deletes nothing: the listeners are local variables of the
    // test, and the number serves to show which references the list holds.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_references); }
    HRESULT OnDeviceChange(int index, int change, IDeviceInfo* device) override
    {
        calls.push_back({index, change, device});
        return S_OK;
    }
    HRESULT OnDeviceNotify(int, int, IDeviceInfo*) override { return S_OK; }

    LONG References() const { return m_references; }
    std::vector<Call> calls;

private:
    // Starts at one for the test's own hold, so one registration makes it 2 and a listener that is
    // fully removed is back at 1.
    LONG m_references = 1;
};

// Builds a broadcast that names an interface class but no device. The size covers the whole
// structure; the test shortens it later to show that a cut header is ignored.
DEV_BROADCAST_DEVICEINTERFACE_W InterfaceHeader(const GUID& classGuid)
{
    DEV_BROADCAST_DEVICEINTERFACE_W header = {};
    header.dbcc_size = sizeof(header);
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header.dbcc_classguid = classGuid;
    return header;
}

// The header comes in by value, so the list gets a pointer to this call's own copy, which is valid
// until the call returns.
HRESULT Change(WPARAM event, DEV_BROADCAST_DEVICEINTERFACE_W header)
{
    return DeviceEnumeratorImpl::GetInstance()->OnDeviceChange(event, reinterpret_cast<DEV_BROADCAST_HDR*>(&header));
}

TEST(CameraListTest, DeviceChangesReportTheLastChangeAndKeepTheDevicesStillPresent)
{
    IDeviceEnumerator* list = DeviceEnumeratorImpl::GetInstance();
    const ScopedVirtualCamera first(L"First", kVirtualPath,
                                    {{CaptureFixtures::kFrameIntervalsProperty, L"333333,666667"}});
    ASSERT_EQ(1, list->GetDeviceCount(true));
    ComPtr<IDeviceInfo> firstDevice;
    ASSERT_EQ(S_OK, list->GetDevice(0, true, &firstDevice));
    // Format, rate and user data are set before any change is announced, so that a device rebuilt
    // by the refresh would show up as lost settings as well as a different pointer.
    ASSERT_EQ(S_OK, firstDevice->SetCurrentFormatIndex(2));
    ComPtr<IFormatInfo> firstFormat;
    ASSERT_EQ(S_OK, firstDevice->GetFormat(2, &firstFormat));
    ASSERT_EQ(S_OK, firstFormat->SetFrameRateIndex(1));
    firstDevice->SetUserData(2);

    RecordingListener listener;
    ASSERT_EQ(S_OK, list->AddDeviceChangeListener(&listener));
    EXPECT_EQ(2, listener.References());
    ComPtr<IDeviceInfo> secondDevice;
    {
        // The inner scope unregisters the second camera at its closing brace, so the camera is
        // already gone when the removal is announced below.
        const ScopedVirtualCamera second(L"Second", kSecondPath);
        // The broadcast doesn't say which camera came, so the index and device reported to the
        // listener have to come from reading the cameras again. S_FALSE marks a broadcast the list
        // acted on; the ignored ones further down get S_OK.
        EXPECT_EQ(S_FALSE, Change(DBT_DEVICEARRIVAL, InterfaceHeader(KsCategoryVideo)));
        ASSERT_EQ(1u, listener.calls.size());
        EXPECT_EQ(1, listener.calls[0].index);
        EXPECT_EQ(1, listener.calls[0].change);
        ASSERT_NE(nullptr, listener.calls[0].device);
        EXPECT_EQ(L"Second", listener.calls[0].device->GetFriendlyName());
        secondDevice = listener.calls[0].device;
        ASSERT_EQ(2, list->GetDeviceCount(true));
        ComPtr<IDeviceInfo> kept;
        ASSERT_EQ(S_OK, list->GetDevice(0, true, &kept));
        EXPECT_EQ(firstDevice.Get(), kept.Get());
        EXPECT_EQ(2, kept->GetCurrentFormatIndex());
        EXPECT_EQ(1, firstFormat->GetCurrentFrameRateIndex());
        EXPECT_EQ(2, kept->GetUserData());
    }
    EXPECT_EQ(S_FALSE, Change(DBT_DEVICEREMOVECOMPLETE, InterfaceHeader(KsCategoryVideo)));
    ASSERT_EQ(2u, listener.calls.size());
    // The index is the place the device had before it left: the list now has one entry, yet 1 is
    // reported, together with the same object that the arrival handed out.
    EXPECT_EQ(1, listener.calls[1].index);
    EXPECT_EQ(2, listener.calls[1].change);
    EXPECT_EQ(secondDevice.Get(), listener.calls[1].device.Get());
    ASSERT_EQ(1, list->GetDeviceCount(true));
    ComPtr<IDeviceInfo> kept;
    ASSERT_EQ(S_OK, list->GetDevice(0, true, &kept));
    EXPECT_EQ(firstDevice.Get(), kept.Get());

    {
        const ScopedVirtualCamera unsupported(L"Web Camera", kUnsupportedPath);
        EXPECT_EQ(S_FALSE, Change(DBT_DEVICEARRIVAL, InterfaceHeader(KsCategoryVideo)));
    }
    // An arrival that changes nothing in the list still reaches the listener, with index 0, change
    // 0 and a null device. Listeners therefore must check the change or the device before using
    // the index.
    ASSERT_EQ(3u, listener.calls.size());
    EXPECT_EQ(0, listener.calls[2].index);
    EXPECT_EQ(0, listener.calls[2].change);
    EXPECT_EQ(nullptr, listener.calls[2].device);

    // Audio interfaces, other events, device nodes and broadcasts without a header call
    // nobody.
    const GUID ksCategoryAudio = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
    EXPECT_EQ(S_OK, Change(DBT_DEVICEARRIVAL, InterfaceHeader(ksCategoryAudio)));
    EXPECT_EQ(S_OK, Change(DBT_DEVICEQUERYREMOVE, InterfaceHeader(KsCategoryVideo)));
    DEV_BROADCAST_DEVICEINTERFACE_W node = InterfaceHeader(KsCategoryVideo);
    node.dbcc_devicetype = DBT_DEVTYP_DEVNODE;
    EXPECT_EQ(S_OK, Change(DBT_DEVICEARRIVAL, node));
    DEV_BROADCAST_DEVICEINTERFACE_W cut = InterfaceHeader(KsCategoryVideo);
    // This size ends before the class GUID, so the header can't be matched to a category even
    // though the memory behind it is filled in.
    cut.dbcc_size = sizeof(DEV_BROADCAST_HDR);
    EXPECT_EQ(S_OK, Change(DBT_DEVICEARRIVAL, cut));
    EXPECT_EQ(S_OK, list->OnDeviceChange(DBT_DEVNODES_CHANGED, nullptr));
    EXPECT_EQ(3u, listener.calls.size());

    // A listener added twice is told twice; a stranger cannot be removed.
    ASSERT_EQ(S_OK, list->AddDeviceChangeListener(&listener));
    // No supported camera came or went, but the listener is told once per registration, which
    // takes the calls from 3 to 5.
    Change(DBT_DEVICEARRIVAL, InterfaceHeader(KsCategoryVideo));
    EXPECT_EQ(5u, listener.calls.size());
    RecordingListener stranger;
    EXPECT_EQ(E_INVALIDARG, list->RemoveDeviceChangeListener(&stranger));
    EXPECT_EQ(E_INVALIDARG, list->AddDeviceChangeListener(nullptr));
    // One removal takes out one registration. Two succeed, the third finds none left, and the
    // count falls from 3 back to the test's own 1, so the list no longer refers to the local
    // listener when it goes out of scope.
    EXPECT_EQ(S_OK, list->RemoveDeviceChangeListener(&listener));
    EXPECT_EQ(S_OK, list->RemoveDeviceChangeListener(&listener));
    EXPECT_EQ(E_INVALIDARG, list->RemoveDeviceChangeListener(&listener));
    EXPECT_EQ(1, listener.References());
}

} // namespace
} // namespace Quillmark::CaptureTests
