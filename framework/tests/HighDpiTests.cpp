// Mouse positions at a screen DPI other than 96. The DPI is read once per process from the
// registry, so the parent test sets it and runs the check in a child copy of this program.
#include <gtest/gtest.h>

#include "RecordingHandler.h"
#include "framework/IWindow.h"
#include "testing/ChildProcess.h"
#include "testing/ScreenDpi.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;

// The parent sets this variable for the child process; the child test skips itself when it is
// absent.
constexpr wchar_t kChildVariable[] = L"QUILLMARK_HIGH_DPI_CHILD";

// Keeps the last position of each kind as the framework hands it over, already converted.
class PositionRecorder : public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;
    D2D1_POINT_2F moved{};
    D2D1_POINT_2F pressed{};
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F position) override
    {
        moved = position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F position) override
    {
        pressed = position;
        return S_OK;
    }
};

TEST(HighDpiTest, MousePositionsArriveInDeviceIndependentPixels)
{
    // 144 is 1.5 times 96. The object lives to the end of the test, so the setting holds while the
    // child runs.
    Quillmark::Testing::ScreenDpi dpi(144);
    const auto exitCode = Quillmark::Testing::RunTestsInChildProcess(L"HighDpiChild.*", {{kChildVariable, L"1"}});
    // No exit code at all is told apart from an exit code that reports failed checks.
    ASSERT_TRUE(exitCode.has_value()) << "the child did not start or did not end";
    EXPECT_EQ(0u, *exitCode) << "the child's checks failed; its output is above";
}

TEST(HighDpiChild, PixelPositionsAreScaledBy96OverTheDpi)
{
    if (!Quillmark::Testing::IsChildProcess(kChildVariable)) {
        GTEST_SKIP() << "runs as the child of MousePositionsArriveInDeviceIndependentPixels";
    }
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<PositionRecorder>::Create(&handler));
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, SharedFactory()->CreateWindowWithHandler(0, 0, 400, 400, handler.Get(), nullptr, &window));
    const HWND handle = HandleOf(window.Get());
    auto* recorder = static_cast<PositionRecorder*>(handler.Get());

    // Sent from the window's own thread, the message is handled before the call returns, so no
    // pumping is needed. 150 * 96 / 144 = 100 and 300 * 96 / 144 = 200.
    SendMessageW(handle, WM_MOUSEMOVE, 0, MAKELPARAM(150, 300));
    EXPECT_FLOAT_EQ(100.0f, recorder->moved.x);
    EXPECT_FLOAT_EQ(200.0f, recorder->moved.y);
    // Each coordinate travels in 16 bits and must be read as signed: -30 gives -20, whereas read
    // unsigned it would be 65506 and give about 43671.
    SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-30, 45));
    EXPECT_FLOAT_EQ(-20.0f, recorder->pressed.x);
    EXPECT_FLOAT_EQ(30.0f, recorder->pressed.y);
    DestroyWindow(handle);
}

} // namespace QuillmarkTest
