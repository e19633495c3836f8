#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "framework/ComPtr.h"
#include "framework/IWindow.h"
#include "framework/IWindowFactory.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"

namespace QuillmarkTest {

// The parent window of the widgets under test: records every WM_COMMAND it is sent, and paints
// itself in a colour that no widget uses, so that a widget that has not drawn yet stands out.
class CommandRecorder : public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = Quillmark::InterfaceList<IWindowMessageHandler>;

    static constexpr COLORREF kHostColor = RGB(32, 32, 96);

    HRESULT STDMETHODCALLTYPE OnPaint() override;

    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.emplace_back(wParam, lParam);
        return S_OK;
    }

    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

// Another thread holding the drawing lock, as the canvas's presenter in a long paint or a
// snapshot's readback does, from the construction until LetGo; a readback's hold gives no turn
// until it is over, and says so (GraphicsApiHelpers::LongDrawingHold). The hold is bounded, so that
// a call that waits for the lock fails the test rather than hangs it: Over() tells that it ended.
class DrawingLockHeldElsewhere {
public:
    enum class Turns { MayBeAsked, NoneGiven };
    explicit DrawingLockHeldElsewhere(Turns turns = Turns::MayBeAsked);
    ~DrawingLockHeldElsewhere();
    DrawingLockHeldElsewhere(const DrawingLockHeldElsewhere&) = delete;
    DrawingLockHeldElsewhere& operator=(const DrawingLockHeldElsewhere&) = delete;

    // Lets go of the lock and waits for the thread.
    void LetGo();
    bool Over() const { return m_over; }

private:
    std::promise<void> m_letGo;
    std::atomic<bool> m_over{false};
    std::thread m_holder;
};

// A widget made as a bar makes it: the object through SharedObject, then its window as a child
// of the host.
struct Made {
    Quillmark::ComPtr<IWindowMessageHandler> handler;
    Quillmark::ComPtr<IWindow> window;
    HWND handle = nullptr;

    template <class I>
    Quillmark::ComPtr<I> As() const
    {
        Quillmark::ComPtr<I> answer;
        handler->QueryInterface(IID_PPV_ARGS(&answer));
        return answer;
    }
};

// Each test gets a visible top-level host window on the virtual display, with COM as the
// program's user-interface thread has it.
class WidgetTest : public testing::Test {
protected:
    static constexpr int kHostX = 100;
    static constexpr int kHostY = 100;

    void SetUp() override;
    void TearDown() override;

    template <class Widget>
    Made Make(int x, int y, int width, int height)
    {
        Made made;
        EXPECT_EQ(S_OK, Quillmark::SharedObject<Widget>::Create(&made.handler));
        if (made.handler) {
            EXPECT_EQ(S_OK, m_factory->CreateWindowWithHandler(x, y, width, height, made.handler.Get(), m_host.Get(),
                                                               &made.window));
        }
        if (made.window) {
            made.window->GetWindowHandle(&made.handle);
        }
        return made;
    }

    const std::vector<std::pair<WPARAM, LPARAM>>& Commands() const { return m_recorder->commands; }
    void ForgetCommands() { m_recorder->commands.clear(); }

    // Pumps messages until the pixel of the window's client area shows the colour. The first
    // drawing of a process under Wine can take long on a busy machine (11 s seen at a load of
    // 27, where the next took 1 s; over 30 s at a load of 39), so the wait allows two minutes;
    // it ends as soon as the pixel shows.
    static bool PumpUntilPixel(HWND window, int x, int y, uint32_t rgb, int tolerance = 2,
                               unsigned int timeoutMilliseconds = 120000);
    // Pumps messages for a moment, so that what was drawn reaches the screen.
    static void Settle();
    // Saves the client area as a PNG in the test's working folder, for a person to look at.
    static void SaveShot(HWND window, const std::wstring& name);

    // A file of the test's folder, next to the test program.
    static std::wstring TestFile(const wchar_t* name);

    static void Click(HWND window, int x, int y);

    Quillmark::ComPtr<IWindowFactory> m_factory;
    Quillmark::ComPtr<IWindowMessageHandler> m_hostHandler;
    CommandRecorder* m_recorder = nullptr;
    Quillmark::ComPtr<IWindow> m_host;
    HWND m_hostHandle = nullptr;
};

// "r, g, b" of the pixel, for failure messages.
std::string PixelText(HWND window, int x, int y);
uint32_t ClientPixel(HWND window, int x, int y);

} // namespace QuillmarkTest
