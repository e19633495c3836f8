#include "testing/MessagePump.h"

#include <algorithm>

#include <windows.h>

namespace Quillmark::Testing {

namespace {

// Dispatches what is queued, but gives up at the deadline: a window that keeps asking to be
// repainted never leaves the queue empty.
void DispatchPending(ULONGLONG deadline)
{
    MSG message{};
    while (GetTickCount64() < deadline && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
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
