// The settings dialog on the program's own template, opened by the preview pane and driven as a
// user would: what its lists show, what a choice stores at once, what "Start Preview" applies
// and what the folder browser returns.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <dbt.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "capture/AudioEnumerator.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "panes/SettingsDialog.h"
#include "panes/tests/WindowPreviewHarness.h"
#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {
namespace {

using Probe = Quillmark::WindowPreviewProbe;
using Quillmark::Testing::ClickButton;
using Quillmark::Testing::ComboContents;
using Quillmark::Testing::ControlText;
using Quillmark::Testing::DescribeDialogs;
using Quillmark::Testing::DialogDriver;
using Quillmark::Testing::ReadCombo;
using Quillmark::Testing::SelectComboEntry;
using Strings = std::vector<std::string>;
using WideStrings = std::vector<std::wstring>;

namespace Settings = Quillmark::Settings;

constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kGerman = 0x0407;

// Acts on the open settings dialog from the driver's thread, and ends it.
using Script = std::function<void(HWND dialog, DialogDriver& driver)>;

// The lists of the dialog, in the order of the template's rows.
struct DialogLists {
    ComboContents cameras, formats, rates, qualities, flicker, audioDevices, audioFormats, languages;
};

DialogLists ReadLists(HWND dialog)
{
    return {ReadCombo(dialog, IDC_VIDEO_DEVICE), ReadCombo(dialog, IDC_VIDEO_FORMAT), ReadCombo(dialog, IDC_FRAME_RATE),
            ReadCombo(dialog, IDC_QUALITY),      ReadCombo(dialog, IDC_FLICKER),      ReadCombo(dialog, IDC_AUDIO_DEVICE),
            ReadCombo(dialog, IDC_AUDIO_FORMAT), ReadCombo(dialog, IDC_LANGUAGE)};
}

void ExpectLists(const DialogLists& expected, const DialogLists& seen)
{
    EXPECT_EQ(expected.cameras, seen.cameras);
    EXPECT_EQ(expected.formats, seen.formats);
    EXPECT_EQ(expected.rates, seen.rates);
    EXPECT_EQ(expected.qualities, seen.qualities);
    EXPECT_EQ(expected.flicker, seen.flicker);
    EXPECT_EQ(expected.audioDevices, seen.audioDevices);
    EXPECT_EQ(expected.audioFormats, seen.audioFormats);
    EXPECT_EQ(expected.languages, seen.languages);
}

// Types into the edit field of a combo box, as the keyboard does.
void TypeIntoCombo(HWND dialog, int id, wchar_t character)
{
    const HWND edit = FindWindowExW(GetDlgItem(dialog, id), nullptr, L"Edit", nullptr);
    SendMessageW(edit, WM_CHAR, character, 1);
}

DWORD StoredDword(const wchar_t* name)
{
    DWORD value = 0xDEADBEEF;
    Quillmark::ReadRegistryDword(name, value);
    return value;
}

const WideStrings kFlickerTitles{L"Disable", L"50Hz", L"60Hz"};
const WideStrings kAudioFormats{L"PCM", L"Float"};

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override { Prepare(kEnglish); }

    // The stored choices of an earlier run: Cam A at its 1280 x 720 format, low quality, 50 Hz,
    // German; the record folder is the test's own.
    void Prepare(LANGID language)
    {
        Quillmark::LoadLocalization(language);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
        Quillmark::WriteRegistryString(Settings::kPreviewDeviceName.name, L"Cam A");
        Quillmark::WriteRegistryString(Settings::kPreviewResolution.name, L"MJPG,1280 x 720");
        Quillmark::WriteRegistryDword(Settings::kVideoQuality.name, 2);
        Quillmark::WriteRegistryDword(Settings::kVideoFlicker.name, 1);
        Quillmark::WriteRegistryDword(Settings::kLanguageId.name, 0x0007);
        Quillmark::WriteRegistryString(Settings::kRecordPath.name, folder.Path());
        capture.devices.SetCameras({
            FakeCamera{L"Cam A", L"a", {L"MJPG,1920 x 1080", L"MJPG,1280 x 720"}, 0, {30, 15}, -1},
            FakeCamera{L"Cam B", L"b", {L"MJPG,640 x 480", L"MJPG,320 x 240"}, 0, {25, 10}, 0},
        });
        capture.SetAudioDevices(
            {{L"Microphone (DOCUMENT CAMERA)", kAudioFormats, 1, L"{mic}"}, {L"Line In", {L"PCM"}, 0, L"{line}"}});
    }

    // What the dialog shows for the stored choices, with the language's quality and language
    // titles.
    DialogLists StoredChoices(const WideStrings& qualities, const WideStrings& languages) const
    {
        return {{{L"Cam A", L"Cam B"}, 0},
                {{L"MJPG,1920 x 1080", L"MJPG,1280 x 720"}, 1},
                // No current rate: the last one.
                {{L"30", L"15"}, 1},
                {qualities, 2},
                {kFlickerTitles, 1},
                {{L"Microphone (DOCUMENT CAMERA)", L"Line In"}, 0},
                {kAudioFormats, 1},
                {languages, 2}};
    }

    // Opens the dialog through the pane and runs the script on it from the driver's thread;
    // the script ends it. What ShowSettingsDialog returned.
    HRESULT RunSettings(PreviewWindows& windows, const std::wstring& caption, const Script& script)
    {
        bool shown = false;
        DialogDriver driver(GetCurrentThreadId(), [&](DialogDriver& self) {
            const HWND dialog = self.WaitForDialog(caption);
            if (dialog == nullptr) {
                return;
            }
            shown = true;
            script(dialog, self);
        });
        const HRESULT hr = windows.Preview()->ShowSettingsDialog();
        driver.Finish();
        EXPECT_TRUE(shown) << Narrow(caption);
        EXPECT_TRUE(driver.UnexpectedDialogs().empty()) << DescribeDialogs(driver.UnexpectedDialogs());
        EXPECT_EQ(nullptr, Probe::SettingsDialog(windows.Pane()));
        return hr;
    }

    Quillmark::Testing::SettingsKeySnapshot settings;
    Quillmark::Testing::TemporaryFolder folder;
    FakeCapture capture;
};

// The texts of the template's rows in both languages.
struct LanguageCase {
    LANGID language;
    const wchar_t* screenshot;
    std::wstring caption;
    std::vector<std::pair<int, std::wstring>> labels;
    WideStrings qualities;
    WideStrings languages;
};

TEST_F(SettingsDialogTest, TheListsShowThePanesChoicesAndTheTextsOfTheLanguage)
{
    const WideStrings otherLanguages{L"English", L"Deutsch", L"Fran\u00e7ais", L"Espa\u00f1ol", L"\u65e5\u672c\u8a9e",
                                     L"\u7e41\u9ad4\u4e2d\u6587"};
    auto withSystem = [&](const wchar_t* system) {
        WideStrings titles{system};
        titles.insert(titles.end(), otherLanguages.begin(), otherLanguages.end());
        return titles;
    };
    const LanguageCase cases[] = {
        {kEnglish,
         L"settings_dialog_english.png",
         L"Setting",
         {{IDC_VIDEO_GROUP, L"Video"},
          {IDC_FORMAT_LABEL, L"Format"},
          {IDC_DEVICE_LABEL, L"Device"},
          // The English language folder's text; the program's built-in one reads "Qualite".
          {IDC_QUALITY_LABEL, L"Quality"},
          {IDC_FLICKER_LABEL, L"Flicker"},
          {IDC_FRAME_RATE_LABEL, L"Frame rate"},
          {IDC_AUDIO_GROUP, L"Audio"},
          {IDC_AUDIO_DEVICE_LABEL, L"Device"},
          {IDC_AUDIO_FORMAT_LABEL, L"Format"},
          {IDC_SAVE_GROUP, L"Save location"},
          {IDC_CHOOSE_FOLDER, L"Choose"},
          {IDCANCEL, L"Close"},
          {IDOK, L"Start Preview"},
          {IDC_MISC_GROUP, L"System Preferences"},
          {IDC_LANGUAGE_LABEL, L"Language"},
          {IDC_RESTART_NOTE, L"(You must restart the application to take effect.)"}},
         {L"High", L"Medium", L"Low"},
         withSystem(L"(System Default)")},
        {kGerman,
         L"settings_dialog_german.png",
         L"Einstellungen",
         {{IDC_VIDEO_GROUP, L"Video"},
          {IDC_FORMAT_LABEL, L"Format"},
          {IDC_DEVICE_LABEL, L"Ger\u00e4t"},
          {IDC_QUALITY_LABEL, L"Qualit\u00e4t"},
          {IDC_FLICKER_LABEL, L"Flimmerreduzierung"},
          {IDC_FRAME_RATE_LABEL, L"Bildrate"},
          {IDC_AUDIO_GROUP, L"Audio"},
          {IDC_AUDIO_DEVICE_LABEL, L"Ger\u00e4t"},
          {IDC_AUDIO_FORMAT_LABEL, L"Format"},
          {IDC_SAVE_GROUP, L"Speicherort"},
          {IDC_CHOOSE_FOLDER, L"Ausw\u00e4hlen"},
          {IDCANCEL, L"Schlie\u00dfen"},
          {IDOK, L"Vorschau starten"},
          {IDC_MISC_GROUP, L"Systemeinstellungen"},
          {IDC_LANGUAGE_LABEL, L"Sprache"},
          {IDC_RESTART_NOTE, L"(Die \u00c4nderung wird nach einem Neustart des Programms wirksam.)"}},
         {L"Hoch", L"Mittel", L"Niedrig"},
         withSystem(L"(Systemstandard)")},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.language);
        Prepare(c.language);
        PreviewWindows windows(capture);
        windows.Create();
        capture.journal.Clear();
        const HRESULT hr = RunSettings(windows, c.caption, [&](HWND dialog, DialogDriver&) {
            for (const auto& [id, text] : c.labels) {
                EXPECT_EQ(text, ControlText(dialog, id)) << id;
                // Each label carries the font it was fitted with.
                EXPECT_NE(nullptr, reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, id, WM_GETFONT, 0, 0))) << id;
            }
            ExpectLists(StoredChoices(c.qualities, c.languages), ReadLists(dialog));
            EXPECT_EQ(folder.Path(), ControlText(dialog, IDC_SAVE_FOLDER));
            EXPECT_EQ(dialog, Probe::SettingsDialog(windows.Pane()));
            Quillmark::Testing::PaintNow(dialog);
            Quillmark::Testing::Screenshot::OfWindow(dialog).SavePng(c.screenshot);
            ClickButton(dialog, IDCANCEL);
        });
        EXPECT_EQ(S_OK, hr);
        // "Close" applies nothing and opens no camera.
        EXPECT_EQ(Strings{}, CanvasCalls(capture.journal));
        EXPECT_EQ(Strings{}, capture.journal.With("camera "));
        windows.Destroy();
    }
}

TEST_F(SettingsDialogTest, EveryRefillTakesThePanesChoicesAgainWhicheverThreadAsksForIt)
{
    PreviewWindows windows(capture);
    windows.Create();
    Probe::ChooseAudioDevice(windows.Pane(), 1);
    const HWND pane = windows.PaneWindow();
    DialogLists expected = StoredChoices({L"High", L"Medium", L"Low"}, {});
    capture.journal.Clear();
    RunSettings(windows, L"Setting", [&](HWND dialog, DialogDriver&) {
        expected.languages = ReadCombo(dialog, IDC_LANGUAGE);
        ASSERT_EQ(7u, expected.languages.entries.size());
        expected.audioDevices.selection = 1;
        expected.audioFormats = {{L"PCM"}, 0};
        ExpectLists(expected, ReadLists(dialog));

        // Choices that "Start Preview" would apply, then two device changes: the first leaves
        // the camera list as it was, the second brings a third camera.
        SelectComboEntry(dialog, IDC_VIDEO_DEVICE, 1);
        SelectComboEntry(dialog, IDC_VIDEO_FORMAT, 1);
        SelectComboEntry(dialog, IDC_AUDIO_DEVICE, 0);
        EXPECT_EQ((ComboContents{{L"MJPG,640 x 480", L"MJPG,320 x 240"}, 1}), ReadCombo(dialog, IDC_VIDEO_FORMAT));
        EXPECT_EQ((ComboContents{{L"25", L"10"}, 0}), ReadCombo(dialog, IDC_FRAME_RATE));
        EXPECT_EQ((ComboContents{kAudioFormats, 1}), ReadCombo(dialog, IDC_AUDIO_FORMAT));
        SendMessageW(pane, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        ExpectLists(expected, ReadLists(dialog));
        capture.devices.PlanChange({
            FakeCamera{L"Cam A", L"a", {}, 0, {}, 0},
            FakeCamera{L"Cam B", L"b", {}, 0, {}, 0},
            FakeCamera{L"Cam C", L"c", {L"MJPG,800 x 600"}, 0, {5}, 0},
        });
        SelectComboEntry(dialog, IDC_VIDEO_DEVICE, 1);
        SendMessageW(pane, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        expected.cameras.entries.push_back(L"Cam C");
        ExpectLists(expected, ReadLists(dialog));

        // 100 audio changes from the audio thread while the dialog is open, the chosen device
        // gone from the list: the first one becomes current.
        SelectComboEntry(dialog, IDC_AUDIO_DEVICE, 0);
        capture.SetAudioDevices(
            {{L"Microphone (DOCUMENT CAMERA)", kAudioFormats, 1, L"{mic}"}, {L"USB Headset", {L"AAC"}, 0, L"{headset}"}});
        std::thread audio([&] {
            for (int i = 0; i < 100; ++i) {
                capture.audioListener->OnAudioDeviceChange(i == 50 ? 1 : 5, i == 50 ? 2 : 1);
            }
        });
        audio.join();
        expected.audioDevices = {{L"Microphone (DOCUMENT CAMERA)", L"USB Headset"}, 0};
        expected.audioFormats = {kAudioFormats, 1};
        ExpectLists(expected, ReadLists(dialog));
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(0, Probe::AudioDeviceIndex(windows.Pane()));
    EXPECT_EQ(0, Probe::VideoDeviceIndex(windows.Pane()));
    EXPECT_EQ(Strings{"live.SetAudioDevice {mic}"}, CanvasCalls(capture.journal));
    windows.Destroy();
}

TEST_F(SettingsDialogTest, StartPreviewAppliesTheChoicesAndShowsTheReopenedCameraUnfrozen)
{
    PreviewWindows windows(capture);
    windows.Create();
    windows.Preview()->SetFreeze(true);
    const std::wstring shots = folder.Path() + L"\\shots";
    capture.journal.Clear();
    const HRESULT hr = RunSettings(windows, L"Setting", [&](HWND dialog, DialogDriver&) {
        SelectComboEntry(dialog, IDC_VIDEO_DEVICE, 1);
        SelectComboEntry(dialog, IDC_VIDEO_FORMAT, 1);
        SelectComboEntry(dialog, IDC_FRAME_RATE, 1);
        SelectComboEntry(dialog, IDC_FLICKER, 2);
        SelectComboEntry(dialog, IDC_QUALITY, 1);
        SelectComboEntry(dialog, IDC_AUDIO_DEVICE, 1);
        SelectComboEntry(dialog, IDC_AUDIO_FORMAT, 0);
        // Quality and flicker are stored as they are chosen; the rest waits.
        EXPECT_EQ(1u, StoredDword(Settings::kVideoQuality.name));
        EXPECT_EQ(2u, StoredDword(Settings::kVideoFlicker.name));
        EXPECT_EQ(L"Cam A", StoredString(Settings::kPreviewDeviceName.name));
        EXPECT_EQ(Strings{}, capture.journal.Entries());
        Quillmark::Testing::SetControlText(dialog, IDC_SAVE_FOLDER, shots);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((Strings{"camera Cam B.SetCurrentFormatIndex 1", "camera Cam B.SetFrameRateIndex 1",
                       "camera Cam B.SetUserData 2", "audio.SetCurrentFormatIndex 1 0", "live.SetAudioDevice {line}",
                       "live.OpenCamera 1 1 b", "live.SetPowerLineFrequency 2", "live.ClearFreeze",
                       "live.Notify 17 1"}),
              capture.journal.Entries());
    EXPECT_EQ(L"Cam B", StoredString(Settings::kPreviewDeviceName.name));
    EXPECT_EQ(L"MJPG,320 x 240", StoredString(Settings::kPreviewResolution.name));
    // The rate by its frames a second, the second of Cam B's.
    EXPECT_EQ(10u, StoredDword(Settings::kPreviewFrameRate.name));
    EXPECT_EQ(shots, StoredString(Settings::kRecordPath.name));
    EXPECT_EQ(shots, Probe::RecordPath(windows.Pane()));
    EXPECT_EQ(1, Probe::VideoDeviceIndex(windows.Pane()));
    EXPECT_EQ(1, Probe::AudioDeviceIndex(windows.Pane()));
    EXPECT_EQ(1, Probe::QualityIndex(windows.Pane()));
    EXPECT_EQ(2, Probe::FlickerIndex(windows.Pane()));
    EXPECT_EQ(1, capture.devices.CurrentFormat(1));
    EXPECT_EQ(0, capture.CurrentAudioFormat(1));
    // The freeze notification reaches the main window, where the left bar releases its button.
    EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] {
        for (const auto& [wParam, lParam] : windows.Main().commands) {
            if (wParam == MAKEWPARAM(Quillmark::NotifyCommand, Quillmark::NotifyFreezeState) && lParam == 1) {
                return true;
            }
        }
        return false;
    }));
    windows.Destroy();
}

// An audio device and format chosen with "Start Preview", then the program started again with
// the audio devices connected as the case has them.
struct AudioRestartCase {
    const char* name;
    int device;
    int format;
    std::wstring storedName;
    std::wstring storedFormat;
    std::vector<Quillmark::AudioDeviceChoices> connected;
    // What the dialog shows after the restart, and the device recordings take.
    ComboContents devices;
    ComboContents formats;
    int index;
};

TEST_F(SettingsDialogTest, TheChosenAudioDeviceAndFormatAreShownChosenAfterARestart)
{
    const Quillmark::AudioDeviceChoices lineIn{L"Line In", {L"PCM"}, 0, L"{line}"};
    const Quillmark::AudioDeviceChoices headset{L"USB Headset", {L"AAC", L"PCM"}, 0, L"{headset}"};
    const AudioRestartCase cases[] = {
        {"connected again, listed elsewhere",
         0,
         0,
         L"Microphone (DOCUMENT CAMERA)",
         L"PCM",
         {lineIn, headset, {L"Microphone (DOCUMENT CAMERA)", {L"Float", L"PCM"}, 0, L"{mic}"}},
         {{L"Line In", L"USB Headset", L"Microphone (DOCUMENT CAMERA)"}, 2},
         {{L"Float", L"PCM"}, 1},
         2},
        // The first device keeps its own format, though it lists the stored one.
        {"not connected",
         1,
         0,
         L"Line In",
         L"PCM",
         {{L"Microphone (DOCUMENT CAMERA)", kAudioFormats, 1, L"{mic}"}, headset},
         {{L"Microphone (DOCUMENT CAMERA)", L"USB Headset"}, 0},
         {kAudioFormats, 1},
         0},
        {"its format no longer listed",
         0,
         1,
         L"Microphone (DOCUMENT CAMERA)",
         L"Float",
         {lineIn, {L"Microphone (DOCUMENT CAMERA)", {L"PCM", L"AAC"}, 1, L"{mic}"}},
         {{L"Line In", L"Microphone (DOCUMENT CAMERA)"}, 1},
         {{L"PCM", L"AAC"}, 1},
         1},
    };
    for (const AudioRestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(kEnglish);
        {
            PreviewWindows windows(capture);
            windows.Create();
            RunSettings(windows, L"Setting", [&](HWND dialog, DialogDriver&) {
                SelectComboEntry(dialog, IDC_AUDIO_DEVICE, c.device);
                SelectComboEntry(dialog, IDC_AUDIO_FORMAT, c.format);
                ClickButton(dialog, IDOK);
            });
            EXPECT_EQ(c.storedName, StoredString(Settings::kAudioDeviceName.name));
            EXPECT_EQ(c.storedFormat, StoredString(Settings::kAudioFormat.name));
            windows.Destroy();
        }
        capture.SetAudioDevices(c.connected);
        PreviewWindows restarted(capture);
        restarted.Create();
        RunSettings(restarted, L"Setting", [&](HWND dialog, DialogDriver&) {
            EXPECT_EQ(c.devices, ReadCombo(dialog, IDC_AUDIO_DEVICE));
            EXPECT_EQ(c.formats, ReadCombo(dialog, IDC_AUDIO_FORMAT));
            ClickButton(dialog, IDCANCEL);
        });
        EXPECT_EQ(c.index, Probe::AudioDeviceIndex(restarted.Pane()));
        restarted.Destroy();
    }
}

// A way of leaving the dialog without applying, or of applying what the camera refuses.
struct UnappliedCase {
    const char* name;
    bool cameraRefusesFormats;
    Script script;
    // The stored values afterwards, and the language the dialog shows when it opens again.
    DWORD quality;
    DWORD flicker;
    DWORD language;
    int languageIndex;
    std::wstring resolution;
    Strings cameraCalls;
    Strings canvasCalls;
};

TEST_F(SettingsDialogTest, ChoicesStoredAtOnceStayAndOthersWaitForACameraThatTakesThem)
{
    const UnappliedCase cases[] = {
        {"Close after a new language",
         false,
         [](HWND dialog, DialogDriver&) {
             SelectComboEntry(dialog, IDC_LANGUAGE, 3);
             ClickButton(dialog, IDCANCEL);
         },
         2, 1, 0x000C, 3, L"MJPG,1280 x 720", {}, {}},
        {"closed by the frame after a new quality",
         false,
         [](HWND dialog, DialogDriver&) {
             SelectComboEntry(dialog, IDC_QUALITY, 0);
             SelectComboEntry(dialog, IDC_VIDEO_FORMAT, 0);
             Quillmark::Testing::PostClose(dialog);
         },
         0, 1, 0x0007, 2, L"MJPG,1280 x 720", {}, {}},
        // Typing clears the selection of the list: nothing is stored.
        {"typed into quality, flicker and language",
         false,
         [](HWND dialog, DialogDriver&) {
             for (const int id : {IDC_QUALITY, IDC_FLICKER, IDC_LANGUAGE}) {
                 TypeIntoCombo(dialog, id, L'x');
                 EXPECT_EQ(CB_ERR, ReadCombo(dialog, id).selection) << id;
             }
             ClickButton(dialog, IDCANCEL);
         },
         2, 1, 0x0007, 2, L"MJPG,1280 x 720", {}, {}},
        // The camera is chosen and told the flicker, but its format, rate and stored
        // resolution stay.
        {"a format the camera refuses",
         true,
         [](HWND dialog, DialogDriver&) {
             SelectComboEntry(dialog, IDC_VIDEO_FORMAT, 0);
             ClickButton(dialog, IDOK);
         },
         2, 1, 0x0007, 2, L"MJPG,1280 x 720",
         {"camera Cam A.SetCurrentFormatIndex 0", "camera Cam A.SetUserData 1"},
         {"live.SetAudioDevice {mic}", "live.OpenCamera 0 0 a", "live.SetPowerLineFrequency 1", "live.ClearFreeze",
          "live.Notify 17 1"}},
    };
    for (const UnappliedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(kEnglish);
        if (c.cameraRefusesFormats) {
            capture.devices.SetCameras({FakeCamera{L"Cam A", L"a", {L"MJPG,1920 x 1080", L"MJPG,1280 x 720"}, 1, {30}, 0,
                                                   true}});
        }
        PreviewWindows windows(capture);
        windows.Create();
        capture.journal.Clear();
        EXPECT_EQ(S_OK, RunSettings(windows, L"Setting", c.script));
        EXPECT_EQ(c.quality, StoredDword(Settings::kVideoQuality.name));
        EXPECT_EQ(static_cast<int>(c.quality), Probe::QualityIndex(windows.Pane()));
        EXPECT_EQ(c.flicker, StoredDword(Settings::kVideoFlicker.name));
        EXPECT_EQ(c.language, StoredDword(Settings::kLanguageId.name));
        EXPECT_EQ(c.languageIndex, Probe::LanguageIndex(windows.Pane()));
        EXPECT_EQ(c.resolution, StoredString(Settings::kPreviewResolution.name));
        // No rate is stored without a format the camera took.
        EXPECT_EQ(0xDEADBEEFu, StoredDword(Settings::kPreviewFrameRate.name));
        EXPECT_EQ(L"Cam A", StoredString(Settings::kPreviewDeviceName.name));
        EXPECT_EQ(c.cameraCalls, capture.journal.With("camera "));
        EXPECT_EQ(c.canvasCalls, CanvasCalls(capture.journal));
        // Opened again, the dialog shows the language chosen last, though the running program
        // keeps its own texts.
        RunSettings(windows, L"Setting", [&](HWND dialog, DialogDriver&) {
            EXPECT_EQ(c.languageIndex, ReadCombo(dialog, IDC_LANGUAGE).selection);
            EXPECT_EQ(L"Quality", ControlText(dialog, IDC_QUALITY_LABEL));
            ClickButton(dialog, IDCANCEL);
        });
        windows.Destroy();

        // Once the dialog is gone its procedure does nothing with what still reaches it.
        EXPECT_EQ(FALSE, Quillmark::SettingsDialogProc(windows.MainWindow(), WM_COMMAND, IDOK, 0));
        EXPECT_EQ(folder.Path(), StoredString(Settings::kRecordPath.name));
    }
}

// Each filling gives every label a font fitted to its text; the refill's fonts replace the first
// ones, and the dialog's end takes the last ones with it.
TEST_F(SettingsDialogTest, TheFontsFittedToTheLabelsLastUntilTheNextFillingOrTheDialogsEnd)
{
    PreviewWindows windows(capture);
    windows.Create();
    HWND shown = nullptr;
    std::vector<HFONT> refilled;
    RunSettings(windows, L"Setting", [&](HWND dialog, DialogDriver&) {
        shown = dialog;
        const std::vector<HFONT> first = ControlFonts(dialog);
        EXPECT_EQ(16u, first.size());
        EXPECT_EQ(first.size(), LiveFonts(first));
        SendMessageW(windows.PaneWindow(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        refilled = ControlFonts(dialog);
        EXPECT_EQ(16u, refilled.size());
        EXPECT_EQ(refilled.size(), LiveFonts(refilled));
        EXPECT_EQ(0u, LiveFonts(first));
        ClickButton(dialog, IDCANCEL);
    });
    ASSERT_NE(nullptr, shown);
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_EQ(0u, LiveFonts(refilled));
    windows.Destroy();
}

// The procedure acts only for the pane it was given at WM_INITDIALOG: given none, the dialog
// keeps its template's texts and empty lists, and neither a refill nor "Start Preview" does
// anything.
TEST_F(SettingsDialogTest, WithoutAPaneTheDialogDoesNothing)
{
    const HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), nullptr,
                                           Quillmark::SettingsDialogProc, 0);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(FALSE, SendMessageW(dialog, Quillmark::DeviceListChanged, 0, 0));
    EXPECT_EQ(FALSE, SendMessageW(dialog, WM_COMMAND, IDOK, 0));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(L"Settings", Quillmark::Testing::WindowText(dialog));
    EXPECT_EQ(L"Quality", ControlText(dialog, IDC_QUALITY_LABEL));
    for (const int id : {IDC_VIDEO_DEVICE, IDC_QUALITY, IDC_LANGUAGE, IDC_AUDIO_DEVICE}) {
        EXPECT_EQ(ComboContents{}, ReadCombo(dialog, id)) << id;
    }
    EXPECT_EQ(L"", ControlText(dialog, IDC_SAVE_FOLDER));
    EXPECT_EQ(folder.Path(), StoredString(Settings::kRecordPath.name));
    DestroyWindow(dialog);
}

// The name of the folder selected in the folder browser's tree.
std::wstring SelectedFolderName(HWND browser)
{
    const HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    wchar_t name[MAX_PATH] = {};
    TVITEMW query{};
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = name;
    query.cchTextMax = MAX_PATH;
    if (item == nullptr || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) {
        return L"(none)";
    }
    return name;
}

std::wstring LastComponent(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The browser returns with OK or Cancel; what it returns on OK is the folder it shows selected.
// It goes to the folder it is given only when its tree lists it (Wine's lists no hidden folder,
// and answers OK with the desktop when nothing is selected), so the folder is compared with the
// browser's selection, not with the one it was given.
TEST_F(SettingsDialogTest, TheFolderBrowserStoresANewFolderOnlyOnce)
{
    // A folder the browser's tree shows: it lists no hidden folder, such as the one of the
    // temporary files.
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
    const std::wstring other = std::wstring(desktop) + L"\\QuillmarkTest-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    PreviewWindows windows(capture);
    windows.Create();
    const std::wstring marker = L"written by the test";
    RunSettings(windows, L"Setting", [&](HWND dialog, DialogDriver& driver) {
        // Answers the browser that "Choose" opens, and waits until "Choose" has returned; the
        // folder the browser reported.
        auto browse = [&](int answer, const wchar_t* screenshot = nullptr) {
            Quillmark::Testing::PostCommand(dialog, IDC_CHOOSE_FOLDER);
            const HWND browser = driver.WaitForDialog(L"Browse for Folder");
            EXPECT_NE(nullptr, browser);
            if (browser == nullptr) {
                return std::wstring();
            }
            const std::wstring reported = SelectedFolderName(browser);
            if (screenshot != nullptr) {
                Quillmark::Testing::PaintNow(browser);
                Quillmark::Testing::Screenshot::OfWindow(browser).SavePng(screenshot);
            }
            Quillmark::Testing::PostCommand(browser, answer);
            EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return !IsWindow(browser); }, 30000));
            // Handled once the browser's loop has given "Choose" back to the dialog's.
            SendMessageW(dialog, WM_NULL, 0, 0);
            return reported;
        };

        // The browser starts at the folder in the edit box.
        Quillmark::Testing::SetControlText(dialog, IDC_SAVE_FOLDER, other);
        const std::wstring selected = browse(IDOK, L"settings_folder_browser.png");
        const std::wstring chosen = ControlText(dialog, IDC_SAVE_FOLDER);
        // The browser went to the folder of the edit box.
        EXPECT_EQ(other, chosen);
        EXPECT_EQ(selected, LastComponent(chosen));
        EXPECT_EQ(chosen, StoredString(Settings::kRecordPath.name));
        EXPECT_EQ(chosen, Probe::RecordPath(windows.Pane()));

        // The same folder again, and a cancelled browser: nothing is written.
        Quillmark::WriteRegistryString(Settings::kRecordPath.name, marker);
        Quillmark::Testing::SetControlText(dialog, IDC_SAVE_FOLDER, chosen);
        EXPECT_EQ(selected, browse(IDOK));
        Quillmark::Testing::SetControlText(dialog, IDC_SAVE_FOLDER, folder.Path());
        browse(IDCANCEL);
        EXPECT_EQ(folder.Path(), ControlText(dialog, IDC_SAVE_FOLDER));
        EXPECT_EQ(marker, StoredString(Settings::kRecordPath.name));
        EXPECT_EQ(chosen, Probe::RecordPath(windows.Pane()));
        ClickButton(dialog, IDCANCEL);
    });
    windows.Destroy();
    RemoveDirectoryW(other.c_str());
}

// The program's audio devices are the capture library's list: under Wine the harness's one
// endpoint, whose capture source is never made, so it has no format to choose.
TEST(ProgramCaptureServicesTest, TheAudioDevicesAreTheCaptureLibrarysList)
{
    Quillmark::CaptureServices& services = Quillmark::ProgramCaptureServices();
    Quillmark::AudioEnumerator& list = Quillmark::AudioEnumerator::GetInstance();
    ASSERT_EQ(1, list.GetDeviceCount());
    std::shared_ptr<Quillmark::AudioDevice> endpoint;
    ASSERT_EQ(S_OK, list.GetDevice(0, &endpoint));

    EXPECT_EQ(1, services.GetAudioDeviceCount());
    Quillmark::AudioDeviceChoices device{L"untouched", {L"untouched"}, 7, L"untouched"};
    ASSERT_EQ(S_OK, services.GetAudioDevice(0, &device));
    EXPECT_EQ(endpoint->GetFriendlyName(), device.friendlyName);
    EXPECT_EQ(WideStrings{}, device.formats);
    EXPECT_EQ(0, device.currentFormat);
    EXPECT_EQ(endpoint->GetEndpointId(), device.endpointId);
    for (const int index : {-1, 1}) {
        EXPECT_EQ(E_INVALIDARG, services.GetAudioDevice(index, &device)) << index;
        EXPECT_EQ(E_INVALIDARG, services.SetAudioFormatIndex(index, 0)) << index;
    }
    EXPECT_EQ(E_INVALIDARG, services.SetAudioFormatIndex(0, 0));
    EXPECT_EQ(0, endpoint->GetCurrentFormatIndex());
}

} // namespace
} // namespace QuillmarkTest
