#pragma once

#include <optional>
#include <string>

#include <windows.h>

#include "common/ChildWindowRect.h"
#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowMessageHandler.h"
#include "framework/SharedObject.h"
#include "widgets/IButton.h"

// What the five bars share in making and driving their controls: each control is a widget
// with a window of its own, a visible child of the bar at a rectangle of the bar's table.
//
// Threads: user-interface thread only.
namespace Quillmark {

// A table rectangle in pixels: x, y, width and height each divided by the screen scale in
// floating point and truncated toward zero.
struct PixelRect {
    int x;
    int y;
    int width;
    int height;
};
PixelRect ScaleToPixels(const ChildWindowRect& rect);

// The full path of a picture that ships in the program's Resources folder, from its name
// relative to the program folder ("Resources\\button_undo.png").
std::wstring ProgramImagePath(const wchar_t* relativePath);

// The widget's window at the scaled rectangle as a child of the bar, with the widget as its
// message handler, shown; with a tooltip of the text when one is given (an empty text still
// makes a tooltip). The first failing step's result is returned, and no window then.
HRESULT CreateControlWindow(IWindow* bar, IWindowMessageHandler* widget, const ChildWindowRect& rect,
                            const std::wstring* toolTip, ComPtr<IWindow>& window);

// A button's window as CreateControlWindow makes it, with the tooltip, and the picture of the
// relative path unless that is empty.
HRESULT CreateButtonWindow(IWindow* bar, IWindowMessageHandler* button, const wchar_t* imageFile,
                           const std::wstring& toolTip, const ChildWindowRect& rect, ComPtr<IWindow>& window);

// A new widget of the class, made through SharedObject, with its button window; the widget
// is out only when both succeeded.
template <class Widget>
HRESULT CreateBarButton(IWindow* bar, const wchar_t* imageFile, const std::wstring& toolTip,
                        const ChildWindowRect& rect, ComPtr<IWindow>& window)
{
    ComPtr<IWindowMessageHandler> widget;
    const HRESULT hr = SharedObject<Widget>::Create(&widget);
    return SUCCEEDED(hr) ? CreateButtonWindow(bar, widget.Get(), imageFile, toolTip, rect, window) : hr;
}

// How a slider starts: its icon (none when null), its range, and, where given, its value and
// its ticks.
struct SliderSetup {
    const wchar_t* imageFile;
    int minimum;
    int maximum;
    std::optional<int> value;
    std::optional<int> tickCount;
};

// A new Slider, made through SharedObject, with its window as CreateControlWindow makes it,
// the tooltip, and the set-up.
HRESULT CreateSliderWindow(IWindow* bar, const std::wstring& toolTip, const ChildWindowRect& rect,
                           const SliderSetup& setup, ComPtr<IWindow>& window);

// A new Text label, made through SharedObject, with its window as CreateControlWindow makes
// it, without a tooltip, showing the text.
HRESULT CreateTextWindow(IWindow* bar, const ChildWindowRect& rect, const std::wstring& text,
                         ComPtr<IWindow>& window);

// The widget interface behind a control's window; null for a missing window or a widget
// without that interface.
template <class I>
ComPtr<I> WidgetOf(IWindow* control)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<I> widget;
    if (control != nullptr && SUCCEEDED(control->GetMessageHandler(&handler)) && handler) {
        handler->QueryInterface(IID_PPV_ARGS(&widget));
    }
    return widget;
}

// Sets the state of the button behind a control's window; a missing one is skipped.
void SetButtonState(IWindow* control, ButtonState state);

// The state of the button behind a control's window; nothing for a missing one.
bool GetButtonState(IWindow* control, ButtonState* state);

// Whether a WM_COMMAND's lParam names the control, the sender's IWindow.
bool IsSender(const ComPtr<IWindow>& control, LPARAM lParam);

// The bar window's parent (the main window), where every command goes; null when the bar
// has no window or no parent.
HWND MainWindowOf(IWindow* bar);

// Sends WM_COMMAND to the bar's main window and returns its answer; 0 without one.
LRESULT SendCommand(IWindow* bar, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark
