// Quillmark.exe itself, started as a person starts it: from its folder, closed through its
// main window.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include "app/ChildWindowTable.h"
#include "app/tests/RunningProgram.h"
#include "app/tests/StandInPicture.h"
#include "common/RunningUnderWine.h"
#include "capture/tests/CaptureTestSupport.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "capture/tests/fixtures/TestPicture.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "resources/Resource.h"
#include "testing/DialogDriver.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "testing/Screenshot.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"
#include "testing/TextFiles.h"

namespace QuillmarkTest {

namespace fs = std::filesystem;

// The camera fixtures are registered through COM.
const auto* const g_com = ::testing::AddGlobalTestEnvironment(new Quillmark::CaptureTests::ComEnvironment);

// How many pixels of the caption's icon, in the corner of the frame, pass the test. Wine does
// not carry WM_GETICON between processes, so the icon is read where a person sees it.
template <class ColorTest>
int IconPixels(HWND main, ColorTest test)
{
    const auto shot = Quillmark::Testing::Screenshot::OfWindow(main);
    int count = 0;
    for (int y = 0; y < 24 && y < shot.Height(); ++y) {
        for (int x = 0; x < 24 && x < shot.Width(); ++x) {
            const uint32_t pixel = shot.Pixel(x, y);
            count += test(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                          static_cast<int>(pixel & 0xFF))
                         ? 1
                         : 0;
        }
    }
    return count;
}

// The teal ground of the program's icon.
bool Teal(int r, int g, int b)
{
    return g > r + 60 && b > r + 60 && b < 200;
}

bool Red(int r, int g, int b)
{
    return r > 200 && g < 60 && b < 60;
}

// An icon file of one 32 x 32 picture in a single colour, fully opaque.
void WriteSolidIcon(const fs::path& file, uint32_t bgra)
{
    std::vector<uint8_t> bytes;
    const auto put16 = [&](uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    };
    const auto put32 = [&](uint32_t value) {
        put16(static_cast<uint16_t>(value));
        put16(static_cast<uint16_t>(value >> 16));
    };
    const uint32_t pictureSize = 40 + 32 * 32 * 4 + 32 * 4;
    put16(0), put16(1), put16(1);                                    // icon directory, one entry
    bytes.push_back(32), bytes.push_back(32), bytes.push_back(0), bytes.push_back(0);
    put16(1), put16(32), put32(pictureSize), put32(6 + 16);          // planes, depth, size, offset
    put32(40), put32(32), put32(64), put16(1), put16(32), put32(0);  // header: height of colour and mask
    put32(0), put32(0), put32(0), put32(0), put32(0);
    for (int i = 0; i < 32 * 32; ++i) {
        put32(bgra);
    }
    bytes.insert(bytes.end(), 32 * 4, 0); // the mask: every pixel shown
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

TEST(QuillmarkProgramTest, StartsWithSixPanesAndShutsDownCleanly)
{
    // The program's temporary files go to a folder of the test's own, where a working folder
    // is left with pictures of cut selections, as the canvases leave it.
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());
    const fs::path working = fs::path(temporary.Path()) / "QuillmarkSoftware";
    fs::create_directories(working / "nested" / "deeper");
    fs::create_directories(working / "empty");
    Quillmark::Testing::WriteUtf16TextFile(working / "cut-1.png", L"not a picture");
    Quillmark::Testing::WriteUtf16TextFile(working / "nested" / "deeper" / "cut-2.png", L"not a picture");

    RunningProgram program(ProgramFile().parent_path());
    ASSERT_TRUE(program.Started());
    const HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main) << "no main window with six children appeared";

    EXPECT_EQ(L"Velloscope", program.Title());

    // The virtual display is 1280 x 1024: the main window is 1000 x 600, centred.
    RECT window{};
    GetWindowRect(main, &window);
    EXPECT_EQ(140, window.left);
    EXPECT_EQ(212, window.top);
    EXPECT_EQ(1000, window.right - window.left);
    EXPECT_EQ(600, window.bottom - window.top);

    // Laid out in the client area from the table sizes: the top bar spans it, the bottom bars
    // sit on its bottom edge, the right bar on its right edge, the preview fills the middle.
    RECT client{};
    GetClientRect(main, &client);
    const LONG w = client.right;
    const LONG h = client.bottom;
    const RECT expected[] = {{0, 0, w, 50},          {0, h - 50, 650, 50}, {w - 350, h - 50, 350, 50},
                             {0, 50, 50, 496},       {w - 50, 50, 50, 496}, {50, 50, w - 100, h - 100}};
    // The z-order of siblings is no creation order, so each rectangle is looked for among them.
    const std::vector<HWND> children = program.Children();
    ASSERT_EQ(Quillmark::ChildWindowCount, children.size());
    const auto missing = [&] {
        std::vector<RECT> placements;
        for (HWND child : children) {
            placements.push_back(Placement(child));
        }
        std::vector<RECT> notFound;
        for (const RECT& rect : expected) {
            if (std::none_of(placements.begin(), placements.end(),
                             [&](const RECT& placement) { return EqualRect(&placement, &rect) != FALSE; })) {
                notFound.push_back(rect);
            }
        }
        return notFound;
    };
    // The children exist before the program's first layout places them; on a slow machine that
    // layout can come later.
    for (const DWORD start = GetTickCount(); !missing().empty() && GetTickCount() - start < 30000;) {
        Sleep(50);
    }
    for (HWND child : children) {
        EXPECT_EQ(L"QuillmarkWindowClass", ClassName(child));
        EXPECT_TRUE(IsWindowVisible(child));
    }
    for (const RECT& rect : missing()) {
        ADD_FAILURE() << "no child at " << rect.left << ", " << rect.top << " sized " << rect.right << " x "
                      << rect.bottom;
    }

    // What a person sees, saved to look at: the frame with the program's icon, the bars, which
    // show the framework's window background beside their controls, and the preview pane, where
    // the live camera shows its black page without a camera.
    // The caption is drawn a while after the window shows, later on a busy machine.
    for (const DWORD start = GetTickCount(); IconPixels(main, Teal) <= 20 && GetTickCount() - start < 30000;) {
        Sleep(100);
    }
    EXPECT_GT(IconPixels(main, Teal), 20) << "the caption shows no icon of the program";
    POINT clientOrigin{0, 0};
    ClientToScreen(main, &clientOrigin);
    const auto cornerOf = [&](const RECT& rect) {
        return POINT{clientOrigin.x - window.left + rect.left + rect.right - 2,
                     clientOrigin.y - window.top + rect.top + rect.bottom - 2};
    };
    // The live camera is made and drawn on the pane's start-up thread, which takes a while on a
    // loaded machine; and this test is often the first start of a program in a new prefix, which
    // costs Wine the most (on two cores shared with other tests, the window was still half drawn
    // 30 s after the start).
    auto shot = Quillmark::Testing::Screenshot::OfWindow(main);
    for (const DWORD start = GetTickCount();
         shot.Pixel(cornerOf(expected[5]).x, cornerOf(expected[5]).y) != 0 && GetTickCount() - start < 120000;) {
        Sleep(200);
        shot = Quillmark::Testing::Screenshot::OfWindow(main);
    }
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(S_OK, shot.SavePng(L"quillmark-main-window.png"));
    for (const RECT& rect : expected) {
        const POINT corner = cornerOf(rect);
        const uint32_t colour = &rect == &expected[5] ? 0x000000u : 0xEBEBEBu;
        EXPECT_EQ(colour, shot.Pixel(corner.x, corner.y))
            << "at " << corner.x << ", " << corner.y << ": " << Quillmark::Testing::ColorText(shot.Pixel(corner.x, corner.y));
    }

    EXPECT_EQ(std::optional<DWORD>(0), program.Close());
    EXPECT_FALSE(fs::exists(working)) << "the working folder outlived the program";
    // The start-up report went to the log beside it.
    const std::string log = Quillmark::Testing::ReadFileBytes(temporary.Path() + L"\\QuillmarkSoftLog.txt");
    EXPECT_NE(std::string::npos, log.find("Os name:")) << log;
}

// Switches Wine's window driver off for Quillmark.exe, through the prefix's per-program DLL
// overrides, for the life of the object.
class NoWindowDriverForTheProgram {
public:
    NoWindowDriverForTheProgram()
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExW(key, L"winex11.drv", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
            RegCloseKey(key);
        }
    }
    ~NoWindowDriverForTheProgram() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Quillmark.exe"); }
    NoWindowDriverForTheProgram(const NoWindowDriverForTheProgram&) = delete;
    NoWindowDriverForTheProgram& operator=(const NoWindowDriverForTheProgram&) = delete;

private:
    static constexpr wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\Quillmark.exe\\DllOverrides";
};

// Where no window can be made (here under Wine with the window driver switched off), the
// program says so, in its log and on standard error, and ends with a failure, rather than
// vanishing as if it had run and closed.
TEST(QuillmarkProgramTest, EndsWithAFailureWhenItCanMakeNoWindow)
{
    if (!Quillmark::RunningUnderWine()) {
        GTEST_SKIP() << "the window driver is switched off only under Wine";
    }
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());
    const NoWindowDriverForTheProgram noWindows;
    RunningProgram program(ProgramFile().parent_path());
    ASSERT_TRUE(program.Started());
    const std::optional<DWORD> exitCode = program.WaitForExit(60000);
    ASSERT_TRUE(exitCode.has_value()) << "the program runs on without a window";
    EXPECT_EQ(1u, *exitCode);
    const std::string log = Quillmark::Testing::ReadFileBytes(temporary.Path() + L"\\QuillmarkSoftLog.txt");
    EXPECT_NE(std::string::npos, log.find("Main.cpp:")) << log;
    EXPECT_NE(std::string::npos, log.find("Start-up failed, no main window hr = ")) << log;
}

// Sets "LanguageID" for the program's runs and puts back what was there.
class LanguageIdSetting {
public:
    LanguageIdSetting()
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velloscope", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &m_key, nullptr);
        DWORD size = sizeof(m_previous);
        m_hadValue = RegQueryValueExW(m_key, L"LanguageID", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_previous),
                                      &size) == ERROR_SUCCESS;
    }
    ~LanguageIdSetting()
    {
        if (m_hadValue) {
            Set(m_previous);
        } else {
            Remove();
        }
        RegCloseKey(m_key);
    }
    void Set(DWORD language)
    {
        RegSetValueExW(m_key, L"LanguageID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), sizeof(language));
    }
    void Remove() { RegDeleteValueW(m_key, L"LanguageID"); }

private:
    HKEY m_key = nullptr;
    DWORD m_previous = 0;
    bool m_hadValue = false;
};

// Language folders whose title tells which one was read; there is no French folder and, at
// first, no icon.
fs::path LanguageFixture()
{
    const fs::path folder = fs::current_path() / "language-fixture";
    fs::remove_all(folder);
    for (const wchar_t* tag : {L"Base", L"en", L"de", L"es", L"ja", L"zh-Hans", L"zh-Hant"}) {
        Quillmark::Testing::WriteUtf16TextFile(folder / "Resources" / (std::wstring(tag) + L".lproj") / "MainMenu.ini",
                                               L"[MainMenu]\r\n\"1Xt-HY-uBw.title\" = \"Velloscope " +
                                                   std::wstring(tag) + L"\";\r\n");
    }
    return folder;
}

// The window title of one run, and whether its caption shows a red icon.
std::wstring TitleOfOneRun(const fs::path& currentDirectory, bool* redIcon = nullptr)
{
    RunningProgram program(currentDirectory);
    EXPECT_TRUE(program.Started());
    const HWND main = program.WaitForMainWindow();
    if (main == nullptr) {
        ADD_FAILURE() << "no main window";
        return L"";
    }
    const std::wstring title = program.Title();
    if (redIcon != nullptr) {
        // Once the caption shows one of the two icons, later on a busy machine.
        for (const DWORD start = GetTickCount();
             IconPixels(main, Teal) <= 20 && IconPixels(main, Red) <= 20 && GetTickCount() - start < 30000;) {
            Sleep(100);
        }
        *redIcon = IconPixels(main, Red) > 20;
    }
    EXPECT_EQ(std::optional<DWORD>(0), program.Close());
    return title;
}

TEST(QuillmarkProgramTest, LanguageIdChoosesTheStringTables)
{
    const fs::path fixture = LanguageFixture();
    LanguageIdSetting setting;
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());

    setting.Set(0x0407);
    bool redIcon = true;
    EXPECT_EQ(L"Velloscope de", TitleOfOneRun(fixture, &redIcon));
    EXPECT_FALSE(redIcon);

    // The icon is read beside the string tables, relative to the current directory.
    WriteSolidIcon(fixture / "Resources" / "AppIcon.ico", 0xFFFF0000);
    EXPECT_EQ(L"Velloscope de", TitleOfOneRun(fixture, &redIcon));
    EXPECT_TRUE(redIcon) << "Resources\\AppIcon.ico of the current directory is not the window's icon";

    // No stored language: the system's default language.
    setting.Remove();
    const std::wstring folder = Quillmark::LanguageFolder(GetSystemDefaultLangID());
    const std::wstring tag = folder.substr(folder.find(L'\\') + 1, folder.find(L".lproj") - folder.find(L'\\') - 1);
    EXPECT_EQ(L"Velloscope " + tag, TitleOfOneRun(fixture));

    // A language whose folder is missing keeps the built-in English.
    setting.Set(0x040c);
    EXPECT_EQ(L"Velloscope", TitleOfOneRun(fixture));
}

TEST(QuillmarkProgramTest, CarriesTheCanvasCursors)
{
    const HMODULE program =
        LoadLibraryExW(ProgramFile().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, program);
    for (const int id : {IDC_TOOL_ARROW, IDC_TOOL_ELLIPSE, IDC_TOOL_ERASER, IDC_TOOL_LINE, IDC_TOOL_PENCIL,
                         IDC_TOOL_SELECTION, IDC_TOOL_RECTANGLE, IDC_TOOL_TEXT, IDC_SHAPE_GRABBED, IDC_SHAPE_OVER,
                         IDC_SHAPE_HANDLE}) {
        EXPECT_NE(nullptr, FindResourceW(program, MAKEINTRESOURCEW(id), RT_GROUP_CURSOR)) << "cursor " << id;
    }
    FreeLibrary(program);
}

// A left click of the mouse in the middle of the window; the mouse goes back where it was, since
// later tests find it where this one leaves it.
void ClickWithTheMouse(HWND window)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT rect{};
    GetWindowRect(window, &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    Sleep(50);
    INPUT clicks[2] = {};
    clicks[0].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
    Sleep(50);
    SetCursorPos(cursor.x, cursor.y);
}

// How many pixels of the rectangle (x, y, width, height of the window's client area) are not the
// framework's window background.
int InkIn(const Quillmark::Testing::Screenshot& shot, const RECT& rect)
{
    int ink = 0;
    for (LONG y = rect.top; y < rect.top + rect.bottom; ++y) {
        for (LONG x = rect.left; x < rect.left + rect.right; ++x) {
            ink += shot.Pixel(x, y) != 0xEBEBEB ? 1 : 0;
        }
    }
    return ink;
}

TEST(QuillmarkProgramTest, ModeButtonsSwitchTheBarsControls)
{
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());
    RunningProgram program(ProgramFile().parent_path());
    ASSERT_TRUE(program.Started());
    const HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    RECT client{};
    GetClientRect(main, &client);
    const HWND bottomBar = WaitForChildAt(main, 0, client.bottom - 50, 650, 50);
    const HWND topBar = ChildAt(main, 0, 0, client.right, 50);
    const HWND leftBar = ChildAt(main, 0, 50, 50, 496);
    ASSERT_NE(nullptr, topBar);
    ASSERT_NE(nullptr, bottomBar);
    ASSERT_NE(nullptr, leftBar);
    const HWND modeButtons[] = {ChildAt(topBar, 7, 7, 120, 40), ChildAt(topBar, 127, 7, 120, 40),
                                ChildAt(topBar, 247, 7, 120, 40)};
    for (const HWND button : modeButtons) {
        ASSERT_NE(nullptr, button);
    }

    // Places of the bottom bar that one mode's controls fill and another's leave empty, and the
    // live-only buttons of the left bar. Playback shows only the open-file button: no video file
    // is open.
    struct Region {
        const char* what;
        HWND bar;
        RECT rect;             // x, y, width, height in the bar
        bool inked[3];         // live, playback, drawing
    };
    const Region regions[] = {
        {"settings, open file or aspect ratio", bottomBar, {5, 5, 40, 40}, {true, true, true}},
        {"record or the drop-down", bottomBar, {50, 5, 40, 40}, {true, false, true}},
        {"white page", bottomBar, {156, 5, 18, 40}, {false, false, true}},
        {"zoom buttons", bottomBar, {245, 5, 65, 40}, {true, false, false}},
        {"brightness and rotation", bottomBar, {320, 5, 270, 40}, {true, false, false}},
        {"freeze, self-timer and flips", leftBar, {5, 275, 40, 175}, {true, false, false}},
        {"undo to export", leftBar, {5, 5, 40, 265}, {true, true, true}},
    };
    const char* const names[] = {"live", "playback", "drawing"};
    // The regions that do not look as the mode wants them yet.
    const auto mismatches = [&](int mode) {
        const auto bottom = Quillmark::Testing::Screenshot::OfClientArea(bottomBar);
        const auto left = Quillmark::Testing::Screenshot::OfClientArea(leftBar);
        std::string wrong;
        for (const Region& region : regions) {
            const int ink = InkIn(region.bar == bottomBar ? bottom : left, region.rect);
            if (region.inked[mode] ? ink <= 50 : ink != 0) {
                wrong += std::string(region.what) + (region.inked[mode] ? " missing; " : " shown; ");
            }
        }
        return wrong;
    };
    const auto settlesAs = [&](int mode, DWORD milliseconds) {
        const DWORD start = GetTickCount();
        while (!mismatches(mode).empty() && GetTickCount() - start < milliseconds) {
            Sleep(200);
        }
        return mismatches(mode);
    };
    // Every widget draws itself once its own resources are made, which takes a while for the
    // forty of them on a loaded machine.
    ASSERT_EQ("", settlesAs(0, 60000)) << "the program did not start in live mode";
    // Playback, drawing, then back to live, as a person switches them.
    for (const int mode : {1, 2, 0}) {
        SCOPED_TRACE(names[mode]);
        ClickWithTheMouse(modeButtons[mode]);
        EXPECT_EQ("", settlesAs(mode, 30000));
        const std::wstring file = std::wstring(L"quillmark-") + (mode == 0 ? L"live" : mode == 1 ? L"playback" : L"drawing") +
                                  L"-mode.png";
        EXPECT_EQ(S_OK, Quillmark::Testing::Screenshot::OfWindow(main).SavePng(file));
    }
    EXPECT_EQ(std::optional<DWORD>(0), program.Close());
}

TEST(QuillmarkProgramTest, EveryToolTipSpeaksTheStoredLanguage)
{
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect(temporary.Path());
    const auto tipsOfOneRun = [](DWORD language) {
        LanguageIdSetting languageSetting;
        languageSetting.Set(language);
        RunningProgram program(ProgramFile().parent_path());
        EXPECT_TRUE(program.Started());
        std::multiset<std::wstring> tips;
        if (program.WaitForMainWindow() != nullptr) {
            tips = ToolTipTextsOf(program);
        } else {
            ADD_FAILURE() << "no main window";
        }
        EXPECT_EQ(std::optional<DWORD>(0), program.Close());
        return tips;
    };
    const std::multiset<std::wstring> english = tipsOfOneRun(0x0409);
    const std::multiset<std::wstring> german = tipsOfOneRun(0x0407);
    // 41 controls of the five bars with a tip and the position slider with an empty one.
    EXPECT_EQ(42u, english.size());
    EXPECT_EQ(42u, german.size());
    for (const wchar_t* tip : {L"Live Mode", L"Freeze the live view", L"Cut Out", L"Record / Stop", L"Ink Color"}) {
        EXPECT_EQ(1u, english.count(tip));
    }
    for (const wchar_t* tip : {L"Live-Modus", L"Livebild einfrieren", L"Bereich ausschneiden", L"Aufnahme / Stopp",
                               L"Stiftfarbe"}) {
        EXPECT_EQ(1u, german.count(tip));
    }
    // Only the empty tip and the words German shares with English are in both runs.
    std::vector<std::wstring> inBoth;
    std::set_intersection(english.begin(), english.end(), german.begin(), german.end(), std::back_inserter(inBoth));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"Ellipse", L"Text"}), inBoth);
}

// A registered stand-in camera of 640 x 480 motion-JPEG frames with its decompressor, for one
// test: the temporary files and the settings the program writes are the test's own.
class DocumentCamera {
public:
    HRESULT Result() const { return FAILED(m_decompressor.Result()) ? m_decompressor.Result() : m_camera.Result(); }

private:
    Quillmark::Testing::TemporaryFolder m_temporary;
    Quillmark::Testing::TemporaryFolderRedirect m_redirect{m_temporary.Path()};
    const Quillmark::Testing::SettingsKeySnapshot m_settings;
    const Quillmark::CaptureFixtures::ScopedMjpegDecompressor m_decompressor;
    const Quillmark::CaptureFixtures::ScopedVirtualCamera m_camera{
        L"Document Camera", L"\\\\?\\usb#vid_3c4d&pid_f0ca&mi_00#7&2f&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
        {{Quillmark::CaptureFixtures::kCapabilitiesProperty, L"MJPG 640x480 VIH"}}};
};

// The stand-in camera is the only one listed: the program opens it at start and shows it, live,
// in its preview pane; closing the program with the camera running ends it cleanly.
TEST(QuillmarkProgramTest, ShowsTheCameraLiveInItsPreviewPaneAndClosesWhileItRuns)
{
    const DocumentCamera camera;
    ASSERT_EQ(S_OK, camera.Result());

    RunningProgram program(ProgramFile().parent_path());
    ASSERT_TRUE(program.Started());
    const HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    const HWND pane = WaitForPreviewPane(main);
    ASSERT_NE(nullptr, pane);
    RECT paneClient{};
    GetClientRect(pane, &paneClient);
    const PicturePlace place = FittedPicture(paneClient.right, paneClient.bottom, 640, 480);

    const Quillmark::Testing::Screenshot first = ClientAreaOnceItShows(
        pane, [&](const Quillmark::Testing::Screenshot& shot) { return WrongInPicture(shot, place).empty(); });
    EXPECT_EQ(S_OK, Quillmark::Testing::Screenshot::OfWindow(main).SavePng(L"quillmark-live-camera.png"));
    EXPECT_EQ(S_OK, first.SavePng(L"quillmark-live-camera-first.png"));
    EXPECT_EQ("", WrongInPicture(first, place));
    // Black beside the 4:3 picture in the wider pane.
    ASSERT_GT(place.left, 4.0f);
    EXPECT_TRUE(Quillmark::Testing::ColorNear(0x000000, first.Pixel(static_cast<int>(place.left / 2), paneClient.bottom / 2), 8));
    const uint32_t firstNumber = ShownFrameNumber(first, place);

    // A later frame, at 30 frames a second.
    const Quillmark::Testing::Screenshot second = ClientAreaOnceItShows(
        pane, [&](const Quillmark::Testing::Screenshot& shot) { return ShownFrameNumber(shot, place) > firstNumber + 10; });
    EXPECT_EQ(S_OK, second.SavePng(L"quillmark-live-camera-second.png"));
    EXPECT_EQ("", WrongInPicture(second, place));
    EXPECT_GT(ShownFrameNumber(second, place), firstNumber + 10);

    EXPECT_EQ(std::optional<DWORD>(0), program.Close());
}

// The lines of the stand-in camera's log file: the calls made on every instance of it.
std::vector<std::string> CameraLog(const std::wstring& file)
{
    std::vector<std::string> lines;
    std::istringstream text(Quillmark::Testing::ReadFileBytes(file));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Whether the log shows the camera stopped and then run again.
bool CameraRestarted(const std::vector<std::string>& log)
{
    const auto stop = std::find(log.begin(), log.end(), "Document Camera: IMediaFilter::Stop");
    return stop != log.end() && std::find(stop, log.end(), "Document Camera: IMediaFilter::Run") != log.end();
}

// The settings button's command opens the settings dialog over the running program: it lists
// the registered camera with its format and Wine's one audio endpoint (which has no format), and
// "Start Preview" stores the camera's choice and opens it again, live in the pane.
TEST(QuillmarkProgramTest, TheSettingsDialogListsTheCameraAndStoresItsChoice)
{
    using Quillmark::Testing::ComboContents;
    using Quillmark::Testing::ReadCombo;
    using Quillmark::Testing::Screenshot;
    const DocumentCamera camera;
    ASSERT_EQ(S_OK, camera.Result());
    const Quillmark::Testing::TemporaryFolder logFolder;
    const std::wstring logFile = logFolder.Path() + L"\\camera.log";
    const Quillmark::Testing::ScopedEnvironmentVariable log(Quillmark::CaptureFixtures::kLogFileVariable, logFile);

    RunningProgram program(ProgramFile().parent_path());
    ASSERT_TRUE(program.Started());
    const HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(Quillmark::CmdSettings, 0), 0);
    HWND dialog = nullptr;
    for (int attempt = 0; attempt < 300 && dialog == nullptr; ++attempt) {
        dialog = FindWindowW(L"#32770", L"Setting");
        if (dialog == nullptr) {
            Sleep(100);
        }
    }
    ASSERT_NE(nullptr, dialog);

    EXPECT_EQ((ComboContents{{L"Document Camera"}, 0}), ReadCombo(dialog, IDC_VIDEO_DEVICE));
    EXPECT_EQ((ComboContents{{L"MJPG,640 x 480"}, 0}), ReadCombo(dialog, IDC_VIDEO_FORMAT));
    // The stand-in's frame intervals 333333 and 666667, in whole frames a second as the camera
    // list gives them, the first current.
    EXPECT_EQ((ComboContents{{L"30", L"14"}, 0}), ReadCombo(dialog, IDC_FRAME_RATE));
    const ComboContents audio = ReadCombo(dialog, IDC_AUDIO_DEVICE);
    EXPECT_EQ(1u, audio.entries.size());
    EXPECT_EQ(0, audio.selection);
    EXPECT_EQ(ComboContents{}, ReadCombo(dialog, IDC_AUDIO_FORMAT));
    EXPECT_EQ(7u, ReadCombo(dialog, IDC_LANGUAGE).entries.size());
    // The dialog paints on the program's thread: the screenshot waits until its face shows in
    // the corner, where the camera's picture was, and two pictures in a row are the same.
    Quillmark::Testing::PaintNow(dialog);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    auto pixels = [](const Quillmark::Testing::Screenshot& shot) {
        std::vector<uint32_t> all;
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                all.push_back(shot.Pixel(x, y));
            }
        }
        return all;
    };
    std::vector<uint32_t> last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Sleep(100);
        const auto shot = Quillmark::Testing::Screenshot::OfWindow(dialog);
        std::vector<uint32_t> now = pixels(shot);
        if (now == last && Quillmark::Testing::ColorNear(faceRgb, shot.Pixel(6, shot.Height() - 6), 8)) {
            break;
        }
        last = std::move(now);
    }
    EXPECT_EQ(S_OK, Quillmark::Testing::Screenshot::OfWindow(dialog).SavePng(L"quillmark-settings-dialog.png"));
    EXPECT_EQ(S_OK, Quillmark::Testing::Screenshot::OfWindow(main).SavePng(L"quillmark-settings-main.png"));

    Quillmark::Testing::PostCommand(dialog, IDOK);
    for (int attempt = 0; attempt < 300 && IsWindow(dialog); ++attempt) {
        Sleep(100);
    }
    EXPECT_FALSE(IsWindow(dialog));
    std::wstring name;
    std::wstring resolution;
    EXPECT_EQ(ERROR_SUCCESS, Quillmark::ReadRegistryString(Quillmark::Settings::kPreviewDeviceName.name, name));
    EXPECT_EQ(ERROR_SUCCESS, Quillmark::ReadRegistryString(Quillmark::Settings::kPreviewResolution.name, resolution));
    EXPECT_EQ(L"Document Camera", name);
    EXPECT_EQ(L"MJPG,640 x 480", resolution);

    // The camera is stopped and run again, and its picture shows live in the pane: whole, and
    // then a frame more than ten after the first one of the new run seen there. The camera is
    // made anew for the run and numbers its frames from 0 again, so a lower number than the
    // earliest seen (the old run's last frame may still show) starts the count anew.
    std::vector<std::string> lines = CameraLog(logFile);
    for (const DWORD start = GetTickCount(); !CameraRestarted(lines) && GetTickCount() - start < 60000;) {
        Sleep(200);
        lines = CameraLog(logFile);
    }
    EXPECT_TRUE(CameraRestarted(lines)) << ::testing::PrintToString(lines);
    const HWND pane = WaitForPreviewPane(main);
    ASSERT_NE(nullptr, pane);
    RECT paneClient{};
    GetClientRect(pane, &paneClient);
    const PicturePlace place = FittedPicture(paneClient.right, paneClient.bottom, 640, 480);
    // Above every frame number until a whole picture shows.
    uint64_t earliest = std::numeric_limits<uint32_t>::max();
    const Screenshot live = ClientAreaOnceItShows(pane, [&](const Screenshot& shot) {
        if (!WrongInPicture(shot, place).empty()) {
            return false;
        }
        const uint64_t number = ShownFrameNumber(shot, place);
        earliest = std::min(earliest, number);
        return number > earliest + 10;
    });
    EXPECT_EQ(S_OK, live.SavePng(L"quillmark-settings-restarted.png"));
    EXPECT_EQ("", WrongInPicture(live, place));
    EXPECT_GT(ShownFrameNumber(live, place), earliest + 10);
    EXPECT_EQ(std::optional<DWORD>(0), program.Close());
}

} // namespace QuillmarkTest
