// The window changed as a person changes it, with the mouse through the X server: a drag of its
// corner, a click on its maximise button, on its restore button, and a double click on the
// window minimised. From the release of the button on, the screen is read over and over, and
// each read is judged: does every control of the bars show in its new place as it looked before
// the change, and does the canvas show the live picture laid out for the pane's new size. Under
// Wine the window takes its new place on the window's thread, which a busy machine keeps waiting
// for a processor, so the reads are counted from the first that finds the window laid out for its
// new place (seen before the read's screenshot): from then on a person sees what the program
// draws. The bound is in reads of the screen, each of which goes through as many pixels as a
// paint of the window, so that it holds on a busy machine as on an idle one. The reads from the
// release, their ticks, and when the canvas showed the picture are told as figures.
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "app/tests/MachineLoad.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;
using Quillmark::Testing::XServerPointer;

namespace {

// The stand-in's picture in the journeys' format.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// How far a pixel of a control may stray from its look before (the smoothing of an icon's edge).
constexpr int kTolerance = 24;
// The reads, from the first that finds the window laid out for its new place, within which the
// bars show whole, and the canvas the picture laid out for the pane's new size: one that may fall
// in the middle of their paint, and the one after.
constexpr int kReadsBound = 2;
// Reads past that are counted only for the figure, up to this many.
constexpr int kMostReads = 400;
// The reads kept to be judged after, at most, and how long they go on after the first that found
// the window laid out: generously longer than the window's paint on a busy machine.
constexpr size_t kKeptReads = 80;
constexpr DWORD kReadOnAfterLayout = 5000;
// Between a press and a release, as a person's click.
constexpr DWORD kClickHold = 60;

// Of a look of the screen, what lies where.
struct Read {
    // Of the main window's client area as it was placed a moment before.
    Screenshot shot;
    DWORD tick = 0;
    // Whether, before the screenshot, the window had the place the person gave it and its
    // children were laid out for it.
    bool settled = false;
    RECT client{};
    RECT pane{};
    std::map<HWND, RECT> controls;
    std::vector<RECT> tips;
};

RECT ClientOnScreen(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The main window's client area as far as it is on the screen, in screen pixels.
RECT ShownClientArea(HWND main)
{
    RECT client = ClientOnScreen(main);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&client, &client, &screen);
    return client;
}

Read ReadScreen(Journey& journey, const std::vector<HWND>& controls, const std::function<bool()>& changed)
{
    Read read;
    read.settled = changed() && LaidOut(journey);
    read.client = ShownClientArea(journey.Main());
    read.shot = Screenshot::OfScreen(read.client);
    read.tick = GetTickCount();
    read.pane = ClientOnScreen(journey.Preview());
    for (const HWND control : controls) {
        GetWindowRect(control, &read.controls[control]);
    }
    for (const HWND tip : TopLevelWindowsOf(journey.Program().ProcessId(), L"tooltips_class32")) {
        RECT rect{};
        GetWindowRect(tip, &rect);
        read.tips.push_back(rect);
    }
    return read;
}

// What the read shows of a rectangle of the screen; white where it saw nothing.
Screenshot PartOf(const Read& read, const RECT& rect)
{
    const int width = std::max(0L, rect.right - rect.left);
    const int height = std::max(0L, rect.bottom - rect.top);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFFu);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = rect.left + x - read.client.left;
            const int sy = rect.top + y - read.client.top;
            if (sx >= 0 && sy >= 0 && sx < read.shot.Width() && sy < read.shot.Height()) {
                pixels[static_cast<size_t>(y) * width + x] = read.shot.Pixel(sx, sy);
            }
        }
    }
    return pixels.empty() ? Screenshot{} : Screenshot::OfPixels(width, height, pixels.data());
}

// What a control shows in the read against its look before: nothing when it is alike, within a
// stray pixel in fifty; the pixels off the screen and under tooltips are left out.
std::string UnlikeBefore(const Read& read, const RECT& place, const Screenshot& before)
{
    int compared = 0;
    int differing = 0;
    int dark = 0;
    for (int y = 0; y < before.Height(); ++y) {
        for (int x = 0; x < before.Width(); ++x) {
            const POINT point{place.left + x, place.top + y};
            if (PtInRect(&read.client, point) == FALSE || InAny(read.tips, point)) {
                continue;
            }
            const uint32_t shown = read.shot.Pixel(point.x - read.client.left, point.y - read.client.top);
            ++compared;
            differing += Quillmark::Testing::ColorNear(shown, before.Pixel(x, y), kTolerance) ? 0 : 1;
            dark += IsDark(shown) ? 1 : 0;
        }
    }
    if (differing * 50 <= compared) {
        return std::string();
    }
    return dark * 2 > compared ? "a black box"
                               : "unlike before in " + std::to_string(differing) + " of " + std::to_string(compared) +
                                     " pixels";
}

// What of the bars in the read is not as it looked before the change: each control against its
// look before, but the one under the pointer, which shows its hover look. Empty when all are.
std::string BarsUnfinished(const Read& read, const std::map<HWND, Screenshot>& looks, POINT pointer)
{
    std::string wrong;
    int unlike = 0;
    for (const auto& [control, look] : looks) {
        const RECT& place = read.controls.at(control);
        if (PtInRect(&place, pointer)) {
            continue;
        }
        const std::string shown = UnlikeBefore(read, place, look);
        if (!shown.empty() && ++unlike <= 3) {
            wrong += "the control at " + PointText(POINT{place.left, place.top}) + " is " + shown + "; ";
        }
    }
    if (unlike > 3) {
        wrong += "and " + std::to_string(unlike - 3) + " more controls; ";
    }
    return wrong;
}

// What the canvas in the read shows wrong of the live picture laid out for the pane's size.
std::string CanvasUnfinished(const Read& read)
{
    const RECT& pane = read.pane;
    const Screenshot canvas = PartOf(read, pane);
    const PicturePlace picture =
        FittedPicture(pane.right - pane.left, pane.bottom - pane.top, kPictureWidth, kPictureHeight);
    return canvas.Empty() ? "nothing" : WrongInPicture(canvas, picture);
}

// How each control looks once the bars stay as they are for a second with no black box among
// them, the pointer resting away from them.
std::map<HWND, Screenshot> LooksOnceDrawn(Journey& journey, const std::vector<HWND>& controls)
{
    std::map<HWND, Screenshot> last;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000; Journey::Pause(1000)) {
        const Read read = ReadScreen(journey, controls, [] { return true; });
        std::map<HWND, Screenshot> looks;
        bool black = false;
        for (const auto& [control, place] : read.controls) {
            looks[control] = PartOf(read, place);
            const RECT all{0, 0, looks[control].Width(), looks[control].Height()};
            black = black || CountPixels(looks[control], all, IsDark) * 2 > looks[control].Width() * looks[control].Height();
        }
        if (!black && looks == last) {
            return looks;
        }
        last = looks;
    }
    return {};
}

// The reads of the screen from the release on, counted until the first that shows the bars whole
// and until the first that shows the canvas whole, each from the first read that found the window
// laid out for its new place (0 when none did).
struct Series {
    int reads = 0;
    int settledReads = 0;
    int barsWhole = 0;
    int canvasWhole = 0;
    std::string barsWrong;
    std::string canvasWrong;
    // Each read's tick from the release and what it showed, for the figures.
    std::string steps;
    Screenshot first;
    Screenshot last;
};

// Reads the screen from the release on, as fast as it can be read: nothing is judged until the
// reads are done, once they have gone on for a while after the first that found the window laid
// out, or there are as many as are kept. Reads go on, each judged at once, while the bars or the
// canvas are still not whole then.
Series ReadUntilWhole(Journey& journey, const std::vector<HWND>& controls, const std::function<bool()>& changed,
                      const std::map<HWND, Screenshot>& looks, POINT pointer, DWORD released)
{
    std::vector<Read> reads;
    std::optional<DWORD> settledAt;
    while (reads.size() < kKeptReads && (!settledAt || Since(GetTickCount(), *settledAt) < kReadOnAfterLayout)) {
        reads.push_back(ReadScreen(journey, controls, changed));
        if (reads.back().settled && !settledAt) {
            settledAt = reads.back().tick;
        }
    }
    Series series;
    series.first = reads.front().shot;
    const auto done = [&] { return series.barsWhole > 0 && series.canvasWhole > 0; };
    const auto judge = [&](const Read& read) {
        ++series.reads;
        series.last = read.shot;
        std::string shown = std::to_string(Since(read.tick, released)) + " ms: ";
        if (!read.settled) {
            series.steps += shown + "not laid out | ";
            return;
        }
        ++series.settledReads;
        if (series.barsWhole == 0) {
            series.barsWrong = BarsUnfinished(read, looks, pointer);
            series.barsWhole = series.barsWrong.empty() ? series.settledReads : 0;
            shown += series.barsWrong.empty() ? "bars whole" : "bars not whole";
        }
        if (series.canvasWhole == 0) {
            series.canvasWrong = CanvasUnfinished(read);
            series.canvasWhole = series.canvasWrong.empty() ? series.settledReads : 0;
            shown += series.canvasWrong.empty() ? ", canvas whole" : ", canvas not whole";
        }
        series.steps += shown + " | ";
    };
    for (size_t read = 0; read < reads.size() && !done(); ++read) {
        judge(reads[read]);
    }
    reads.clear();
    while (!done() && series.reads < kMostReads) {
        judge(ReadScreen(journey, controls, changed));
    }
    return series;
}

// The point of the main window's frame where the system places the part asked for (HTMAXBUTTON,
// HTMINBUTTON...), searched along the middle of its caption; nothing when the frame has none.
std::optional<POINT> FramePart(HWND window, LRESULT part)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    const RECT client = ClientOnScreen(window);
    const int y = (rect.top + client.top) / 2;
    for (int x = rect.right - 1; x > rect.left; --x) {
        DWORD_PTR hit = HTNOWHERE;
        if (SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &hit) != 0 &&
            static_cast<LRESULT>(hit) == part) {
            // The middle of the part along the row.
            int left = x;
            while (left > rect.left) {
                DWORD_PTR before = HTNOWHERE;
                SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(left - 1, y), SMTO_NORMAL, 10000, &before);
                if (static_cast<LRESULT>(before) != part) {
                    break;
                }
                --left;
            }
            return POINT{(left + x) / 2, y};
        }
    }
    return std::nullopt;
}

// A person's click through the X server; the tick of its release.
DWORD ClickThroughTheXServer(XServerPointer& pointer, POINT at)
{
    EXPECT_EQ("", pointer.MoveTo(at));
    Sleep(kClickHold);
    EXPECT_EQ("", pointer.Press(1));
    Sleep(kClickHold);
    EXPECT_EQ("", pointer.Release(1));
    return GetTickCount();
}

} // namespace

// A person drags the window's corner, maximises it, restores it, minimises it and brings it back,
// with the live picture running: after each, every control of the bars shows in its new place, and
// the canvas the live picture laid out for the pane's new size, on an idle machine by the second
// read of the screen once the window is laid out.
TEST(ResizeJourney, EveryControlOfTheBarsShowsInItsNewPlaceByTheSecondReadOnceTheWindowIsLaidOut)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    XServerPointer pointer;
    ASSERT_TRUE(pointer.Connected()) << pointer.Failure();
    const HWND main = journey.Main();
    const std::vector<HWND> controls = VisibleBarControls(journey);
    ASSERT_FALSE(controls.empty()) << "the bars show no controls";
    // Away from the bars, and from the caption buttons the clicks go to.
    RECT client{};
    GetClientRect(journey.Preview(), &client);
    const POINT resting = journey.OnCanvas(client.right / 2, client.bottom * 3 / 4);
    ASSERT_EQ("", pointer.MoveTo(resting));
    const std::map<HWND, Screenshot> looks = LooksOnceDrawn(journey, controls);
    ASSERT_EQ(controls.size(), looks.size()) << "the bars did not settle";

    MachineLoad load;
    std::string figures;
    // Bars or a canvas whole only after the bound are the program's doing on an idle machine; on a
    // busy one a read may come while the window's thread or the canvas's presenter waits for a
    // processor, and they are told.
    std::string late;
    const auto judge = [&](const std::wstring& what, const std::function<bool()>& changed, POINT rest,
                           DWORD released) {
        const Series series = ReadUntilWhole(journey, controls, changed, looks, rest, released);
        journey.Keep(series.first, what + L"-first-read");
        journey.Keep(series.last, what + L"-last-read");
        const std::string name(what.begin(), what.end());
        figures += name + ": " + std::to_string(series.reads) + " reads from the release, the bars whole at read " +
                   std::to_string(series.barsWhole) + " and the canvas at read " + std::to_string(series.canvasWhole) +
                   " once laid out (" + series.steps + "); ";
        EXPECT_GT(series.barsWhole, 0) << "after the " << name << " the bars did not show whole: " << series.barsWrong;
        if (series.barsWhole > kReadsBound) {
            late += "after the " + name + " the bars showed whole only at read " + std::to_string(series.barsWhole) +
                    " after the window was laid out, of at most " + std::to_string(kReadsBound) + "; " +
                    series.barsWrong;
        }
        EXPECT_GT(series.canvasWhole, 0) << "after the " << name << " the canvas did not show the picture: "
                                         << series.canvasWrong;
        if (series.canvasWhole > kReadsBound) {
            late += "after the " + name + " the canvas showed the picture laid out for the pane only at read " +
                    std::to_string(series.canvasWhole) + " after the window was laid out, of at most " +
                    std::to_string(kReadsBound) + "; ";
        }
    };

    // The bottom right corner dragged outwards, a little inside the window's frame.
    RECT before{};
    GetWindowRect(main, &before);
    const POINT corner{before.right - 2, before.bottom - 2};
    const POINT released{corner.x + 120, corner.y + 90};
    ASSERT_EQ("", pointer.MoveTo(corner));
    Sleep(100);
    ASSERT_EQ("", pointer.Path(DragPositions({corner, released}, 16), 20));
    const DWORD dragEnd = GetTickCount();
    const auto dragged = [&] {
        RECT now{};
        GetWindowRect(main, &now);
        return now.right == released.x + 2 && now.bottom == released.y + 2;
    };
    judge(L"corner-drag", dragged, released, dragEnd);

    ASSERT_EQ("", pointer.MoveTo(resting));
    Sleep(500);
    const std::optional<POINT> maximise = FramePart(main, HTMAXBUTTON);
    ASSERT_TRUE(maximise.has_value()) << "no maximise button on the window's frame";
    judge(L"maximise", [&] { return IsZoomed(main) != FALSE; }, *maximise, ClickThroughTheXServer(pointer, *maximise));

    const std::optional<POINT> restore = FramePart(main, HTMAXBUTTON);
    ASSERT_TRUE(restore.has_value()) << "no restore button on the maximised window's frame";
    judge(L"restore", [&] { return !IsZoomed(main) && !IsIconic(main); }, *restore,
          ClickThroughTheXServer(pointer, *restore));

    const std::optional<POINT> minimise = FramePart(main, HTMINBUTTON);
    ASSERT_TRUE(minimise.has_value()) << "no minimise button on the window's frame";
    ClickThroughTheXServer(pointer, *minimise);
    ASSERT_TRUE(Journey::WaitUntil([&] { return IsIconic(main) != FALSE; })) << "the window was not minimised";
    Journey::Pause(1000);
    RECT iconic{};
    GetWindowRect(main, &iconic);
    // Without a window manager Wine shows the minimised window as a small caption, which a
    // double click brings back.
    const POINT icon{(iconic.left + iconic.right) / 2, (iconic.top + iconic.bottom) / 2};
    ASSERT_EQ("", pointer.MoveTo(icon));
    Sleep(kClickHold);
    for (int click = 0; click < 2; ++click) {
        ASSERT_EQ("", pointer.Press(1));
        Sleep(30);
        ASSERT_EQ("", pointer.Release(1));
        if (click == 0) {
            Sleep(30);
        }
    }
    judge(L"unminimise", [&] { return !IsIconic(main); }, icon, GetTickCount());

    load.Measure();
    std::cout << "[ FIGURES  ] " << figures << "machine: " << load.Text() << std::endl;
    if (!late.empty()) {
        if (load.Idle()) {
            ADD_FAILURE() << late;
        } else {
            std::cout << "[ FIGURES  ] on a busy machine: " << late << std::endl;
        }
    }
}

} // namespace QuillmarkTest
