#pragma once

#include <windows.h>

namespace Quillmark {

// The program's one confirmation: a modal question over the owner, answered with the localised
// "Yes" (1, IDOK) or "No" (2, IDCANCEL); Escape and the close box answer no. The caller passes
// the question already localised and treats every answer other than 1 as no, which also covers
// the -1 of a dialog that could not be made.
//
// Threads: runs its modal loop on the calling thread, the user-interface thread.
INT_PTR ShowYesNoDialog(HWND owner, const wchar_t* question);

// The dialog procedure of the question; the initialisation parameter is the question.
INT_PTR CALLBACK YesNoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace Quillmark
