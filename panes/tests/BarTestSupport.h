#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <d2d1.h>
#include <gtest/gtest.h>

#include "app/ChildWindowTable.h"
#include "common/CommandId.h"
#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowFactory.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"
#include "widgets/IButton.h"

namespace QuillmarkTest {

// One WM_COMMAND as the main window received it, with what its lParam pointed at for the
// commands that carry a colour or a point.
struct Command {
    WORD id;
    WORD argument;
    LPARAM lParam;
    D2D1_COLOR_F color{};
    POINT point{};
};

// The main window as the bars see it: it records every command and answers a mode request
// with the answer set (S_OK agrees, S_FALSE refuses); a test may look at each command while it
// is being sent.
class FakeMainWindow : public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = Quillmark::InterfaceList<IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::vector<Command> commands;
    HRESULT modeAnswer = S_OK;
    std::function<void(const Command&)> onCommand;
};

// A control of a bar as a person finds it: where it is in the bar, whether it shows, and the
// text of its tooltip (none for a control without one).
struct Control {
    HWND handle;
    RECT rect; // left, top, width, height in the bar's client area
    bool visible;
    std::optional<std::wstring> toolTip;
};

// The tooltip text of a window's tool, read back from the tooltip control that holds it;
// nothing when none does.
std::optional<std::wstring> ToolTipTextOf(HWND window);

// The direct children of a bar in window order.
std::vector<Control> ControlsOf(HWND bar);

// The widget object behind a framework window of this process.
Quillmark::ComPtr<IWindowMessageHandler> HandlerOf(HWND window);

template <class I>
Quillmark::ComPtr<I> WidgetOf(HWND window)
{
    Quillmark::ComPtr<I> widget;
    if (const auto handler = HandlerOf(window)) {
        handler->QueryInterface(IID_PPV_ARGS(&widget));
    }
    return widget;
}

Quillmark::ButtonState StateOf(HWND button);

// A left click in the middle of the window, as the mouse sends it.
void Click(HWND window);

// The client pixel of a window on the screen, 0xRRGGBB.
uint32_t PixelOf(HWND window, int x, int y);

// Each test has a fake main window of 1000 x 600 divided by the screen scale at the top-left of
// the screen, and its bars at their table rectangles divided likewise, with COM as the user-interface thread has it, the English texts and the program's folder.
class BarTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The bar's handler and window at its rectangle of the main window's table, as the program
    // makes them; its widgets' resources are ready when it returns.
    template <class Bar>
    HWND MakeBar(Quillmark::ChildWindowIndex index)
    {
        EXPECT_EQ(S_OK, Quillmark::SharedObject<Bar>::Create(&m_barHandler));
        return MakeBarWindow(index);
    }

    // The control whose tooltip reads the text; fails the test when there is none.
    HWND ControlWithTip(const std::wstring& text) const;
    // The control at the rectangle (x, y, width, height) of the bar's client area.
    HWND ControlAt(int x, int y, int width, int height) const;

    // The commands received since the last call.
    std::vector<Command> TakeCommands();

    // Dispatches messages for a moment, so that what was set is drawn.
    static void Settle();

    Quillmark::ComPtr<IWindowFactory> m_factory;
    Quillmark::ComPtr<IWindowMessageHandler> m_mainHandler;
    FakeMainWindow* m_main = nullptr;
    Quillmark::ComPtr<IWindow> m_mainWindow;
    HWND m_mainHandle = nullptr;
    Quillmark::ComPtr<IWindowMessageHandler> m_barHandler;
    Quillmark::ComPtr<IWindow> m_barWindow;
    HWND m_bar = nullptr;

private:
    HWND MakeBarWindow(Quillmark::ChildWindowIndex index);
    void WaitForWidgets() const;
};

// Dispatches messages until the thread's timers without a window have ticked the given number
// of times.
void PumpTicks(int ticks);

// Dispatches messages until the condition holds (false after 60 s); adds to *ticks the ticks of
// the thread's timers without a window dispatched meanwhile, which a test counting ticks must
// not miss however long the condition takes on a busy machine.
bool PumpCountingTicksUntil(const std::function<bool()>& condition, int* ticks);

// "id/argument" of each command, for comparing sequences.
std::vector<std::string> Describe(const std::vector<Command>& commands);

} // namespace QuillmarkTest
