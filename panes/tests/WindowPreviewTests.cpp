// The preview pane on real windows under the tests' canvas objects and camera list: settings,
// start-up, modes and the question before them, commands, device and audio changes, power
// events, shut-down during start-up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <dbt.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "common/AppDirectory.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "common/TipInfo.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Quillmark::WindowPreviewProbe;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::PumpMessagesFor;
using Quillmark::Testing::PumpMessagesUntil;
using Probe = Quillmark::WindowPreviewProbe;
using Strings = std::vector<std::string>;

namespace Settings = Quillmark::Settings;

constexpr LANGID kEnglish = 0x0409;
const std::string kBlack = "0,0,0,1";

FakeCamera Camera(const wchar_t* name, const wchar_t* path, std::vector<std::wstring> formats = {L"MJPG,1920 x 1080"},
                  int current = 0)
{
    return FakeCamera{name, path, std::move(formats), current};
}

// Each test starts without stored settings; the key is put back as it was afterwards.
class WindowPreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        Quillmark::LoadLocalization(kEnglish);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
    }

    // The journal from now on.
    void StartJournal() { capture.journal.Clear(); }

    Quillmark::Testing::SettingsKeySnapshot settings;
    FakeCapture capture;
};

TEST_F(WindowPreviewTest, WithoutStoredSettingsTheDefaultsHoldAndBothFoldersAreMadeAndStored)
{
    PreviewWindows windows(capture);
    Quillmark::WindowPreview& pane = windows.Pane();
    EXPECT_EQ(0, Probe::QualityIndex(pane));
    EXPECT_EQ(0, Probe::FlickerIndex(pane));
    EXPECT_EQ(0, Probe::LanguageIndex(pane));

    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE));
    const std::wstring folder = std::wstring(documents) + L"\\Velloscope";
    EXPECT_EQ(folder, Probe::RecordPath(pane));
    EXPECT_EQ(folder, Probe::ImportExportPath(pane));
    EXPECT_NE(0u, GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(folder, StoredString(Settings::kRecordPath.name));
    EXPECT_EQ(folder, StoredString(Settings::kImportAndExportPath.name));

    const Quillmark::FontFormat& font = Probe::TextFormat(pane);
    EXPECT_STREQ(L"Microsoft YaHei", font.family);
    EXPECT_EQ(30.0f, font.size);
    EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, font.weight);
    EXPECT_EQ(DWRITE_FONT_STRETCH_NORMAL, font.stretch);
    EXPECT_EQ(DWRITE_FONT_STYLE_NORMAL, font.style);
    EXPECT_EQ(0xFF000000u, font.color);
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetSystemDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    EXPECT_STREQ(locale, font.locale);

    // Both lists know the pane as their listener until it is detached.
    EXPECT_EQ(1u, capture.devices.ListenerCount());
    EXPECT_TRUE(capture.audioListener);
    windows.Create();
    windows.Destroy();
    EXPECT_EQ(0u, capture.devices.ListenerCount());
    EXPECT_FALSE(capture.audioListener);
}

TEST_F(WindowPreviewTest, StoredSettingsAreReadAndAnEmptyFolderCountsAsMissing)
{
    Quillmark::WriteRegistryDword(Settings::kVideoQuality.name, 2);
    Quillmark::WriteRegistryDword(Settings::kVideoFlicker.name, 1);
    Quillmark::WriteRegistryString(Settings::kRecordPath.name, L"");
    Quillmark::WriteRegistryString(Settings::kImportAndExportPath.name, L"Q:\\Pictures");
    PreviewWindows windows(capture);
    EXPECT_EQ(2, Probe::QualityIndex(windows.Pane()));
    EXPECT_EQ(1, Probe::FlickerIndex(windows.Pane()));
    EXPECT_NE(std::wstring::npos, Probe::RecordPath(windows.Pane()).find(L"\\Velloscope"));
    EXPECT_EQ(Probe::RecordPath(windows.Pane()), StoredString(Settings::kRecordPath.name));
    EXPECT_EQ(L"Q:\\Pictures", Probe::ImportExportPath(windows.Pane()));
}

TEST_F(WindowPreviewTest, TheStoredTextFontSplitsAtItsLastCommaAndALongFamilyIsCut)
{
    const std::wstring longFamily(300, L'F');
    struct FontCase {
        std::wstring stored;
        std::wstring family;
        float size;
    };
    const FontCase cases[] = {
        {L"Arial,24", L"Arial", 24.0f},
        {L"A,B,12", L"A,B", 12.0f},
        {L"Arial", L"Arial", 0.0f},
        {L"Arial,x", L"Arial", 0.0f},
        {L"", L"Microsoft YaHei", 30.0f},
        {longFamily + L",17", std::wstring(99, L'F'), 17.0f},
    };
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    GetSystemDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    for (const FontCase& c : cases) {
        SCOPED_TRACE(Narrow(c.stored.substr(0, 20)));
        Quillmark::WriteRegistryString(Settings::kTextFont.name, c.stored);
        PreviewWindows windows(capture);
        const Quillmark::FontFormat& font = Probe::TextFormat(windows.Pane());
        EXPECT_EQ(c.family, std::wstring(font.family));
        EXPECT_EQ(c.size, font.size);
        // The fields after the family are intact.
        EXPECT_STREQ(locale, font.locale);
        EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, font.weight);
        EXPECT_EQ(0xFF000000u, font.color);
    }
}

TEST_F(WindowPreviewTest, TheStoredLanguageSelectsTheLastEntryWithItsWholeValue)
{
    struct LanguageCase {
        DWORD stored;
        int entry;
    };
    // Entry 0 carries the system's language (0x0409 here), entry 1 the bare 0x0009; the whole
    // stored DWORD is compared.
    const LanguageCase cases[] = {
        {0x0411, 5},
        {0x0C04, 6},
        {0x0007, 2},
        {0x0409, 0},
        {0x10000 | 0x0007, 0},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.stored);
        Quillmark::WriteRegistryDword(Settings::kLanguageId.name, c.stored);
        PreviewWindows windows(capture);
        EXPECT_EQ(c.entry, Probe::LanguageIndex(windows.Pane()));
    }
}

TEST_F(WindowPreviewTest, TheCameraItsFormatAndItsRateComeFromTheStoredNameResolutionAndRate)
{
    struct SelectionCase {
        const char* name;
        const wchar_t* storedName;
        const wchar_t* storedResolution;
        // A name stored and selected before, so that a later miss shows the index kept.
        const wchar_t* earlierName;
        // The stored frames a second; 0 for none.
        DWORD storedRate;
        int index;
        int firstFormat;
        int secondFormat;
        // The rates made current, by their place in the format's list.
        Strings rateCalls;
    };
    const SelectionCase cases[] = {
        {"no name: the last 1920 x 1080 of device 0", nullptr, nullptr, nullptr, 15, 0, 3, 2, {}},
        {"found with its resolution", L"Cam B", L"MJPG,1280 x 720", nullptr, 0, 1, 2, 1, {}},
        {"found with its resolution and rate", L"Cam B", L"MJPG,1280 x 720", nullptr, 15, 1, 2, 1,
         {"camera Cam B.SetFrameRateIndex 1"}},
        {"found with a rate its format does not list: the rate unchanged", L"Cam B", L"MJPG,1280 x 720", nullptr, 24,
         1, 2, 1, {}},
        {"found without a resolution: the default rule on it, no rate", L"Cam B", nullptr, nullptr, 15, 1, 2, 0, {}},
        {"found, resolution not offered: unchanged", L"Cam B", L"MJPG,3840 x 2160", nullptr, 15, 1, 2, 2, {}},
        {"not connected: index kept, device 0 defaulted", L"Gone", L"MJPG,1280 x 720", L"Cam B", 15, 1, 3, 2, {}},
    };
    const auto layout = [] {
        return std::vector<FakeCamera>{
            FakeCamera{L"Cam A", L"a",
                       {L"MJPG,1280 x 720", L"MJPG,1920 x 1080", L"MJPG,640 x 480", L"MJPG,1920 x 1080"}, 2, {30, 15}},
            FakeCamera{L"Cam B", L"b", {L"MJPG,1920 x 1080", L"MJPG,1280 x 720", L"MJPG,640 x 480"}, 2, {30, 15, 5}}};
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        capture.devices.SetCameras(layout());
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        if (c.earlierName != nullptr) {
            Quillmark::WriteRegistryString(Settings::kPreviewDeviceName.name, c.earlierName);
        }
        PreviewWindows windows(capture);
        capture.devices.SetCameras(layout());
        if (c.storedName != nullptr) {
            Quillmark::WriteRegistryString(Settings::kPreviewDeviceName.name, c.storedName);
        }
        if (c.storedResolution != nullptr) {
            Quillmark::WriteRegistryString(Settings::kPreviewResolution.name, c.storedResolution);
        }
        if (c.storedRate != 0) {
            Quillmark::WriteRegistryDword(Settings::kPreviewFrameRate.name, c.storedRate);
        }
        capture.journal.Clear();
        windows.Pane().SelectPreviewDevice();
        EXPECT_EQ(c.index, Probe::VideoDeviceIndex(windows.Pane()));
        EXPECT_EQ(c.firstFormat, capture.devices.CurrentFormat(0));
        EXPECT_EQ(c.secondFormat, capture.devices.CurrentFormat(1));
        Strings rateCalls;
        for (const std::string& entry : capture.journal.Entries()) {
            if (entry.find(".SetFrameRateIndex ") != std::string::npos) {
                rateCalls.push_back(entry);
            }
        }
        EXPECT_EQ(c.rateCalls, rateCalls);
    }
}

// The order of the audio list depends on what is connected, so the stored choice is found by its
// names.
TEST_F(WindowPreviewTest, TheAudioDeviceAndItsFormatComeFromTheStoredNameAndFormat)
{
    struct AudioSelectionCase {
        const char* name;
        // Nothing stored for null.
        const wchar_t* storedName;
        const wchar_t* storedFormat;
        int index;
        std::string endpoint;
        Strings formatCalls;
    };
    const std::wstring unreadable(600, L'M');
    const AudioSelectionCase cases[] = {
        {"nothing stored: the first device with its own format", nullptr, nullptr, 0, "{a}", {}},
        {"found with its format", L"Mic B", L"AAC", 1, "{b}", {"audio.SetCurrentFormatIndex 1 2"}},
        {"found, its format no longer listed: its own", L"Mic B", L"MP3", 1, "{b}", {}},
        {"found without a format: its own", L"Mic B", nullptr, 1, "{b}", {}},
        {"not connected: the first with its own format, though it lists the stored one", L"Gone", L"Float", 0, "{a}",
         {}},
        {"a format without a name", nullptr, L"Float", 0, "{a}", {}},
        // Too long to be read: it names no device, not even the one without a name.
        {"a name that cannot be read", unreadable.c_str(), L"PCM", 0, "{a}", {}},
    };
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    for (const AudioSelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        capture.SetAudioDevices({{L"Mic A", {L"PCM", L"Float"}, 0, L"{a}"},
                                 {L"Mic B", {L"PCM", L"Float", L"AAC"}, 1, L"{b}"},
                                 {L"", {L"PCM"}, 0, L"{nameless}"}});
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        if (c.storedName != nullptr) {
            Quillmark::WriteRegistryString(Settings::kAudioDeviceName.name, c.storedName);
        }
        if (c.storedFormat != nullptr) {
            Quillmark::WriteRegistryString(Settings::kAudioFormat.name, c.storedFormat);
        }
        capture.journal.Clear();
        PreviewWindows windows(capture);
        EXPECT_EQ(c.index, Probe::AudioDeviceIndex(windows.Pane()));
        EXPECT_EQ(c.formatCalls, capture.journal.With("audio.SetCurrentFormatIndex"));
        // The camera is told the device by its endpoint when it opens.
        windows.Create();
        EXPECT_EQ(Strings{"live.SetAudioDevice " + c.endpoint}, capture.journal.With("live.SetAudioDevice"));
        windows.Destroy();
    }
}

TEST_F(WindowPreviewTest, StartUpMakesTheObjectsAndOpensTheCameraOnItsOwnThread)
{
    struct StartupCase {
        const char* name;
        HRESULT openCamera;
        Strings last;
    };
    const StartupCase cases[] = {
        // The audio device is told once the objects are made known (no devices: no endpoint).
        {"opened", S_OK,
         {"live.OpenCamera 0 0 a creating-thread", "live.SetPowerLineFrequency 2", "live.SetAudioDevice "}},
        {"not opened", E_FAIL, {"live.OpenCamera 0 0 a creating-thread", "live.SetAudioDevice "}},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        capture.journal.Clear();
        capture.behaviour.openCamera = c.openCamera;
        capture.devices.SetCameras({Camera(L"Cam A", L"a")});
        Quillmark::WriteRegistryDword(Settings::kVideoFlicker.name, 2);
        PreviewWindows windows(capture);
        windows.Create();
        Strings expected = {"board.SetActive 0 - 0",
                            "board.SetBackgroundColor 0.533333,0.533333,0.533333,1",
                            "player.SetActive 0 - 0",
                            "live.SetActive 1 " + kBlack + " 0",
                            "live.Repaint"};
        expected.insert(expected.end(), c.last.begin(), c.last.end());
        // The board, not shown, makes its window target once the start-up is done, before any
        // change of mode shows it.
        expected.push_back("board.Repaint");
        Strings calls = CanvasCalls(capture.journal);
        // The window's first paint may come before or after the thread's end.
        calls.erase(std::remove(calls.begin() + std::min<size_t>(calls.size(), 5), calls.end(), "live.Repaint"),
                    calls.end());
        EXPECT_EQ(expected, calls);

        // The live camera is the active canvas.
        capture.journal.Clear();
        windows.Send(WM_KEYDOWN, 'A');
        EXPECT_EQ(Strings{"live.OnKeyDown 65"}, CanvasCalls(capture.journal));
    }
}

TEST_F(WindowPreviewTest, AnObjectThatCannotBeMadeIsLeftOutAndTheOthersWork)
{
    capture.behaviour.drawingBoardCreation = E_OUTOFMEMORY;
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    StartJournal();
    EXPECT_EQ(S_OK, windows.Preview()->SetMode(Quillmark::UiModeDrawing));
    Probe::SettleCamera(windows.Pane());
    windows.Send(WM_KEYDOWN, 'B');
    EXPECT_EQ(S_OK, windows.Preview()->SetLineColor(nullptr));
    windows.Send(WM_COMMAND, Quillmark::CmdUndo);
    // Into drawing mode, with no board: the camera closes and no canvas is active.
    const Strings expected = {"live.SetTool 0", "live.SetActive 0 - 0", "live.CloseCamera",
                              "live.SetLineColor -", "player.SetLineColor -"};
    EXPECT_EQ(expected, CanvasCalls(capture.journal));
}

TEST_F(WindowPreviewTest, ModeChangesDeactivateTheOldCanvasAndActivateTheNewOneWithTheTool)
{
    struct PageCase {
        const char* name;
        bool stored;
        DWORD value;
        std::string page;
    };
    // The stored colour holds alpha in bits 0-7, then red, green and blue.
    const PageCase cases[] = {
        {"stored page colour", true, 0x3300FFFF, "1,0,0.2,1"},
        {"no page colour stored", false, 0, kBlack},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        if (c.stored) {
            Quillmark::WriteRegistryDword(Settings::kHorverBorderColor.name, c.value);
        }
        Quillmark::WriteRegistryDword(Settings::kVideoFlicker.name, 1);
        capture.devices.SetCameras({Camera(L"Cam A", L"a")});
        PreviewWindows windows(capture);
        windows.Create();
        windows.Send(WM_COMMAND, Quillmark::CmdToolEllipse);
        StartJournal();
        // Each change waits for the camera's closing or opening before the next, as a person's
        // clicks would: the camera goes with the live view and comes back with it.
        for (Quillmark::UiMode mode : {Quillmark::UiModePlayback, Quillmark::UiModeDrawing, Quillmark::UiModeLive}) {
            EXPECT_EQ(S_OK, windows.Preview()->SetMode(mode));
            Probe::SettleCamera(windows.Pane());
        }
        // The camera's calls come from the camera switch's thread, in their own order.
        Strings canvas;
        Strings camera;
        for (const std::string& call : CanvasCalls(capture.journal)) {
            const bool cameraCall = call == "live.CloseCamera" || call.rfind("live.OpenCamera", 0) == 0 ||
                                    call.rfind("live.SetAudioDevice", 0) == 0 ||
                                    call.rfind("live.SetPowerLineFrequency", 0) == 0;
            (cameraCall ? camera : canvas).push_back(call);
        }
        const Strings expected = {
            "live.SetTool 7", "live.SetActive 0 - 0",
            "player.SetActive 1 " + kBlack + " 0", "player.Repaint", "player.SetTool 7",
            "player.SetTool 7", "player.SetActive 0 - 0",
            "board.SetActive 1 " + c.page + " 0", "board.Repaint", "board.SetTool 7",
            "board.SetTool 7", "board.SetActive 0 - 0",
            "live.SetActive 1 " + kBlack + " 1", "live.Repaint", "live.SetTool 7",
        };
        EXPECT_EQ(expected, canvas);
        const Strings cameraExpected = {"live.CloseCamera", "live.CloseCamera", "live.SetAudioDevice ",
                                        "live.OpenCamera 0 0 a", "live.SetPowerLineFrequency 1"};
        EXPECT_EQ(cameraExpected, camera);

        // Any other mode changes no canvas.
        StartJournal();
        EXPECT_EQ(S_OK, windows.Preview()->SetMode(static_cast<Quillmark::UiMode>(7)));
        EXPECT_EQ((Strings{"live.SetTool 7", "live.SetTool 7"}), CanvasCalls(capture.journal));
    }
}

// A change of mode does not wait for the camera: the window's thread goes on while the camera
// opens (or closes) on another thread, and a quick run of changes ends with the camera as the
// last one wants it.
TEST_F(WindowPreviewTest, AModeChangeDoesNotWaitForTheCameraAndTheLastChangeDecides)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    std::promise<void> letOpen;
    std::shared_future<void> opening = letOpen.get_future().share();
    std::atomic<bool> opened{false};
    capture.behaviour.whileOpening = [&] {
        // Bounded, so that a change that waits for the opening fails the test rather than hangs it.
        opening.wait_for(std::chrono::seconds(20));
        opened = true;
    };
    StartJournal();
    EXPECT_EQ(S_OK, windows.Preview()->SetMode(Quillmark::UiModeDrawing));
    Probe::SettleCamera(windows.Pane());
    EXPECT_EQ(S_OK, windows.Preview()->SetMode(Quillmark::UiModeLive));
    EXPECT_FALSE(opened) << "the change to the live view waited for the camera's opening";
    // The window's thread goes on with its messages while the camera opens, and the changes that
    // follow do not wait for it either.
    PumpMessagesFor(100);
    for (Quillmark::UiMode mode : {Quillmark::UiModeDrawing, Quillmark::UiModeLive, Quillmark::UiModeDrawing,
                                   Quillmark::UiModeLive}) {
        EXPECT_EQ(S_OK, windows.Preview()->SetMode(mode));
    }
    EXPECT_FALSE(opened) << "a change of mode waited for the camera's opening";
    letOpen.set_value();
    Probe::SettleCamera(windows.Pane());
    EXPECT_TRUE(opened);
    // Closed for the board, opened for the live view; the changes asked while it opened ended
    // where they began, so the camera was neither closed nor opened again.
    Strings camera;
    for (const std::string& call : CanvasCalls(capture.journal)) {
        if (call == "live.CloseCamera" || call.rfind("live.OpenCamera", 0) == 0) {
            camera.push_back(call);
        }
    }
    EXPECT_EQ((Strings{"live.CloseCamera", "live.OpenCamera 0 0 a"}), camera);
    capture.behaviour.whileOpening = nullptr;
}

// Asks ConfirmStop with the driver answering the question, if one shows; the question asked
// (empty when none was) and the result.
std::pair<std::wstring, HRESULT> Confirm(IWindowPreview* preview, int answer)
{
    std::wstring question;
    DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
        const HWND dialog = self.WaitForDialog(L"");
        if (dialog != nullptr) {
            question = Quillmark::Testing::ControlText(dialog, -1);
            Quillmark::Testing::ClickButton(dialog, answer);
        }
    });
    const HRESULT hr = preview->ConfirmStop(1);
    driver.Finish();
    EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
    return {question, hr};
}

TEST_F(WindowPreviewTest, ConfirmStopAsksAboutTheRecordingFirstAndAgreementEndsBoth)
{
    struct ConfirmCase {
        const char* name;
        bool recording;
        Quillmark::IntervalTimerState timer;
        int answer;
        std::wstring question;
        HRESULT result;
    };
    const ConfirmCase cases[] = {
        {"recording and timer, no", true, Quillmark::IntervalTimerRunning, IDCANCEL, L"Will you stop recording ?", 1},
        {"recording and timer, yes", true, Quillmark::IntervalTimerRunning, IDOK, L"Will you stop recording ?", 0},
        {"timer, no", false, Quillmark::IntervalTimerRunning, IDCANCEL, L"Will Stop Self Timer ?", 1},
        {"timer, yes", false, Quillmark::IntervalTimerRunning, IDOK, L"Will Stop Self Timer ?", 0},
        {"paused timer", false, Quillmark::IntervalTimerPaused, IDOK, L"", 0},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        capture.devices.SetCameras({Camera(L"Cam A", L"a")});
        PreviewWindows windows(capture);
        windows.Create();
        if (c.recording) {
            ASSERT_EQ(S_OK, windows.Preview()->StartRecording());
        }
        const HWND timerDialog = CreateWindowW(L"STATIC", L"timer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                               nullptr);
        Probe::SetTimer(windows.Pane(), timerDialog, c.timer);
        StartJournal();

        const auto [question, result] = Confirm(windows.Preview(), c.answer);
        EXPECT_EQ(c.question, question);
        EXPECT_EQ(c.result, result);
        // The recording itself is not stopped here.
        EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
        if (result == 1) {
            EXPECT_TRUE(IsWindow(timerDialog));
            EXPECT_EQ(c.timer, Probe::TimerState(windows.Pane()));
            EXPECT_EQ(c.recording, Probe::Recording(windows.Pane()));
            DestroyWindow(timerDialog);
        } else {
            EXPECT_FALSE(IsWindow(timerDialog));
            EXPECT_EQ(nullptr, Probe::TimerDialog(windows.Pane()));
            EXPECT_EQ(Quillmark::IntervalTimerIdle, Probe::TimerState(windows.Pane()));
            // Nothing is left to ask about.
            EXPECT_EQ((std::pair<std::wstring, HRESULT>{L"", 0}), Confirm(windows.Preview(), IDOK));
        }
    }
}

TEST_F(WindowPreviewTest, EachCommandReachesItsObjectAndOtherIdentifiersNone)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    const std::string folder = Narrow(Probe::RecordPath(windows.Pane()));
    struct CommandCase {
        WORD id;
        WORD high;
        LPARAM lParam;
        Strings calls;
    };
    const std::vector<CommandCase> cases = {
        {32, 0, 0, {"live.Undo"}},
        {33, 0, 0, {"live.Redo"}},
        {34, 0, 0, {"live.SaveSnapshot " + folder}},
        {39, 1, 0, {"live.SetFlipHorizontal 1"}},
        {40, 0, 0, {"live.SetFlipVertical 0"}},
        {64, 0, 0, {"live.SetTool 1"}},
        {65, 0, 0, {"live.SetTool 2"}},
        {66, 0, 0, {"live.SetTool 3"}},
        {67, 0, 0, {"live.EraseAll"}},
        {68, 0, 0, {"live.SetTool 5"}},
        {69, 0, 0, {"live.SetTool 6"}},
        {70, 0, 0, {"live.SetTool 7"}},
        {71, 0, 0, {"live.SetTool 8"}},
        {72, 0, 0, {"live.SetTool 9"}},
        {73, 0, 0, {"live.SetTool 10", "live.CutSelection"}},
        {74, 0, 0, {"live.SetTool 11", "live.DuplicateSelection"}},
        {75, 0, 0, {"live.SetTool 0"}},
        {104, 0, 0, {"live.SetPageColor 1,1,1,1"}},
        {105, 0, 0, {"live.SetPageColor " + kBlack}},
        {107, 0, 0, {"live.SetFrameSize 1920 1080"}},
        {107, 1, 0, {"live.SetFrameSize 2592 1944"}},
        {107, 2, 0, {}},
        {108, 0, 0, {"player.Play"}},
        {109, 0, 0, {"player.Pause"}},
        {112, 0, 0, {"live.SetAutoFocus 1"}},
        {113, 57, 0, {"live.SetBrightness 57"}},
        {114, 3, 0, {"live.ZoomOut 1"}},
        {114, 2, 0, {"live.ZoomOut 0"}},
        {114, 4, 0, {}},
        {115, 3, 0, {"live.ZoomIn 1"}},
        {115, 2, 0, {"live.ZoomIn 0"}},
        {115, 1, 0, {}},
        {116, 1, 250, {"player.Seek 1 250"}},
        {117, 0, 40, {"player.SetVolume 40"}},
        {32771, 0, 0, {"live.OnEditCommand 32771"}},
        {32772, 0, 0, {"live.OnEditCommand 32772"}},
        {32773, 0, 0, {"live.OnEditCommand 32773"}},
    };
    // The dialogs (import, export, interval timer, font, open file) are driven in tests of their
    // own.
    const WORD dialogs[] = {35, 36, 41, 102, 106};
    for (WORD id = 32; id <= 117; ++id) {
        if (std::find(std::begin(dialogs), std::end(dialogs), id) != std::end(dialogs)) {
            continue;
        }
        bool listed = false;
        for (const CommandCase& c : cases) {
            if (c.id != id) {
                continue;
            }
            listed = true;
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(c.high));
            StartJournal();
            EXPECT_EQ(0, windows.Send(WM_COMMAND, MAKEWPARAM(id, c.high), c.lParam));
            EXPECT_EQ(c.calls, CanvasCalls(capture.journal));
        }
        if (!listed) {
            SCOPED_TRACE(id);
            StartJournal();
            windows.Send(WM_COMMAND, MAKEWPARAM(id, 1), 1);
            EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
        }
    }
    for (const CommandCase& c : cases) {
        if (c.id > 32000) {
            StartJournal();
            windows.Send(WM_COMMAND, c.id, 0);
            EXPECT_EQ(c.calls, CanvasCalls(capture.journal)) << c.id;
        }
    }

    // A notification goes on to the main window as it came.
    StartJournal();
    windows.Main().commands.clear();
    const WPARAM notification = MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyPlaybackTime);
    windows.Send(WM_COMMAND, notification, 1234);
    ASSERT_EQ(1u, windows.Main().commands.size());
    EXPECT_EQ(notification, windows.Main().commands[0].first);
    EXPECT_EQ(1234, windows.Main().commands[0].second);
    EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
}

TEST_F(WindowPreviewTest, CutAndDuplicateLeaveTheToolThatModeChangesApplyAndNoneReplacesIt)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    windows.Send(WM_COMMAND, Quillmark::CmdToolRectangle);
    windows.Send(WM_COMMAND, Quillmark::CmdToolCut);
    windows.Send(WM_COMMAND, Quillmark::CmdToolCreate);
    StartJournal();
    windows.Preview()->SetMode(Quillmark::UiModePlayback);
    Strings tools;
    for (const std::string& call : CanvasCalls(capture.journal)) {
        if (call.find(".SetTool ") != std::string::npos) {
            tools.push_back(call);
        }
    }
    EXPECT_EQ((Strings{"live.SetTool 6", "player.SetTool 6"}), tools);
    windows.Send(WM_COMMAND, Quillmark::CmdToolNone);
    StartJournal();
    windows.Preview()->SetMode(Quillmark::UiModeDrawing);
    EXPECT_EQ(1u, capture.journal.With("board.SetTool 0").size());
}

TEST_F(WindowPreviewTest, PointerAndKeyboardMessagesReachTheActiveCanvas)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    POINT screen{100, 120};
    struct MessageCase {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        Strings calls;
    };
    const MessageCase cases[] = {
        {WM_KEYDOWN, VK_LEFT, 0, {"live.OnKeyDown 37"}},
        {WM_CHAR, 'x', 0x00150001, {"live.OnChar 120 1376257"}},
        {WM_SYSKEYDOWN, VK_F4, 0x20000000, {}},
        {WM_SETFOCUS, 0, 0, {}},
        {WM_KILLFOCUS, 0, 0, {}},
        {WM_CONTEXTMENU, 0, MAKELPARAM(screen.x, screen.y), {"live.OnContextMenu 100,120"}},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40), {"live.OnLeftButtonDown 30,40"}},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(31, 42), {"live.OnMouseMove 31,42"}},
        // Released past the last move the pane had: the drag is taken to the release first.
        {WM_LBUTTONUP, 0, MAKELPARAM(32, 44), {"live.OnMouseMove 32,44", "live.OnLeftButtonUp 32,44"}},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 60), {"live.OnLeftButtonDown 50,60"}},
        {WM_LBUTTONUP, 0, MAKELPARAM(50, 60), {"live.OnLeftButtonUp 50,60"}},
        // Pressed again at once where it was let go: the second press of a double click begins a
        // stroke as any press does.
        {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 60), {"live.OnLeftButtonDown 50,60"}},
        {WM_LBUTTONUP, 0, MAKELPARAM(50, 60), {"live.OnLeftButtonUp 50,60"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.message);
        StartJournal();
        EXPECT_EQ(0, windows.Send(c.message, c.wParam, c.lParam));
        Strings calls = CanvasCalls(capture.journal, true);
        // The first move the pane sees starts its mouse tracking with an enter at the same point;
        // whether this move is the first depends on where the real pointer was when the windows
        // were made.
        if (c.message == WM_MOUSEMOVE && calls.size() == 2 && calls.front() == "live.OnMouseEnter 31,42") {
            calls.erase(calls.begin());
        }
        EXPECT_EQ(c.calls, calls);
        if (c.message == WM_LBUTTONDOWN || c.message == WM_LBUTTONDBLCLK) {
            EXPECT_EQ(windows.PaneWindow(), GetCapture());
        }
        if (c.message == WM_LBUTTONUP) {
            EXPECT_EQ(nullptr, GetCapture());
        }
    }
    // The Alt key combination never reached default processing: the windows are still there.
    PumpMessagesFor(50);
    EXPECT_TRUE(IsWindow(windows.MainWindow()));

    StartJournal();
    InvalidateRect(windows.PaneWindow(), nullptr, FALSE);
    UpdateWindow(windows.PaneWindow());
    EXPECT_EQ(Strings{"live.Repaint"}, CanvasCalls(capture.journal));
}

// A stroke whose release never comes to the pane: another window takes the pointer mid-stroke (a
// menu, a system dialog), the system cancels the drag, or a press comes with the stroke still open.
// The stroke ends where the canvas last had the pointer, as if let go there, before anything else
// reaches the canvas: the hover moves after it are moves with the button up, and the next press
// begins a stroke of its own. Without that the canvas kept its button down, the hover moves drew
// on, and the next press was taken as part of the old stroke: one shape of both.
TEST_F(WindowPreviewTest, AStrokeWhoseReleaseDoesNotComeEndsWhereThePointerLastWas)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    const HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, other);
    const auto moveWithTheButton = [&](int x, int y) { windows.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); };
    const auto hover = [&](int x, int y) { windows.Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); };
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    };
    const Case cases[] = {
        {"another window takes the pointer", [&] { SetCapture(other); }},
        {"the drag is cancelled", [&] { windows.Send(WM_CANCELMODE); }},
        {"a press with the stroke still open", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartJournal();
        windows.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
        moveWithTheButton(35, 45);
        moveWithTheButton(40, 50);
        c.interrupt();
        const bool pressedAgain = std::string(c.name) == "a press with the stroke still open";
        if (!pressedAgain) {
            EXPECT_NE(windows.PaneWindow(), GetCapture());
            hover(60, 60);
            hover(70, 70);
        }
        windows.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 80));
        moveWithTheButton(90, 90);
        windows.Send(WM_LBUTTONUP, 0, MAKELPARAM(90, 90));
        ReleaseCapture();
        // The pointer's entering and leaving follow the display's own pointer, which other tests move.
        Strings calls;
        for (const std::string& call : CanvasCalls(capture.journal, true)) {
            if (call.rfind("live.OnMouseEnter", 0) != 0 && call.rfind("live.OnMouseLeave", 0) != 0) {
                calls.push_back(call);
            }
        }
        Strings expected{"live.OnLeftButtonDown 30,40", "live.OnMouseMove 35,45", "live.OnMouseMove 40,50",
                         "live.OnLeftButtonUp 40,50"};
        if (!pressedAgain) {
            expected.insert(expected.end(), {"live.OnMouseMove 60,60", "live.OnMouseMove 70,70"});
        }
        expected.insert(expected.end(),
                        {"live.OnLeftButtonDown 80,80", "live.OnMouseMove 90,90", "live.OnLeftButtonUp 90,90"});
        EXPECT_EQ(expected, calls);
    }
    DestroyWindow(other);
}

// The pane's new sizes reach the active canvas once, with the next message after them, not at the
// pane's next paint, which comes only once the window's thread has nothing else to do.
TEST_F(WindowPreviewTest, NewSizesOfThePaneReachTheActiveCanvasOnceWithTheNextMessage)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    PumpMessagesFor(50);
    StartJournal();
    RECT client{};
    GetClientRect(windows.PaneWindow(), &client);
    // Without a paint of the pane, which asks the canvas too.
    for (int grown = 10; grown <= 30; grown += 10) {
        SetWindowPos(windows.PaneWindow(), nullptr, 0, 0, client.right + grown, client.bottom + grown,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
    PumpMessagesFor(50);
    EXPECT_EQ(Strings{"live.Repaint"}, CanvasCalls(capture.journal));
}

// A WM_DEVICECHANGE as the system sends it for a video-interface arrival or removal.
LRESULT SendDeviceChange(PreviewWindows& windows, WPARAM event)
{
    DEV_BROADCAST_DEVICEINTERFACE_W header{};
    header.dbcc_size = sizeof(header);
    header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    header.dbcc_classguid = {0x6994ad05, 0x93ef, 0x11d0, {0xa3, 0xcc, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};
    return windows.Send(WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&header));
}

// Counts the device-list refreshes that reach a stand-in for the settings dialog.
class RefreshCounter {
public:
    RefreshCounter()
    {
        m_window = CreateWindowW(L"STATIC", L"settings", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefreshCounter::Procedure)));
    }
    ~RefreshCounter() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }
    int Count() const { return m_count.load(); }
    DWORD LastThread() const { return m_thread.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<RefreshCounter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == Quillmark::DeviceListChanged) {
            ++self->m_count;
            self->m_thread = GetCurrentThreadId();
            return 0;
        }
        return CallWindowProcW(self->m_original, window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    WNDPROC m_original = nullptr;
    std::atomic<int> m_count{0};
    std::atomic<DWORD> m_thread{0};
};

TEST_F(WindowPreviewTest, CameraChangesFollowTheCurrentCameraByItsDevicePath)
{
    struct ChangeCase {
        const char* name;
        std::vector<FakeCamera> before;
        const wchar_t* storedName;
        std::vector<FakeCamera> after;
        Strings calls;
        int index;
        // The camera that the next opening takes, when the change opened none.
        std::string next;
    };
    const FakeCamera a = Camera(L"Cam A", L"a");
    const FakeCamera b = Camera(L"Cam B", L"b");
    const FakeCamera c = Camera(L"Cam C", L"c");
    const ChangeCase cases[] = {
        {"removal before the current one", {a, b, c}, L"Cam B", {b, c}, {}, 0, "b"},
        {"removal after the current one", {a, b, c}, L"Cam B", {a, b}, {}, 1, "b"},
        {"removal of the current one", {a, b}, L"Cam A", {b},
         {"live.CloseCamera", "live.SetAudioDevice ", "live.OpenCamera 0 0 b", "live.SetPowerLineFrequency 0"}, 0, ""},
        {"removal of the last one", {a}, nullptr, {},
         {"live.CloseCamera", "live.SetAudioDevice ", "live.OpenCamera 0 0 none"}, 0, ""},
        {"the only camera arrives", {}, nullptr, {a},
         {"live.SetAudioDevice ", "live.OpenCamera 0 0 a", "live.SetPowerLineFrequency 0"}, 0, ""},
        {"a second camera arrives", {a}, nullptr, {a, b}, {}, 0, "a"},
        {"nothing changed", {a, b}, L"Cam B", {a, b}, {}, 1, "b"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        if (c.storedName != nullptr) {
            Quillmark::WriteRegistryString(Settings::kPreviewDeviceName.name, c.storedName);
        }
        capture.devices.SetCameras(c.before);
        PreviewWindows windows(capture);
        windows.Create();
        ASSERT_EQ(S_OK, windows.Preview()->StartRecording());
        RefreshCounter settingsDialog;
        Probe::SetSettingsDialog(windows.Pane(), settingsDialog.Window());
        StartJournal();
        capture.devices.PlanChange(c.after);
        EXPECT_EQ(0, SendDeviceChange(windows, c.after.size() < c.before.size() ? DBT_DEVICEREMOVECOMPLETE
                                                                               : DBT_DEVICEARRIVAL));
        Strings calls = CanvasCalls(capture.journal);
        calls.erase(std::remove(calls.begin(), calls.end(), "live.Repaint"), calls.end());
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(c.index, Probe::VideoDeviceIndex(windows.Pane()));
        // Once from the change, once from the message.
        EXPECT_EQ(2, settingsDialog.Count());

        // The next opening takes the same camera, and a recording that no change ended runs on.
        if (c.calls.empty()) {
            EXPECT_TRUE(Probe::Recording(windows.Pane()));
            windows.Preview()->StopRecording();
            StartJournal();
            windows.Preview()->SetMode(Quillmark::UiModePlayback);
            Probe::SettleCamera(windows.Pane());
            windows.Preview()->SetMode(Quillmark::UiModeLive);
            Probe::SettleCamera(windows.Pane());
            EXPECT_EQ(1u, capture.journal.With("live.OpenCamera " + std::to_string(c.index) + " 0 " + c.next).size())
                << testing::PrintToString(CanvasCalls(capture.journal));
        }
        Probe::SetSettingsDialog(windows.Pane(), nullptr);
    }
}

TEST_F(WindowPreviewTest, ARecordingEndedByTheCameraIsNotAskedAboutAgain)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    ASSERT_EQ(S_OK, windows.Preview()->StartRecording());
    EXPECT_TRUE(Probe::Recording(windows.Pane()));
    capture.devices.PlanChange({});
    SendDeviceChange(windows, DBT_DEVICEREMOVECOMPLETE);
    // The camera's NotifyRecordingStopped passes through the pane on its way to the main window.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !Probe::Recording(windows.Pane()); }, 30000));
    bool forwarded = false;
    for (const auto& [wParam, lParam] : windows.Main().commands) {
        forwarded |= wParam == MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyRecordingStopped) && lParam == 1;
    }
    EXPECT_TRUE(forwarded);
    EXPECT_EQ((std::pair<std::wstring, HRESULT>{L"", 0}), Confirm(windows.Preview(), IDOK));
}

TEST_F(WindowPreviewTest, RecordingStartsInTheRecordFolderAndAFailedStartIsNotRemembered)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    Quillmark::WriteRegistryDword(Settings::kVideoQuality.name, 1);
    PreviewWindows windows(capture);
    windows.Create();
    StartJournal();
    capture.behaviour.startRecord = E_FAIL;
    EXPECT_EQ(E_FAIL, windows.Preview()->StartRecording());
    EXPECT_FALSE(Probe::Recording(windows.Pane()));
    capture.behaviour.startRecord = S_OK;
    EXPECT_EQ(S_OK, windows.Preview()->StartRecording());
    EXPECT_TRUE(Probe::Recording(windows.Pane()));
    EXPECT_EQ(S_OK, windows.Preview()->StopRecording());
    EXPECT_FALSE(Probe::Recording(windows.Pane()));
    const std::string folder = Narrow(Probe::RecordPath(windows.Pane()));
    EXPECT_EQ((Strings{"live.StartRecord " + folder + " 1", "live.StartRecord " + folder + " 1", "live.StopRecord"}),
              CanvasCalls(capture.journal));

    // The view goes to the live camera, the attributes to all three, the board's answer last.
    StartJournal();
    const D2D1_COLOR_F red{1.0f, 0.0f, 0.0f, 1.0f};
    windows.Preview()->SetRotation(-90.0f);
    windows.Preview()->SetZoom(2.5f);
    windows.Preview()->SetFillColor(&red);
    windows.Preview()->SetStrokeWidth(4.0f);
    windows.Preview()->SetFreeze(true);
    windows.Preview()->OnMainWindowMoved();
    const Strings expected = {"live.SetRotation -90", "live.SetZoom 2.5",
                              "live.SetFillColor 1,0,0,1", "player.SetFillColor 1,0,0,1", "board.SetFillColor 1,0,0,1",
                              "live.SetStrokeWidth 4", "player.SetStrokeWidth 4", "board.SetStrokeWidth 4",
                              "live.SetFreeze 1", "live.ReservedCanvasCall"};
    EXPECT_EQ(expected, CanvasCalls(capture.journal));
}

// A start that the live camera refuses, or that has no folder to record into, ends the
// recording state that the bottom bar entered when it asked for it (after the request has
// returned) and shows on the top bar that the recording did not start.
TEST_F(WindowPreviewTest, AFailedRecordingStartEndsTheRecordingStateAndSaysSo)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    const Quillmark::Testing::TemporaryFolder temporary;
    // A file where the record folder's parent should be: the folder cannot be made.
    const std::wstring file = temporary.Path() + L"\\file";
    HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, created);
    CloseHandle(created);
    const struct {
        const char* name;
        const wchar_t* recordPath;
        HRESULT start;
        HRESULT result;
        bool started;
    } cases[] = {
        {"the camera cannot record", nullptr, E_FAIL, E_FAIL, true},
        {"no folder can be made", L"\\Velloscope", S_OK, S_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        if (c.recordPath != nullptr) {
            Quillmark::WriteRegistryString(Settings::kRecordPath.name, file + c.recordPath);
        }
        PreviewWindows windows(capture);
        windows.Create();
        capture.behaviour.startRecord = c.start;
        StartJournal();
        windows.Main().commands.clear();
        EXPECT_EQ(c.result, windows.Preview()->StartRecording());
        EXPECT_EQ(c.started, !capture.journal.With("live.StartRecord").empty());
        EXPECT_TRUE(windows.Main().commands.empty()) << "told before the request returned";

        const auto received = [&](Quillmark::NotifyCode code) {
            for (const auto& [wParam, lParam] : windows.Main().commands) {
                if (wParam == MAKEWPARAM(Quillmark::NotifyCommand, code)) {
                    return lParam;
                }
            }
            return LPARAM{0};
        };
        ASSERT_TRUE(PumpMessagesUntil([&] { return received(Quillmark::NotifyTip) != 0; }, 30000));
        EXPECT_EQ(1, received(Quillmark::NotifyRecordingStopped));
        const auto* tip = reinterpret_cast<const Quillmark::TipInfo*>(received(Quillmark::NotifyTip));
        EXPECT_EQ(L"Recording could not start", tip->m_text);
        EXPECT_EQ(Quillmark::GetAppDirectory() + L"Resources\\button_recordstart.png", tip->m_imagePath);
        EXPECT_EQ(210, tip->m_imageId);
        EXPECT_FALSE(Probe::Recording(windows.Pane()));
        capture.behaviour.startRecord = S_OK;
    }
}

// The audio list tells of each change after it made it, from its own thread. The chosen device
// is followed by its endpoint wherever the change moved it, and the first device is chosen only
// when the chosen one has gone; the live camera, which knows the device by its endpoint, hears
// only of such a new choice, and an open settings dialog is refreshed on the user-interface
// thread every time.
TEST_F(WindowPreviewTest, AudioChangesFromTheirOwnThreadFollowTheChosenDeviceAndRefreshTheDialog)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    const auto devices = [](std::vector<const wchar_t*> names) {
        std::vector<Quillmark::AudioDeviceChoices> list;
        for (const wchar_t* name : names) {
            list.push_back({name, {L"PCM"}, 0, std::wstring(L"{endpoint}.") + name});
        }
        return list;
    };
    capture.SetAudioDevices(devices({L"Mic A", L"Mic B", L"Mic C"}));
    PreviewWindows windows(capture);
    windows.Create();
    RefreshCounter settingsDialog;
    Probe::SetSettingsDialog(windows.Pane(), settingsDialog.Window());
    Probe::ChooseAudioDevice(windows.Pane(), 2);
    ASSERT_TRUE(capture.audioListener);
    struct AudioCase {
        const char* name;
        std::vector<const wchar_t*> list;
        int index;
        int change;
        int current;
        Strings calls;
    };
    const AudioCase cases[] = {
        {"one before it unplugged", {L"Mic A", L"Mic C"}, 1, 2, 1, {}},
        {"one after it plugged in", {L"Mic A", L"Mic C", L"Mic D"}, 2, 1, 1, {}},
        {"the first of two before it unplugged", {L"Mic C", L"Mic D"}, 0, 2, 0, {}},
        {"it unplugged", {L"Mic D"}, 0, 2, 0, {"live.SetAudioDevice {endpoint}.Mic D"}},
        {"the unplugged one back", {L"Mic D", L"Mic C"}, 1, 1, 0, {}},
    };
    int refreshes = 0;
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartJournal();
        capture.SetAudioDevices(devices(c.list));
        std::atomic<bool> done{false};
        std::thread audio([&] {
            capture.audioListener->OnAudioDeviceChange(c.index, c.change);
            done = true;
        });
        // The dialog is refreshed on this thread while the audio thread waits.
        EXPECT_TRUE(PumpMessagesUntil([&] { return done.load(); }, 30000));
        audio.join();
        EXPECT_EQ(c.current, Probe::AudioDeviceIndex(windows.Pane()));
        EXPECT_EQ(c.calls, CanvasCalls(capture.journal));
        EXPECT_EQ(++refreshes, settingsDialog.Count());
        EXPECT_EQ(GetCurrentThreadId(), settingsDialog.LastThread());
    }
    // The next opening takes the audio device the pane now holds.
    StartJournal();
    windows.Preview()->StartPreview();
    EXPECT_EQ(
        (Strings{"live.SetAudioDevice {endpoint}.Mic D", "live.OpenCamera 0 0 a", "live.SetPowerLineFrequency 0"}),
        CanvasCalls(capture.journal));
    Probe::SetSettingsDialog(windows.Pane(), nullptr);
}

// An opening of the camera takes a while; an endpoint listed before the chosen audio device
// goes meanwhile (a document camera unplugged takes its microphone, listed first, with it). The
// pane follows the chosen device to its new place, and the opening does not undo that: the next
// recording takes the chosen device's sound.
TEST_F(WindowPreviewTest, AnAudioEndpointGoneWhileTheCameraOpensLeavesTheChosenDeviceRecorded)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    const Quillmark::AudioDeviceChoices documentCamera{L"DocCam Mic", {L"PCM"}, 0, L"{document-camera}"};
    const Quillmark::AudioDeviceChoices headset{L"Headset", {L"PCM"}, 0, L"{headset}"};
    const Quillmark::AudioDeviceChoices lineIn{L"Line In", {L"PCM"}, 0, L"{line-in}"};
    capture.SetAudioDevices({documentCamera, headset, lineIn});
    PreviewWindows windows(capture);
    windows.Create();
    Probe::ChooseAudioDevice(windows.Pane(), 1);
    bool unplugged = false;
    capture.behaviour.whileOpening = [&] {
        if (unplugged) {
            return;
        }
        unplugged = true;
        // The audio list tells of the change from its own thread.
        std::thread audio([&] {
            capture.SetAudioDevices({headset, lineIn});
            capture.audioListener->OnAudioDeviceChange(0, 2);
        });
        audio.join();
    };
    ASSERT_EQ(S_OK, windows.Preview()->StartPreview());
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(0, Probe::AudioDeviceIndex(windows.Pane()));
    ASSERT_EQ(S_OK, windows.Preview()->StartRecording());
    EXPECT_EQ(L"{headset}", capture.recordedSound);
    windows.Preview()->StopRecording();
}

TEST_F(WindowPreviewTest, PowerEventsAreTakenAndOnlyADisplayStateRecordIsRead)
{
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();

    // Resume and battery events carry no record: lParam is 0 or flags.
    EXPECT_EQ(0, windows.Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
    EXPECT_EQ(0, windows.Send(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0x12345));
    EXPECT_EQ(0, windows.Send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0));

    struct Record {
        POWERBROADCAST_SETTING setting;
        BYTE more[3];
    };
    const GUID displayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
    for (BYTE state : {BYTE{0}, BYTE{1}, BYTE{2}, BYTE{3}}) {
        Record record{};
        record.setting.PowerSetting = displayState;
        record.setting.DataLength = sizeof(DWORD);
        record.setting.Data[0] = state;
        windows.Send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&record));
    }
    Record other{};
    // Any other setting, the power source's say.
    other.setting.PowerSetting = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
    other.setting.DataLength = sizeof(DWORD);
    EXPECT_EQ(0, windows.Send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&other)));

    const std::string log = Quillmark::Testing::ReadFileBytes(temporary.Path() + L"\\QuillmarkSoftLog.txt");
    const std::regex line("WindowPreview\\.cpp:[0-9]+:DISPLAY_STATE:([A-Za-z ]+)\r\n");
    Strings states;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        states.push_back((*it)[1]);
    }
    EXPECT_EQ((Strings{"Off", "On", "Dimmed", "UNKNOW STATE"}), states) << log;
}

TEST_F(WindowPreviewTest, AModeChosenDuringStartUpIsAppliedWhenTheObjectsExist)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    capture.behaviour.openCameraMilliseconds = 400;
    PreviewWindows windows(capture);
    windows.Create(false);
    // The user is quicker than the camera.
    windows.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    windows.Send(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    windows.Send(WM_COMMAND, Quillmark::CmdToolLine);
    EXPECT_EQ(S_OK, windows.Preview()->SetMode(Quillmark::UiModeDrawing));
    EXPECT_EQ(S_OK, windows.Preview()->SetLineColor(nullptr));
    windows.WaitForStartup();
    EXPECT_EQ(1u, capture.journal.With("board.SetActive 1 " + kBlack + " 0").size());
    EXPECT_EQ(1u, capture.journal.With("board.SetTool 5").size());

    StartJournal();
    windows.Send(WM_KEYDOWN, 'C');
    EXPECT_EQ(Strings{"board.OnKeyDown 67"}, CanvasCalls(capture.journal));
}

// Nothing in the program calls these two; they still do what they say.
TEST_F(WindowPreviewTest, RenderMakesItsTargetAgainAndCloseLiveCameraClosesTheCamera)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    PreviewWindows windows(capture);
    windows.Create();
    // The pane's own target, made again on this thread when it is missing. What it draws is
    // not checked on the screen: under Wine nothing a window target of the pane's child window
    // clears shows in a screenshot (measured: 235, 235, 235, even for an opaque clear).
    EXPECT_TRUE(Probe::HasRenderTarget(windows.Pane()));
    Probe::DropRenderTarget(windows.Pane());
    EXPECT_EQ(S_OK, windows.Pane().Render());
    EXPECT_TRUE(Probe::HasRenderTarget(windows.Pane()));

    StartJournal();
    EXPECT_EQ(S_OK, Quillmark::WindowPreview::CloseLiveCamera(&windows.Pane()));
    EXPECT_EQ(S_OK, Quillmark::WindowPreview::CloseLiveCamera(nullptr));
    EXPECT_EQ(Strings{"live.CloseCamera"}, CanvasCalls(capture.journal));
}

TEST_F(WindowPreviewTest, ACameraChangeDuringStartUpWaitsForTheFirstOpening)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a"), Camera(L"Cam B", L"b")});
    capture.behaviour.openCameraMilliseconds = 300;
    PreviewWindows windows(capture);
    windows.Create(false);
    capture.devices.PlanChange({Camera(L"Cam B", L"b")});
    SendDeviceChange(windows, DBT_DEVICEREMOVECOMPLETE);
    Strings order;
    for (const std::string& entry : capture.journal.Entries()) {
        if (entry.rfind("live.OpenCamera", 0) == 0 || entry.rfind("live.CloseCamera", 0) == 0 ||
            entry.rfind("devices.OnDeviceChange", 0) == 0) {
            order.push_back(entry);
        }
    }
    const Strings expected = {"live.OpenCamera 0 0 a creating-thread", "devices.OnDeviceChange 32772",
                              "live.CloseCamera", "live.OpenCamera 0 0 b"};
    EXPECT_EQ(expected, order);
    windows.WaitForStartup();
}

// The threads of this process.
int ThreadCount()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snapshot);
    return count;
}

TEST_F(WindowPreviewTest, ClosingDuringStartUpWaitsForTheThreadAndLeavesNothingBehind)
{
    capture.devices.SetCameras({Camera(L"Cam A", L"a")});
    capture.behaviour.openCameraMilliseconds = 5;
    int before = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        PreviewWindows windows(capture);
        windows.Create(false);
        windows.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        windows.Send(WM_COMMAND, Quillmark::CmdUndo);
        windows.Preview()->SetMode(static_cast<Quillmark::UiMode>(cycle % 3));
        windows.Send(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        // Half close at once, half once the thread is under way.
        if (cycle % 2 == 1) {
            PumpMessagesFor(2);
        }
        windows.Destroy();
        if (cycle == 0) {
            before = ThreadCount();
        }
    }
    // Threads that were told to end go on their own time.
    EXPECT_TRUE(PumpMessagesUntil([&] { return ThreadCount() <= before; }))
        << ThreadCount() << " threads, " << before << " before";
    // Every pane let go of the camera list at its shut-down.
    EXPECT_EQ(0u, capture.devices.ListenerCount());
}

} // namespace
} // namespace QuillmarkTest
