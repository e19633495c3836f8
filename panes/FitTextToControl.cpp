#include "panes/FitTextToControl.h"

#include <algorithm>
#include <iterator>

#include "common/Localization.h"

namespace Quillmark {

namespace {

// The control's font made here, kept with the control so that a refill replaces it and the
// dialog's end deletes it.
constexpr wchar_t kFittedFontProperty[] = L"QuillmarkFittedFont";

// The face of the font the control shows, the dialog's; the default face when it has none. The
// default face is not asked for by itself: under Wine it is Liberation Sans, which draws small
// unsmoothed text wider than it measures, so a right-aligned label loses its last letter, and
// which has no Chinese or Japanese characters.
LOGFONTW FaceOf(HWND control)
{
    LOGFONTW face{};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW shown{};
    if (font != nullptr && GetObjectW(font, sizeof(shown), &shown) != 0) {
        std::copy(std::begin(shown.lfFaceName), std::end(shown.lfFaceName), std::begin(face.lfFaceName));
    }
    return face;
}

HFONT MakeFont(HDC dc, LOGFONTW face, int points)
{
    face.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    return CreateFontIndirectW(&face);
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
    const LOGFONTW face = FaceOf(control);
    const HDC dc = GetDC(control);
    int size = std::max(points, kSmallestFittedPoints);
    HFONT font = MakeFont(dc, face, size);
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
        font = MakeFont(dc, face, size);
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
