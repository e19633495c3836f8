// The positions a dragged pointer passed between the moves a window saw: from a history of the
// tests' own, and from the system's own history while real pointer input piles up.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panes/PointerTrail.h"

namespace QuillmarkTest {

using Quillmark::PointerTrail;

namespace {

// The history the stand-in reader holds, newest first, and how often it was read. As the
// system's does, it finds the asked position at the asked time (at any time when that is 0) and
// answers with the entries from there back, padding the rest of the buffer with zeros.
std::vector<MOUSEMOVEPOINT> g_history;
int g_reads = 0;

int WINAPI ReadHistory(UINT, LPMOUSEMOVEPOINT point, LPMOUSEMOVEPOINT history, int capacity, DWORD)
{
    ++g_reads;
    const auto found = std::find_if(g_history.begin(), g_history.end(), [&](const MOUSEMOVEPOINT& entry) {
        return entry.x == point->x && entry.y == point->y && (point->time == 0 || entry.time == point->time);
    });
    if (found == g_history.end()) {
        SetLastError(ERROR_POINT_NOT_FOUND);
        return -1;
    }
    for (int entry = 0; entry < capacity; ++entry) {
        const auto from = found + std::min<ptrdiff_t>(entry, g_history.end() - found);
        history[entry] = from != g_history.end() ? *from : MOUSEMOVEPOINT{};
    }
    return capacity;
}

MOUSEMOVEPOINT At(int x, int y, DWORD time)
{
    MOUSEMOVEPOINT point{};
    point.x = x;
    point.y = y;
    point.time = time;
    return point;
}

std::string Text(const std::vector<POINT>& points)
{
    std::string text;
    for (const POINT& point : points) {
        text += std::to_string(point.x) + "," + std::to_string(point.y) + " ";
    }
    return text;
}

} // namespace

TEST(PointerTrailTest, GivesThePositionsBetweenThePressAndTheMoveOldestFirst)
{
    struct Case {
        const char* name;
        std::vector<MOUSEMOVEPOINT> history;
        DWORD moveTime;
        std::string passed;
    };
    std::vector<MOUSEMOVEPOINT> overflowed;
    for (int entry = 0; entry < 70; ++entry) {
        overflowed.push_back(At(200 - entry, 50, 2000 - entry));
    }
    overflowed.push_back(At(10, 10, 1000));
    std::string overflowPassed;
    for (int entry = 63; entry >= 1; --entry) {
        overflowPassed += std::to_string(200 - entry) + ",50 ";
    }
    // The press was at (10, 10) at 1000; the move is at (50, 50) at 1100, or (200, 50) at 2000.
    const Case cases[] = {
        {"no history", {}, 1100, ""},
        {"three in between",
         {At(50, 50, 1100), At(40, 45, 1080), At(30, 20, 1060), At(20, 15, 1040), At(10, 10, 1000), At(5, 5, 990)},
         1100,
         "20,15 30,20 40,45 "},
        {"a position held twice", {At(50, 50, 1100), At(40, 45, 1080), At(40, 45, 1070), At(10, 10, 1000)}, 1100,
         "40,45 "},
        {"the press's position again", {At(50, 50, 1100), At(10, 10, 1050), At(10, 10, 1000)}, 1100, ""},
        {"a history without the press", {At(50, 50, 1100), At(30, 30, 1050)}, 1100, ""},
        {"entries on another clock", {At(50, 50, 1100), At(40, 45, 15080), At(30, 30, 1070), At(10, 10, 1000)}, 1100,
         "30,30 40,45 "},
        {"a move whose time the history lacks", {At(50, 50, 1100), At(30, 30, 1050), At(10, 10, 1000)}, 16100,
         "30,30 "},
        {"left of the primary screen", {At(50, 50, 1100), At(65536 - 30, 65536 - 4, 1050), At(10, 10, 1000)}, 1100,
         "-30,-4 "},
        {"more than the history holds", overflowed, 2000, overflowPassed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_history = c.history;
        PointerTrail trail(&ReadHistory);
        trail.Start(POINT{10, 10}, 1000);
        const POINT move = c.history.empty() ? POINT{50, 50} : POINT{c.history.front().x, c.history.front().y};
        EXPECT_EQ(c.passed, Text(trail.Passed(move, c.moveTime)));
    }
}

TEST(PointerTrailTest, FollowsFromMoveToMoveAndOnlyWhileStarted)
{
    PointerTrail trail(&ReadHistory);
    g_history = {At(50, 50, 1100), At(30, 30, 1050), At(10, 10, 1000)};
    g_reads = 0;
    EXPECT_EQ("", Text(trail.Passed(POINT{50, 50}, 1100)));
    EXPECT_EQ(0, g_reads) << "no trail without a press";

    trail.Start(POINT{10, 10}, 1000);
    EXPECT_EQ("30,30 ", Text(trail.Passed(POINT{50, 50}, 1100)));
    // The next move looks back to this one, not to the press.
    g_history.insert(g_history.begin(), {At(90, 90, 1200), At(70, 70, 1150)});
    EXPECT_EQ("70,70 ", Text(trail.Passed(POINT{90, 90}, 1200)));
    // A move the history does not hold gives nothing, and the one after it nothing either,
    // since where the trail was before it is not known.
    g_history.insert(g_history.begin(), At(95, 95, 1300));
    EXPECT_EQ("", Text(trail.Passed(POINT{99, 99}, 1400)));
    g_history.insert(g_history.begin(), {At(120, 90, 1500), At(110, 90, 1450)});
    EXPECT_EQ("", Text(trail.Passed(POINT{120, 90}, 1500)));
    g_history.insert(g_history.begin(), {At(140, 90, 1600), At(130, 90, 1550)});
    EXPECT_EQ("130,90 ", Text(trail.Passed(POINT{140, 90}, 1600)));
    // A history that no longer holds the last move gives what it has, up to its end.
    g_history = {At(160, 90, 1700), At(150, 90, 1650)};
    EXPECT_EQ("150,90 ", Text(trail.Passed(POINT{160, 90}, 1700)));

    trail.Stop();
    g_reads = 0;
    EXPECT_EQ("", Text(trail.Passed(POINT{140, 90}, 1600)));
    EXPECT_EQ(0, g_reads);
}

// The system's own history, while the thread that owns the window does not look at its queue:
// the moves pile up into one message, and the trail gives back every position in between.
TEST(PointerTrailTest, TheSystemsHistoryGivesBackEveryPositionOfABusyThread)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const auto moveTo = [&](POINT at) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((static_cast<long long>(at.x) * 65536 + width - 1) / width);
        input.mi.dy = static_cast<LONG>((static_cast<long long>(at.y) * 65536 + height - 1) / height);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(input));
    };
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PointerTrailTest";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                        400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    const auto pending = [&](MSG* last) {
        MSG message;
        int moves = 0;
        while (PeekMessageW(&message, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
            *last = message;
            ++moves;
        }
        return moves;
    };
    // From elsewhere, so that the last position comes as a move.
    moveTo(POINT{90, 90});
    Sleep(50);
    moveTo(POINT{100, 100});
    Sleep(100);
    MSG press{};
    pending(&press);

    PointerTrail trail;
    trail.Start(POINT{100, 100}, press.time);
    std::vector<POINT> corners;
    for (int corner = 1; corner <= 7; ++corner) {
        corners.push_back(POINT{100 + 30 * corner, corner % 2 == 0 ? 100 : 220});
        moveTo(corners.back());
        Sleep(15);
    }
    Sleep(100);
    MSG move{};
    const int moves = pending(&move);
    DestroyWindow(window);
    ASSERT_GE(moves, 1);
    EXPECT_LT(moves, 7) << "the moves did not pile up, so nothing was left to give back";
    ASSERT_EQ(corners.back().x, move.pt.x);

    const std::vector<POINT> passed = trail.Passed(move.pt, move.time);
    corners.pop_back();
    EXPECT_EQ(Text(corners), Text(passed));
}

} // namespace QuillmarkTest
