#pragma once

#include <string>

#include <windows.h>

namespace Quillmark {

class WindowPreview;

// The interval timer: a modeless dialog (template 179) over the preview pane that takes one
// snapshot every interval until the count of shots is reached, driven by a one-second timer of
// the dialog. The interval, the count, the ticks run and the state live in the pane and outlast
// the dialog; the dialog reaches the pane through one process-wide pointer set at WM_INITDIALOG
// and cleared when the dialog goes, and does nothing with messages before it.
//
// Threads: the user-interface thread only.
class IntervalTimerDialog {
public:
    // Opens the dialog at the point (screen pixels) unless one is open already.
    static void Open(WindowPreview& pane, HWND parent, POINT position);

    // The text of the localised "%d hours %d minutes %d seconds" for the duration; the format's
    // conversions are filled in order and nothing else of it is interpreted.
    static std::wstring DurationText(long long seconds);
};

INT_PTR CALLBACK IntervalTimerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark
