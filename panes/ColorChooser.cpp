#include "panes/ColorChooser.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <iterator>
#include <string>

#include <colordlg.h>
#include <commctrl.h>
#include <dlgs.h>

#include "common/Localization.h"
#include "panes/FitTextToControl.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

constexpr int kOpaque = 255;

// The open chooser: its record from WM_INITDIALOG on, and the dialog it belongs to.
struct OpenChooser {
    CHOOSECOLORW* record = nullptr;
    HWND dialog = nullptr;
};

OpenChooser& Slot()
{
    static OpenChooser slot;
    return slot;
}

// The point size of the template's font.
constexpr int kCaptionPoints = 8;

// The captions the chooser's template carries in English, by control; each is also the key
// of its text in the "ColorPick" table.
constexpr LocalizedLabel kCaptions[] = {
    {-2, L"Basic colors:"},
    {-1, L"Custom colors:"},
    {IDC_OPACITY_LABEL, L"Opacity:"},
    {COLOR_MIX, L"Define Custom Colors >>"},
    {IDOK, L"OK"},
    {IDCANCEL, L"Cancel"},
    {pshHelp, L"Help"},
    {COLOR_SOLID_LEFT, L"Color left"},
    {COLOR_SOLID_RIGHT, L"Color right"},
    {COLOR_HUEACCEL, L"Hue:"},
    {COLOR_SATACCEL, L"Sat:"},
    {COLOR_LUMACCEL, L"Lum:"},
    {COLOR_REDACCEL, L"Red:"},
    {COLOR_GREENACCEL, L"Green:"},
    {COLOR_BLUEACCEL, L"Blue:"},
    {COLOR_ADD, L"Add to Custom Colors"},
};

ColorDialogContext* ContextOf(const CHOOSECOLORW& record)
{
    return reinterpret_cast<ColorDialogContext*>(record.lCustData);
}

// An edit's text as a decimal number: an optional sign and the digits that follow, 0 when
// there are none, limited to the range of int.
int ReadNumber(HWND dialog, int id)
{
    wchar_t text[16] = {};
    GetDlgItemTextW(dialog, id, text, 16);
    const long value = std::wcstol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The chooser's number fields of the colour and the most each takes: the hue goes round in 240
// steps, the saturation and the luminance go from 0 to 240.
struct NumberField {
    int id;
    int most;
};

constexpr NumberField kNumberFields[] = {
    {COLOR_HUE, 239},       {COLOR_SAT, 240},         {COLOR_LUM, 240},
    {COLOR_RED, kOpaque},   {COLOR_GREEN, kOpaque},   {COLOR_BLUE, kOpaque},
};

// A number typed past the most its field takes is shown and taken as that most. The chooser
// shows it so, but Wine's builds the colour from the number typed, red, green and blue from its
// low byte (300 red as 44). The hook sees the field's notification before the chooser does, so
// the chooser finds the most there already.
void HoldInRange(HWND dialog, int id)
{
    const auto field = std::find_if(std::begin(kNumberFields), std::end(kNumberFields),
                                    [id](const NumberField& each) { return each.id == id; });
    if (field == std::end(kNumberFields) || ReadNumber(dialog, id) <= field->most) {
        return;
    }
    // Set again from here, the field tells its change once more, within range then.
    SetDlgItemTextW(dialog, id, std::to_wstring(field->most).c_str());
    const LRESULT end = SendDlgItemMessageW(dialog, id, WM_GETTEXTLENGTH, 0, 0);
    SendDlgItemMessageW(dialog, id, EM_SETSEL, static_cast<WPARAM>(end), end);
}

void ShowOpacity(HWND dialog, int alpha)
{
    SetDlgItemTextW(dialog, IDC_OPACITY, std::to_wstring(alpha).c_str());
}

// The colour being built, as the chooser's red, green and blue edits show it: the chooser
// writes it there whenever the user picks one, and the user may type it there. The record's
// result stays the chooser's own: the chooser finds a typed change by comparing the edits with
// it, and the hook, which sees the edits' notifications first, would hide the change from the
// chooser's preview and its hue, saturation and luminance by writing it.
COLORREF ColorBeingBuilt(HWND dialog)
{
    const auto channel = [&](int id) { return static_cast<BYTE>(std::clamp(ReadNumber(dialog, id), 0, kOpaque)); };
    return RGB(channel(COLOR_RED), channel(COLOR_GREEN), channel(COLOR_BLUE));
}

void SendLiveColor(HWND dialog, const CHOOSECOLORW& record)
{
    ColorDialogContext* context = ContextOf(record);
    if (context == nullptr) {
        return;
    }
    // The owner copies the colour during the send.
    const D2D1_COLOR_F color = FromColorRef(ColorBeingBuilt(dialog), context->alpha);
    SendMessageW(record.hwndOwner, WM_COMMAND, static_cast<WPARAM>(context->command),
                 reinterpret_cast<LPARAM>(&color));
    if (context->button) {
        context->button->SetFillColor(color);
    }
}

void OnInitDialog(HWND dialog, CHOOSECOLORW* record)
{
    SetWindowTextW(dialog, Localize(L"Color").c_str());
    // The template's controls are as wide as the English captions; a longer text is set smaller
    // rather than cut off.
    FitLocalizedLabels(dialog, kCaptions, kCaptionPoints);
    SendDlgItemMessageW(dialog, IDC_OPACITY_TRACKBAR, TBM_SETRANGE, TRUE, MAKELPARAM(0, kOpaque));
    Slot() = OpenChooser{record, dialog};
    if (const ColorDialogContext* context = ContextOf(*record)) {
        ShowOpacity(dialog, context->alpha);
        SendDlgItemMessageW(dialog, IDC_OPACITY_TRACKBAR, TBM_SETPOS, TRUE, context->alpha);
    }
}

// A typed opacity moves the trackbar and becomes the opacity applied, so that what the
// trackbar and the edit show is what OK gives.
void OnOpacityEdit(HWND dialog, CHOOSECOLORW& record)
{
    const int typed = ReadNumber(dialog, IDC_OPACITY);
    const int alpha = std::clamp(typed, 0, kOpaque);
    if (alpha != typed) {
        ShowOpacity(dialog, alpha);
    }
    // TBM_SETPOS raises no scroll notification, so this does not come back here.
    SendDlgItemMessageW(dialog, IDC_OPACITY_TRACKBAR, TBM_SETPOS, TRUE, alpha);
    if (ColorDialogContext* context = ContextOf(record)) {
        context->alpha = alpha;
    }
}

void OnTrackbar(HWND dialog, WPARAM wParam, CHOOSECOLORW& record)
{
    int position = 0;
    switch (LOWORD(wParam)) {
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
        position = HIWORD(wParam);
        break;
    case TB_ENDTRACK:
        position = static_cast<int>(SendDlgItemMessageW(dialog, IDC_OPACITY_TRACKBAR, TBM_GETPOS, 0, 0));
        break;
    default:
        return;
    }
    ShowOpacity(dialog, position);
    if (ColorDialogContext* context = ContextOf(record)) {
        context->alpha = position;
    }
    SendLiveColor(dialog, record);
}

} // namespace

COLORREF ToColorRef(const D2D1_COLOR_F& color)
{
    return RGB(static_cast<BYTE>(color.r * 255.0f), static_cast<BYTE>(color.g * 255.0f),
               static_cast<BYTE>(color.b * 255.0f));
}

D2D1_COLOR_F FromColorRef(COLORREF color, int alpha)
{
    return D2D1::ColorF(static_cast<float>(GetRValue(color) / 255.0), static_cast<float>(GetGValue(color) / 255.0),
                        static_cast<float>(GetBValue(color) / 255.0), static_cast<float>(alpha / 255.0));
}

BOOL RunColorChooser(CHOOSECOLORW& record)
{
    const BOOL chosen = ChooseColorW(&record);
    // The record lives in the caller's frame, which goes on return.
    Slot() = OpenChooser{};
    return chosen;
}

UINT_PTR CALLBACK ColorDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        OnInitDialog(dialog, reinterpret_cast<CHOOSECOLORW*>(lParam));
        return 0;
    }
    if (message == WM_DESTROY) {
        ReleaseFittedFonts(dialog);
        return 0;
    }
    // The chooser's own set-up changes the colour edits before the hook's WM_INITDIALOG.
    OpenChooser& open = Slot();
    if (open.record == nullptr || open.dialog != dialog) {
        return 0;
    }
    CHOOSECOLORW& record = *open.record;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDC_OPACITY && HIWORD(wParam) == EN_CHANGE) {
            OnOpacityEdit(dialog, record);
        } else if (HIWORD(wParam) == EN_UPDATE) {
            HoldInRange(dialog, id);
        }
        break;
    }
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_OPACITY_TRACKBAR)) {
            OnTrackbar(dialog, wParam, record);
        }
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // Seen before the chooser's own processing: the colour sent is the one the edits
        // held until now.
        SendLiveColor(dialog, record);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace Quillmark
