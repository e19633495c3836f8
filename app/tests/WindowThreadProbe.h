// How long the program's window's thread keeps a message waiting, as a person feels it: under
// Wine every pointer position that thread does not read in time is merged away.
// Threads: its own thread asks; the journey's thread reads and takes the figures.
#pragma once

#include <atomic>
#include <thread>

#include <windows.h>

namespace QuillmarkTest {

// Sends the main window WM_NULL every few milliseconds from a thread of its own and keeps the
// longest wait for an answer since the figures were last taken. SendMessageTimeout waits until
// the window's thread takes the message, which it does only between the things it handles.
class WindowThreadProbe {
public:
    explicit WindowThreadProbe(HWND window, DWORD everyMilliseconds = 2);
    ~WindowThreadProbe();
    WindowThreadProbe(const WindowThreadProbe&) = delete;
    WindowThreadProbe& operator=(const WindowThreadProbe&) = delete;

    // The longest wait, in ms, since the figures were last taken, and the count of messages
    // answered meanwhile; both start again from here.
    long long TakeLongest();
    int Asked() const { return m_asked; }

private:
    void Run(HWND window, DWORD everyMilliseconds);

    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_longest{0};
    std::atomic<int> m_asked{0};
    std::thread m_thread;
};

} // namespace QuillmarkTest
