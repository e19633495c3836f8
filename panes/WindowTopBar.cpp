#include "panes/WindowTopBar.h"

#include <array>

#include "common/ChildWindowRect.h"
#include "common/CommandId.h"
#include "common/Localization.h"
#include "common/ScreenScale.h"
#include "common/TipInfo.h"
#include "framework/PaintNow.h"
#include "panes/AboutDialog.h"
#include "panes/BarControls.h"
#include "resources/Resource.h"
#include "widgets/Button.h"
#include "widgets/IText.h"

namespace Quillmark {

namespace {

constexpr std::array<ChildWindowRect, 3> TopBarTable = {{
    {L"LiveMode", 7, 7, 120, 40},
    {L"PlaybackMode", 127, 7, 120, 40},
    {L"DrawingMode", 247, 7, 120, 40},
}};

// The About button and the title keep this distance, in design units, from the right edge
// and the top.
constexpr float kEdgeDistance = 7.25f;

// A tip is the title, a newline and the value.
constexpr int kTipLines = 2;

} // namespace

HRESULT WindowTopBar::Initialize()
{
    return S_OK;
}

HRESULT WindowTopBar::OnMouseEnter(D2D1_POINT_2F)
{
    return WindowApiHelpers::SetArrowCursor();
}

HRESULT WindowTopBar::OnCreate()
{
    if (!m_window) {
        return E_UNEXPECTED;
    }
    HRESULT hr = CreateBarButton<Button>(m_window.Get(), L"Resources\\button_livemode.png",
                                         Localize(L"00t-ip-TwH.ibShadowedToolTip"), TopBarTable[0], m_liveModeButton);
    if (SUCCEEDED(hr)) {
        m_selectedModeButton = WidgetOf<IButton>(m_liveModeButton.Get());
        SetButtonState(m_liveModeButton.Get(), ButtonState::Selected);
        hr = CreateBarButton<Button>(m_window.Get(), L"Resources\\button_playbackmode.png",
                                     Localize(L"vvo-0d-bhW.ibShadowedToolTip"), TopBarTable[1], m_playbackModeButton);
    }
    if (SUCCEEDED(hr)) {
        hr = CreateBarButton<Button>(m_window.Get(), L"Resources\\button_drawingmode.png",
                                     Localize(L"5ou-K1-KaT.ibShadowedToolTip"), TopBarTable[2], m_drawingModeButton);
    }

    // The right-hand controls are placed from the bar's width in design units; their own sizes
    // follow the desktop DPI.
    const float scale = GetScreenScale();
    unsigned int width = 0;
    unsigned int height = 0;
    m_window->GetSize(&width, &height);
    const float barWidth = static_cast<float>(width) * scale;
    const int aboutWidth = static_cast<int>(ScaleByDpi(120.0f));
    const int aboutHeight = static_cast<int>(ScaleByDpi(40.0f));
    const ChildWindowRect aboutRect{L"About", static_cast<int>(barWidth - aboutWidth - kEdgeDistance), 7, aboutWidth,
                                    aboutHeight};
    hr = CreateBarButton<Button>(m_window.Get(), L"Resources\\About.png", Localize(L"hDA-Uf-iZB.ibShadowedToolTip"),
                                 aboutRect, m_aboutButton);
    if (SUCCEEDED(hr)) {
        const int titleWidth = static_cast<int>(ScaleByDpi(180.0f));
        const int titleHeight = static_cast<int>(ScaleByDpi(40.0f));
        const ChildWindowRect titleRect{L"Title", static_cast<int>(barWidth - titleWidth - kEdgeDistance - titleWidth),
                                        7, titleWidth, titleHeight};
        hr = CreateTextWindow(m_window.Get(), titleRect, std::wstring(), m_title);
    }
    return hr;
}

HRESULT WindowTopBar::OnSize(unsigned int width, unsigned int)
{
    const float scale = GetScreenScale();
    const float barWidth = static_cast<float>(width);
    const int top = static_cast<int>(kEdgeDistance / scale);
    unsigned int controlWidth = 0;
    unsigned int controlHeight = 0;
    if (m_aboutButton && SUCCEEDED(m_aboutButton->GetSize(&controlWidth, &controlHeight))) {
        m_aboutButton->SetPosition(static_cast<int>(barWidth - static_cast<float>(controlWidth) - kEdgeDistance / scale),
                                   top);
    }
    if (m_title && SUCCEEDED(m_title->GetSize(&controlWidth, &controlHeight))) {
        m_title->SetPosition(
            static_cast<int>(barWidth - 2.0f * static_cast<float>(controlWidth) - kEdgeDistance / scale), top);
    }
    return E_NOTIMPL;
}

HRESULT WindowTopBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == NotifyCommand) {
        if (HIWORD(wParam) == NotifyTip) {
            ShowTip(lParam);
        }
        return S_OK;
    }
    if (MainWindowOf(m_window.Get()) == nullptr) {
        return S_OK;
    }
    if (IsSender(m_liveModeButton, lParam)) {
        RequestMode(m_liveModeButton.Get(), UiModeLive);
    } else if (IsSender(m_playbackModeButton, lParam)) {
        RequestMode(m_playbackModeButton.Get(), UiModePlayback);
    } else if (IsSender(m_drawingModeButton, lParam)) {
        RequestMode(m_drawingModeButton.Get(), UiModeDrawing);
    } else if (IsSender(m_aboutButton, lParam)) {
        ShowAbout();
    }
    return S_OK;
}

void WindowTopBar::RequestMode(IWindow* clicked, UiMode mode)
{
    const ComPtr<IButton> button = WidgetOf<IButton>(clicked);
    if (!button) {
        return;
    }
    // The press changed its look; the mode is already the one asked for.
    if (button == m_selectedModeButton) {
        button->SetState(ButtonState::Selected);
        return;
    }
    // Live mode is never refused, so its highlight moves before the request.
    if (mode == UiModeLive) {
        if (m_selectedModeButton) {
            m_selectedModeButton->SetState(ButtonState::Normal);
        }
        button->SetState(ButtonState::Selected);
    }
    const LRESULT answer = SendCommand(m_window.Get(), MAKEWPARAM(mode, 4), reinterpret_cast<LPARAM>(clicked));
    if (answer != 0) {
        return;
    }
    if (m_selectedModeButton) {
        m_selectedModeButton->SetState(ButtonState::Normal);
    }
    button->SetState(ButtonState::Selected);
    m_selectedModeButton = button;
    // The highlight is drawn now, with its turn at the drawing lock, beside the other bars of the
    // mode: a button's own draw gives way to the canvas's presenter and comes back on a repaint,
    // which a busy machine may put off past a run of quick clicks. Behind a snapshot's readback,
    // which gives no turn, it is drawn once the readback is over, without waiting for it. Only the
    // two buttons whose state changed draw; the bar's other widgets show the picture they kept.
    HWND bar = nullptr;
    if (SUCCEEDED(m_window->GetWindowHandle(&bar))) {
        GraphicsApiHelpers::PaintNow(nullptr, {bar});
    }
}

void WindowTopBar::ShowAbout()
{
    SetButtonState(m_aboutButton.Get(), ButtonState::Normal);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), MainWindowOf(m_window.Get()),
                    AboutDialogProc, reinterpret_cast<LPARAM>(static_cast<IWindowMessageHandler*>(this)));
}

void WindowTopBar::ShowTip(LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const TipInfo*>(lParam);
    if (sent == nullptr) {
        return;
    }
    // The record is the sender's and may go as soon as this message has been handled.
    const TipInfo tip = *sent;
    if (const ComPtr<IText> title = WidgetOf<IText>(m_title.Get())) {
        title->SetImagePath(tip.m_imagePath);
        title->ShowTimedText(tip.m_text, kTipLines);
    }
}

} // namespace Quillmark
