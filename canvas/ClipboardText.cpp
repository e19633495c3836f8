#include "canvas/ClipboardText.h"

#include <cstring>

#include "common/Log.h"

namespace Quillmark {

namespace {

// The log names the source file without its extension.
constexpr char kSourceName[] = "ClipboardText";

// A program reading the clipboard holds it open for a few milliseconds, longer on a busy machine.
constexpr UINT kTryEvery = 10;
constexpr int kMostTries = 300;

// The text waiting for the clipboard, and the timer that tries again; the user-interface thread's.
struct Waiting {
    HWND owner = nullptr;
    std::wstring text;
    UINT_PTR timer = 0;
    int tries = 0;
};

Waiting g_waiting;

} // namespace

ClipboardText::Outcome ClipboardText::Put(HWND owner, const std::wstring& text)
{
    StopWaiting();
    switch (TryToPut(owner, text)) {
    case Attempt::Put:
        return Outcome::Put;
    case Attempt::Failed:
        return Outcome::Failed;
    default:
        break;
    }
    g_waiting.timer = SetTimer(nullptr, 0, kTryEvery, TryAgain);
    if (g_waiting.timer == 0) {
        WriteLog("%s:%d:Clipboard held open, no timer to try again %lu", kSourceName, __LINE__, GetLastError());
        return Outcome::Failed;
    }
    g_waiting.owner = owner;
    g_waiting.text = text;
    g_waiting.tries = 0;
    return Outcome::Waiting;
}

bool ClipboardText::PutNow(HWND owner, const std::wstring& text)
{
    StopWaiting();
    return TryToPut(owner, text) == Attempt::Put;
}

ClipboardText::Attempt ClipboardText::TryToPut(HWND owner, const std::wstring& text)
{
    // Opened for the window: a clipboard emptied without an owner refuses new data.
    if (!OpenClipboard(owner)) {
        return GetLastError() == ERROR_ACCESS_DENIED ? Attempt::Held : Attempt::Failed;
    }
    bool put = false;
    if (EmptyClipboard()) {
        const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (block != nullptr) {
            if (auto* units = static_cast<wchar_t*>(GlobalLock(block))) {
                std::memcpy(units, text.c_str(), bytes);
                GlobalUnlock(block);
                put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
            }
            // The clipboard owns the block only once it has taken it.
            if (!put) {
                GlobalFree(block);
            }
        }
    }
    CloseClipboard();
    return put ? Attempt::Put : Attempt::Failed;
}

void CALLBACK ClipboardText::TryAgain(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (timer != g_waiting.timer) {
        KillTimer(nullptr, timer);
        return;
    }
    const Attempt attempt = TryToPut(g_waiting.owner, g_waiting.text);
    if (attempt == Attempt::Held && ++g_waiting.tries < kMostTries) {
        return;
    }
    if (attempt != Attempt::Put) {
        WriteLog("%s:%d:Copy not put on the clipboard after %d tries", kSourceName, __LINE__, g_waiting.tries);
    }
    StopWaiting();
}

void ClipboardText::StopWaiting()
{
    if (g_waiting.timer != 0) {
        KillTimer(nullptr, g_waiting.timer);
    }
    g_waiting = Waiting{};
}

} // namespace Quillmark
