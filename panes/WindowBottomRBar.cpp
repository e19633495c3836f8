#include "panes/WindowBottomRBar.h"

#include <array>
#include <memory>

#include "common/ChildWindowRect.h"
#include "common/Localization.h"
#include "common/ScreenScale.h"
#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "panes/BarControls.h"
#include "panes/ColorChooser.h"
#include "resources/Resource.h"
#include "widgets/Button.h"
#include "widgets/ColorButton.h"

namespace Quillmark {

namespace {

constexpr std::array<ChildWindowRect, 4> BottomRightBarTable = {{
    {L"Width", 13, 5, 140, 40},
    {L"Line", 166, 5, 50, 40},
    {L"Fill", 229, 5, 50, 40},
    {L"Font", 292, 5, 40, 40},
}};

constexpr int kMinimumWidth = 1;
constexpr int kMaximumWidth = 50;

// The custom colours of each chooser, kept between its openings for the life of the process.
COLORREF g_lineCustomColors[16] = {};
COLORREF g_fillCustomColors[16] = {};

} // namespace

HRESULT WindowBottomRBar::Initialize()
{
    DWORD strokeWidth = 0;
    if (ReadRegistryDword(Settings::kStrokeWidth.name, strokeWidth) == ERROR_SUCCESS) {
        m_strokeWidth = static_cast<float>(strokeWidth);
    }
    ReadRegistryColor(Settings::kFillColor.name, m_fillColor);
    ReadRegistryColor(Settings::kLineColor.name, m_lineColor);
    return S_OK;
}

HRESULT WindowBottomRBar::OnCreate()
{
    if (!m_window) {
        return E_UNEXPECTED;
    }
    // Unclamped: a stored width outside the range reaches the slider as it is; no ticks.
    const SliderSetup width{L"Resources\\tip_width.png", kMinimumWidth, kMaximumWidth, static_cast<int>(m_strokeWidth),
                            std::nullopt};
    HRESULT hr = CreateSliderWindow(m_window.Get(), Localize(L"NsO-bf-I5f.ibShadowedToolTip"), BottomRightBarTable[0],
                                    width, m_widthSlider);

    // The insets make the line swatch a flat bar and the fill swatch a block.
    const float scale = GetScreenScale();
    struct ColorRow {
        ComPtr<IWindow>* button;
        const wchar_t* toolTipKey;
        float insetDown;
        const D2D1_COLOR_F* color;
    };
    const ColorRow colorRows[] = {
        {std::addressof(m_lineColorButton), L"a7P-Vm-crK.ibShadowedToolTip", 14.0f, &m_lineColor},
        {std::addressof(m_fillColorButton), L"3R6-Lx-fq7.ibShadowedToolTip", 7.0f, &m_fillColor},
    };
    for (size_t row = 0; row < std::size(colorRows) && SUCCEEDED(hr); ++row) {
        hr = CreateBarButton<ColorButton>(m_window.Get(), L"", Localize(colorRows[row].toolTipKey),
                                          BottomRightBarTable[1 + row], *colorRows[row].button);
        if (const ComPtr<IButton> button = WidgetOf<IButton>(colorRows[row].button->Get())) {
            button->SetLabel(L"", 7.0f / scale, colorRows[row].insetDown / scale);
            button->SetFillColor(*colorRows[row].color);
        }
    }
    if (SUCCEEDED(hr)) {
        hr = CreateBarButton<Button>(m_window.Get(), L"Resources\\button_font.png",
                                     Localize(L"Sr9-Ol-s5j.ibShadowedToolTip"), BottomRightBarTable[3], m_fontButton);
    }
    // Nothing is sent: the canvases read the same settings themselves.
    return hr;
}

HRESULT WindowBottomRBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == NotifyCommand || MainWindowOf(m_window.Get()) == nullptr) {
        return S_OK;
    }
    if (IsSender(m_fontButton, lParam)) {
        SetButtonState(m_fontButton.Get(), ButtonState::Normal);
        SendCommand(m_window.Get(), MAKEWPARAM(CmdFont, HIWORD(wParam)), lParam);
    } else if (IsSender(m_widthSlider, lParam)) {
        // Every phase, press, drag and release, with the value of the moment.
        SendCommand(m_window.Get(), MAKEWPARAM(CmdStrokeWidth, HIWORD(wParam)), lParam);
    } else if (IsSender(m_lineColorButton, lParam)) {
        OpenColorChooser(m_lineColorButton.Get(), m_lineColor, CmdLineColor, g_lineCustomColors);
    } else if (IsSender(m_fillColorButton, lParam)) {
        OpenColorChooser(m_fillColorButton.Get(), m_fillColor, CmdFillColor, g_fillCustomColors);
    }
    return S_OK;
}

void WindowBottomRBar::OpenColorChooser(IWindow* buttonWindow, D2D1_COLOR_F& color, CommandId command,
                                   COLORREF* customColors)
{
    const ComPtr<IButton> button = WidgetOf<IButton>(buttonWindow);
    ColorDialogContext context{static_cast<int>(color.a * 255.0f), command, button};
    CHOOSECOLORW record{};
    record.lStructSize = sizeof(record);
    record.hwndOwner = MainWindowOf(m_window.Get());
    record.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
    record.rgbResult = ToColorRef(color);
    record.lpCustColors = customColors;
    record.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    record.lCustData = reinterpret_cast<LPARAM>(&context);
    record.lpfnHook = ColorDialogHook;
    record.lpTemplateName = MAKEINTRESOURCEW(IDD_COLOR);
    if (button) {
        button->SetState(ButtonState::Normal);
    }
    if (RunColorChooser(record)) {
        color = FromColorRef(record.rgbResult, context.alpha);
    }
    // After Cancel too: the live colours already reached the canvases, which store what they
    // are given, so the colour the bar keeps goes out again and the swatch shows it.
    if (button) {
        button->SetFillColor(color);
    }
    SendCommand(m_window.Get(), command, reinterpret_cast<LPARAM>(&color));
}

} // namespace Quillmark
