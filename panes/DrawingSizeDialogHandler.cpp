/*
 * Fills the drop-down with the aspect ratios and tells the dialog's parent when the user picks
 * another. The entries are added in the table's order, so the index read back from the list and
 * sent on is an index into kAspectRatios.
 */
#include "panes/DrawingSizeDialogHandler.h"

#include "common/CommandId.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

// In the order of their indices, which CmdDrawingSize carries.
constexpr const wchar_t* kAspectRatios[] = {L"16:9", L"4:3"};

} // namespace

HRESULT DrawingSizeDialogHandler::OnInitDialog(WPARAM)
{
    HWND dialog = nullptr;
    if (m_window) {
        m_window->GetWindowHandle(&dialog);
    }
    for (const wchar_t* ratio : kAspectRatios) {
        SendDlgItemMessageW(dialog, IDC_DRAWING_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ratio));
    }
    // CB_SETCURSEL raises no CBN_SELCHANGE, so this starting choice is not sent to the bar.
    SendDlgItemMessageW(dialog, IDC_DRAWING_SIZE, CB_SETCURSEL, 0, 0);
    return S_OK;
}

HRESULT DrawingSizeDialogHandler::OnCommand(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) != IDC_DRAWING_SIZE || HIWORD(wParam) != CBN_SELCHANGE || !m_window) {
        return S_OK;
    }
    HWND dialog = nullptr;
    HWND bar = nullptr;
    m_window->GetWindowHandle(&dialog);
    m_window->GetParentWindowHandle(&bar);
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_DRAWING_SIZE, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) {
        SendMessageW(bar, WM_COMMAND, MAKEWPARAM(CmdDrawingSize, index), reinterpret_cast<LPARAM>(m_window.Get()));
    }
    return S_OK;
}

} // namespace Quillmark
