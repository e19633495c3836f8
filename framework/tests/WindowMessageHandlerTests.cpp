/*
 * Sends native messages to real windows and checks which operation of WindowMessageHandler each
 * one reaches, and how the HRESULT that operation returns decides the message's result, its
 * passing on to another window or its default processing. A test makes a window together with a
 * recording handler, sends messages with SendMessageW or calls HandleMessage directly, and then
 * reads the handler's log. The log outlives the native window because Framed holds its own
 * reference to the handler. Some tests move the real cursor and pump the message queue, so they
 * need a desktop where the cursor can be placed.
 */
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameworkTestResources.h"
#include "RecordingHandler.h"
#include "framework/IWindow.h"
#include "testing/MessagePump.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;
using Quillmark::WindowApiHelpers::DialogMessageHandler;
using Quillmark::WindowApiHelpers::WindowMessageHandler;

// Records every per-message operation with its arguments and answers with a chosen result
// (S_OK unless told otherwise). Gesture records come from a queue the test fills.
class OperationRecorder : public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;

    // Operation names in the order they arrived. Tests compare the whole list, so a missing,
    // repeated or reordered call fails them.
    std::vector<std::string> calls;
    // Point of the latest recorded call. An operation without a point resets it to (0, 0) through
    // Record's default argument, so read it before anything else is recorded.
    D2D1_POINT_2F position{};
    float zoom = 0.0f;
    DWORD panFlags = 0;
    WPARAM key = 0;
    // Each ReadGestureInfo call takes one record from the front, so a test queues one record per
    // WM_GESTURE.
    std::deque<GESTUREINFO> gestures;
    // Counts CloseGesture calls only. No real handle is closed, because the tests pass made-up
    // handle values.
    int closedGestures = 0;
    int paintDepth = 0;
    int deepestPaint = 0;
    int paints = 0;
    // GetTickCount64 at each paint.
    std::vector<ULONGLONG> paintTimes;

    // The answer holds for later calls of that operation until it is replaced. The name must be
    // the string the operation gives to Record, such as "down" for OnLeftButtonDown.
    void Answer(const std::string& operation, HRESULT result) { m_results[operation] = result; }

    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(D2D1_POINT_2F at) override { return Record("down", at); }
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(D2D1_POINT_2F at) override { return Record("up", at); }
    HRESULT STDMETHODCALLTYPE OnLeftButtonDoubleClick(D2D1_POINT_2F at) override { return Record("double", at); }
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F at) override { return Record("move", at); }
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F at) override { return Record("enter", at); }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return Record("leave"); }
    HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F at, short, unsigned short) override
    {
        return Record("wheel", at);
    }
    HRESULT STDMETHODCALLTYPE OnKeyDown(WPARAM virtualKey) override
    {
        key = virtualKey;
        return Record("key");
    }
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM, LPARAM) override { return Record("command"); }
    HRESULT STDMETHODCALLTYPE OnBrowserBack() override { return Record("back"); }
    HRESULT STDMETHODCALLTYPE OnBrowserForward() override { return Record("forward"); }
    HRESULT STDMETHODCALLTYPE OnZoom(float factor) override
    {
        zoom = factor;
        return Record("zoom");
    }
    HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F at, DWORD flags) override
    {
        panFlags = flags;
        return Record("pan", at);
    }
    HRESULT STDMETHODCALLTYPE OnDestroy() override { return Record("destroy"); }
    HRESULT STDMETHODCALLTYPE OnPaint() override
    {
        // The counter and paintTimes grow together; a test that resets one must reset the other,
        // or the count no longer matches the indexes of the times.
        ++paints;
        paintTimes.push_back(GetTickCount64());
        ++paintDepth;
        deepestPaint = std::max(deepestPaint, paintDepth);
        --paintDepth;
        return Record("paint");
    }

protected:
    // Replaces the lookup of a gesture handle with the test's queue, which is why HandleMessage
    // can be given an arbitrary lParam. An empty queue answers FALSE and leaves the record
    // untouched, like a handle that cannot be read.
    BOOL ReadGestureInfo(HGESTUREINFO, GESTUREINFO* info) override
    {
        if (gestures.empty()) {
            return FALSE;
        }
        *info = gestures.front();
        gestures.pop_front();
        return TRUE;
    }
    void CloseGesture(HGESTUREINFO) override { ++closedGestures; }

private:
    // Logs the call before looking up the answer, so an operation told to fail still appears in
    // the list.
    HRESULT Record(const std::string& name, D2D1_POINT_2F at = {})
    {
        calls.push_back(name);
        position = at;
        const auto result = m_results.find(name);
        return result == m_results.end() ? S_OK : result->second;
    }

    std::map<std::string, HRESULT> m_results;
};

// Overrides no operation, so the behaviour of its window comes from the base class alone.
class Untouched : public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;
};

// Keeps what the dialog dispatcher hands over at WM_INITDIALOG: the wParam here, and the window in
// the inherited m_window.
class RecordingDialogHandler : public DialogMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;
    WPARAM focusControl = 0;
    HRESULT STDMETHODCALLTYPE OnInitDialog(WPARAM wParam) override
    {
        focusControl = wParam;
        // A nonzero answer to WM_INITDIALOG lets the system give the focus to the control named in
        // wParam.
        return S_FALSE;
    }
    IWindow* StoredWindow() const { return m_window.Get(); }
};

// The two references keep handler and window object readable after the native window is gone. The
// handle is a plain copy: dropping a Framed does not destroy the window.
struct Framed {
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IWindow> window;
    HWND handle = nullptr;

    // The cast is unchecked, so Handler must be the class given to MakeWindow. The pointer is
    // borrowed and needs a Framed, or another reference, to stay alive.
    template <class Handler>
    Handler* As() const
    {
        return static_cast<Handler*>(handler.Get());
    }
};

// Uses EXPECT because the fatal ASSERT forms cannot be used in a function that returns a value.
// After a failure the caller still gets a Framed, possibly with null members. The caller also has
// to see to it that the window is destroyed.
template <class Handler>
Framed MakeWindow(int x, int y, int width, int height, IWindow* parent = nullptr)
{
    Framed framed;
    EXPECT_EQ(S_OK, SharedObject<Handler>::Create(&framed.handler));
    EXPECT_EQ(S_OK, SharedFactory()->CreateWindowWithHandler(x, y, width, height, framed.handler.Get(), parent,
                                                             &framed.window));
    framed.handle = HandleOf(framed.window.Get());
    return framed;
}

class WindowMessageHandlerTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Destroying a parent destroys its children, and a test may destroy a window itself, so a
        // handle can be dead by the time its turn comes.
        for (HWND handle : m_toDestroy) {
            if (IsWindow(handle)) {
                DestroyWindow(handle);
            }
        }
    }

    template <class Handler>
    Framed Make(int x, int y, int width, int height, IWindow* parent = nullptr)
    {
        Framed framed = MakeWindow<Handler>(x, y, width, height, parent);
        // New handles go to the front. A child is made after its parent and is therefore destroyed
        // before it.
        m_toDestroy.insert(m_toDestroy.begin(), framed.handle);
        return framed;
    }

    std::vector<HWND> m_toDestroy;
};

TEST_F(WindowMessageHandlerTest, HandlerThatOverridesNothingLeavesEverythingToDefaultProcessing)
{
    Framed framed = Make<Untouched>(50, 50, 200, 100);
    framed.window->Show(true);
    SetWindowTextW(framed.handle, L"abc");
    // Neither setting the text nor asking for its length is taken by the handler, so the default
    // processing stores "abc" and answers 3.
    EXPECT_EQ(3, SendMessageW(framed.handle, WM_GETTEXTLENGTH, 0, 0));
    LRESULT result = 0;
    const UINT messages[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_KEYDOWN, WM_COMMAND, WM_SIZE, WM_CLOSE, WM_SETCURSOR};
    // HandleMessage is called directly because SendMessageW would show only the result of the
    // default processing, not the E_NOTIMPL that led to it.
    for (UINT message : messages) {
        EXPECT_EQ(E_NOTIMPL, framed.handler->HandleMessage(framed.window.Get(), message, 0, 0, &result))
            << "message " << message;
    }
    // The click still gave the window the keyboard focus.
    SetFocus(nullptr);
    // The focus was cleared just before, so the check below holds only if this press set it.
    SendMessageW(framed.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(framed.handle, GetFocus());
}

TEST_F(WindowMessageHandlerTest, MouseEnterComesBeforeTheFirstMoveAndAgainAfterALeave)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    SendMessageW(framed.handle, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    SendMessageW(framed.handle, WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));
    // The leave ends the entered state, which is why the third move brings a second "enter" while
    // the second move brought none.
    SendMessageW(framed.handle, WM_MOUSELEAVE, 0, 0);
    SendMessageW(framed.handle, WM_MOUSEMOVE, 0, MAKELPARAM(9, 10));
    const std::vector<std::string> expected = {"enter", "move", "move", "leave", "enter", "move"};
    EXPECT_EQ(expected, recorder->calls);
    EXPECT_FLOAT_EQ(9.0f, recorder->position.x);
    EXPECT_FLOAT_EQ(10.0f, recorder->position.y);
}

// The pointer is elsewhere when the window takes its first move: a busy window takes it from
// its queue after the pointer went on, or it holds the pointer (a button pressed), which then
// goes on and is let go elsewhere.
TEST_F(WindowMessageHandlerTest, AWindowEnteredWhileThePointerIsElsewhereHearsThatItLeft)
{
    // The first pass is a late move without capture, the second a window that holds the capture.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "late move");
        Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
        framed.window->Show(true);
        auto* recorder = framed.As<OperationRecorder>();
        RECT rect{};
        GetWindowRect(framed.handle, &rect);
        // The pointer goes 100 pixels beyond the lower right corner, so it is outside the window
        // when the move below claims a point inside.
        ASSERT_TRUE(SetCursorPos(rect.right + 100, rect.bottom + 100));
        Quillmark::Testing::PumpMessagesFor(50);
        // Showing the window and moving the cursor may have logged calls already; the list has to
        // start with the move sent below.
        recorder->calls.clear();
        if (held) {
            SetCapture(framed.handle);
        }
        // The message says (10, 10), inside the client area, while the real pointer is elsewhere.
        // The handler therefore hears "enter" and "move", and the leave has to follow from where
        // the pointer really is.
        SendMessageW(framed.handle, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        Quillmark::Testing::PumpMessagesFor(100);
        // Held, the pointer is the window's until it lets go.
        EXPECT_EQ(held ? 2u : 3u, recorder->calls.size());
        if (held) {
            ReleaseCapture();
        }
        // Without capture the leave is already in the list and this ends on it. With capture it
        // may come only now, after the release.
        EXPECT_TRUE(Quillmark::Testing::PumpMessagesUntil(
            [&] { return !recorder->calls.empty() && recorder->calls.back() == "leave"; }, 30000));
        const std::vector<std::string> expected = {"enter", "move", "leave"};
        EXPECT_EQ(expected, recorder->calls);
    }
}

TEST_F(WindowMessageHandlerTest, FailingMouseEnterStillMoves)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    // A failed enter still counts as the entry: the move of the same message is delivered, and the
    // second move does not try "enter" again.
    recorder->Answer("enter", E_FAIL);
    SendMessageW(framed.handle, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    SendMessageW(framed.handle, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    const std::vector<std::string> expected = {"enter", "move", "move"};
    EXPECT_EQ(expected, recorder->calls);
}

// S_FALSE from a mouse operation hands the same message, in the child's own coordinates, to
// the parent.
TEST_F(WindowMessageHandlerTest, MouseMessagesPassedOnReachTheParentUnchanged)
{
    Framed parent = Make<OperationRecorder>(50, 50, 300, 200);
    Framed child = Make<OperationRecorder>(40, 30, 100, 80, parent.window.Get());
    auto* parentRecorder = parent.As<OperationRecorder>();
    auto* childRecorder = child.As<OperationRecorder>();

    struct Case {
        const char* name;
        UINT message;
        const char* operation;
    };
    const Case cases[] = {
        {"press", WM_LBUTTONDOWN, "down"},
        {"release", WM_LBUTTONUP, "up"},
        {"double click", WM_LBUTTONDBLCLK, "double"},
        {"move", WM_MOUSEMOVE, "move"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is set for the operation under test only; the parent keeps answering S_OK.
        childRecorder->Answer(c.operation, S_FALSE);
        parentRecorder->calls.clear();
        // The sender gets 1, from the child's S_FALSE, although the parent answered S_OK, which
        // would give 0.
        EXPECT_EQ(1, SendMessageW(child.handle, c.message, 0, MAKELPARAM(15, 25)));
        ASSERT_FALSE(parentRecorder->calls.empty());
        // Only the last call is compared, because a move passed on to the parent makes it report
        // "enter" first.
        EXPECT_EQ(c.operation, parentRecorder->calls.back());
        // The child lies at (40, 30) in its parent, so a translated point would be (55, 55).
        // Seeing (15, 25) shows that the coordinates were passed on as they were.
        EXPECT_FLOAT_EQ(15.0f, parentRecorder->position.x);
        EXPECT_FLOAT_EQ(25.0f, parentRecorder->position.y);

        // With S_OK the message ends at the child: the sender gets 0 and the parent's list stays
        // empty.
        childRecorder->Answer(c.operation, S_OK);
        parentRecorder->calls.clear();
        EXPECT_EQ(0, SendMessageW(child.handle, c.message, 0, MAKELPARAM(15, 25)));
        EXPECT_TRUE(parentRecorder->calls.empty());
    }
}

TEST_F(WindowMessageHandlerTest, KeyPassedOnReachesTheChildUnderTheCursor)
{
    Framed parent = Make<OperationRecorder>(100, 100, 300, 200);
    Framed child = Make<OperationRecorder>(20, 20, 100, 80, parent.window.Get());
    parent.window->Show(true);
    // The S_FALSE of the parent is what sends the key on; the child is then chosen by the cursor's
    // position, not by the focus.
    parent.As<OperationRecorder>()->Answer("key", S_FALSE);
    auto* childRecorder = child.As<OperationRecorder>();

    RECT childRect{};
    GetWindowRect(child.handle, &childRect);
    ASSERT_TRUE(SetCursorPos(childRect.left + 10, childRect.top + 10));
    Quillmark::Testing::PumpMessagesFor(50);
    // Placing the cursor over the child can log an enter and a move, which would spoil the exact
    // comparison below.
    childRecorder->calls.clear();
    SendMessageW(parent.handle, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(std::vector<std::string>{"key"}, childRecorder->calls);
    EXPECT_EQ(static_cast<WPARAM>(VK_DELETE), childRecorder->key);

    // Outside every child the message goes nowhere.
    childRecorder->calls.clear();
    RECT parentRect{};
    GetWindowRect(parent.handle, &parentRect);
    // The child covers (20, 20) to (120, 100) of the parent's client area, and the parent is 300
    // by 200. A point 5 pixels in from its lower right corner is inside the parent but outside the
    // child.
    ASSERT_TRUE(SetCursorPos(parentRect.right - 5, parentRect.bottom - 5));
    Quillmark::Testing::PumpMessagesFor(50);
    // Moving the cursor off the child can log a leave, so the list is emptied again before the key
    // is sent.
    childRecorder->calls.clear();
    SendMessageW(parent.handle, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(childRecorder->calls.empty());
}

TEST_F(WindowMessageHandlerTest, CommandResultsReachTheSender)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    recorder->Answer("command", S_FALSE);
    // The recorder ignores the command id 33; S_FALSE alone makes the result 1, and S_OK below
    // makes it 0.
    EXPECT_EQ(1, SendMessageW(framed.handle, WM_COMMAND, 33, 0));
    recorder->Answer("command", S_OK);
    EXPECT_EQ(0, SendMessageW(framed.handle, WM_COMMAND, 33, 0));
}

TEST_F(WindowMessageHandlerTest, AppCommands)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    // A null operation marks a command that must reach no operation and be left to default
    // processing.
    struct Case {
        short command;
        HRESULT expected;
        const char* operation;
    };
    const Case cases[] = {
        {APPCOMMAND_BROWSER_BACKWARD, S_OK, "back"},
        {APPCOMMAND_BROWSER_FORWARD, S_OK, "forward"},
        {APPCOMMAND_BROWSER_HOME, E_NOTIMPL, nullptr},
        {APPCOMMAND_VOLUME_UP, E_NOTIMPL, nullptr},
    };
    for (const Case& c : cases) {
        recorder->calls.clear();
        LRESULT result = 0;
        // The top four bits of the high word carry the input device, not the command.
        const LPARAM lParam = MAKELPARAM(0, c.command | FAPPCOMMAND_MOUSE);
        // For the back command the high word is 0x8001: 0x8000 for the mouse and 1 for the
        // command. Comparing the unmasked word with the command would miss it. The direct call
        // shows E_NOTIMPL, which SendMessageW would hide behind the default processing.
        EXPECT_EQ(c.expected,
                  framed.handler->HandleMessage(framed.window.Get(), WM_APPCOMMAND, 0, lParam, &result));
        if (c.operation != nullptr) {
            EXPECT_EQ(std::vector<std::string>{c.operation}, recorder->calls);
        } else {
            EXPECT_TRUE(recorder->calls.empty());
        }
    }
}

// Builds a gesture record as the recorder's queue expects it. For a zoom, the low half of the
// arguments is the distance between the fingers; the location matters to the pan test only.
// Members not set here stay zero.
GESTUREINFO Gesture(DWORD id, DWORD flags, ULONGLONG arguments, short x = 0, short y = 0)
{
    GESTUREINFO info{};
    info.cbSize = sizeof(info);
    info.dwID = id;
    info.dwFlags = flags;
    info.ullArguments = arguments;
    info.ptsLocation.x = x;
    info.ptsLocation.y = y;
    return info;
}

TEST_F(WindowMessageHandlerTest, PinchGivesRatiosOfFingerDistances)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    LRESULT result = 0;
    // Queues one record and sends one message for it. A record that HandleMessage did not read
    // would stay in front and be given to the next message. The lParam 0x1234 is arbitrary, since
    // the recorder's overrides ignore the handle.
    auto send = [&](const GESTUREINFO& info) {
        recorder->gestures.push_back(info);
        return framed.handler->HandleMessage(framed.window.Get(), WM_GESTURE, 0, 0x1234, &result);
    };

    // The beginning has no earlier distance to compare with, so the factor is 1 and 200 becomes
    // the reference.
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, GF_BEGIN, 200)));
    EXPECT_FLOAT_EQ(1.0f, recorder->zoom);
    // 300 / 200 = 1.5, and 300 becomes the new reference. The next factor is therefore 150 / 300 =
    // 0.5, not 150 / 200: factors are steps from the last distance, not from the start of the
    // pinch.
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 300)));
    EXPECT_FLOAT_EQ(1.5f, recorder->zoom);
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 150)));
    EXPECT_FLOAT_EQ(0.5f, recorder->zoom);
    // Only the low 32 bits carry the distance.
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 0xABCD00000000ull + 300)));
    // 300 / 150 = 2; the upper half of the arguments did not enter the ratio.
    EXPECT_FLOAT_EQ(2.0f, recorder->zoom);
    EXPECT_EQ(4, recorder->closedGestures);

    recorder->calls.clear();
    // A zoom record flagged as end or inertia calls no operation and its handle is not closed
    // here, so the count stays at 4. Default processing gets the message.
    EXPECT_EQ(E_NOTIMPL, send(Gesture(GID_ZOOM, GF_END, 300)));
    EXPECT_EQ(E_NOTIMPL, send(Gesture(GID_ZOOM, GF_INERTIA, 300)));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(4, recorder->closedGestures);

    // S_FALSE is an answer too: the handle is closed; a failed zoom keeps the previous
    // distance, and default processing closes its handle.
    recorder->Answer("zoom", S_FALSE);
    EXPECT_EQ(S_FALSE, send(Gesture(GID_ZOOM, 0, 600)));
    EXPECT_EQ(5, recorder->closedGestures);
    recorder->Answer("zoom", E_FAIL);
    EXPECT_EQ(E_FAIL, send(Gesture(GID_ZOOM, 0, 1200)));
    recorder->Answer("zoom", S_OK);
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 1200)));
    // The S_FALSE answer stored 600 and the failed one left it in place, so 1200 / 600 = 2. Had
    // the failure stored its distance, this would be 1200 / 1200 = 1.
    EXPECT_FLOAT_EQ(2.0f, recorder->zoom);

    // Fingers that met give no ratio to the next pinch, which counts as no change.
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 0)));
    // 0 / 1200 = 0 is still reported. It leaves a reference of 0, so the next distance, 400, gives
    // 1 instead of a division by zero, and then 800 / 400 = 2.
    EXPECT_FLOAT_EQ(0.0f, recorder->zoom);
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 400)));
    EXPECT_FLOAT_EQ(1.0f, recorder->zoom);
    EXPECT_EQ(S_OK, send(Gesture(GID_ZOOM, 0, 800)));
    EXPECT_FLOAT_EQ(2.0f, recorder->zoom);

    // No gesture record at all: default processing.
    EXPECT_EQ(E_NOTIMPL, framed.handler->HandleMessage(framed.window.Get(), WM_GESTURE, 0, 0x1234, &result));
}

TEST_F(WindowMessageHandlerTest, PanReportsItsLocationAndFlags)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    LRESULT result = 0;
    recorder->gestures.push_back(Gesture(GID_PAN, GF_BEGIN | GF_INERTIA, 0, 120, 48));
    EXPECT_EQ(S_OK, framed.handler->HandleMessage(framed.window.Get(), WM_GESTURE, 0, 1, &result));
    // The flags arrive unfiltered: unlike a zoom, a pan with GF_INERTIA is reported.
    EXPECT_EQ(static_cast<DWORD>(GF_BEGIN | GF_INERTIA), recorder->panFlags);
    // The window lies at (50, 50), yet the location arrives as (120, 48): it is not converted to
    // client coordinates.
    EXPECT_FLOAT_EQ(120.0f, recorder->position.x);
    EXPECT_FLOAT_EQ(48.0f, recorder->position.y);

    // A gesture that is neither zoom nor pan is left to default processing, even though its record
    // was read.
    recorder->gestures.push_back(Gesture(GID_ROTATE, 0, 0));
    EXPECT_EQ(E_NOTIMPL, framed.handler->HandleMessage(framed.window.Get(), WM_GESTURE, 0, 1, &result));

    // Whether answered with S_OK or S_FALSE, the pan's handle is closed.
    for (HRESULT answer : {S_OK, S_FALSE}) {
        recorder->Answer("pan", answer);
        // The first pan above was closed already, so the count is compared with its value before
        // this message.
        const int closed = recorder->closedGestures;
        recorder->gestures.push_back(Gesture(GID_PAN, 0, 0, 10, 10));
        EXPECT_EQ(answer, framed.handler->HandleMessage(framed.window.Get(), WM_GESTURE, 0, 1, &result));
        EXPECT_EQ(closed + 1, recorder->closedGestures) << "answer " << answer;
    }
}

// A paint that keeps failing is retried through the message queue, never by painting again
// from inside the failed paint, and later and later: each retry waits twice as long as the one
// before, from 20 ms up to a second, so a second of failures paints a handful of times. Once a
// paint succeeded the repaints stop, and the next failure is retried after the shortest wait
// again. A busy machine makes every wait longer, never shorter: the waits are checked from
// below, and the paints that must come are waited for.
TEST_F(WindowMessageHandlerTest, FailingPaintIsRetriedLaterAndLater)
{
    Framed framed = Make<OperationRecorder>(50, 50, 200, 100);
    auto* recorder = framed.As<OperationRecorder>();
    recorder->Answer("paint", D2DERR_RECREATE_TARGET);
    framed.window->Show(true);
    // With waits of 20, 40, 80, 160 and 320 ms the retries fall at about 20, 60, 140, 300 and 620
    // ms, and the next only at 1260 ms. That makes about six paints here; the limit of 30 leaves
    // room for paints the system asks for.
    Quillmark::Testing::PumpMessagesFor(1000);
    EXPECT_LE(recorder->paints, 30);
    // The seventh paint is due at about 1260 ms, after the second pumped above, so it has to be
    // waited for.
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return recorder->paints >= 7; }));
    EXPECT_EQ(1, recorder->deepestPaint);
    // The waits before the retries: 20, 40, 80, 160, 320 and 640 ms, less the timers' grain.
    const std::vector<ULONGLONG>& times = recorder->paintTimes;
    for (size_t retry = 0; retry < 6; ++retry) {
        // Three quarters of the nominal wait: at least 15 ms for retry 0 and 480 ms for retry 5.
        EXPECT_GE(times[retry + 1] - times[retry], (20u << retry) * 3 / 4) << "retry " << retry;
    }

    recorder->Answer("paint", S_OK);
    const int failed = recorder->paints;
    // The retry scheduled by the last failure still comes, and it is the first to succeed. The
    // count may not change after that.
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return recorder->paints > failed; }));
    const int settled = recorder->paints;
    Quillmark::Testing::PumpMessagesFor(200);
    EXPECT_EQ(settled, recorder->paints);

    // Three paints after the next failure: the first retries wait 20 and 40 ms again, where
    // waits that went on doubling would take a second each.
    recorder->Answer("paint", E_FAIL);
    // Both records start over, so that index 0 below is the first failure after the success.
    recorder->paints = 0;
    recorder->paintTimes.clear();
    framed.window->Invalidate(true);
    ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return recorder->paints >= 3; }));
    // The span from the first to the third paint holds two waits, 20 + 40 = 60 ms at the shortest.
    EXPECT_LT(recorder->paintTimes[2] - recorder->paintTimes[0], 2000u);
}

TEST_F(WindowMessageHandlerTest, DestroyReleasesTheHandlerWhateverOnDestroyAnswers)
{
    // Made without the fixture's list, since destroying the window is the test itself.
    Framed framed = MakeWindow<OperationRecorder>(50, 50, 200, 100);
    framed.As<OperationRecorder>()->Answer("destroy", E_FAIL);
    DestroyWindow(framed.handle);
    // The window was never shown, so "destroy" is the only call. The list is still readable
    // through the reference in framed.
    EXPECT_EQ(std::vector<std::string>{"destroy"}, framed.As<OperationRecorder>()->calls);
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, framed.window->GetMessageHandler(&handler));
    EXPECT_FALSE(handler);
}

TEST_F(WindowMessageHandlerTest, DialogHandlerTakesInitDialog)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<RecordingDialogHandler>::Create(&handler));
    ComPtr<IWindow> dialog;
    ASSERT_EQ(S_OK, SharedFactory()->CreateDialogWindow(IDD_TEST_DIALOG, handler.Get(), nullptr, &dialog));
    auto* recorder = static_cast<RecordingDialogHandler*>(handler.Get());
    EXPECT_EQ(dialog.Get(), recorder->StoredWindow());
    // The wParam of WM_INITDIALOG is the control that is to get the default focus, here the
    // dialog's edit control.
    EXPECT_EQ(reinterpret_cast<WPARAM>(GetDlgItem(HandleOf(dialog.Get()), IDC_TEST_EDIT)), recorder->focusControl);
    DestroyWindow(HandleOf(dialog.Get()));
}

} // namespace QuillmarkTest
