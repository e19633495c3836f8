#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

// A machine whose processors the program shares with other work: the program is kept to a few of
// the processors the test may use, and each of those is given busy loops of the test's own, so
// that every one is shared so many times over whatever else the machine does. The program gets
// back the processors it had when the object goes.
//
// The test's processors are those Linux lets the test's process run on (Wine shows the kernel's
// figures on drive Z:), or, without them, those Windows gives it.
//
// Threads: made and destroyed on the test's thread; the loops run on threads of their own.
namespace QuillmarkTest {

class BusyCores {
public:
    // The program's process (opened with the right to set its processors), at most cores of the
    // test's processors, each shared with loops busy loops.
    BusyCores(HANDLE program, int cores, int loops);
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    // Whether the program was kept to the processors and the loops run.
    bool Busy() const { return m_busy; }
    // Which processors, how many loops, or what failed; for the test's figures.
    const std::string& Text() const { return m_text; }

private:
    HANDLE m_program;
    DWORD_PTR m_programHad = 0;
    bool m_busy = false;
    std::string m_text;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_loops;
};

} // namespace QuillmarkTest
