#include "panes/FitTextToControl.h"

#include <algorithm>

#include "common/Localization.h"

namespace Quillmark {

namespace {

// The control's font made here, kept with the control so that a refill replaces it and the
// dialog's end deletes it.
constexpr wchar_t kFittedFontProperty[] = L"QuillmarkFittedFont";

HFONT MakeFont(HDC dc, int points)
{
    return CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       nullptr);
}

int TextWidth(HDC dc, HFONT font, const std::wstring& text)
{
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    return extent.cx;
}

void GiveFont(HWND control, HFONT font)
{
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const auto old = static_cast<HFONT>(GetPropW(control, kFittedFontProperty));
    SetPropW(control, kFittedFontProperty, font);
    if (old != nullptr && old != font) {
        DeleteObject(old);
    }
}

BOOL CALLBACK ReleaseControlFont(HWND control, LPARAM)
{
    if (const auto font = static_cast<HFONT>(RemovePropW(control, kFittedFontProperty))) {
        DeleteObject(font);
    }
    return TRUE;
}

} // namespace

void FitTextToControl(HWND control, const std::wstring& text, int points)
{
    if (control == nullptr) {
        return;
    }
    RECT rect{};
    GetWindowRect(control, &rect);
    const int controlWidth = rect.right - rect.left;
    const HDC dc = GetDC(control);
    int size = std::max(points, kSmallestFittedPoints);
    HFONT font = MakeFont(dc, size);
    for (;;) {
        const int textWidth = TextWidth(dc, font, text);
        if (controlWidth > textWidth || controlWidth <= 0 || textWidth <= 0 || size <= kSmallestFittedPoints) {
            break;
        }
        // The size scales with the width; a step of at least one point keeps the loop going
        // down when the two widths are equal.
        const int next = std::max(kSmallestFittedPoints,
                                  std::min(size * controlWidth / textWidth, size - 1));
        DeleteObject(font);
        size = next;
        font = MakeFont(dc, size);
    }
    ReleaseDC(control, dc);
    GiveFont(control, font);
    SetWindowTextW(control, text.c_str());
}

void ReleaseFittedFonts(HWND dialog)
{
    EnumChildWindows(dialog, ReleaseControlFont, 0);
}

void FitLocalizedLabels(HWND dialog, std::span<const LocalizedLabel> labels, int points)
{
    for (const LocalizedLabel& label : labels) {
        FitTextToControl(GetDlgItem(dialog, label.id), Localize(label.key), points);
    }
}

} // namespace Quillmark
