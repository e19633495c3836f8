/*
 * Tests where the main window is placed, how the application's message loop ends and how a layout
 * keeps its child windows. The placement is a pure calculation, checked first with plain numbers
 * and then on the real window. The layout tests make real windows with different handlers, insert
 * them, and check the indexes and which handlers were asked to detach. They destroy their windows
 * themselves at the end.
 */
#include <gtest/gtest.h>

#include "RecordingHandler.h"
#include "framework/IWindowApplication.h"
#include "framework/IWindowLayout.h"
#include "framework/IWindowLayoutChild.h"
#include "framework/WindowApplication.h"
#include "framework/WindowLayout.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;
using Quillmark::WindowApiHelpers::WindowApplication;
using Quillmark::WindowApiHelpers::WindowLayout;
using Quillmark::WindowApiHelpers::WindowMessageHandler;

TEST(WindowApplicationTest, MainWindowIsScaledAndCentred)
{
    struct Case {
        int screenWidth;
        int screenHeight;
        RECT expected; // x, y, width, height as a rectangle
    };
    // The window is 1000 x 600, divided by the larger of 1000 / width and 600 / height when the
    // screen is too small, and never enlarged. For 800 x 600 that is 1.25, giving 800 x 480 with
    // (600 - 480) / 2 = 60 above it. For 1024 x 500 the width is 833 and the height falls just
    // short of 500, so it is cut to 499; the left edge is (1024 - 833) / 2, cut to 95.
    const Case cases[] = {
        {1280, 1024, {140, 212, 140 + 1000, 212 + 600}},
        {800, 600, {0, 60, 800, 60 + 480}},
        // 1000 / 1024 ... 600 / 500 = 1.2 as a 32-bit float, slightly above 1.2.
        {1024, 500, {95, 0, 95 + 833, 499}},
        {1920, 1080, {460, 240, 460 + 1000, 240 + 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << " x " << c.screenHeight);
        const RECT rect = WindowApplication::MainWindowRect(c.screenWidth, c.screenHeight);
        EXPECT_EQ(c.expected.left, rect.left);
        EXPECT_EQ(c.expected.top, rect.top);
        EXPECT_EQ(c.expected.right, rect.right);
        EXPECT_EQ(c.expected.bottom, rect.bottom);
    }
}

// Names the interface list that SharedObject needs to make a layout.
class TestLayout : public WindowLayout {
public:
    using Interfaces = InterfaceList<IWindowLayout>;
};

class DetachCounter : public IWindowLayoutChild, public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IWindowMessageHandler>;
    explicit DetachCounter(HRESULT result) : m_result(result) {}
    HRESULT STDMETHODCALLTYPE Attach(void*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Detach() override
    {
        // Counted before the result is returned, so a child that reports a failure still shows
        // that it was asked.
        ++detached;
        return m_result;
    }
    int detached = 0;

private:
    HRESULT m_result;
};

TEST(WindowLayoutTest, ChildrenAreIndexedInInsertionOrder)
{
    ComPtr<IWindowLayout> layout;
    ASSERT_EQ(S_OK, SharedObject<TestLayout>::Create(&layout));
    ComPtr<IWindowFactory> factory = SharedFactory();
    ComPtr<IWindow> windows[3];
    for (unsigned int i = 0; i < 3; ++i) {
        ASSERT_EQ(S_OK, factory->CreateWindowWithoutHandler(0, 0, 10, 10, nullptr, &windows[i]));
        // An index that no insertion here gives, so a call that writes nothing is noticed.
        unsigned int index = 99;
        ASSERT_EQ(S_OK, layout->InsertChildWindow(windows[i].Get(), &index));
        EXPECT_EQ(i, index);
    }
    unsigned int count = 0;
    ASSERT_EQ(S_OK, layout->GetChildWindowCount(&count));
    EXPECT_EQ(3u, count);
    ComPtr<IWindow> second;
    ASSERT_EQ(S_OK, layout->GetChildWindow(1, &second));
    EXPECT_EQ(windows[1].Get(), second.Get());
    ComPtr<IWindow> beyond;
    // Three children have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(E_INVALIDARG, layout->GetChildWindow(3, &beyond));
    EXPECT_FALSE(beyond);
    EXPECT_EQ(S_OK, layout->UpdateLayout());
    for (auto& window : windows) {
        DestroyWindow(HandleOf(window.Get()));
    }
}

// Children without a handler or without the layout-child interface are passed over; the
// result is the last child's.
TEST(WindowLayoutTest, DetachChildrenAsksEveryChild)
{
    ComPtr<IWindowLayout> layout;
    ASSERT_EQ(S_OK, SharedObject<TestLayout>::Create(&layout));
    ComPtr<IWindowFactory> factory = SharedFactory();

    ComPtr<IWindowMessageHandler> first;
    ComPtr<IWindowMessageHandler> plain;
    ComPtr<IWindowMessageHandler> third;
    // The two counters answer differently, so the result of DetachChildren shows whose answer it
    // is.
    ASSERT_EQ(S_OK, SharedObject<DetachCounter>::Create(&first, S_OK));
    ASSERT_EQ(S_OK, SharedObject<RecordingHandler>::Create(&plain));
    ASSERT_EQ(S_OK, SharedObject<DetachCounter>::Create(&third, E_ABORT));
    // The two children to be passed over stand between the counters: one handler without the
    // layout-child interface, and one window with no handler. Stopping at either would leave the
    // last child unasked.
    IWindowMessageHandler* handlers[] = {first.Get(), plain.Get(), nullptr, third.Get()};
    std::vector<ComPtr<IWindow>> windows;
    for (IWindowMessageHandler* handler : handlers) {
        ComPtr<IWindow> window;
        ASSERT_EQ(S_OK, factory->CreateWindowWithHandler(0, 0, 10, 10, handler, nullptr, &window));
        unsigned int index = 0;
        layout->InsertChildWindow(window.Get(), &index);
        // Keeps a reference to each window, so that its handle can still be fetched for the
        // clean-up below.
        windows.push_back(window);
    }
    EXPECT_EQ(E_ABORT, layout->DetachChildren());
    EXPECT_EQ(1, static_cast<DetachCounter*>(first.Get())->detached);
    EXPECT_EQ(1, static_cast<DetachCounter*>(third.Get())->detached);
    unsigned int count = 0;
    layout->GetChildWindowCount(&count);
    // Detaching only asks the children; they all stay in the layout.
    EXPECT_EQ(4u, count);
    for (auto& window : windows) {
        DestroyWindow(HandleOf(window.Get()));
    }
}

TEST(WindowApplicationTest, RunEndsWhenTheMainWindowIsDestroyed)
{
    ComPtr<IWindowApplication> application;
    ASSERT_EQ(S_OK, SharedObject<WindowApplication>::Create(&application));
    ComPtr<IWindow> mainWindow;
    // Creating the application has already made and shown the main window, so it can be examined
    // before Run.
    ASSERT_EQ(S_OK, application->GetMainWindow(&mainWindow));
    const HWND handle = HandleOf(mainWindow.Get());
    ASSERT_TRUE(IsWindowVisible(handle));

    RECT rect{};
    GetWindowRect(handle, &rect);
    // Works from the current screen's size, so the check holds at whatever resolution the tests
    // run.
    const RECT expected = WindowApplication::MainWindowRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(expected.left, rect.left);
    EXPECT_EQ(expected.top, rect.top);
    EXPECT_EQ(expected.right - expected.left, rect.right - rect.left);
    EXPECT_EQ(expected.bottom - expected.top, rect.bottom - rect.top);

    // Posted, not sent: the message waits in the queue until Run takes it out. Sent, it would be
    // handled before Run had begun.
    PostMessageW(handle, WM_CLOSE, 0, 0);
    // Returns only once the loop has ended, so if destroying the window did not end it, the test
    // would hang here.
    EXPECT_EQ(S_OK, application->Run());
    EXPECT_FALSE(IsWindow(handle));
}

} // namespace QuillmarkTest
