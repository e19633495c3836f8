#include "app/tests/WindowThreadProbe.h"

#include <chrono>

namespace QuillmarkTest {

WindowThreadProbe::WindowThreadProbe(HWND window, DWORD everyMilliseconds)
    : m_thread([this, window, everyMilliseconds] { Run(window, everyMilliseconds); })
{
}

WindowThreadProbe::~WindowThreadProbe()
{
    m_stop = true;
    m_thread.join();
}

long long WindowThreadProbe::TakeLongest()
{
    m_asked = 0;
    return m_longest.exchange(0);
}

void WindowThreadProbe::Run(HWND window, DWORD everyMilliseconds)
{
    while (!m_stop) {
        const auto asked = std::chrono::steady_clock::now();
        DWORD_PTR result = 0;
        // A bound far beyond any wait a journey tolerates, so that a held thread is measured
        // whole and a hung one still lets the probe stop.
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
        const long long waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
        for (long long longest = m_longest; waited > longest && !m_longest.compare_exchange_weak(longest, waited);) {
        }
        ++m_asked;
        Sleep(everyMilliseconds);
    }
}

} // namespace QuillmarkTest
