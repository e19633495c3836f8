#pragma once

#include <utility>
#include <vector>

#include <windows.h>

#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"

namespace QuillmarkTest {

// Stands for the window that a pane or a dialog sends its commands to: keeps every WM_COMMAND
// that reaches it, in order.
//
// Threads: the thread of its window.
class CommandRecorder : public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = Quillmark::InterfaceList<IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.emplace_back(wParam, lParam);
        return S_OK;
    }

    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

} // namespace QuillmarkTest
