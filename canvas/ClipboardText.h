#pragma once

#include <string>

#include <windows.h>

namespace Quillmark {

// Text put on the clipboard for a window.
//
// Another program may hold the clipboard open for a moment (a clipboard manager, a program that
// reads what is on it), and OpenClipboard then fails. A copy is not lost for that, nor does it
// hold the window's thread: the text is kept and tried again every few milliseconds on a timer of
// the calling thread until the clipboard can be opened, for a few seconds at most. A newer text
// takes the place of one still waiting, so the last copy is the one the clipboard keeps.
//
// Threads: the user-interface thread, whose timer tries again.
class ClipboardText {
public:
    enum class Outcome { Put, Waiting, Failed };

    // Puts the text on the clipboard, owned by the window, now or, while another window or
    // program holds the clipboard open, as soon as it lets go.
    static Outcome Put(HWND owner, const std::wstring& text);
    // Puts the text on the clipboard now, or not at all; a text still waiting is given up.
    static bool PutNow(HWND owner, const std::wstring& text);

private:
    enum class Attempt { Put, Held, Failed };

    static Attempt TryToPut(HWND owner, const std::wstring& text);
    static void CALLBACK TryAgain(HWND window, UINT message, UINT_PTR timer, DWORD time);
    static void StopWaiting();
};

} // namespace Quillmark
