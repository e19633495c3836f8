#pragma once

#include <windows.h>

namespace Quillmark::Testing {

// Sets the screen DPI of the prefix's user for the life of the object and puts the previous
// setting back afterwards. Processes read it once when they start, so the check runs in a
// child process, and the test must run alone (SERIAL): every process of the prefix sees it.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi);
    ~ScreenDpi();
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    HKEY m_key = nullptr;
    DWORD m_previous = 0;
    bool m_hadValue = false;
};

} // namespace Quillmark::Testing
