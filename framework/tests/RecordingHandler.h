/*
 * Gives the framework tests a message handler that logs what it receives and can answer chosen
 * messages itself, with helpers that fetch the shared window factory and a window's handle. Each
 * message is logged first, then looked up among the set answers, and only then passed to the base
 * dispatcher, so an answer must be set before its message arrives.
 */
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "framework/ComPtr.h"
#include "framework/IWindowFactory.h"
#include "framework/SharedObject.h"
#include "framework/WindowFactory.h"
#include "framework/WindowMessageHandler.h"

namespace QuillmarkTest {

// A message handler that records every message it is handed and answers chosen messages
// with chosen results; everything else goes through the framework's dispatcher.
class RecordingHandler : public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = Quillmark::InterfaceList<IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override
    {
        // Logged before the lookup, so Saw also finds messages that are answered here.
        m_messages.push_back(message);
        const auto answer = m_answers.find(message);
        if (answer != m_answers.end()) {
            // The base never sees an answered message, and *result stays as the caller left it.
            return answer->second;
        }
        return WindowMessageHandler::HandleMessage(window, message, wParam, lParam, result);
    }

    HRESULT STDMETHODCALLTYPE OnCreate() override
    {
        ++m_creates;
        return S_OK;
    }

    // A second answer for the same message replaces the first.
    void Answer(UINT message, HRESULT result) { m_answers[message] = result; }
    bool Saw(UINT message) const
    {
        for (UINT seen : m_messages) {
            if (seen == message) {
                return true;
            }
        }
        return false;
    }
    // Empties the log only; the answers and the count of creations stay.
    void Forget() { m_messages.clear(); }
    int Creates() const { return m_creates; }
    // Lent without a reference of its own.
    IWindow* StoredWindow() const { return m_window.Get(); }

private:
    std::vector<UINT> m_messages;
    std::map<UINT, HRESULT> m_answers;
    int m_creates = 0;
};

inline Quillmark::ComPtr<IWindowFactory> SharedFactory()
{
    Quillmark::ComPtr<IWindowFactory> factory;
    Quillmark::WindowApiHelpers::GetSharedWindowFactory(&factory);
    return factory;
}

inline HWND HandleOf(IWindow* window)
{
    // A null window gives a null handle, so an empty holder may be passed.
    HWND handle = nullptr;
    if (window != nullptr) {
        window->GetWindowHandle(&handle);
    }
    return handle;
}

} // namespace QuillmarkTest
