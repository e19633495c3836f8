// The audio capture endpoints: on a Core Audio enumerator of the test's own (order, names,
// notifications, a stand-in capture source reading the generated tone), under notifications
// that race with reads, and on Wine's own endpoints.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mmdeviceapi.h>
// After the property-store declarations above.
#include <functiondiscoverykeys_devpkey.h>

#include <gtest/gtest.h>

#include "capture/AudioEnumerator.h"
#include "common/RunningUnderWine.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FakeAudioEndpoints.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "framework/ComBase.h"

namespace Quillmark::CaptureTests {
namespace {

const auto* const g_media = ::testing::AddGlobalTestEnvironment(new MediaEnvironment);

// The friendly names, or with ids the endpoint ids, of the listed devices in order.
std::vector<std::wstring> Names(AudioEnumerator& list, bool ids = false)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < list.GetDeviceCount(); ++i) {
        std::shared_ptr<AudioDevice> device;
        EXPECT_EQ(S_OK, list.GetDevice(i, &device));
        names.push_back(ids ? device->GetEndpointId() : device->GetFriendlyName());
    }
    return names;
}

// Records every change; may read the list again from inside the call.
class ChangeRecorder final : public ComBase<QiList<IAudioChangeListener, QiListNil>> {
public:
    struct Change {
        int index;
        int change;
        int countSeen;
    };

    explicit ChangeRecorder(AudioEnumerator* list = nullptr) : m_list(list) {}

    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int deviceIndex, int change) override
    {
        changes.push_back({deviceIndex, change, m_list != nullptr ? m_list->GetDeviceCount() : -1});
        return S_OK;
    }

    std::vector<Change> changes;

private:
    AudioEnumerator* m_list;
};

TEST(AudioEnumeratorTest, DocumentCameraEndpointsComeFirstInReverseOrder)
{
    FakePlatform platform({{L"e1", L"Microphone Array"},
                           {L"e2", L"Document Camera"},
                           {L"e3", L"Line In"},
                           {L"e4", L"DocumentCamera 2"}});
    AudioEnumerator list(platform);
    EXPECT_EQ((std::vector<std::wstring>{L"DocumentCamera 2", L"Document Camera", L"Microphone Array", L"Line In"}),
              Names(list));
    EXPECT_EQ(1, platform.Enumerator().registrations.load());

    // Each endpoint's formats come from its source: the tone's PCM first.
    std::shared_ptr<AudioDevice> device;
    ASSERT_EQ(S_OK, list.GetDevice(0, &device));
    ASSERT_GE(device->GetFormatCount(), 1);
    const AudioFormat* format = nullptr;
    ASSERT_EQ(S_OK, device->GetFormat(0, &format));
    EXPECT_EQ(L"PCM", format->name);
    EXPECT_TRUE(format->type);
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(device->GetFormatCount(), &format));
    EXPECT_EQ(E_INVALIDARG, device->SetCurrentFormatIndex(device->GetFormatCount()));
    EXPECT_EQ(S_OK, device->SetCurrentFormatIndex(0));
    ComPtr<IMFMediaSource> source;
    EXPECT_EQ(S_OK, device->CreateMediaSource(&source));
    source->Shutdown();

    std::shared_ptr<AudioDevice> untouched = device;
    EXPECT_EQ(E_INVALIDARG, list.GetDevice(4, &untouched));
    EXPECT_EQ(E_INVALIDARG, list.GetDevice(-1, &untouched));
    EXPECT_EQ(device, untouched);
    EXPECT_EQ(E_INVALIDARG, list.GetDevice(0, nullptr));
}

TEST(AudioEnumeratorTest, NamesAreComparedUpperCasedWithoutBlanks)
{
    struct Case {
        const wchar_t* name;
        bool documentCamera;
    };
    const Case cases[] = {
        {L"document ca mera", true}, {L"USB DocumentCamera", true}, {L"Document Camera Mic", true},
        {L"Document-Camera", false}, {L"Microphone", false},         {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.documentCamera, IsDocumentCameraName(c.name)) << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST(AudioEnumeratorTest, StateChangesUpdateTheListAndTellTheListeners)
{
    FakePlatform platform({{L"e1", L"Microphone"}, {L"e2", L"Line In"}, {L"e3", L"Headset"}});
    platform.Enumerator().known[L"e9"] = {L"e9", L"Document Camera"};
    platform.Enumerator().known[L"e8"] = {L"e8", nullptr};
    platform.Enumerator().known[L"e7"] = {L"e7", L"Speakers", eRender};
    AudioEnumerator list(platform);
    const ComPtr<ChangeRecorder> first(new ChangeRecorder(&list));
    const ComPtr<ChangeRecorder> second(new ChangeRecorder());
    EXPECT_EQ(E_INVALIDARG, list.AddAudioChangeListener(nullptr));
    ASSERT_EQ(S_OK, list.AddAudioChangeListener(first.Get()));
    ASSERT_EQ(S_OK, list.AddAudioChangeListener(second.Get()));

    // A device handed out lives on after its endpoint goes.
    std::shared_ptr<AudioDevice> lineIn;
    ASSERT_EQ(S_OK, list.GetDevice(1, &lineIn));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e2", DEVICE_STATE_UNPLUGGED));
    EXPECT_EQ((std::vector<std::wstring>{L"Microphone", L"Headset"}), Names(list));
    EXPECT_EQ(L"Line In", lineIn->GetFriendlyName());

    // Arrivals go to the end whatever their name; one without a readable name has an empty one.
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e9", DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e8", DEVICE_STATE_ACTIVE));
    EXPECT_EQ((std::vector<std::wstring>{L"Microphone", L"Headset", L"Document Camera", L""}), Names(list));

    // Unknown ids, render endpoints, endpoints already listed, other states and the other
    // notifications change nothing.
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e7", DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e9", DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"nobody", DEVICE_STATE_NOTPRESENT));
    EXPECT_EQ(E_NOTFOUND, list.OnDeviceStateChanged(L"nobody", DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e1", 0x10));
    EXPECT_EQ(S_OK, list.OnDeviceAdded(L"e1"));
    EXPECT_EQ(S_OK, list.OnDeviceRemoved(L"e1"));
    EXPECT_EQ(S_OK, list.OnDefaultDeviceChanged(eCapture, eConsole, L"e1"));
    EXPECT_EQ(S_OK, list.OnPropertyValueChanged(L"e1", PKEY_Device_FriendlyName));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e3", DEVICE_STATE_DISABLED));
    EXPECT_EQ((std::vector<std::wstring>{L"Microphone", L"Document Camera", L""}), Names(list));

    // Listeners are called outside the list's lock: the first reads the count from its call.
    ASSERT_EQ(4u, first->changes.size());
    const int expected[][3] = {{1, 2, 2}, {2, 1, 3}, {3, 1, 4}, {1, 2, 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i][0], first->changes[i].index) << i;
        EXPECT_EQ(expected[i][1], first->changes[i].change) << i;
        EXPECT_EQ(expected[i][2], first->changes[i].countSeen) << i;
    }
    EXPECT_EQ(4u, second->changes.size());

    EXPECT_EQ(S_OK, list.RemoveAudioChangeListener(second.Get()));
    EXPECT_EQ(E_INVALIDARG, list.RemoveAudioChangeListener(second.Get()));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(L"e1", DEVICE_STATE_NOTPRESENT));
    EXPECT_EQ(4u, second->changes.size());
    EXPECT_EQ(5u, first->changes.size());
}

TEST(AudioEnumeratorTest, WithoutEndpointsTheListIsEmpty)
{
    FakePlatform platform({});
    AudioEnumerator list(platform);
    EXPECT_EQ(0, list.GetDeviceCount());
    std::shared_ptr<AudioDevice> device;
    EXPECT_EQ(E_INVALIDARG, list.GetDevice(0, &device));
    EXPECT_EQ(nullptr, device);
}

// Endpoints come and go on one thread while another reads the list, its devices and their
// formats and makes sources from them: 15 rounds, or 10 seconds of them with
// QUILLMARK_LONG_SWEEPS set.
TEST(AudioEnumeratorTest, NotificationsRacingWithReadsAndSourcesAreSafe)
{
    FakePlatform platform({{L"e1", L"Microphone"}, {L"e2", L"Document Camera"}, {L"e3", L"Line In"}});
    AudioEnumerator list(platform);
    const bool longRun = std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic<bool> done{false};
    std::thread notifications([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (int round = 0; longRun ? std::chrono::steady_clock::now() < end : round < 15; ++round) {
            for (const wchar_t* id : {L"e1", L"e2", L"e3"}) {
                list.OnDeviceStateChanged(id, DEVICE_STATE_UNPLUGGED);
                list.OnDeviceStateChanged(id, DEVICE_STATE_ACTIVE);
            }
        }
        done = true;
        CoUninitialize();
    });
    int reads = 0;
    while (!done) {
        for (int i = 0; i < list.GetDeviceCount(); ++i) {
            std::shared_ptr<AudioDevice> device;
            if (list.GetDevice(i, &device) != S_OK) {
                continue;
            }
            EXPECT_FALSE(device->GetFriendlyName().empty());
            for (int f = 0; f < device->GetFormatCount(); ++f) {
                const AudioFormat* format = nullptr;
                EXPECT_EQ(S_OK, device->GetFormat(f, &format));
                EXPECT_TRUE(format->type);
            }
            if (++reads % 16 == 0) {
                ComPtr<IMFMediaSource> source;
                if (SUCCEEDED(device->CreateMediaSource(&source))) {
                    source->Shutdown();
                }
            }
        }
    }
    notifications.join();
    EXPECT_EQ(3, list.GetDeviceCount());
    EXPECT_GT(reads, 0);
}

// Core Audio tells every client of render endpoints too. With the system's enumerator, a render
// endpoint that becomes active and the listed capture endpoint becoming active again leave the
// list as it was; once unplugged, the capture endpoint comes back once.
TEST(AudioEnumeratorTest, OnlyCaptureEndpointsNotListedYetJoinTheSystemsList)
{
    AudioEnumerator list(SystemAudioEndpointPlatform());
    ComPtr<IMMDeviceEnumerator> system;
    ASSERT_EQ(S_OK, CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, IID_PPV_ARGS(&system)));
    const auto endpointId = [&](EDataFlow flow) {
        ComPtr<IMMDevice> endpoint;
        LPWSTR id = nullptr;
        std::wstring text;
        if (SUCCEEDED(system->GetDefaultAudioEndpoint(flow, eConsole, &endpoint)) && SUCCEEDED(endpoint->GetId(&id))) {
            text = id;
        }
        CoTaskMemFree(id);
        return text;
    };
    const std::wstring speakers = endpointId(eRender);
    const std::wstring microphone = endpointId(eCapture);
    ASSERT_FALSE(speakers.empty());
    ASSERT_FALSE(microphone.empty());
    ASSERT_EQ(std::vector<std::wstring>{microphone}, Names(list, true));
    const ComPtr<ChangeRecorder> listener(new ChangeRecorder());
    ASSERT_EQ(S_OK, list.AddAudioChangeListener(listener.Get()));

    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(speakers.c_str(), DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(microphone.c_str(), DEVICE_STATE_ACTIVE));
    EXPECT_EQ(std::vector<std::wstring>{microphone}, Names(list, true));
    EXPECT_TRUE(listener->changes.empty());

    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(microphone.c_str(), DEVICE_STATE_UNPLUGGED));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(microphone.c_str(), DEVICE_STATE_ACTIVE));
    EXPECT_EQ(S_OK, list.OnDeviceStateChanged(microphone.c_str(), DEVICE_STATE_ACTIVE));
    EXPECT_EQ(std::vector<std::wstring>{microphone}, Names(list, true));
    ASSERT_EQ(2u, listener->changes.size());
    EXPECT_EQ(0, listener->changes[0].index);
    EXPECT_EQ(2, listener->changes[0].change);
    EXPECT_EQ(0, listener->changes[1].index);
    EXPECT_EQ(1, listener->changes[1].change);
}

// Wine's own endpoints: the harness's null ALSA device gives one; its capture source is never
// asked for (Wine would stop the process), so it has no formats.
TEST(AudioEnumeratorTest, WinesEndpointIsListedWithoutFormats)
{
    AudioEnumerator& list = AudioEnumerator::GetInstance();
    ASSERT_TRUE(RunningUnderWine());
    ASSERT_EQ(1, list.GetDeviceCount());
    std::shared_ptr<AudioDevice> device;
    ASSERT_EQ(S_OK, list.GetDevice(0, &device));
    EXPECT_FALSE(device->GetEndpointId().empty());
    EXPECT_EQ(0, device->GetFormatCount());
    ComPtr<IMFMediaSource> source;
    EXPECT_EQ(kNoAudioSourceUnderWine, device->CreateMediaSource(&source));
    EXPECT_FALSE(source);
}

} // namespace
} // namespace Quillmark::CaptureTests
