#include "testing/MessagePump.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

namespace {

// Dispatches what is queued, but gives up at the deadline: a window that keeps asking to be
// repainted never leaves the queue empty. Nor does a timer whose handler takes longer than its
// period (a held zoom's, which redraws, on a busy machine): once a timer comes a second time, the
// caller's condition is looked at before the queue is taken on again.
void DispatchPending(ULONGLONG deadline)
{
    std::vector<std::pair<HWND, WPARAM>> timers;
    MSG message{};
    while (GetTickCount64() < deadline && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (message.message == WM_TIMER) {
            const std::pair<HWND, WPARAM> timer(message.hwnd, message.wParam);
            if (std::find(timers.begin(), timers.end(), timer) != timers.end()) {
                return;
            }
            timers.push_back(timer);
        }
    }
}

} // namespace

void PumpMessagesFor(unsigned int milliseconds)
{
    PumpMessagesUntil([] { return false; }, milliseconds);
}

bool PumpMessagesUntil(const std::function<bool()>& condition, unsigned int timeoutMilliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        DispatchPending(deadline);
        if (condition()) {
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 10)),
                                  QS_ALLINPUT);
    }
}

} // namespace Quillmark::Testing
