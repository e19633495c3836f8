#pragma once

#include <windows.h>

namespace Quillmark {

// Turns a static control into a hyperlink: blue text, underlined while the pointer is over it,
// the hand cursor, and a click that reaches the parent as a command with the static's id
// (SS_NOTIFY). Both windows are subclassed; each gives back its own procedure, and the static
// its font, when it is destroyed. The program keeps these for its dialogs; none uses them yet.
//
// Threads: the thread that owns the windows.
BOOL MakeStaticHyperlink(HWND staticControl);
BOOL MakeDialogItemHyperlink(HWND dialog, int itemId);

LRESULT CALLBACK HyperlinkParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HyperlinkStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark
