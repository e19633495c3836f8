// What a window of this process receives of the pointer moved through the X server by the Wine
// harness's pointer helper, as a person's mouse reaches a program under Wine: a drag of 40
// positions, one every 20 ms, read back from the window's pointer messages and from the
// system's history of pointer positions (GetMouseMovePointsEx), with the window's thread idle
// and with it pausing after each move as a thread that paints does. And the helper itself: a
// client that goes in the middle of a drag lets go of the button, a bad request is answered
// with an error while the connection goes on, and the keys it types arrive as characters.
#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "testing/XServerPointer.h"

namespace {

using Quillmark::Testing::XServerPointer;

constexpr int kPathPositions = 40;
constexpr int kStepMilliseconds = 20;
// The history of pointer positions that GetMouseMovePointsEx reads.
constexpr int kHistorySize = 64;
constexpr RECT kWindowPlace{200, 150, 800, 550};

bool Same(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

std::string PointText(POINT point)
{
    return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

// A window of the test's own that notes the pointer messages it receives, in screen pixels.
// Threads: the test's thread, which made it and pumps its messages.
class ProbeWindow {
public:
    explicit ProbeWindow(DWORD pauseAfterMove) : m_pauseAfterMove(pauseAfterMove)
    {
        WNDCLASSW windowClass{};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(WS_EX_TOPMOST, kClassName, L"pointer probe", WS_POPUP | WS_VISIBLE,
                                   kWindowPlace.left, kWindowPlace.top, kWindowPlace.right - kWindowPlace.left,
                                   kWindowPlace.bottom - kWindowPlace.top, nullptr, nullptr, windowClass.hInstance,
                                   this);
    }

    ~ProbeWindow()
    {
        if (m_window != nullptr) {
            DestroyWindow(m_window);
        }
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    }

    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    bool Made() const { return m_window != nullptr; }
    const std::vector<POINT>& Moves() const { return m_moves; }
    // Where the left button went down and up; nothing until it did.
    const std::vector<POINT>& Presses() const { return m_presses; }
    const std::vector<POINT>& Releases() const { return m_releases; }
    // The button and wheel messages, in order: the message and, for the wheel, its turn.
    const std::vector<std::pair<UINT, int>>& Buttons() const { return m_buttons; }
    // The characters of the key messages, in order.
    const std::wstring& Characters() const { return m_characters; }

    // Handles the thread's messages until the condition holds or the time is up; whether it held.
    static bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds = 30000)
    {
        for (const DWORD start = GetTickCount(); !condition();) {
            if (GetTickCount() - start >= timeoutMilliseconds) {
                return false;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return true;
    }

private:
    static constexpr wchar_t kClassName[] = L"QuillmarkXServerPointerProbe";

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ProbeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == WM_CHAR) {
            self->m_characters.push_back(static_cast<wchar_t>(wParam));
            return 0;
        }
        if (self == nullptr || message < WM_MOUSEFIRST || message > WM_MOUSELAST) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        if (message != WM_MOUSEMOVE) {
            self->m_buttons.emplace_back(message, message == WM_MOUSEWHEEL ? GET_WHEEL_DELTA_WPARAM(wParam) : 0);
        }
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &at);
        if (message == WM_LBUTTONDOWN) {
            // A drag keeps its moves when it leaves the window, as the program's canvas does.
            SetCapture(window);
            self->m_presses.push_back(at);
        } else if (message == WM_LBUTTONUP) {
            ReleaseCapture();
            self->m_releases.push_back(at);
        } else if (message == WM_MOUSEMOVE) {
            self->m_moves.push_back(at);
            Sleep(self->m_pauseAfterMove);
        }
        return 0;
    }

    DWORD m_pauseAfterMove;
    HWND m_window = nullptr;
    std::vector<POINT> m_moves;
    std::vector<POINT> m_presses;
    std::vector<POINT> m_releases;
    std::vector<std::pair<UINT, int>> m_buttons;
    std::wstring m_characters;
};

// The press position and the positions of the drag after it, in the window, 10 pixels apart in
// a gentle zig-zag, so that each position is one of its own.
std::vector<POINT> DragPath()
{
    std::vector<POINT> path;
    for (int position = 0; position <= kPathPositions; ++position) {
        path.push_back(POINT{kWindowPlace.left + 80 + position * 10, kWindowPlace.top + 200 + (position % 2) * 4});
    }
    return path;
}

// Puts the pointer on the point and waits until the window has seen it there, coming from
// beside it so that there is a move even when the pointer was there already.
::testing::AssertionResult Approach(XServerPointer& pointer, const ProbeWindow& window, POINT point)
{
    for (const POINT at : {POINT{point.x, point.y + 30}, point}) {
        if (const std::string wrong = pointer.MoveTo(at); !wrong.empty()) {
            return ::testing::AssertionFailure() << wrong;
        }
    }
    if (!ProbeWindow::PumpUntil([&] { return !window.Moves().empty() && Same(window.Moves().back(), point); })) {
        return ::testing::AssertionFailure() << "the window never saw the pointer at " << PointText(point);
    }
    return ::testing::AssertionSuccess();
}

// What the window received of a drag along the path through the X server.
// Threads: the test's thread.
struct Received {
    // Wine puts an entry into the history for each button input too, at the pointer's position:
    // the entries at the press's position up to the press's own, and those at the release's
    // from the newest back.
    int pressEntries = 0;
    int releaseEntries = 0;
    // The history's entries between those, oldest first, as indices of the path (-1 for a
    // position that is not the path's): the moves of the drag.
    std::vector<int> history;
    // The pointer messages of the drag, as indices of the path.
    std::vector<int> moves;
    std::string helperFigures;

    int Distinct() const
    {
        std::vector<int> seen = history;
        std::sort(seen.begin(), seen.end());
        return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
    }
    int Repeated() const { return static_cast<int>(history.size()) - Distinct(); }
    int Strays() const { return static_cast<int>(std::count(history.begin(), history.end(), -1)); }
    bool InOrder() const { return std::is_sorted(history.begin(), history.end()) && Repeated() == 0; }
};

int IndexOnPath(const std::vector<POINT>& path, POINT at)
{
    const auto found = std::find_if(path.begin(), path.end(), [&](POINT p) { return Same(p, at); });
    return found == path.end() ? -1 : static_cast<int>(found - path.begin());
}

// Drags along the path through the helper while the window's thread pumps its messages, until
// the window saw the release; the history is read from the release's position.
::testing::AssertionResult DragAndRead(DWORD pauseAfterMove, Received& received)
{
    XServerPointer pointer;
    if (!pointer.Connected()) {
        return ::testing::AssertionFailure() << pointer.Failure();
    }
    ProbeWindow window(pauseAfterMove);
    if (!window.Made()) {
        return ::testing::AssertionFailure() << "no probe window";
    }
    const std::vector<POINT> path = DragPath();
    if (auto approached = Approach(pointer, window, path.front()); !approached) {
        return approached;
    }
    const size_t movesBefore = window.Moves().size();
    std::string wrong;
    std::atomic<bool> done{false};
    std::thread drag([&] {
        wrong = pointer.Path(path, kStepMilliseconds, &received.helperFigures);
        done = true;
    });
    const bool released = ProbeWindow::PumpUntil([&] { return done && !window.Releases().empty(); }, 60000);
    drag.join();
    if (!wrong.empty()) {
        return ::testing::AssertionFailure() << wrong;
    }
    if (!released) {
        return ::testing::AssertionFailure() << "the window never saw the release";
    }
    for (size_t move = movesBefore; move < window.Moves().size(); ++move) {
        received.moves.push_back(IndexOnPath(path, window.Moves()[move]));
    }

    MOUSEMOVEPOINT from{path.back().x, path.back().y, 0, 0};
    MOUSEMOVEPOINT history[kHistorySize] = {};
    const int count = GetMouseMovePointsEx(sizeof(from), &from, history, kHistorySize, GMMP_USE_DISPLAY_POINTS);
    if (count <= 0) {
        return ::testing::AssertionFailure() << "the history of pointer positions does not hold the release's "
                                             << PointText(path.back());
    }
    // Newest first: the release's entries, the moves', the press's.
    const auto at = [&](int entry) { return POINT{history[entry].x, history[entry].y}; };
    int entry = 0;
    for (; entry < count && Same(at(entry), path.back()); ++entry) {
        ++received.releaseEntries;
    }
    // The last move's entry is the oldest at the release's position.
    --entry;
    --received.releaseEntries;
    int press = entry + 1;
    while (press < count && !Same(at(press), path.front())) {
        ++press;
    }
    if (press == count) {
        return ::testing::AssertionFailure() << "the history does not reach back to the press";
    }
    for (int same = press; same < count && Same(at(same), path.front()); ++same) {
        ++received.pressEntries;
    }
    for (int move = press - 1; move >= entry; --move) {
        received.history.push_back(IndexOnPath(path, at(move)));
    }
    return ::testing::AssertionSuccess();
}

std::string IndicesText(const std::vector<int>& indices)
{
    std::string text;
    for (const int index : indices) {
        text += std::to_string(index) + " ";
    }
    return text;
}

void PrintFigures(const char* thread, const Received& received)
{
    std::cout << "[figures] " << thread << ": " << received.Distinct() << " of " << kPathPositions
              << " positions in the history (" << received.history.size() << " entries, " << received.Repeated()
              << " repeated, " << received.Strays() << " not on the path; the press's position held "
              << received.pressEntries << " times, the release's " << received.releaseEntries << " more), "
              << received.moves.size() << " pointer messages; the helper: " << received.helperFigures << std::endl;
    std::cout << "  history: " << IndicesText(received.history) << std::endl;
    std::cout << "  messages: " << IndicesText(received.moves) << std::endl;
}

// Puts the pointer back in the middle of the screen after each test, where the X server starts
// it, so that the display's later tests do not find it over their windows.
// Threads: the test's thread.
class XServerPointerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        XServerPointer pointer;
        pointer.MoveTo(POINT{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2});
    }
};

} // namespace

// Without SendInput no position comes twice: each one the X server reports reaches the history
// once, at the position the helper put the pointer (the X screen's pixels are the screen's), in
// the order passed, and the last one is there. An idle thread mostly finds every position; on a
// machine whose cores are all busy the thread sometimes wakes late and finds two queued, which
// Wine merges, so how many it found is told, not judged.
TEST_F(XServerPointerTest, EachPositionOfADragReachesTheHistoryAtMostOnceAndInOrder)
{
    Received received;
    ASSERT_TRUE(DragAndRead(0, received));
    PrintFigures("idle thread", received);
    EXPECT_EQ(0, received.Strays()) << "positions that the drag did not pass: " << IndicesText(received.history);
    EXPECT_TRUE(received.InOrder()) << "positions twice or out of order: " << IndicesText(received.history);
    ASSERT_FALSE(received.history.empty());
    EXPECT_EQ(kPathPositions, received.history.back()) << "the last position is not the newest";
}

// A thread that pauses 40 ms after each move reads the X server's reports late, two or so
// queued at a time, and Wine merges queued motion into the last: positions go missing from the
// history, but none comes twice or out of order and the last one is there.
TEST_F(XServerPointerTest, ABusyThreadLosesPositionsButNoneComesTwice)
{
    Received received;
    ASSERT_TRUE(DragAndRead(40, received));
    PrintFigures("thread pausing 40 ms after each move", received);
    EXPECT_EQ(0, received.Strays()) << "positions that the drag did not pass: " << IndicesText(received.history);
    EXPECT_TRUE(received.InOrder()) << "positions twice or out of order: " << IndicesText(received.history);
    ASSERT_FALSE(received.history.empty());
    EXPECT_EQ(kPathPositions, received.history.back()) << "the last position is not the newest";
}

// A client that goes in the middle of a drag leaves no button held down: the helper lets go of
// it at once, where the pointer then is, long before the drag's end.
TEST_F(XServerPointerTest, AClientThatGoesInTheMiddleOfADragLetsGoOfTheButton)
{
    ProbeWindow window(0);
    ASSERT_TRUE(window.Made());
    const std::vector<POINT> path = DragPath();
    {
        XServerPointer pointer;
        ASSERT_TRUE(pointer.Connected()) << pointer.Failure();
        ASSERT_TRUE(Approach(pointer, window, path.front()));
        // A second a step: the answer would come after 41 s; the client stops waiting after one
        // and closes the connection.
        std::string request = "path 1000";
        for (const POINT& point : path) {
            request += " " + std::to_string(point.x) + " " + std::to_string(point.y);
        }
        EXPECT_EQ("", pointer.Ask(request, 1000));
        EXPECT_FALSE(pointer.Connected());
    }
    ASSERT_TRUE(ProbeWindow::PumpUntil([&] { return !window.Releases().empty(); }))
        << "the button stays down after the client went";
    EXPECT_EQ(1u, window.Presses().size());
    EXPECT_FALSE(Same(window.Releases().back(), path.back())) << "the drag went on to its end";

    // The next client finds the helper as before.
    XServerPointer next;
    ASSERT_TRUE(next.Connected()) << next.Failure();
    EXPECT_TRUE(Approach(next, window, path[5]));
}

// A request the helper cannot carry out is answered with an error, and the connection goes on;
// two connections are served side by side.
TEST_F(XServerPointerTest, ABadRequestIsAnsweredWithAnErrorAndTheConnectionGoesOn)
{
    ProbeWindow window(0);
    ASSERT_TRUE(window.Made());
    XServerPointer pointer;
    ASSERT_TRUE(pointer.Connected()) << pointer.Failure();
    XServerPointer other;
    ASSERT_TRUE(other.Connected()) << other.Failure();
    for (const char* bad : {"jump 10 10", "move 10", "move 10 10 10", "move ten 10", "move 99999 10", "press 9",
                            "release", "path 0 300 300", "path 20 300", "path 20 300 300 -1 300", "type", "type 0",
                            "type 97 9731", "key", "key 65507", "key 65507 2", "key 0 1", ""}) {
        const std::string answer = pointer.Ask(bad);
        EXPECT_EQ(0u, answer.rfind("error ", 0)) << "\"" << bad << "\" was answered \"" << answer << "\"";
    }
    EXPECT_TRUE(Approach(pointer, window, POINT{kWindowPlace.left + 100, kWindowPlace.top + 100}));
    EXPECT_TRUE(Approach(other, window, POINT{kWindowPlace.left + 200, kWindowPlace.top + 100}));
}

// The journeys' double clicks, right clicks and wheel turns through the X server: two quick
// clicks of button 1 are a double click, button 3 is the right button, and buttons 4 and 5 turn
// the wheel a notch away from the user and towards.
TEST_F(XServerPointerTest, TheButtonsAndTheWheelArriveAsTheWindowsOnes)
{
    ProbeWindow window(0);
    ASSERT_TRUE(window.Made());
    XServerPointer pointer;
    ASSERT_TRUE(pointer.Connected()) << pointer.Failure();
    ASSERT_TRUE(Approach(pointer, window, POINT{kWindowPlace.left + 300, kWindowPlace.top + 200}));
    for (const int button : {1, 1, 3, 4, 5}) {
        ASSERT_EQ("", pointer.Press(button));
        ASSERT_EQ("", pointer.Release(button));
    }
    const std::vector<std::pair<UINT, int>> expected{
        {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0},         {WM_LBUTTONDBLCLK, 0}, {WM_LBUTTONUP, 0},
        {WM_RBUTTONDOWN, 0}, {WM_RBUTTONUP, 0},         {WM_MOUSEWHEEL, WHEEL_DELTA},
        {WM_MOUSEWHEEL, -WHEEL_DELTA}};
    EXPECT_TRUE(ProbeWindow::PumpUntil([&] { return window.Buttons().size() >= expected.size(); }));
    EXPECT_EQ(expected, window.Buttons());
}

// The journeys' typing through the X server: a click makes the window the one the keys go to,
// and each character typed arrives as its character message, capitals and signs through Shift,
// in order and once; letters typed with Ctrl held down arrive as their control characters.
TEST_F(XServerPointerTest, TheKeysTypedArriveAsTheWindowsCharacters)
{
    ProbeWindow window(0);
    ASSERT_TRUE(window.Made());
    XServerPointer pointer;
    ASSERT_TRUE(pointer.Connected()) << pointer.Failure();
    ASSERT_TRUE(Approach(pointer, window, POINT{kWindowPlace.left + 300, kWindowPlace.top + 200}));
    ASSERT_EQ("", pointer.Press(1));
    ASSERT_EQ("", pointer.Release(1));
    ASSERT_TRUE(ProbeWindow::PumpUntil([&] { return window.Buttons().size() >= 2; }));
    const std::wstring typed = L"Quillmark 2, Ok!";
    ASSERT_EQ("", pointer.Type(typed));
    ASSERT_EQ("", pointer.Key(XServerPointer::kControlKeysym, true));
    ASSERT_EQ("", pointer.Type(L"ac"));
    ASSERT_EQ("", pointer.Key(XServerPointer::kControlKeysym, false));
    ASSERT_EQ("", pointer.Type(L"b"));
    const std::wstring expected = typed + L"\x01\x03" L"b";
    EXPECT_TRUE(ProbeWindow::PumpUntil([&] { return window.Characters().size() >= expected.size(); }));
    ProbeWindow::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(std::string(expected.begin(), expected.end()),
              std::string(window.Characters().begin(), window.Characters().end()));
}
