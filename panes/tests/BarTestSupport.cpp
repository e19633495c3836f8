/*
 * Puts a bar into a recording main window and lets a test look at it from outside, through its
 * child windows, tooltips, pixels and sent commands. BarTest sets up COM, the window factory and
 * the main window, and MakeBarWindow then creates the bar and returns after its widgets have
 * reported their resources. Commands from the bar end up in the fake main window's list until
 * TakeCommands empties it. Waiting is done by dispatching the thread's messages, because widget
 * reports and timer ticks arrive through that queue; a message dispatched elsewhere is lost to the
 * counting helpers.
 */
#include "BarTestSupport.h"

#include <climits>

#include <commctrl.h>

#include "common/AppDirectory.h"
#include "common/Localization.h"
#include "common/ScreenScale.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/WindowFactory.h"
#include "panes/BarControls.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;

// Copies what lParam points at while the command is being sent, so a test can read the colour or
// point later without relying on the sender's memory. With an lParam of 0 both keep their zero
// defaults.
HRESULT FakeMainWindow::OnCommand(WPARAM wParam, LPARAM lParam)
{
    Command command{LOWORD(wParam), HIWORD(wParam), lParam};
    if ((command.id == Quillmark::CmdLineColor || command.id == Quillmark::CmdFillColor) && lParam != 0) {
        command.color = *reinterpret_cast<const D2D1_COLOR_F*>(lParam);
    }
    if (command.id == Quillmark::CmdSelfTimer && lParam != 0) {
        command.point = *reinterpret_cast<const POINT*>(lParam);
    }
    // Recorded before the callback runs, so the callback finds the command already in the list. It
    // gets the local copy, which stays valid even if it empties the list.
    commands.push_back(command);
    if (onCommand) {
        onCommand(command);
    }
    // The mode answer goes to each id up to and including CmdDrawingMode, so the numeric order of
    // the command ids matters here. Higher ids get S_OK.
    return command.id <= Quillmark::CmdDrawingMode ? modeAnswer : S_OK;
}

namespace {

// Gathers the tooltip controls among a thread's windows into the vector passed as context.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectToolTips(HWND window, LPARAM context)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) == TOOLTIPS_CLASSW) {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    }
    return TRUE;
}

// Dispatches the thread's messages until the wanted number of them passed the test or the time
// is up; returns how many did.
int DispatchCounting(const std::function<bool(const MSG&)>& counted, int wanted, DWORD milliseconds)
{
    int seen = 0;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to 0.
    while (seen < wanted && GetTickCount() - start < milliseconds) {
        MSG message{};
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Sleeps until input arrives, but 50 ms at most, so the time limit is still checked on
            // an idle thread.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        // Counted messages are dispatched like the others, so counting does not change what the
        // windows receive.
        seen += counted(message) ? 1 : 0;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return seen;
}

// A timer set without a window posts WM_TIMER with a null window handle, which tells its ticks
// from those of window timers.
bool IsThreadTick(const MSG& message)
{
    return message.message == WM_TIMER && message.hwnd == nullptr;
}

} // namespace

// A tooltip control made for a child window is owned by the child's top-level window, so the
// control is found by the tool it holds.
std::optional<std::wstring> ToolTipTextOf(HWND window)
{
    std::vector<HWND> toolTips;
    EnumThreadWindows(GetCurrentThreadId(), CollectToolTips, reinterpret_cast<LPARAM>(&toolTips));
    for (const HWND toolTip : toolTips) {
        wchar_t text[128] = {};
        TOOLINFOW tool{};
        // This size leaves out the structure's last member, which only version 6 of the common
        // controls knows, so older versions accept it too.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = window;
        // The window and the id together name a tool; only one registered under id 0 is found.
        tool.uId = 0;
        tool.lpszText = text;
        if (SendMessageW(toolTip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
            return std::wstring(text);
        }
    }
    // No tool is different from a tool with an empty text, which returns L"" above.
    // ControlWithTip(L"") relies on that difference.
    return std::nullopt;
}

std::vector<Control> ControlsOf(HWND bar)
{
    std::vector<Control> controls;
    for (HWND child = GetWindow(bar, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(child, &rect);
        // Two points are mapped, so both corners of the rectangle go from screen to bar
        // coordinates.
        MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&rect), 2);
        // A child from (4, 4) to (44, 24) is stored as 4, 4, 40, 20. IsWindowVisible also looks at
        // the parents, so a child of a hidden bar counts as hidden.
        controls.push_back(Control{child,
                                   RECT{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top},
                                   IsWindowVisible(child) != FALSE, ToolTipTextOf(child)});
    }
    return controls;
}

// The framework keeps a native window's object in the window's user data.
ComPtr<IWindowMessageHandler> HandlerOf(HWND window)
{
    ComPtr<IWindowMessageHandler> handler;
    // Pass framework windows only: user data other than 0 is taken for an IWindow whatever window
    // it belongs to. With 0 the result is empty.
    if (auto* object = reinterpret_cast<IWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        object->GetMessageHandler(&handler);
    }
    return handler;
}

// A window whose handler is not an IButton gives a zeroed state instead of a failure.
Quillmark::ButtonState StateOf(HWND button)
{
    Quillmark::ButtonState state{};
    if (const auto widget = WidgetOf<IButton>(button)) {
        widget->GetState(&state);
    }
    return state;
}

// Sent straight to the window, so both messages have been handled on return and the cursor's
// position plays no part. A client area of 40 x 20 is clicked at (20, 10).
void Click(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(window, WM_LBUTTONUP, 0, middle);
}

// Each call takes a new picture of the whole client area, so successive calls can see different
// drawings.
uint32_t PixelOf(HWND window, int x, int y)
{
    return Quillmark::Testing::Screenshot::OfClientArea(window).Pixel(x, y);
}

// Runs once before the first test of a suite; the language is fixed because tests find controls by
// their English tooltips.
void BarTest::SetUpTestSuite()
{
    Quillmark::LoadLocalization(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    Quillmark::StoreAppDirectory();
}

// A failed assertion here skips the test body but not TearDown, which therefore has to cope with
// members that were not set.
void BarTest::SetUp()
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    ASSERT_EQ(S_OK, Quillmark::WindowApiHelpers::GetSharedWindowFactory(&m_factory));
    ASSERT_EQ(S_OK, Quillmark::SharedObject<FakeMainWindow>::Create(&m_mainHandler));
    // Borrowed pointer: m_mainHandler holds the reference that keeps the object alive.
    m_main = static_cast<FakeMainWindow*>(m_mainHandler.Get());
    const float scale = Quillmark::GetScreenScale();
    // At a screen scale of 2 the window becomes 500 x 300.
    ASSERT_EQ(S_OK, m_factory->CreateWindowWithStyle(0, 0, static_cast<int>(1000 / scale), static_cast<int>(600 / scale),
                                                     m_mainHandler.Get(), nullptr,
                                                     WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, &m_mainWindow));
    m_mainWindow->GetWindowHandle(&m_mainHandle);
    SetForegroundWindow(m_mainHandle);
}

void BarTest::TearDown()
{
    // A test may have destroyed the window already. Destroying it takes the bars inside it along.
    if (m_mainHandle != nullptr && IsWindow(m_mainHandle)) {
        DestroyWindow(m_mainHandle);
    }
    // The interface pointers are released while COM is still initialised, so these lines have to
    // stay ahead of CoUninitialize.
    m_barWindow = nullptr;
    m_barHandler = nullptr;
    m_mainWindow = nullptr;
    m_mainHandler = nullptr;
    m_factory = nullptr;
    // The resource threads of widgets destroyed at once finish on their own.
    Quillmark::Testing::PumpMessagesFor(100);
    Quillmark::GraphicsApiHelpers::ReleaseWicFactory();
    CoUninitialize();
}

// Expects m_barHandler to be set, which MakeBar does first. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
HWND BarTest::MakeBarWindow(Quillmark::ChildWindowIndex index)
{
    const Quillmark::PixelRect rect = Quillmark::ScaleToPixels(Quillmark::ChildWindowTable[index]);
    EXPECT_EQ(S_OK, m_factory->CreateWindowWithHandler(rect.x, rect.y, rect.width, rect.height, m_barHandler.Get(),
                                                       m_mainWindow.Get(), &m_barWindow));
    if (m_barWindow) {
        m_barWindow->GetWindowHandle(&m_bar);
    }
    // Comes before Settle, whose pumping would dispatch the widgets' messages uncounted.
    WaitForWidgets();
    Settle();
    return m_bar;
}

// Each drawn widget's resource thread posts its window one message when the widget's
// resources are made; the widgets are ready once all of them have been dispatched.
void BarTest::WaitForWidgets() const
{
    // Registering the same text yields the same message number, so this string must match the one
    // the widgets use.
    const UINT ready = RegisterWindowMessageW(L"Quillmark.WidgetResourcesReady");
    int widgets = 0;
    for (const Control& control : ControlsOf(m_bar)) {
        wchar_t name[64] = {};
        GetClassNameW(control.handle, name, 64);
        // Only direct children of this class are expected to report. Counting a control that posts
        // nothing would use up the 30 seconds and fail.
        widgets += std::wstring(name) == L"QuillmarkWindowClass" ? 1 : 0;
    }
    const int seen = DispatchCounting([ready](const MSG& message) { return message.message == ready; }, widgets, 30000);
    EXPECT_EQ(widgets, seen) << "not every widget of the bar got its resources";
}

// The first match in window order wins when several controls share a text. A miss fails the test
// without stopping it, so the caller goes on with a null handle.
HWND BarTest::ControlWithTip(const std::wstring& text) const
{
    for (const Control& control : ControlsOf(m_bar)) {
        if (control.toolTip == text) {
            return control.handle;
        }
    }
    ADD_FAILURE() << "no control with the tooltip \"" << std::string(text.begin(), text.end()) << "\"";
    return nullptr;
}

HWND BarTest::ControlAt(int x, int y, int width, int height) const
{
    for (const Control& control : ControlsOf(m_bar)) {
        // The right and bottom members hold width and height here, and the match is exact to the
        // pixel.
        if (control.rect.left == x && control.rect.top == y && control.rect.right == width &&
            control.rect.bottom == height) {
            return control.handle;
        }
    }
    ADD_FAILURE() << "no control at " << x << ", " << y << " sized " << width << " x " << height;
    return nullptr;
}

std::vector<Command> BarTest::TakeCommands()
{
    std::vector<Command> taken;
    // The swap hands over the list and leaves the recorder empty for the next call.
    taken.swap(m_main->commands);
    return taken;
}

void BarTest::Settle()
{
    Quillmark::Testing::PumpMessagesFor(250);
}

// The assertion only leaves this function; the calling test goes on after a failure.
void PumpTicks(int ticks)
{
    const int seen = DispatchCounting(IsThreadTick, ticks, 20000);
    ASSERT_EQ(ticks, seen);
    Quillmark::Testing::PumpMessagesFor(100);
}

bool PumpCountingTicksUntil(const std::function<bool()>& condition, int* ticks)
{
    const DWORD start = GetTickCount();
    // The condition is tested before the time limit, so one that holds at the last moment still
    // counts as met.
    while (!condition()) {
        if (GetTickCount() - start >= 60000) {
            // Ticks counted so far stay in *ticks after a timeout as well.
            return false;
        }
        *ticks += DispatchCounting(IsThreadTick, INT_MAX, 50);
    }
    return true;
}

// A command with id 7 and argument 1 becomes "7/1"; lParam, colour and point are left out of the
// comparison.
std::vector<std::string> Describe(const std::vector<Command>& commands)
{
    std::vector<std::string> described;
    for (const Command& command : commands) {
        described.push_back(std::to_string(command.id) + "/" + std::to_string(command.argument));
    }
    return described;
}

} // namespace QuillmarkTest
