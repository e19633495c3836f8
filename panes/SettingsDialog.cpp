/*
 * Runs the settings dialog's messages and the folder browser's callback. The dialog procedure
 * decides only when something happens: filling, reacting to a choice and applying are done by the
 * WindowPreview whose pointer arrives with WM_INITDIALOG. That pointer serves the later messages
 * until WM_DESTROY, while the pane's m_settingsDialog holds the window's handle from the first
 * filling until the dialog is ended.
 */
#include "panes/SettingsDialog.h"

#include <iterator>
#include <string>

#include <shlobj.h>

#include "common/SettingsStore.h"
#include "common/SettingsTable.h"
#include "framework/ComPtr.h"
#include "panes/FitTextToControl.h"
#include "panes/WindowPreview.h"
#include "resources/Resource.h"

namespace Quillmark {

namespace {

// The pane of the open dialog.
WindowPreview* g_settingsPane = nullptr;

// The longest folder the edit box hands on; "RecordPath" is read back up to 511 characters.
constexpr int kMaxRecordPath = 255;

} // namespace

int CALLBACK BrowseFolderCallback(HWND window, UINT message, LPARAM lParam, LPARAM data)
{
    if (message == BFFM_INITIALIZED) {
        // TRUE tells the browser that data is a path string; FALSE would make it read data as an
        // item id list.
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        // Items with no file system path, such as virtual folders, fail here and leave the status
        // text unchanged.
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) {
            SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
        }
    }
    return 0;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_settingsPane = reinterpret_cast<WindowPreview*>(lParam);
    }
    WindowPreview* pane = g_settingsPane;
    if (pane == nullptr) {
        return FALSE;
    }
    switch (message) {
    case WM_INITDIALOG:
        pane->FillSettingsDialog(dialog);
        // Stored only after the filling, so whoever reads the handle from the pane finds lists
        // that are already filled.
        pane->m_settingsDialog.store(dialog);
        return TRUE;
    case DeviceListChanged:
        pane->FillSettingsDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_VIDEO_FORMAT:
        case IDC_VIDEO_DEVICE:
        case IDC_QUALITY:
        case IDC_FLICKER:
        case IDC_AUDIO_DEVICE:
        case IDC_LANGUAGE:
            pane->OnSettingsSelectionChange(dialog, wParam, lParam);
            return TRUE;
        case IDC_CHOOSE_FOLDER:
            pane->ChooseRecordFolder(dialog, wParam, lParam);
            return TRUE;
        case IDOK: {
            // Room for 255 characters and the terminator; GetDlgItemTextW cuts a longer text to
            // fit.
            wchar_t folder[kMaxRecordPath + 1] = {};
            GetDlgItemTextW(dialog, IDC_SAVE_FOLDER, folder, static_cast<int>(std::size(folder)));
            WriteRegistryString(Settings::kRecordPath.name, folder);
            // The registry and the pane's copy are both updated before ApplySettings runs, so it
            // finds the new folder in either place.
            pane->m_recordPath = folder;
            pane->ApplySettings(dialog, wParam);
            // EndDialog only marks the dialog for closing; the window lives until this procedure
            // has returned, and WM_DESTROY then does the rest.
            EndDialog(dialog, IDOK);
            pane->m_settingsDialog.store(nullptr);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            pane->m_settingsDialog.store(nullptr);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        pane->m_settingsDialog.store(nullptr);
        return FALSE;
    case WM_DESTROY:
        // OK, Cancel and the close box all lead here, so the fonts and the pointer are released in
        // one place.
        ReleaseFittedFonts(dialog);
        g_settingsPane = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace Quillmark
