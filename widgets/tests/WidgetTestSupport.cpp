/*
 * Runs widget tests against real windows: SetUp starts COM and puts up a host window, widgets
 * become its children, and tests click by message and read results back as screenshot pixels. The
 * host handler fills its own background and collects the commands sent to it. A separate helper
 * occupies the drawing lock from a second thread, handing over through two promises, one for
 * "held" and one for "let go". TearDown undoes the setup in reverse, with COM last.
 */
#include "WidgetTestSupport.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "framework/DrawingTurn.h"
#include "framework/GraphicsApiHelpers.h"
#include "framework/WindowFactory.h"
#include "testing/MessagePump.h"
#include "testing/Screenshot.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::Testing::ColorNear;
using Quillmark::Testing::ColorText;
using Quillmark::Testing::PumpMessagesFor;
using Quillmark::Testing::PumpMessagesUntil;
using Quillmark::Testing::Screenshot;

DrawingLockHeldElsewhere::DrawingLockHeldElsewhere(Turns turns)
{
    std::promise<void> held;
    // The future is moved into the thread, while held stays on this stack, so the constructor must
    // not return before the wait below ends.
    m_holder = std::thread([this, turns, &held, letGo = m_letGo.get_future()] {
        const std::lock_guard<std::recursive_mutex> drawing(Quillmark::GraphicsApiHelpers::DrawingLock());
        std::optional<Quillmark::GraphicsApiHelpers::LongDrawingHold> readBack;
        if (turns == Turns::NoneGiven) {
            // Declared after the lock guard, so this hold ends before the lock is released.
            readBack.emplace();
        }
        held.set_value();
        letGo.wait_for(std::chrono::seconds(20));
        // Set on timeout and after LetGo alike, so Over() tells of a timeout only when read before
        // LetGo.
        m_over = true;
    });
    held.get_future().wait();
}

DrawingLockHeldElsewhere::~DrawingLockHeldElsewhere()
{
    LetGo();
}

void DrawingLockHeldElsewhere::LetGo()
{
    // After the join the thread is no longer joinable, which makes a second call, such as the
    // destructor's, do nothing; a second set_value would throw.
    if (m_holder.joinable()) {
        m_letGo.set_value();
        m_holder.join();
    }
}

HRESULT CommandRecorder::OnPaint()
{
    HWND handle = nullptr;
    m_window->GetWindowHandle(&handle);
    RECT client{};
    GetClientRect(handle, &client);
    HDC deviceContext = GetDC(handle);
    HBRUSH brush = CreateSolidBrush(kHostColor);
    FillRect(deviceContext, &client, brush);
    DeleteObject(brush);
    ReleaseDC(handle, deviceContext);
    return S_OK;
}

void WidgetTest::SetUp()
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(S_OK, Quillmark::WindowApiHelpers::GetSharedWindowFactory(&m_factory));
    ASSERT_EQ(S_OK, Quillmark::SharedObject<CommandRecorder>::Create(&m_hostHandler));
    // Borrowed pointer: m_hostHandler keeps the object alive.
    m_recorder = static_cast<CommandRecorder*>(m_hostHandler.Get());
    ASSERT_EQ(S_OK, m_factory->CreateWindowWithStyle(kHostX, kHostY, 640, 400, m_hostHandler.Get(), nullptr,
                                                     WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, &m_host));
    m_host->GetWindowHandle(&m_hostHandle);
    SetForegroundWindow(m_hostHandle);
    Settle();
}

void WidgetTest::TearDown()
{
    if (m_hostHandle != nullptr && IsWindow(m_hostHandle)) {
        DestroyWindow(m_hostHandle);
    }
    // COM references go before CoUninitialize.
    m_host = nullptr;
    m_hostHandler = nullptr;
    m_factory = nullptr;
    // The resource threads of widgets destroyed at once finish on their own.
    PumpMessagesFor(100);
    Quillmark::GraphicsApiHelpers::ReleaseWicFactory();
    CoUninitialize();
}

uint32_t ClientPixel(HWND window, int x, int y)
{
    return Screenshot::OfClientArea(window).Pixel(x, y);
}

std::string PixelText(HWND window, int x, int y)
{
    return ColorText(ClientPixel(window, x, y));
}

bool WidgetTest::PumpUntilPixel(HWND window, int x, int y, uint32_t rgb, int tolerance,
                                unsigned int timeoutMilliseconds)
{
    return PumpMessagesUntil([&] { return ColorNear(ClientPixel(window, x, y), rgb, tolerance); },
                             timeoutMilliseconds);
}

void WidgetTest::Settle()
{
    PumpMessagesFor(150);
}

void WidgetTest::SaveShot(HWND window, const std::wstring& name)
{
    Screenshot::OfClientArea(window).SavePng(name);
}

std::wstring WidgetTest::TestFile(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Keeps the trailing backslash: C:\t\a.exe becomes C:\t\, ready for the name.
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + name;
}

void WidgetTest::Click(HWND window, int x, int y)
{
    // SendMessageW returns only once the window has handled the message, so no pumping is needed
    // between press and release; x and y are client coordinates.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

} // namespace QuillmarkTest
