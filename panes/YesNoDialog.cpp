/*
 * Asks a yes-or-no question in a modal dialog. ShowYesNoDialog passes the question's pointer
 * through DialogBoxParamW to YesNoDialogProc, which sets the texts, places the dialog and ends it
 * with the id of the pressed button as the result.
 */
#include "panes/YesNoDialog.h"

#include "common/Localization.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

// The dialog's corner goes where a 360 x 160 box centred on the primary screen would have its
// corner, whatever the dialog's own size.
constexpr int kPlacementWidth = 360;
constexpr int kPlacementHeight = 160;

void PlaceOnPrimaryScreen(HWND dialog)
{
    // On a 1920 x 1080 screen this gives x = (1920 - 360) / 2 = 780 and y = (1080 - 160) / 2 =
    // 460.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - kPlacementWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - kPlacementHeight) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);
}

} // namespace

INT_PTR ShowYesNoDialog(HWND owner, const wchar_t* question)
{
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_YES_NO), owner, YesNoDialogProc,
                           reinterpret_cast<LPARAM>(question));
}

INT_PTR CALLBACK YesNoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The control copies the text, so the pointer is needed only during this message.
        SetDlgItemTextW(dialog, -1, reinterpret_cast<const wchar_t*>(lParam));
        SetDlgItemTextW(dialog, IDCANCEL, Localize(L"No").c_str());
        SetDlgItemTextW(dialog, IDOK, Localize(L"Yes").c_str());
        PlaceOnPrimaryScreen(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace Quillmark
