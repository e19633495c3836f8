/*
 * Runs the program as a process of its own in a temporary environment, drives it from outside with
 * pointer and key input, and judges it by screenshots, captions and saved files. The constructor
 * prepares the environment and settings and calls Start, which finds the main window and the
 * preview pane that the input and picture methods rely on. Pointer input goes through SendInput or
 * the X server, and m_pointer remembers the last place in both cases. Waiting is polling in
 * WaitUntil, and the checks that return a text return an empty one on success.
 */
#include "app/tests/Journey.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <sstream>

#include <gtest/gtest.h>
#include <wincodec.h>

#include "app/ChildWindowTable.h"
#include "canvas/ImageFiles.h"
#include "capture/ExtensionUnit.h"
#include "capture/tests/fixtures/FixtureIds.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "common/TemporaryFiles.h"
#include "framework/ComPtr.h"
#include "panes/StrokeInputLog.h"
#include "testing/SettingsKeySnapshot.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

namespace fs = std::filesystem;
using Quillmark::ComPtr;
using Quillmark::Testing::Screenshot;

namespace {

// The board's page as drawing mode lays it out: 16:9.
constexpr int kBoardWidth = 1920;
constexpr int kBoardHeight = 1080;
// The board's grey beside its page.
constexpr uint32_t kBoardSides = 0x888888;
// How far a pixel of the pen's colours may stray on the screen and in saved pictures.
constexpr int kPenTolerance = 60;
// How far a pixel of a saved picture may stray from the screen where the screen shows one
// colour all around it: the encoding's own error, which is largest in saturated colours near
// an edge.
constexpr int kSavedTolerance = 80;
// Half a block of the saved pictures' encoding, in the pictures' pixels.
constexpr float kSavedBlur = 4.0f;
// The encoding keeps the colours at half the resolution, in blocks of 16 pixels of the picture:
// an edge anywhere in such a block can shift the hue of all of it, its brightness kept (blue
// text on a blue picture turned a pixel five away from it green).
constexpr int kSavedColourBlock = 16;
// The handles of a selected shape, and the frame of the text box being typed into.
constexpr uint32_t kHandleColor = 0x8B0000;
constexpr uint32_t kTextFrameColor = 0xFFA500;

// A device path of the stand-in with the camera id ("VID_xxxx&PID_yyyy") as Windows writes
// USB camera paths.
std::wstring StandInDevicePath(std::wstring cameraId)
{
    std::transform(cameraId.begin(), cameraId.end(), cameraId.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return L"\\\\?\\usb#" + cameraId + L"&mi_00#7&2f&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

// The picture size of the format the program starts the stand-in with when no format is stored:
// the last of its formats ("...;MJPG 640x480 VIH"), which the camera list makes the camera's
// current one.
SIZE StartingFormatSize(const std::wstring& capabilities)
{
    SIZE size{640, 480};
    // Without a semicolon the search starts at the front, so a list of one format works too. For
    // "A 1x1 V;MJPG 800x600 VIH" the blank after MJPG is found and 800 by 600 is read. With no
    // blank at all the 640 by 480 set above stays.
    const size_t last = capabilities.rfind(L';');
    const size_t blank = capabilities.find(L' ', last == std::wstring::npos ? 0 : last);
    if (blank != std::wstring::npos) {
        swscanf_s(capabilities.c_str() + blank + 1, L"%ldx%ld", &size.cx, &size.cy);
    }
    return size;
}

// The bars draw their widgets on threads of their own; a bar is drawn once its controls show
// more than the framework's window background.
bool Inked(HWND bar)
{
    const Screenshot shot = Screenshot::OfClientArea(bar);
    const RECT all{0, 0, shot.Width(), shot.Height()};
    // The 400 pixels keep a few stray ones from passing for drawn controls. The rectangle handed
    // over holds a width and a height in its last two fields, as CountPixels reads them.
    return CountPixels(shot, all, [](uint32_t rgb) { return rgb != 0xEBEBEB; }) > 400;
}

// An absolute pointer position in SendInput's units: 0 to 65535 across the primary screen,
// rounded up so that the system's conversion back lands on the pixel itself.
LONG Normalized(LONG pixel, int extent)
{
    // For pixel 100 of 1920 this gives 6555519 / 1920 = 3414, and 3414 * 1920 / 65536 is 100
    // again. Rounded down it would be 3413, which converts back to 99. The product is taken in 64
    // bits because 65536 times a pixel beyond 32767 does not fit a LONG.
    return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + extent - 1) / extent);
}

// The X button of a left or right button input of SendInput.
int XButton(DWORD flags)
{
    // X numbers the left button 1 and the right button 3; 2 is the middle one, which journeys do
    // not press.
    return (flags & (MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP)) != 0 ? 3 : 1;
}

// The name goes into the file names of screenshots and logs, so that journeys running in one
// folder do not overwrite each other's. Suite and test are joined with a hyphen; outside a running
// test it is plain "journey".
std::wstring CurrentTestName()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) {
        return L"journey";
    }
    std::string name = std::string(test->test_suite_name()) + "-" + test->name();
    // A parameterised test's names hold slashes, which are no part of a file name.
    std::replace(name.begin(), name.end(), '/', '-');
    return std::wstring(name.begin(), name.end());
}

} // namespace

// What a journey changes around the program, undone in reverse order at its end.
struct Journey::Environment {
    explicit Environment(const JourneySetup& setup)
    {
        if (setup.camera == StandInCamera::None) {
            return;
        }
        const std::wstring& cameraId = setup.camera == StandInCamera::HardwareZoom
                                           ? Quillmark::HardwareZoomCameraIds.back()
                                           : Quillmark::OtherCameraIds.front();
        decompressor = std::make_unique<Quillmark::CaptureFixtures::ScopedMjpegDecompressor>();
        camera = std::make_unique<Quillmark::CaptureFixtures::ScopedVirtualCamera>(
            L"Document Camera", StandInDevicePath(cameraId),
            std::vector<Quillmark::CaptureFixtures::CameraProperty>{
                {Quillmark::CaptureFixtures::kCapabilitiesProperty, setup.capabilities}});
    }

    // The decompressor's failure is reported before the camera's. A journey without a camera has
    // nothing to register and counts as a success; in the other case the constructor has set both
    // pointers, so the decompressor needs no check of its own.
    HRESULT CameraResult() const
    {
        if (!camera) {
            return S_OK;
        }
        return FAILED(decompressor->Result()) ? decompressor->Result() : camera->Result();
    }

    // The stand-in camera is registered through COM, on the test's thread.
    struct ComApartment {
        ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
        ~ComApartment() { CoUninitialize(); }
    } com;
    // The order of the members from com down matters: they are built from top to bottom and
    // destroyed from bottom to top. The camera therefore goes before the decompressor, the
    // environment variable before the path it was set from, the redirect before its folder, and
    // COM last of all.
    Quillmark::Testing::TemporaryFolder temporary;
    Quillmark::Testing::TemporaryFolderRedirect redirect{temporary.Path()};
    // The program writes out what it received of each stroke there.
    const std::wstring strokeInputFile = temporary.Path() + L"\\received-strokes.txt";
    const Quillmark::Testing::ScopedEnvironmentVariable strokeInput{Quillmark::StrokeInputLog::kSwitch, strokeInputFile};
    const Quillmark::Testing::SettingsKeySnapshot settings;
    std::unique_ptr<Quillmark::CaptureFixtures::ScopedMjpegDecompressor> decompressor;
    std::unique_ptr<Quillmark::CaptureFixtures::ScopedVirtualCamera> camera;
};

JourneySetup XServerPointerSetup()
{
    JourneySetup setup;
    setup.pointer = PointerInput::XServer;
    return setup;
}

// The environment is built first, because everything after it changes what the environment
// restores. A failure here returns before Start, leaving the reason in m_startFailure and no
// program running, so a test has to ask Started() before it does anything else.
Journey::Journey(JourneySetup setup) : m_environment(std::make_unique<Environment>(setup)), m_name(CurrentTestName())
{
    if (FAILED(m_environment->CameraResult())) {
        m_startFailure = "the stand-in camera could not be registered";
        return;
    }
    if (setup.pointer == PointerInput::XServer) {
        m_xPointer = std::make_unique<Quillmark::Testing::XServerPointer>();
        if (!m_xPointer->Connected()) {
            m_startFailure = "the journey's pointer goes through the X server, but " + m_xPointer->Failure();
            return;
        }
    }
    // Every journey starts from the program's defaults, with its own folders and language.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velloscope");
    const fs::path temporary = m_environment->temporary.Path();
    // Only the exchange folder is made here. The save folder is just named in the settings; until
    // it exists SavedFiles finds no files, and OpenInPlayback makes it when it needs it.
    fs::create_directories(temporary / L"exchange");
    Quillmark::WriteRegistryString(Quillmark::Settings::kRecordPath.name, (temporary / L"saved").wstring());
    Quillmark::WriteRegistryString(Quillmark::Settings::kImportAndExportPath.name, (temporary / L"exchange").wstring());
    Quillmark::WriteRegistryDword(Quillmark::Settings::kLanguageId.name, setup.language);
    // An empty size tells Start that no live picture is to be expected.
    Start(setup.camera == StandInCamera::None ? SIZE{} : StartingFormatSize(setup.capabilities));
}

// Goes from the process to its main window, the preview pane, the bars and the live picture, each
// step needing the one before. The first that fails leaves its reason and returns with m_started
// still false. It touches neither the settings nor the folders, so a second start finds what the
// program left there.
void Journey::Start(SIZE livePicture)
{
    m_started = false;
    m_startFailure.clear();
    m_program = std::make_unique<RunningProgram>(ProgramFile().parent_path());
    if (!m_program->Started()) {
        m_startFailure = "Quillmark.exe could not be started";
        return;
    }
    m_main = m_program->WaitForMainWindow();
    if (m_main == nullptr) {
        m_startFailure = "no main window with six children showed";
        return;
    }
    m_preview = WaitForPreviewPane(m_main);
    if (m_preview == nullptr) {
        m_startFailure = "the preview pane was not laid out";
        return;
    }
    const std::vector<HWND> children = m_program->Children();
    // The preview pane is excepted because it is not a bar: it has its own check below, and may
    // have nothing to show when there is no camera.
    if (!WaitUntil([&] { return std::all_of(children.begin(), children.end(), [&](HWND child) {
                         return child == m_preview || Inked(child);
                     }); },
                   60000)) {
        m_startFailure = "the bars did not draw their controls";
        return;
    }
    if (livePicture.cx > 0 && livePicture.cy > 0) {
        RECT pane{};
        GetClientRect(m_preview, &pane);
        m_livePicture = FittedPicture(pane.right, pane.bottom, livePicture.cx, livePicture.cy);
        const Screenshot live = ClientAreaOnceItShows(
            m_preview, [&](const Screenshot& shot) { return WrongInPicture(shot, m_livePicture).empty(); });
        if (const std::string wrong = WrongInPicture(live, m_livePicture); !wrong.empty()) {
            Keep(live, L"no-live-picture");
            m_startFailure = "the live picture did not show: " + wrong;
            return;
        }
    }
    m_started = true;
}

// Ends the running program before the next one starts, so the two never share the settings or the
// camera. The window handles are cleared because they belonged to the old process. Settings and
// saved files stay as the old program left them, unlike with a new Journey.
bool Journey::Restart(SIZE livePicture)
{
    if (m_program && m_program->Running() && m_main != nullptr) {
        m_program->Close();
    }
    m_program.reset();
    m_main = nullptr;
    m_preview = nullptr;
    Start(livePicture);
    return m_started;
}

// Differs from Restart in waiting only for the main window to go, not for the process to end: the
// new program may start while the old one is still finishing. windowGoneAfter receives the
// milliseconds until the window was gone or hidden, or those of the full wait of 30 seconds if it
// stayed.
bool Journey::StartAgainAtOnce(SIZE livePicture, DWORD& windowGoneAfter)
{
    const DWORD closed = GetTickCount();
    if (m_program && m_program->Running() && m_main != nullptr) {
        PostMessageW(m_main, WM_CLOSE, 0, 0);
        WaitUntil([&] { return !IsWindow(m_main) || !IsWindowVisible(m_main); }, 30000);
    }
    windowGoneAfter = GetTickCount() - closed;
    if (m_program) {
        // The old program is kept rather than destroyed, so that it can finish by itself; the
        // destructor waits for it.
        m_closing.push_back(std::move(m_program));
    }
    m_main = nullptr;
    m_preview = nullptr;
    Start(livePicture);
    return m_started;
}

// Programs still closing from StartAgainAtOnce are waited for as well, up to 30 seconds each. The
// files are copied out in the body because m_environment, which owns the temporary folder, is
// destroyed only after it.
Journey::~Journey()
{
    if (m_program && m_program->Running() && m_main != nullptr) {
        m_program->Close();
    }
    for (const std::unique_ptr<RunningProgram>& closing : m_closing) {
        closing->WaitForExit(30000);
    }
    m_closing.clear();
    // The program ends before the camera, the settings and the folders go.
    m_program.reset();
    // The program's log of a journey that failed, and what it received of the strokes, stay
    // beside its screenshots.
    if (::testing::Test::HasFailure()) {
        // A file that cannot be copied, such as one the program never wrote, must not throw out of
        // a destructor, so the error is taken and dropped. The copies land in the current folder,
        // where Keep puts its pictures.
        std::error_code ignored;
        fs::copy_file(LogFile(), L"journey-" + m_name + L".log", fs::copy_options::overwrite_existing, ignored);
        fs::copy_file(m_environment->strokeInputFile, L"journey-" + m_name + L"-received-strokes.txt",
                      fs::copy_options::overwrite_existing, ignored);
    }
}

// Uses m_program without a check, so it may be called only after the program was started.
std::optional<DWORD> Journey::Close()
{
    return m_program->Close();
}

HWND Journey::Control(const std::wstring& toolTip) const
{
    return Controls({toolTip}).at(toolTip);
}

// Reads the program's tooltips once for all the names asked for. Every name gets an entry, null
// when no visible control carries it, which is why Control can use at() without a throw. Where
// several visible controls share a tooltip, the first one found is taken.
std::map<std::wstring, HWND> Journey::Controls(const std::vector<std::wstring>& toolTips) const
{
    std::map<std::wstring, HWND> controls;
    for (const std::wstring& toolTip : toolTips) {
        controls[toolTip] = nullptr;
    }
    for (const ToolTipOfControl& tip : ToolTipsOf(*m_program)) {
        const auto found = controls.find(tip.text);
        if (found != controls.end() && found->second == nullptr && IsWindowVisible(tip.control)) {
            found->second = tip.control;
        }
    }
    return controls;
}

// Looks through the program's own top-level windows of the class until one passes the test, and
// returns null when the time runs out. A timeout of 0 means one look, which lets callers use it as
// the condition inside ClickUntil.
HWND Journey::WindowOnceItShows(const std::wstring& className, const std::function<bool(HWND)>& which,
                                DWORD timeoutMilliseconds) const
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (const HWND window : TopLevelWindowsOf(m_program->ProcessId(), className)) {
                if (which(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMilliseconds);
    return found;
}

HWND Journey::WaitForWindow(const std::wstring& className, DWORD timeoutMilliseconds) const
{
    return WindowOnceItShows(className, [](HWND) { return true; }, timeoutMilliseconds);
}

// Returns the page's place without saying whether the board showed; a caller checks the canvas
// itself.
PicturePlace Journey::ShowBoard()
{
    Click(L"Drawing mode");
    RECT pane{};
    GetClientRect(m_preview, &pane);
    const PicturePlace page = FittedPicture(pane.right, pane.bottom, kBoardWidth, kBoardHeight);
    // Looks at one pixel midway between the pane's left edge and the page, at half height: with
    // the page starting at 90, that is x = 45. Only the board paints this grey there, so it tells
    // that the mode has changed.
    CanvasOnceIt([&](const Screenshot& shot) {
        return shot.Pixel(static_cast<int>(page.left) / 2, pane.bottom / 2) == kBoardSides;
    });
    return page;
}

// Puts the file into the save folder, switches to playback if need be, and opens the file by name
// in the program's dialog. An empty result means that the dialog closed, not that the file plays;
// the caller has to look at the canvas for that.
std::string Journey::OpenInPlayback(const fs::path& file, const std::function<void()>& beforeOk)
{
    std::error_code error;
    fs::create_directories(SaveFolder(), error);
    fs::copy_file(file, SaveFolder() / file.filename(), fs::copy_options::overwrite_existing, error);
    // Holds the outcome of the copy alone, which overwrites that of making the folder. That is
    // enough, since a folder that could not be made makes the copy fail too.
    if (error) {
        return "the file cannot be put into the save folder";
    }
    // The button is looked for before playback mode is switched on, because the program may
    // already be in it from an earlier call; the mode button is then left alone.
    HWND openFile = Control(L"Open file");
    if (openFile == nullptr) {
        const HWND playbackMode = Control(L"Playback Mode");
        if (playbackMode == nullptr) {
            return "no playback-mode button";
        }
        if (!ClickUntil(MiddleOf(playbackMode), [&] { return (openFile = Control(L"Open file")) != nullptr; },
                        20000)) {
            return "no open-file button in playback mode";
        }
    }
    HWND open = nullptr;
    if (!ClickUntil(MiddleOf(openFile), [&] { return (open = DialogOnceItShows(L"Open", 0)) != nullptr; })) {
        return "no open dialog";
    }
    // Only the name is typed, without a folder, so this relies on the dialog opening in the save
    // folder.
    Type(file.filename().wstring());
    Keep(ScreenOf(open), L"open");
    // Runs with the name typed and the dialog still open, the last moment to change or look at
    // something before the file is opened.
    if (beforeOk) {
        beforeOk();
    }
    Press(VK_RETURN);
    if (!WaitUntil([&] { return !IsWindow(open) || !IsWindowVisible(open); }, 30000)) {
        return "the open dialog stays";
    }
    return std::string();
}

// The result is in screen coordinates, as the pointer methods take them. A window that is gone
// leaves the rectangle at zero, which gives the screen's top left corner.
POINT Journey::MiddleOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT Journey::OnCanvas(int x, int y) const
{
    POINT point{x, y};
    ClientToScreen(m_preview, &point);
    return point;
}

// Turns the error text of an X server call into a test failure that does not stop the test, so the
// journey goes on and its later screenshots are still made.
void Journey::CheckHelper(const std::string& wrong)
{
    if (!wrong.empty()) {
        ADD_FAILURE() << wrong;
    }
}

void Journey::SendMouse(DWORD flags, DWORD data)
{
    if (m_xPointer) {
        // The X server's pointer is where the journey put it, and its buttons press there.
        if ((flags & MOUSEEVENTF_WHEEL) != 0) {
            // The wheel is two buttons in X, 4 for up and 5 for down, and a notch is one press and
            // release. The cast brings the sign back: a notch down is -120, which travels in the
            // DWORD as 4294967176.
            const int button = static_cast<LONG>(data) > 0 ? 4 : 5;
            CheckHelper(m_xPointer->Press(button));
            CheckHelper(m_xPointer->Release(button));
            return;
        }
        const bool down = (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN)) != 0;
        CheckHelper(down ? m_xPointer->Press(XButton(flags)) : m_xPointer->Release(XButton(flags)));
        return;
    }
    const POINT at = Pointer();
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = Normalized(at.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = Normalized(at.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.mouseData = data;
    // Moved there again with the button: a button input without a move lands where the system
    // last saw the pointer, and under Wine on a busy machine that can be a point of the glide
    // before, off a button that then takes the release for no click.
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

// The place last sent is preferred to the system's answer, which can lag behind the input. The
// system is asked only before the journey's first move.
POINT Journey::Pointer() const
{
    POINT at{};
    if (m_pointer) {
        at = *m_pointer;
    } else {
        GetCursorPos(&at);
    }
    return at;
}

void Journey::SendMove(POINT screen)
{
    if (m_xPointer) {
        CheckHelper(m_xPointer->MoveTo(screen));
        m_pointer = screen;
        return;
    }
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = Normalized(screen.x, GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = Normalized(screen.y, GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
    m_pointer = screen;
}

// Glides in even steps of at most stepPixels, give or take the rounding to whole pixels. From x =
// 0 to 100 with steps of 30 that is ceil(3.33) = 4 moves, to 25, 50, 75 and 100. Multiplying
// before dividing makes the last one land exactly on the target. A pointer already there still
// gets one move.
void Journey::MoveTo(POINT screen, int stepPixels)
{
    const POINT from = Pointer();
    const double distance = std::hypot(screen.x - from.x, screen.y - from.y);
    const int steps = std::max(1, static_cast<int>(std::ceil(distance / stepPixels)));
    for (int step = 1; step <= steps; ++step) {
        SendMove(POINT{from.x + (screen.x - from.x) * step / steps, from.y + (screen.y - from.y) * step / steps});
        Sleep(20);
    }
}

void Journey::Click(const std::wstring& toolTip)
{
    const HWND control = Control(toolTip);
    if (control == nullptr) {
        ADD_FAILURE() << "no control with the tooltip \"" << std::string(toolTip.begin(), toolTip.end()) << "\"";
        return;
    }
    ClickAt(MiddleOf(control));
}

void Journey::ClickAt(POINT screen)
{
    MoveTo(screen);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(60);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(60);
}

// Each click is timed from the first one, so delays do not add up. Clicks every 500 ms make the
// third due at 1000 ms; if 620 ms have passed, the wait is 380 ms. A click that is already late is
// sent at once.
void Journey::ClicksAt(POINT screen, int clicks, DWORD everyMilliseconds)
{
    MoveTo(screen);
    const DWORD first = GetTickCount();
    for (int click = 0; click < clicks; ++click) {
        const long long due = static_cast<long long>(click) * everyMilliseconds;
        if (const long long early = due - Since(GetTickCount(), first); early > 0) {
            Sleep(static_cast<DWORD>(early));
        }
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Sleep(40);
        SendMouse(MOUSEEVENTF_LEFTUP);
    }
    Sleep(60);
}

// Clicks a second time only when the first brought nothing within the timeout, so the whole wait
// can be twice as long. Where a second click would undo the first, as on a toggle, the timeout has
// to be longer than the slowest effect of one click.
bool Journey::ClickUntil(POINT screen, const std::function<bool()>& shows, DWORD timeoutMilliseconds)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        ClickAt(screen);
        if (WaitUntil(shows, timeoutMilliseconds)) {
            return true;
        }
    }
    return false;
}

void Journey::RightClickAt(POINT screen)
{
    MoveTo(screen);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    Sleep(60);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    Sleep(60);
}

// The pointer glides there once, and the second press follows about 60 ms after the first. That is
// well inside the system's usual double-click time, so the program sees one double click rather
// than two clicks.
void Journey::DoubleClickAt(POINT screen)
{
    MoveTo(screen);
    for (int click = 0; click < 2; ++click) {
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Sleep(30);
        SendMouse(MOUSEEVENTF_LEFTUP);
        Sleep(30);
    }
    Sleep(60);
}

// Splits every leg of the path into even steps of about stepPixels and hits every corner exactly.
// For (0,0), (30,0), (30,10) with steps of 16 the result is (0,0), (15,0), (30,0), (30,10). The
// path must not be empty, which the callers check; a corner given twice yields the same point
// twice.
std::vector<POINT> DragPositions(const std::vector<POINT>& path, int stepPixels)
{
    std::vector<POINT> steps{path.front()};
    for (size_t corner = 1; corner < path.size(); ++corner) {
        const POINT from = path[corner - 1];
        const POINT to = path[corner];
        const double distance = std::hypot(to.x - from.x, to.y - from.y);
        const int count = std::max(1, static_cast<int>(std::ceil(distance / stepPixels)));
        for (int step = 1; step <= count; ++step) {
            steps.push_back(POINT{from.x + (to.x - from.x) * step / count, from.y + (to.y - from.y) * step / count});
        }
    }
    return steps;
}

// Returns the tick count taken right after the release and before the settling pause, so that a
// test can measure how long the program takes from there. An empty path sends no input and returns
// the current time.
DWORD Journey::Drag(const std::vector<POINT>& path, int stepMilliseconds, int stepPixels)
{
    if (path.empty()) {
        return GetTickCount();
    }
    MoveTo(path.front());
    const std::vector<POINT> points = DragPositions(path, stepPixels);
    // The X server gets the whole path in one call, with the press and release in it. That call
    // bypasses SendMove, so the pointer's place is recorded here by hand.
    if (m_xPointer) {
        CheckHelper(m_xPointer->Path(points, stepMilliseconds));
        const DWORD released = GetTickCount();
        m_pointer = path.back();
        Sleep(stepMilliseconds);
        return released;
    }
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(stepMilliseconds);
    // Starts at the second point, since the pointer was already on the first when the button went
    // down.
    for (auto step = points.begin() + 1; step != points.end(); ++step) {
        SendMove(*step);
        Sleep(stepMilliseconds);
    }
    SendMouse(MOUSEEVENTF_LEFTUP);
    const DWORD released = GetTickCount();
    Sleep(stepMilliseconds);
    return released;
}

// Waits with the button down and releases it whether or not the condition came true, so that no
// later step starts with a pressed button. The result tells whether it came true while the button
// was held.
bool Journey::HoldUntil(POINT screen, const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    MoveTo(screen);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    const bool held = WaitUntil(condition, timeoutMilliseconds);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(60);
    return held;
}

// Sends its steps one by one even with the X server's pointer: the release has to wait for the
// condition, while Path lets go at the end of its way. As in HoldUntil, the button goes up in
// either case.
bool Journey::DragAndHoldUntil(const std::vector<POINT>& path, const std::function<bool()>& condition,
                               DWORD timeoutMilliseconds)
{
    if (path.empty()) {
        return false;
    }
    MoveTo(path.front());
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(20);
    const std::vector<POINT> points = DragPositions(path, 16);
    for (auto step = points.begin() + 1; step != points.end(); ++step) {
        SendMove(*step);
        Sleep(20);
    }
    const bool held = WaitUntil(condition, timeoutMilliseconds);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(60);
    return held;
}

// Sends one event per notch rather than one large turn: -3 becomes three events of -120, with 60
// ms between them. Zero notches only move the pointer.
void Journey::Wheel(POINT screen, int notches)
{
    MoveTo(screen);
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        SendMouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA));
        Sleep(60);
    }
}

// Builds the whole sequence first and then sends it event by event with a pause after each. The
// modifiers go down in the order given and up in reverse, around the key: Ctrl and Shift with Z is
// Ctrl down, Shift down, Z down, Z up, Shift up, Ctrl up.
void Journey::Press(WORD virtualKey, std::initializer_list<WORD> modifiers)
{
    std::vector<INPUT> inputs;
    const auto key = [&](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (const WORD modifier : modifiers) {
        key(modifier, false);
    }
    key(virtualKey, false);
    key(virtualKey, true);
    for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier) {
        key(*modifier, true);
    }
    for (INPUT& input : inputs) {
        SendInput(1, &input, sizeof(input));
        Sleep(30);
    }
    Sleep(60);
}

// Sends characters, not keys, so the text does not depend on the keyboard layout. In this mode the
// scan code field holds the UTF-16 unit and the virtual key stays 0.
void Journey::Type(const std::wstring& text)
{
    for (const wchar_t character : text) {
        INPUT inputs[2] = {};
        for (int i = 0; i < 2; ++i) {
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wScan = character;
            inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
        }
        SendInput(2, inputs, sizeof(INPUT));
        Sleep(60);
    }
}

// Clears the field with End and four Backspaces, so it suits fields of up to four characters. From
// "12345" the "1" would stay, and the new text would follow it. In a shorter field the spare
// Backspaces do nothing.
void Journey::Retype(HWND edit, const std::wstring& text)
{
    ClickAt(MiddleOf(edit));
    Press(VK_END);
    for (int character = 0; character < 4; ++character) {
        Press(VK_BACK);
    }
    Type(text);
}

void Journey::Pause(DWORD milliseconds)
{
    Sleep(milliseconds);
}

// Reads entries of a word, x, y and a time. A press begins a new stroke, entries add to it and a
// release completes it; a stroke with no release yet is not returned. Reading stops at the first
// entry that does not have this form.
std::vector<ReceivedStroke> Journey::ReceivedStrokes() const
{
    std::vector<ReceivedStroke> strokes;
    std::istringstream lines(Quillmark::Testing::ReadFileBytes(m_environment->strokeInputFile));
    std::string what;
    ReceivedStroke::Input input{};
    ReceivedStroke stroke;
    while (lines >> what >> input.screen.x >> input.screen.y >> input.time) {
        if (what == "press") {
            stroke = ReceivedStroke{};
            stroke.press = input;
        } else if (what == "entry") {
            stroke.entries.push_back(input);
        } else if (what == "release") {
            stroke.release = input;
            strokes.push_back(stroke);
        }
    }
    return strokes;
}

Screenshot Journey::Canvas() const
{
    return Screenshot::OfClientArea(m_preview);
}

Screenshot Journey::ScreenOf(HWND window) const
{
    return Screenshot::OfWindow(window);
}

Screenshot Journey::CanvasOnceIt(const std::function<bool(const Screenshot&)>& check, DWORD timeoutMilliseconds) const
{
    return ClientAreaOnceItShows(m_preview, check, timeoutMilliseconds);
}

// "#32770" is the class of the system's dialog boxes. The caption must match as a whole and in
// case.
HWND Journey::DialogOnceItShows(const std::wstring& caption, DWORD timeoutMilliseconds) const
{
    const auto captioned = [&](HWND dialog) {
        wchar_t text[256] = {};
        GetWindowTextW(dialog, text, 256);
        return caption == text;
    };
    return WindowOnceItShows(L"#32770", captioned, timeoutMilliseconds);
}

// The condition is tested before the clock, so a timeout of 0 still gives one look, and there is
// one more after the last sleep. The unsigned difference stays right when the tick count wraps:
// from 0xFFFFFFF0 to 0x10 it is 32 ms. The time a slow condition takes itself is not cut short.
bool Journey::WaitUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    for (const DWORD start = GetTickCount(); !condition();) {
        if (GetTickCount() - start >= timeoutMilliseconds) {
            return false;
        }
        Sleep(100);
    }
    return true;
}

void Journey::Keep(const Screenshot& shot, const std::wstring& what) const
{
    shot.SavePng(L"journey-" + m_name + L"-" + what + L".png");
}

fs::path Journey::SaveFolder() const
{
    return fs::path(m_environment->temporary.Path()) / L"saved";
}

fs::path Journey::ExchangeFolder() const
{
    return fs::path(m_environment->temporary.Path()) / L"exchange";
}

fs::path Journey::LogFile() const
{
    return fs::path(m_environment->temporary.Path()) / Quillmark::kLogFileName;
}

// The extension is compared with its dot and in its exact case. A missing folder gives an empty
// list. The files are sorted by path, so callers that take the last one for the newest rely on the
// program's names sorting by time.
std::vector<fs::path> Journey::SavedFiles(const std::wstring& extension) const
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(SaveFolder(), error)) {
        if (entry.path().extension() == extension) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Tells the new snapshot from older ones by comparing the folder with the list taken before the
// click. A file that is there but cannot be decoded yet counts as not ready, and the polling goes
// on. When the time runs out the picture is empty, which the caller has to check.
Screenshot Journey::TakeSnapshot(DWORD timeoutMilliseconds)
{
    const std::vector<fs::path> before = SavedFiles(L".jpg");
    const HWND button = Control(L"Snapshot with your drawing");
    if (button == nullptr) {
        ADD_FAILURE() << "no snapshot button";
        return Screenshot{};
    }
    // The program makes the file before it writes the picture into it.
    Screenshot picture;
    ClickUntil(
        MiddleOf(button),
        [&] {
            for (const fs::path& file : SavedFiles(L".jpg")) {
                if (std::find(before.begin(), before.end(), file) == before.end()) {
                    picture = PictureOfFile(file);
                    return !picture.Empty();
                }
            }
            return false;
        },
        timeoutMilliseconds);
    return picture;
}

// Takes canvas coordinates. The pointer tool stays as it is afterwards and the shape stays
// selected, which is what FinishThenCompare needs.
std::string Journey::DrawSelectedRectangle(POINT first, POINT last)
{
    Click(L"Rectangle");
    Drag({OnCanvas(first), OnCanvas(last)});
    // Filled out to the corner where the drag let go: the program shows the rectangle as the drag
    // goes, and a busy one the last of it later.
    const POINT nearLast{last.x + (first.x < last.x ? -14 : 14), last.y + (first.y < last.y ? -14 : 14)};
    const auto selected = [&](const Screenshot& shot) {
        return Covered(shot, POINT{(first.x + last.x) / 2, (first.y + last.y) / 2}, 6, IsFill) &&
               Covered(shot, nearLast, 3, IsFill) &&
               CountPixels(shot, RECT{0, 0, shot.Width(), shot.Height()}, IsMark) > 20;
    };
    const Screenshot drawn = CanvasOnceIt(selected);
    Keep(drawn, L"selected");
    return selected(drawn) ? std::string() : "the rectangle does not show with its handles";
}

std::string Journey::TypeCaption(POINT first, POINT last, const std::wstring& text)
{
    Drag({OnCanvas(first), OnCanvas(last)});
    Type(text);
    // CountPixels wants a width and a height in the last two fields: a drag from (100, 50) to
    // (300, 120) gives 100, 50, 200, 70. So first has to be the top left corner here; the other
    // way round the sizes are negative and nothing is counted.
    const RECT box{first.x, first.y, last.x - first.x, last.y - first.y};
    // Each key takes a while on a busy machine: the box is looked at once its ink stays as it is.
    Screenshot typed = Canvas();
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
        Pause(1000);
        const Screenshot next = Canvas();
        const bool still = CountPixels(next, box, IsInk) == CountPixels(typed, box, IsInk);
        typed = next;
        // An unchanged count alone would also end the wait before the first letter showed, so a
        // minimum of ink is needed as well.
        if (still && CountPixels(typed, box, IsInk) > 100) {
            break;
        }
    }
    Keep(typed, L"typed");
    // Tested again because the loop can also end after its 30 seconds without any text.
    if (CountPixels(typed, box, IsInk) <= 100) {
        return "the text does not show in its box";
    }
    const RECT whole{0, 0, typed.Width(), typed.Height()};
    return CountPixels(typed, whole, IsMark) > 20 ? std::string() : "the box shows no frame";
}

// Compares a picture saved while a shape was still selected with the screen after the shape was
// finished: both must show the same drawing, and the picture no handles or frame. Choosing another
// tool is what finishes the shape, so nextTool has to be the tooltip of a tool other than the
// current one.
Journey::SavedBeforeFinishing Journey::FinishThenCompare(const Screenshot& picture, const PicturePlace& place,
                                                         int fromRow, const std::wstring& nextTool,
                                                         const std::wstring& what)
{
    SavedBeforeFinishing result;
    result.picture = picture;
    if (result.picture.Empty()) {
        result.wrong = "no picture in the save folder";
        return result;
    }
    Keep(result.picture, what + L"-saved");
    Click(nextTool);
    RECT pane{};
    GetClientRect(m_preview, &pane);
    const RECT whole{0, 0, pane.right, pane.bottom};
    const auto unmarked = [&](const Screenshot& shot) { return CountPixels(shot, whole, IsMark) == 0; };
    result.finished = CanvasOnceIt(unmarked);
    Keep(result.finished, what + L"-finished");
    if (!unmarked(result.finished)) {
        result.wrong = "the marks stay on the screen after the tool changed";
        return result;
    }
    const ScreenComparison comparison =
        CompareWithScreen(result.picture, result.finished, place, fromRow, SnapshotCopyPlace(m_preview, place));
    // A handle or the frame covers whole patches of pixels; the encoding leaves a stray pixel of
    // their colours here and there along saturated edges.
    int marks = 0;
    for (int y = 0; y < result.picture.Height(); ++y) {
        for (int x = 0; x < result.picture.Width(); ++x) {
            // With a radius of 1 a pixel counts only if its four neighbours have the mark colours
            // too, which leaves single stray pixels out.
            marks += Covered(result.picture, POINT{x, y}, 1, IsMark) ? 1 : 0;
        }
    }
    // Marks are reported first, as they also cause differences. The count of points guards against
    // a comparison that passed because hardly anything was plain enough to compare: for 640 by 480
    // at least 19200 are needed, a quarter of the 76800 that looking at every second pixel both
    // ways can give.
    if (marks > 0) {
        result.wrong = std::to_string(marks) + " pixels of handles or of a text box's frame in the picture";
    } else if (comparison.compared < place.width * place.height / 16) {
        result.wrong = "only " + std::to_string(comparison.compared) + " points to compare";
    } else if (!comparison.differing.empty()) {
        result.wrong = "the snapshot differs from the finished drawing at " + comparison.differing;
    }
    return result;
}

// Takes the last file by name and polls until it can be decoded. It does not wait for a newer one,
// so a file from before is returned at once; TakeSnapshot is the one that waits for a new file.
Screenshot Journey::SavedPicture(const std::wstring& extension, DWORD timeoutMilliseconds) const
{
    Screenshot picture;
    WaitUntil(
        [&] {
            const std::vector<fs::path> files = SavedFiles(extension);
            picture = files.empty() ? Screenshot{} : PictureOfFile(files.back());
            return !picture.Empty();
        },
        timeoutMilliseconds);
    return picture;
}

// Looks beside the test program itself, so the current folder does not matter.
fs::path MovingBarClip()
{
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return fs::path(program).parent_path() / L"moving-bar.wmv";
}

// Needs COM on the calling thread, which the journey's environment sets up. Any failure gives an
// empty screenshot instead of an error, and the polling callers take that as a file still being
// written.
Screenshot PictureOfFile(const fs::path& file)
{
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmap> picture;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    if (SUCCEEDED(hr)) {
        hr = Quillmark::ImageFiles::DecodePicture(wic.Get(), file.c_str(), &picture);
    }
    if (SUCCEEDED(hr)) {
        hr = picture->GetSize(&width, &height);
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    if (SUCCEEDED(hr)) {
        // Four bytes per pixel with no padding between rows, so the stride is four times the
        // width.
        hr = picture->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size() * 4),
                                 reinterpret_cast<BYTE*>(pixels.data()));
    }
    if (FAILED(hr) || pixels.empty()) {
        return Screenshot{};
    }
    return Screenshot::OfPixels(static_cast<int>(width), static_cast<int>(height), pixels.data());
}

bool IsInk(uint32_t rgb)
{
    return Quillmark::Testing::ColorNear(rgb, kDefaultInk, kPenTolerance);
}

bool IsFill(uint32_t rgb)
{
    return Quillmark::Testing::ColorNear(rgb, kDefaultFill, kPenTolerance);
}

bool IsPage(uint32_t rgb)
{
    return Quillmark::Testing::ColorNear(rgb, 0x000000, 40);
}

bool IsDark(uint32_t rgb)
{
    // Goes by the brightest channel, so a strong single colour is not dark: 0x3B3B3B has 59 and
    // passes, 0x0000FF has 255 and does not.
    return std::max({(rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu}) < 60;
}

bool IsMark(uint32_t rgb)
{
    return Quillmark::Testing::ColorNear(rgb, kHandleColor, 40) || Quillmark::Testing::ColorNear(rgb, kTextFrameColor, 40);
}

// Looks at every second pixel of every second row from fromRow on, and only where the screen is
// plain around it, since the encoding blurs edges. leftOut holds real edges in screen pixels,
// unlike the rectangles CountPixels takes. The caller has to check the number compared as well as
// the differences.
ScreenComparison CompareWithScreen(const Screenshot& picture, const Screenshot& screen, const PicturePlace& place,
                                   int fromRow, const RECT& leftOut)
{
    ScreenComparison comparison;
    int found = 0;
    // The blur in screen pixels, at least 3: a scale of 2 gives 8, a scale of 0.5 would give 2 and
    // is raised to 3.
    const int radius = std::max(3, static_cast<int>(std::ceil(kSavedBlur * place.scale)));
    // Whether the screen shows one colour over the whole block of the picture's encoding and a
    // blur's radius around it, per block; -1 while not yet looked at.
    const int blocksAcross = (picture.Width() + kSavedColourBlock - 1) / kSavedColourBlock;
    const int blocksDown = (picture.Height() + kSavedColourBlock - 1) / kSavedColourBlock;
    std::vector<int> plain(static_cast<size_t>(blocksAcross) * blocksDown, -1);
    // Each block is judged once and the answer kept, since up to 64 sampled pixels share it. Pixel
    // x = 35 lies in block 2, columns 32 to 47; at scale 1, with the picture at the pane's left
    // edge, the screen is checked from 28 to 52. Every pixel there has to be near the middle one's
    // colour.
    const auto plainBlock = [&](int x, int y) {
        const int bx = x / kSavedColourBlock;
        const int by = y / kSavedColourBlock;
        int& known = plain[static_cast<size_t>(by) * blocksAcross + bx];
        if (known < 0) {
            const POINT first{place.X(static_cast<float>(bx * kSavedColourBlock)) - radius,
                              place.Y(static_cast<float>(by * kSavedColourBlock)) - radius};
            const POINT last{place.X(static_cast<float>((bx + 1) * kSavedColourBlock)) + radius,
                             place.Y(static_cast<float>((by + 1) * kSavedColourBlock)) + radius};
            const uint32_t middle = screen.Pixel((first.x + last.x) / 2, (first.y + last.y) / 2);
            const RECT area{first.x, first.y, last.x - first.x + 1, last.y - first.y + 1};
            known = CountPixels(screen, area, [&](uint32_t rgb) {
                        return !Quillmark::Testing::ColorNear(rgb, middle, 24);
                    }) == 0
                        ? 1
                        : 0;
        }
        return known == 1;
    };
    for (int y = fromRow; y < picture.Height(); y += 2) {
        for (int x = 0; x < picture.Width(); x += 2) {
            // The half pixel aims at the middle of the picture's pixel: enlarged twice, pixel 3
            // covers the screen's 6 and 7, and 3.5 leads to 7.
            const POINT at{place.X(x + 0.5f), place.Y(y + 0.5f)};
            const uint32_t shown = screen.Pixel(at.x, at.y);
            if (PtInRect(&leftOut, at) || !plainBlock(x, y)) {
                continue;
            }
            ++comparison.compared;
            // The count goes up only for a differing point, as the colours are tested first. The
            // first eight are spelled out and the rest only counted, to keep the message readable.
            if (!Quillmark::Testing::ColorNear(picture.Pixel(x, y), shown, kSavedTolerance) && ++found <= 8) {
                comparison.differing += PointText(POINT{x, y}) + " holds " +
                                        Quillmark::Testing::ColorText(picture.Pixel(x, y)) + ", the screen " +
                                        Quillmark::Testing::ColorText(shown) + "; ";
            }
        }
    }
    if (found > 8) {
        comparison.differing += std::to_string(found) + " points in all";
    }
    return comparison;
}

// Both rectangles hold a width and a height in their last two fields, so the picture's offset is
// taken off the position only. With the picture at (100, 50) and a scale of 2, the rectangle 140,
// 90, 60, 20 becomes 20, 20, 30, 10.
RECT InPicture(const PicturePlace& place, const RECT& rect)
{
    return RECT{static_cast<LONG>((rect.left - place.left) / place.scale),
                static_cast<LONG>((rect.top - place.top) / place.scale), static_cast<LONG>(rect.right / place.scale),
                static_cast<LONG>(rect.bottom / place.scale)};
}

// The share of the screen's ink that the picture holds, about 1 when all is kept. Screen pixels
// are divided by the scale squared first: at scale 2, 800 of them stand for 200 of the picture's,
// and 180 found there give 0.9. Without ink on the screen the result is 0, not a division by zero.
float InkKept(const Screenshot& picture, const Screenshot& screen, const PicturePlace& place, const RECT& rect)
{
    const float shown = static_cast<float>(CountPixels(screen, rect, IsInk)) / (place.scale * place.scale);
    return shown > 0.0f ? static_cast<float>(CountPixels(picture, InPicture(place, rect), IsInk)) / shown : 0.0f;
}

// A quarter of the shown picture's size, 20 pixels in from the pane's lower right corner. For 640
// by 480 at scale 1 in a pane of 1000 by 700 it is 820, 560, 980, 680. These are real edges, as
// PtInRect takes them.
RECT SnapshotCopyPlace(HWND pane, const PicturePlace& picture)
{
    RECT client{};
    GetClientRect(pane, &client);
    const LONG width = static_cast<LONG>(picture.width * picture.scale / 4.0f);
    const LONG height = static_cast<LONG>(picture.height * picture.scale / 4.0f);
    return RECT{client.right - 20 - width, client.bottom - 20 - height, client.right - 20, client.bottom - 20};
}

std::string PointText(POINT point)
{
    return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

bool InAny(const std::vector<RECT>& rects, POINT point)
{
    // PtInRect needs real edges and leaves the right and bottom ones out, so rectangles made for
    // CountPixels do not fit here.
    return std::any_of(rects.begin(), rects.end(), [&](const RECT& rect) { return PtInRect(&rect, point) != FALSE; });
}

// True when the margins left and right of the pane are equal and those above and below too: in a
// client area 1280 wide, a pane from 80 to 1200 leaves 80 on both sides.
bool LaidOut(Journey& journey)
{
    RECT client{};
    GetClientRect(journey.Main(), &client);
    RECT pane{};
    GetWindowRect(journey.Preview(), &pane);
    // The rectangle is passed as two points, so that both corners move from screen to client
    // coordinates.
    MapWindowPoints(nullptr, journey.Main(), reinterpret_cast<POINT*>(&pane), 2);
    return client.right - pane.right == pane.left && client.bottom - pane.bottom == pane.top;
}

std::vector<HWND> VisibleBarControls(Journey& journey)
{
    std::vector<HWND> controls;
    for (const HWND bar : journey.Program().Children()) {
        if (bar == journey.Preview()) {
            continue;
        }
        // The callback cannot capture, so the list travels as its parameter. Controls at any depth
        // are visited, and returning TRUE keeps the enumeration going. A control inside a hidden
        // parent does not count as visible.
        EnumChildWindows(
            bar,
            [](HWND child, LPARAM found) {
                if (IsWindowVisible(child)) {
                    reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
    }
    return controls;
}

// Tests a disc, not a square: a radius of 1 means 5 pixels and 3 means 29. One pixel that fails is
// enough for false.
bool Covered(const Screenshot& shot, POINT point, int radius, const std::function<bool(uint32_t rgb)>& test)
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius && !test(shot.Pixel(point.x + dx, point.y + dy))) {
                return false;
            }
        }
    }
    return true;
}

// The last two fields of the rectangle are a width and a height, not edges. The area is clipped to
// the shot: -10, 0, 30, 5 covers columns 0 to 19 of five rows. A negative size counts nothing.
int CountPixels(const Screenshot& shot, const RECT& rect, const std::function<bool(uint32_t rgb)>& test)
{
    int count = 0;
    for (LONG y = std::max(0L, rect.top); y < std::min<LONG>(rect.top + rect.bottom, shot.Height()); ++y) {
        for (LONG x = std::max(0L, rect.left); x < std::min<LONG>(rect.left + rect.right, shot.Width()); ++x) {
            count += test(shot.Pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// Sends one character per call so that the pace lies between them; there is no pause before the
// first or after the last.
void Journey::KeyIn(const std::wstring& text, DWORD paceMilliseconds)
{
    if (!m_xPointer) {
        ADD_FAILURE() << "keys go through the X server only in a journey whose pointer does";
        return;
    }
    for (size_t character = 0; character < text.size(); ++character) {
        if (character > 0) {
            Sleep(paceMilliseconds);
        }
        CheckHelper(m_xPointer->Type(text.substr(character, 1)));
    }
}

// Only one half of a keystroke: a key sent down stays down until a second call lets it go, so the
// calls have to come in pairs.
void Journey::HoldKeyIn(unsigned keysym, bool down)
{
    if (!m_xPointer) {
        ADD_FAILURE() << "keys go through the X server only in a journey whose pointer does";
        return;
    }
    CheckHelper(m_xPointer->Key(keysym, down));
}

// No glide comes between the tap and the drag, so the gap is what the program sees apart from the
// time the calls take. Both go through the X server's own path call, and the pointer's place is
// recorded afterwards. Returns the time of the release, like Drag.
DWORD Journey::TapThenDrag(POINT tap, DWORD gapMilliseconds, const std::vector<POINT>& path, int stepMilliseconds,
                           int stepPixels)
{
    if (!m_xPointer || path.empty()) {
        ADD_FAILURE() << "a tap and a drag go through the X server only in a journey whose pointer does";
        return GetTickCount();
    }
    MoveTo(tap);
    TapAt(tap);
    if (gapMilliseconds > 0) {
        Sleep(gapMilliseconds);
    }
    CheckHelper(m_xPointer->Path(DragPositions(path, stepPixels), stepMilliseconds));
    const DWORD released = GetTickCount();
    m_pointer = path.back();
    return released;
}

void Journey::TapAt(POINT screen)
{
    if (!m_xPointer) {
        ADD_FAILURE() << "a tap goes through the X server only in a journey whose pointer does";
        return;
    }
    constexpr int kTapMilliseconds = 40;
    // A path of a single point is a press and a release in the same place, without the glide that
    // ClickAt makes first.
    CheckHelper(m_xPointer->Path({screen}, kTapMilliseconds));
    m_pointer = screen;
}

} // namespace QuillmarkTest
