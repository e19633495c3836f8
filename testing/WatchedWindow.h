#pragma once

#include "framework/Window.h"

namespace Quillmark::Testing {

// A framework window object that tells when it goes: for checking who holds it how long.
// Made through SharedObject<WatchedWindow>::Create(&window, &gone).
class WatchedWindow : public WindowApiHelpers::Window {
public:
    explicit WatchedWindow(bool* gone) : m_gone(gone) {}
    ~WatchedWindow() { *m_gone = true; }

private:
    bool* m_gone;
};

} // namespace Quillmark::Testing
