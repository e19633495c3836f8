#pragma once

#include <string>

#include <windows.h>

#include "common/UniqueHandle.h"

namespace Quillmark {

// The dialog procedure of the About window (template IDD_ABOUT, run modally by the top bar):
// the localised title with the program file's version, the program's icon at 128 pixels and
// Resources\About.html in the system web-browser control; where the system has no HTML engine
// to draw the page with, the page's text in a read-only field in its place. It ends on the
// close box and on IDOK, not on Escape. What an opening makes (the browser's site and control,
// the icon) is let go when the dialog is destroyed.
//
// Threads: the user-interface thread, which has COM initialised as a single-threaded apartment.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The "FileVersion" text of the first translation of a file's version information; empty
// when the file has none, has no translation table, or lacks the text.
std::wstring GetFileVersionText(const wchar_t* path);

// The icon of an icon group of a module, made from the group's images in their order up to
// and including the first 128 pixels wide; null when the group cannot be loaded or no image
// of it could be made. The icons made on the way are destroyed.
IconHandle LoadIconFromResource(HMODULE module, const wchar_t* groupName);

} // namespace Quillmark
