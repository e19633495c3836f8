/*
 * Makes the controls of a bar, reads and sets button states, and passes commands on to the main
 * window. The creators get the widget's own interface first, then its window from
 * CreateControlWindow, and apply picture, range or text last. After that a bar needs only the
 * IWindow, since the state helpers reach the widget again through the window's message handler.
 */
#include "panes/BarControls.h"

#include "common/AppDirectory.h"
#include "common/ScreenScale.h"
#include "framework/IWindowFactory.h"
#include "framework/WindowFactory.h"
#include "widgets/ISlider.h"
#include "widgets/IText.h"
#include "widgets/Slider.h"
#include "widgets/Text.h"

namespace Quillmark {

namespace {

// A scale below 1 enlarges: 50 at 0.75 gives 66.67, cut to 66.
int ScaleValue(int value, float scale)
{
    return static_cast<int>(static_cast<float>(value) / scale);
}

} // namespace

PixelRect ScaleToPixels(const ChildWindowRect& rect)
{
    const float scale = GetScreenScale();
    // Position and size are cut separately, so rectangles that touch in the table can end up a
    // pixel apart: at 0.75, x 5 with width 5 ends at 6 + 6 = 12, while x 10 starts at 13.
    return {ScaleValue(rect.x, scale), ScaleValue(rect.y, scale), ScaleValue(rect.width, scale),
            ScaleValue(rect.height, scale)};
}

std::wstring ProgramImagePath(const wchar_t* relativePath)
{
    // Nothing is put between the two parts, so the directory has to end with its separator.
    return GetAppDirectory() + relativePath;
}

HRESULT CreateControlWindow(IWindow* bar, IWindowMessageHandler* widget, const ChildWindowRect& rect,
                            const std::wstring* toolTip, ComPtr<IWindow>& window)
{
    // Cleared before the checks, so that even a null argument leaves the caller without an earlier
    // window.
    window = nullptr;
    if (bar == nullptr || widget == nullptr) {
        return E_POINTER;
    }
    ComPtr<IWindowFactory> factory;
    HRESULT hr = WindowApiHelpers::GetSharedWindowFactory(&factory);
    ComPtr<IWindow> created;
    if (SUCCEEDED(hr)) {
        const PixelRect pixels = ScaleToPixels(rect);
        hr = factory->CreateWindowWithHandler(pixels.x, pixels.y, pixels.width, pixels.height, widget, bar,
                                              &created);
    }
    if (SUCCEEDED(hr)) {
        hr = created->Show(true);
    }
    if (SUCCEEDED(hr)) {
        hr = created->SetMessageHandler(widget);
    }
    if (SUCCEEDED(hr) && toolTip != nullptr) {
        hr = created->AddToolTip(toolTip->c_str());
    }
    if (SUCCEEDED(hr)) {
        window = created;
    }
    return hr;
}

HRESULT CreateButtonWindow(IWindow* bar, IWindowMessageHandler* button, const wchar_t* imageFile,
                           const std::wstring& toolTip, const ChildWindowRect& rect, ComPtr<IWindow>& window)
{
    ComPtr<IButton> buttonInterface;
    // Asked for before the window is made, so a widget that is no button fails without a window
    // appearing.
    HRESULT hr = QueryButtonInterface(button, &buttonInterface);
    ComPtr<IWindow> created;
    if (SUCCEEDED(hr)) {
        hr = CreateControlWindow(bar, button, rect, &toolTip, created);
    }
    if (SUCCEEDED(hr) && imageFile != nullptr && imageFile[0] != L'\0') {
        hr = buttonInterface->SetImagePath(ProgramImagePath(imageFile));
    }
    // A picture that fails to load fails the whole button: the new window is not handed out, and
    // the caller's pointer keeps what it held.
    if (SUCCEEDED(hr)) {
        window = created;
    }
    return hr;
}

void SetButtonState(IWindow* control, ButtonState state)
{
    if (const ComPtr<IButton> button = WidgetOf<IButton>(control)) {
        button->SetState(state);
    }
}

bool GetButtonState(IWindow* control, ButtonState* state)
{
    const ComPtr<IButton> button = WidgetOf<IButton>(control);
    // When false comes back for a missing button, the state is left unwritten.
    return button && SUCCEEDED(button->GetState(state));
}

HRESULT CreateSliderWindow(IWindow* bar, const std::wstring& toolTip, const ChildWindowRect& rect,
                           const SliderSetup& setup, ComPtr<IWindow>& window)
{
    ComPtr<IWindowMessageHandler> widget;
    HRESULT hr = SharedObject<Slider>::Create(&widget);
    ComPtr<ISlider> slider;
    if (SUCCEEDED(hr)) {
        hr = QuerySliderInterface(widget.Get(), &slider);
    }
    if (SUCCEEDED(hr)) {
        hr = CreateControlWindow(bar, widget.Get(), rect, &toolTip, window);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // From here on the window is already handed out and the results are ignored, so a failing
    // picture or value still leaves a slider and S_OK.
    if (setup.imageFile != nullptr) {
        slider->SetImagePath(ProgramImagePath(setup.imageFile));
    }
    slider->SetMinimum(setup.minimum);
    slider->SetMaximum(setup.maximum);
    // Tests whether a value was given, not its size, so a given 0 is set too.
    if (setup.value) {
        slider->SetValue(*setup.value);
    }
    if (setup.tickCount) {
        slider->SetTicks(true, *setup.tickCount);
    }
    return S_OK;
}

HRESULT CreateTextWindow(IWindow* bar, const ChildWindowRect& rect, const std::wstring& text,
                         ComPtr<IWindow>& window)
{
    ComPtr<IWindowMessageHandler> widget;
    HRESULT hr = SharedObject<Text>::Create(&widget);
    ComPtr<IText> label;
    if (SUCCEEDED(hr)) {
        hr = QueryTextInterface(widget.Get(), &label);
    }
    if (SUCCEEDED(hr)) {
        hr = CreateControlWindow(bar, widget.Get(), rect, nullptr, window);
    }
    // A label whose drawing resources are still being made answers a failure but keeps the
    // text and shows it once they are ready, so that is no failure of the control.
    if (SUCCEEDED(hr) && !text.empty()) {
        label->SetText(text);
    }
    return hr;
}

bool IsSender(const ComPtr<IWindow>& control, LPARAM lParam)
{
    // Menu and accelerator commands carry an lParam of 0, which must not match a control that was
    // never made.
    return control && reinterpret_cast<IWindow*>(lParam) == control.Get();
}

HWND MainWindowOf(IWindow* bar)
{
    HWND parent = nullptr;
    if (bar != nullptr) {
        bar->GetParentWindowHandle(&parent);
    }
    return parent;
}

LRESULT SendCommand(IWindow* bar, WPARAM wParam, LPARAM lParam)
{
    const HWND main = MainWindowOf(bar);
    // Sent rather than posted, so the main window has handled the command before this returns.
    return main != nullptr ? SendMessageW(main, WM_COMMAND, wParam, lParam) : 0;
}

} // namespace Quillmark
