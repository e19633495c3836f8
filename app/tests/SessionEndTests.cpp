// The end of the user's session reaching the program: the application object with its preview
// pane on the capture library's own canvas objects, the live camera recording through fake
// sink writers and audio endpoints of the test's own.
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "app/ChildWindowTable.h"
#include "app/QuillmarkApplication.h"
#include "capture/DShowPreview.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/FakeAudioEndpoints.h"
#include "capture/tests/FakeSinkWriter.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/IWindowLayoutChild.h"
#include "panes/CanvasObjectAdapter.h"
#include "panes/WindowPreview.h"
#include "testing/MessagePump.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::AudioEnumerator;
using Quillmark::CaptureServices;
using Quillmark::ComPtr;
using Quillmark::DShowPreview;
using Quillmark::MediaPlatform;
using Quillmark::SharedObject;
using Quillmark::CaptureTests::FakeMediaPlatform;
using Quillmark::CaptureTests::FakePlatform;
using Quillmark::CaptureTests::FakeSinkWriter;

const auto* const g_media = ::testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::MediaEnvironment);

// The program's capture side, except that the live camera writes its recordings through the
// test's media platform.
class SeamedCapture final : public CaptureServices {
public:
    explicit SeamedCapture(MediaPlatform& media) : m_media(media) {}

    HRESULT CreateDrawingBoard(HWND window, HWND owner, ICanvasObject** object) override
    {
        return Program().CreateDrawingBoard(window, owner, object);
    }
    HRESULT CreatePlayer(HWND window, HWND owner, IFilePlayerObject** object) override
    {
        return Program().CreatePlayer(window, owner, object);
    }
    HRESULT CreateLiveCamera(HWND window, HWND owner, ILiveCameraObject** object) override
    {
        ComPtr<DShowPreview> live;
        HRESULT hr = DShowPreview::CreateInstance(window, owner, &live);
        if (SUCCEEDED(hr)) {
            live->SetMediaPlatform(m_media);
            hr = Quillmark::AdaptCanvasObject(live.Get(), object);
        }
        if (FAILED(hr) && live) {
            live->ReleaseCallbacks();
        }
        return hr;
    }
    IDeviceEnumerator* GetDeviceEnumerator() override { return Program().GetDeviceEnumerator(); }
    HRESULT AddAudioChangeListener(IAudioChangeListener* listener) override
    {
        return Program().AddAudioChangeListener(listener);
    }
    HRESULT RemoveAudioChangeListener(IAudioChangeListener* listener) override
    {
        return Program().RemoveAudioChangeListener(listener);
    }
    int GetAudioDeviceCount() override { return Program().GetAudioDeviceCount(); }
    HRESULT GetAudioDevice(int index, Quillmark::AudioDeviceChoices* device) override
    {
        return Program().GetAudioDevice(index, device);
    }
    HRESULT SetAudioFormatIndex(int device, int format) override { return Program().SetAudioFormatIndex(device, format); }

private:
    static CaptureServices& Program() { return Quillmark::ProgramCaptureServices(); }

    MediaPlatform& m_media;
};

class SeamedPreviewPane : public Quillmark::WindowPreview {
protected:
    explicit SeamedPreviewPane(CaptureServices* capture) : WindowPreview(capture) {}
};

// The application object with the preview pane as its one child; the pane is detached when the
// main window goes, as the layout detaches it in the program.
class SessionApplication : public Quillmark::QuillmarkApplication {
public:
    explicit SessionApplication(CaptureServices* capture) : m_capture(capture) {}

    HRESULT STDMETHODCALLTYPE Initialize() override
    {
        HRESULT hr = WindowApplication::Initialize();
        if (SUCCEEDED(hr)) {
            hr = SharedObject<SeamedPreviewPane>::Create(&m_previewHandler, m_capture);
        }
        if (SUCCEEDED(hr)) {
            hr = CreateChildWindow(&m_previewWindow, m_previewHandler.Get(),
                                   Quillmark::ChildWindowTable[Quillmark::PreviewIndex]);
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE OnDestroy() override
    {
        ComPtr<IWindowLayoutChild> pane;
        if (m_previewHandler &&
            SUCCEEDED(m_previewHandler->QueryInterface(__uuidof(IWindowLayoutChild), reinterpret_cast<void**>(&pane)))) {
            pane->Detach();
        }
        return QuillmarkApplication::OnDestroy();
    }

private:
    CaptureServices* m_capture;
};

// The program's end as its own message loop has it: the main window destroyed and the loop run
// until the quit it posts, then the application let go, all while the test's fakes that the
// program's objects call still exist; on an assertion's early return as well, where a program
// left running would call into fakes already gone.
class ProgramEnd {
public:
    ProgramEnd(IWindowApplication* application, HWND main) : m_application(application), m_main(main) {}
    ~ProgramEnd()
    {
        if (IsWindow(m_main)) {
            DestroyWindow(m_main);
            m_application->Run();
        }
    }
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

private:
    IWindowApplication* m_application;
    HWND m_main;
};

// WM_QUERYENDSESSION is answered yes; a session that goes on leaves the recording running; a
// session that ends has the recording's file finalised before the program answers, since the
// program may be ended at any time after that answer.
TEST(SessionEndTest, TheRecordingIsFinalisedBeforeTheProgramAnswersTheSessionsEnd)
{
    Quillmark::LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    Quillmark::Testing::SettingsKeySnapshot settings;
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());
    Quillmark::Testing::TemporaryFolder records;
    ASSERT_EQ(ERROR_SUCCESS, Quillmark::WriteRegistryString(Quillmark::Settings::kRecordPath.name, records.Path()));
    FakePlatform endpoints({});
    AudioEnumerator audio(endpoints);
    FakeMediaPlatform media(audio);
    SeamedCapture capture(media);

    ComPtr<IWindowApplication> application;
    ASSERT_EQ(S_OK, SharedObject<SessionApplication>::Create(&application, &capture));
    ComPtr<IWindow> mainWindow;
    application->GetMainWindow(&mainWindow);
    HWND main = nullptr;
    mainWindow->GetWindowHandle(&main);
    const ProgramEnd end(application.Get(), main);
    // The record button, as the bottom bar sends it, until a recording runs: the pane records
    // once it has its live camera, laid out at its first paint.
    const auto record = [&](WORD start) { SendMessageW(main, WM_COMMAND, MAKEWPARAM(Quillmark::CmdRecord, start), 0); };
    const auto running = [&]() -> ComPtr<FakeSinkWriter> {
        const std::vector<ComPtr<FakeSinkWriter>> writers = media.Writers();
        return !writers.empty() && writers.back()->Count("BeginWriting") == 1 ? writers.back() : nullptr;
    };
    // The camera's graph starts on the pane's start-up thread: seconds on a busy machine.
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil(
        [&] {
            record(1);
            return running() != nullptr;
        },
        30000));
    const ComPtr<FakeSinkWriter> recorded = running();
    FakeSinkWriter& writer = *recorded.Get();
    const size_t writers = media.Writers().size();

    EXPECT_EQ(TRUE, SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_EQ(0, SendMessageW(main, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF));
    EXPECT_EQ(0, writer.Count("Finalize"));
    EXPECT_EQ(0, SendMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));
    EXPECT_EQ(1, writer.Count("Finalize"));

    // Nothing reaches the writer afterwards, a stop included.
    record(0);
    Quillmark::Testing::PumpMessagesFor(100);
    EXPECT_EQ(0, writer.CallsAfterFinalize());
    EXPECT_EQ(writers, media.Writers().size());
}

} // namespace
} // namespace QuillmarkTest
