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
// A second journey does the same, and quick changes of mode, on the drawing board, which nothing
// draws again by itself as the live picture's frames do: the board and the bars must show whole and
// stay so with no other input.
#include <algorithm>
#include <cmath>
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
    // The bars, and the controls of the bars that were visible, as they were placed.
    std::map<HWND, RECT> bars;
    std::vector<HWND> visible;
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

// Where the program's tooltips show now.
std::vector<RECT> ToolTipsShown(Journey& journey)
{
    std::vector<RECT> tips;
    for (const HWND tip : TopLevelWindowsOf(journey.Program().ProcessId(), L"tooltips_class32")) {
        RECT rect{};
        GetWindowRect(tip, &rect);
        tips.push_back(rect);
    }
    return tips;
}

Read ReadScreen(Journey& journey, const std::vector<HWND>& controls, const std::function<bool()>& changed)
{
    Read read;
    read.settled = changed() && LaidOut(journey);
    read.client = ShownClientArea(journey.Main());
    // Looked for on both sides of the screenshot: a tooltip that comes up, or goes, while it is
    // taken shows in it.
    read.tips = ToolTipsShown(journey);
    read.shot = Screenshot::OfScreen(read.client);
    read.tick = GetTickCount();
    read.pane = ClientOnScreen(journey.Preview());
    for (const HWND control : controls) {
        GetWindowRect(control, &read.controls[control]);
    }
    for (const RECT& tip : ToolTipsShown(journey)) {
        read.tips.push_back(tip);
    }
    for (const HWND bar : journey.Program().Children()) {
        if (bar != journey.Preview()) {
            GetWindowRect(bar, &read.bars[bar]);
        }
    }
    read.visible = VisibleBarControls(journey);
    for (const HWND control : read.visible) {
        if (read.controls.count(control) == 0) {
            GetWindowRect(control, &read.controls[control]);
        }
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
// them, the pointer resting away from them. Where a control's own look is mostly black (the black
// board's button), only their staying so tells that they are drawn.
std::map<HWND, Screenshot> LooksOnceDrawn(Journey& journey, const std::vector<HWND>& controls,
                                          bool blackLooksAllowed = false)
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
        if ((!black || blackLooksAllowed) && looks == last) {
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

// The drawing board, white, with strokes across it.
constexpr int kBoardWidth = 1920;
constexpr int kBoardHeight = 1080;
constexpr uint32_t kBoardSides = 0x888888;
constexpr uint32_t kWhitePage = 0xFFFFFF;
// How far the page's and the sides' pixels may stray from their colour.
constexpr int kPlainTolerance = 8;
// At most this bright in every channel: what Wine shows where nothing was drawn.
constexpr uint32_t kPureBlack = 8;
// The pen's width at its default, in window units.
constexpr float kPenWidth = 15.0f;
// The reads, from the first that finds the window laid out, within which the board and its bars
// show whole on an idle machine: the bars' paint and the canvas's come one after the other, and a
// read may fall in the middle of either.
constexpr int kBoardReadsBound = 3;
// Once whole, the board and the bars are read on for this long and must stay so.
constexpr DWORD kStaysWhole = 2000;
// A change whose board and bars are not whole this long after the window was laid out for it left
// them so: no paint of them comes any more.
constexpr DWORD kWholeWithin = 20000;
// A move of the pointer across the screen in one step, as a flick of the hand.
constexpr int kFlickPixels = 4096;

// A stroke from one point of the page to another, in the page's own pixels.
struct BoardStroke {
    POINT from;
    POINT to;
};

std::vector<BoardStroke> BoardStrokes()
{
    std::vector<BoardStroke> strokes;
    for (int stroke = 0; stroke < 8; ++stroke) {
        const int y = 140 + 110 * stroke;
        strokes.push_back(BoardStroke{POINT{240 + 40 * stroke, y}, POINT{1680 - 40 * stroke, y + 60}});
    }
    return strokes;
}

bool IsPureBlack(uint32_t rgb)
{
    return std::max({(rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu}) <= kPureBlack;
}

float DistanceToSegment(float x, float y, POINT from, POINT to)
{
    const float dx = static_cast<float>(to.x - from.x);
    const float dy = static_cast<float>(to.y - from.y);
    const float length = dx * dx + dy * dy;
    const float along =
        length > 0.0f ? std::clamp(((x - from.x) * dx + (y - from.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (from.x + along * dx), y - (from.y + along * dy));
}

// What the read shows wrong of the board laid out for the pane's size: the sides beside the page,
// the white page, each stroke in its place, and nothing black. penReach is how far from a stroke's
// middle its ink reaches, in the page's pixels. Around the pointer the pen's circle may show.
std::string BoardUnfinished(const Read& read, const std::vector<BoardStroke>& strokes, float penReach, POINT pointer)
{
    const RECT& pane = read.pane;
    const Screenshot canvas = PartOf(read, pane);
    if (canvas.Empty()) {
        return "nothing";
    }
    const PicturePlace page = FittedPicture(canvas.Width(), canvas.Height(), kBoardWidth, kBoardHeight);
    // The page's edge blends with the sides over a pixel or two.
    const float edge = 3.0f / page.scale;
    int black = 0;
    int sides = 0;
    int white = 0;
    std::string first;
    const auto note = [&](int& count, const char* what, POINT at, uint32_t shown) {
        if (++count == 1 && first.empty()) {
            first = std::string(what) + " at " + PointText(at) + " shows " + Quillmark::Testing::ColorText(shown);
        }
    };
    for (int y = 1; y < canvas.Height(); y += 5) {
        for (int x = 1; x < canvas.Width(); x += 5) {
            const POINT screen{pane.left + x, pane.top + y};
            if (PtInRect(&read.client, screen) == FALSE || InAny(read.tips, screen) ||
                std::hypot(screen.x - pointer.x, screen.y - pointer.y) < 30.0) {
                continue;
            }
            const uint32_t shown = canvas.Pixel(x, y);
            if (IsPureBlack(shown)) {
                note(black, "black", POINT{x, y}, shown);
            }
            const float px = (x - page.left) / page.scale;
            const float py = (y - page.top) / page.scale;
            if (px < -edge || py < -edge || px > kBoardWidth + edge || py > kBoardHeight + edge) {
                if (!Quillmark::Testing::ColorNear(shown, kBoardSides, kPlainTolerance)) {
                    note(sides, "the side", POINT{x, y}, shown);
                }
            } else if (px > edge && py > edge && px < kBoardWidth - edge && py < kBoardHeight - edge &&
                       std::all_of(strokes.begin(), strokes.end(), [&](const BoardStroke& stroke) {
                           return DistanceToSegment(px, py, stroke.from, stroke.to) > penReach;
                       }) &&
                       !Quillmark::Testing::ColorNear(shown, kWhitePage, kPlainTolerance)) {
                note(white, "the page", POINT{x, y}, shown);
            }
        }
    }
    int inkMissing = 0;
    for (const BoardStroke& stroke : strokes) {
        for (const float along : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            const POINT at{page.X(stroke.from.x + along * (stroke.to.x - stroke.from.x)),
                           page.Y(stroke.from.y + along * (stroke.to.y - stroke.from.y))};
            if (!Covered(canvas, at, 1, IsInk)) {
                note(inkMissing, "a stroke's middle", at, canvas.Pixel(at.x, at.y));
            }
        }
    }
    if (black + sides + white + inkMissing == 0) {
        return std::string();
    }
    return std::to_string(black) + " black points, " + std::to_string(sides) + " points of the sides and " +
           std::to_string(white) + " of the page not of their colour, " + std::to_string(inkMissing) + " of " +
           std::to_string(strokes.size() * 5) + " points of the strokes without ink (the first: " + first + ")";
}

// What of the bars in the read is not as the board's bars were drawn before: each control against
// its look (but the one under the pointer, which shows its hover look), a control shown that was
// not or not shown that was, and pixels of the bars that are black where no control's look was (the
// control under the pointer shows its hover look's frame).
std::string BoardBarsUnfinished(const Read& read, const std::map<HWND, Screenshot>& looks, POINT pointer)
{
    std::string wrong = BarsUnfinished(read, looks, pointer);
    for (const HWND control : read.visible) {
        if (looks.count(control) == 0) {
            wrong += "a control at " + PointText(POINT{read.controls.at(control).left, read.controls.at(control).top}) +
                     " shows that the board's bars did not; ";
        }
    }
    for (const auto& [control, look] : looks) {
        if (std::find(read.visible.begin(), read.visible.end(), control) == read.visible.end()) {
            wrong += "a control of the board's bars is hidden; ";
        }
    }
    int black = 0;
    POINT first{};
    for (const auto& [bar, rect] : read.bars) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            for (LONG x = rect.left; x < rect.right; ++x) {
                const POINT point{x, y};
                if (PtInRect(&read.client, point) == FALSE || InAny(read.tips, point) ||
                    !IsPureBlack(read.shot.Pixel(x - read.client.left, y - read.client.top))) {
                    continue;
                }
                const bool iconsOwn = std::any_of(looks.begin(), looks.end(), [&](const auto& entry) {
                    const RECT& place = read.controls.at(entry.first);
                    return PtInRect(&place, point) != FALSE &&
                           (PtInRect(&place, pointer) != FALSE ||
                            IsPureBlack(entry.second.Pixel(x - place.left, y - place.top)));
                });
                if (!iconsOwn && ++black == 1) {
                    first = point;
                }
            }
        }
    }
    if (black > 0) {
        wrong += std::to_string(black) + " black pixels of the bars where no control's look has them, the first at " +
                 PointText(first) + "; ";
    }
    return wrong;
}

// How the board and its bars came after a change, read from the moment it was made: the reads
// until the window was laid out for it and from then until both were whole, the ticks to the first
// whole from the first that found it laid out and from the journey's last input of the change, and
// what was still wrong then or in the reads of the while after.
struct BoardChange {
    int reads = 0;
    int wholeAt = 0;
    long long wholeAfter = 0;
    long long wholeSinceInput = 0;
    // The last read before the first whole one that showed black over a hundredth of the window,
    // from the journey's last input; -1 when none did.
    long long blackUntil = -1;
    std::string wrong;
    std::string wrongLater;
    // Once the tooltips the pointer raised meanwhile had gone, the reads until the board and the
    // bars showed whole where they were too (0 when none came up), and what was wrong there when
    // they never did.
    int readsAfterTips = 0;
    std::string wrongUnderTips;
    Screenshot last;
};

// Reads the screen from the change on, as fast as it can be read: the first reads that find the
// window laid out are judged once they are all taken. While none of them shows the board and the
// bars whole, reads go on, each judged at once, until one does or the time is over; once one does,
// reads go on for a while and each must still show them whole.
BoardChange ReadBoardChange(Journey& journey, const std::map<HWND, Screenshot>& looks,
                            const std::vector<BoardStroke>& strokes, float penReach,
                            const std::function<bool()>& changed)
{
    std::vector<HWND> controls;
    for (const auto& [control, look] : looks) {
        controls.push_back(control);
    }
    // The pointer rests where the change left it.
    POINT pointer{};
    GetCursorPos(&pointer);
    const auto wrongIn = [&](const Read& read) {
        return BoardBarsUnfinished(read, looks, pointer) + BoardUnfinished(read, strokes, penReach, pointer);
    };
    // The tooltip of the button the pointer rests on comes up over the board a while after the
    // change, and goes again by itself: what it covers is the system's drawing, and where it
    // was the board shows again only once the program has painted that part. Each read is judged
    // without what any tooltip seen so far covers; that part is judged once they have gone.
    std::vector<RECT> tipsSeen;
    const auto wrongBesideTips = [&](Read read) {
        tipsSeen.insert(tipsSeen.end(), read.tips.begin(), read.tips.end());
        read.tips = tipsSeen;
        return wrongIn(read);
    };
    BoardChange change;
    const DWORD input = GetTickCount();
    // Each read's tick from the input, and whether it showed black over a hundredth of the window.
    std::vector<std::pair<long long, bool>> blackReads;
    const auto noteBlack = [&](const Read& read) {
        int black = 0;
        int sampled = 0;
        for (int y = 0; y < read.shot.Height(); y += 4) {
            for (int x = 0; x < read.shot.Width(); x += 4) {
                ++sampled;
                black += IsPureBlack(read.shot.Pixel(x, y)) ? 1 : 0;
            }
        }
        blackReads.emplace_back(Since(read.tick, input), black * 100 > sampled);
    };
    std::vector<Read> laidOut;
    for (const DWORD start = input; laidOut.size() < static_cast<size_t>(kBoardReadsBound) * 2;) {
        Read read = ReadScreen(journey, controls, changed);
        ++change.reads;
        noteBlack(read);
        if (read.settled) {
            laidOut.push_back(std::move(read));
        } else if (Since(read.tick, start) > 60000) {
            change.last = read.shot;
            change.wrong = "the window was not laid out for the change within a minute";
            return change;
        }
    }
    const DWORD settledAt = laidOut.front().tick;
    const auto judge = [&](const Read& read) {
        change.last = read.shot;
        change.wrong = wrongBesideTips(read);
        if (change.wrong.empty()) {
            change.wholeAfter = Since(read.tick, settledAt);
            change.wholeSinceInput = Since(read.tick, input);
        }
        return change.wrong.empty();
    };
    int settledReads = 0;
    for (const Read& read : laidOut) {
        ++settledReads;
        if (judge(read)) {
            change.wholeAt = settledReads;
            break;
        }
    }
    laidOut.clear();
    while (change.wholeAt == 0 && Since(GetTickCount(), settledAt) < kWholeWithin) {
        ++change.reads;
        ++settledReads;
        const Read read = ReadScreen(journey, controls, changed);
        noteBlack(read);
        if (judge(read)) {
            change.wholeAt = settledReads;
        }
    }
    for (const auto& [tick, black] : blackReads) {
        if (black && (change.wholeAt == 0 || tick < change.wholeSinceInput)) {
            change.blackUntil = tick;
        }
    }
    if (change.wholeAt == 0) {
        return change;
    }
    for (const DWORD whole = GetTickCount(); Since(GetTickCount(), whole) < kStaysWhole && change.wrongLater.empty();) {
        const Read read = ReadScreen(journey, controls, changed);
        change.last = read.shot;
        change.wrongLater = wrongBesideTips(read);
    }
    if (tipsSeen.empty() || !change.wrongLater.empty()) {
        return change;
    }
    // A tooltip that still shows at the bound is left as it is: it is not the program's drawing.
    for (const DWORD since = GetTickCount(); Since(GetTickCount(), since) < kWholeWithin;) {
        const Read read = ReadScreen(journey, controls, changed);
        ++change.readsAfterTips;
        if (!read.tips.empty()) {
            continue;
        }
        change.last = read.shot;
        change.wrongUnderTips = wrongIn(read);
        if (change.wrongUnderTips.empty()) {
            break;
        }
    }
    return change;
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

    TellFigures(load, figures, late);
}

// On the white board with strokes, a person maximises the window, restores it, drags its corner
// out and back, minimises it and brings it back, and switches the mode quickly back and forth to
// the board, three times over: after each, with no other input, the board's page with its strokes
// shows laid out for the pane's new size, and the bars drawn in their places, and they stay so.
// On an idle machine they show so within a few reads of the screen once the window is laid out.
TEST(ResizeJourney, EveryChangeOfTheWindowEndsWithTheBoardAndItsBarsDrawnForTheNewLayout)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const HWND main = journey.Main();
    const PicturePlace drawnOn = journey.ShowBoard();
    journey.Click(L"White board");
    journey.Click(L"Freehand");
    const POINT pageTop{drawnOn.X(960), drawnOn.Y(60)};
    const auto isWhite = [](uint32_t rgb) { return Quillmark::Testing::ColorNear(kWhitePage, rgb, kPlainTolerance); };
    const Screenshot white =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return isWhite(shot.Pixel(pageTop.x, pageTop.y)); });
    ASSERT_TRUE(isWhite(white.Pixel(pageTop.x, pageTop.y))) << "the page did not turn white";
    const std::vector<BoardStroke> strokes = BoardStrokes();
    const auto onCanvas = [&](POINT onPage) {
        return journey.OnCanvas(drawnOn.X(static_cast<float>(onPage.x)), drawnOn.Y(static_cast<float>(onPage.y)));
    };
    for (const BoardStroke& stroke : strokes) {
        journey.Drag({onCanvas(stroke.from), onCanvas(stroke.to)});
    }
    // The pen's half width in the page's pixels, its smoothed edge and the bend of a hand's line.
    const float penReach = (kPenWidth / 2.0f + 3.0f) / drawnOn.scale;
    // Below the strokes, on the page.
    journey.MoveTo(journey.OnCanvas(drawnOn.X(960), drawnOn.Y(1040)));
    const Screenshot drawn = journey.CanvasOnceIt([&](const Screenshot& shot) {
        return std::all_of(strokes.begin(), strokes.end(), [&](const BoardStroke& stroke) {
            return Covered(shot, POINT{drawnOn.X(stroke.to.x - 20.0f), drawnOn.Y(stroke.to.y - 1.0f)}, 1, IsInk);
        });
    });
    journey.Keep(drawn, L"board-drawn");
    const std::vector<HWND> controls = VisibleBarControls(journey);
    const std::map<HWND, Screenshot> looks = LooksOnceDrawn(journey, controls, true);
    ASSERT_EQ(controls.size(), looks.size()) << "the bars did not settle";

    MachineLoad load;
    std::string figures;
    std::string late;
    const auto judge = [&](const std::wstring& what, const std::function<bool()>& changed) {
        const BoardChange change = ReadBoardChange(journey, looks, strokes, penReach, changed);
        const std::string name(what.begin(), what.end());
        journey.Keep(change.last, what);
        figures += name + ": whole at read " + std::to_string(change.wholeAt) + " once laid out (" +
                   std::to_string(change.wholeAfter) + " ms; " + std::to_string(change.wholeSinceInput) +
                   " ms after the input), of " + std::to_string(change.reads) + ", black " +
                   (change.blackUntil < 0 ? std::string("in none")
                                          : "until " + std::to_string(change.blackUntil) + " ms after the input") +
                   "; ";
        EXPECT_GT(change.wholeAt, 0) << "after the " << name << " the board or the bars were not drawn within "
                                     << kWholeWithin << " ms of the window's new layout: " << change.wrong;
        EXPECT_EQ("", change.wrongLater) << "after the " << name << " the board and the bars showed whole, then not";
        EXPECT_EQ("", change.wrongUnderTips) << "after the " << name
                                             << " the board and the bars were not drawn again where a tooltip showed";
        if (change.readsAfterTips > 0) {
            figures += "where the tooltip showed whole " + std::to_string(change.readsAfterTips) +
                       " reads after the while; ";
        }
        if (change.wholeAt > kBoardReadsBound) {
            late += "after the " + name + " the board and the bars whole only at read " +
                    std::to_string(change.wholeAt) + " after the window was laid out; ";
        }
    };
    const std::map<std::wstring, HWND> modes = journey.Controls({L"Drawing mode", L"Playback Mode", L"Live Mode"});
    for (const auto& [toolTip, button] : modes) {
        ASSERT_NE(nullptr, button) << "no \"" << std::string(toolTip.begin(), toolTip.end()) << "\" button";
    }
    const wchar_t* const modeClicks[] = {L"Live Mode", L"Drawing mode", L"Playback Mode", L"Drawing mode",
                                         L"Live Mode", L"Playback Mode", L"Live Mode", L"Drawing mode"};
    RECT restored{};
    GetWindowRect(main, &restored);
    const auto placed = [&](const RECT& place) {
        return [&, place] {
            RECT now{};
            GetWindowRect(main, &now);
            return !IsZoomed(main) && !IsIconic(main) && EqualRect(&now, &place) != FALSE;
        };
    };
    // The pointer is flicked to a button of the caption, as a hand does, in one move. Glided there,
    // it crosses the button of the top bar just below (About), which under Wine sometimes keeps its
    // hover frame once the caption's button is pressed (3 of 18 changes in one run): the button is
    // not told that the pointer left it, which is no paint of the change.
    const auto clickCaption = [&](POINT button) {
        journey.MoveTo(button, kFlickPixels);
        journey.ClickAt(button);
    };
    for (int round = 1; round <= 3; ++round) {
        const std::wstring suffix = L"-" + std::to_wstring(round);
        const std::optional<POINT> maximise = FramePart(main, HTMAXBUTTON);
        ASSERT_TRUE(maximise.has_value()) << "no maximise button on the window's frame";
        clickCaption(*maximise);
        judge(L"maximise" + suffix, [&] { return IsZoomed(main) != FALSE; });

        const std::optional<POINT> restore = FramePart(main, HTMAXBUTTON);
        ASSERT_TRUE(restore.has_value()) << "no restore button on the maximised window's frame";
        clickCaption(*restore);
        judge(L"restore" + suffix, placed(restored));

        // The bottom right corner dragged out, a little inside the window's frame, and back.
        const POINT corner{restored.right - 2, restored.bottom - 2};
        const POINT out{corner.x + 100, corner.y + 80};
        journey.Drag({corner, out});
        judge(L"drag-out" + suffix, placed(RECT{restored.left, restored.top, out.x + 2, out.y + 2}));
        journey.Drag({out, corner});
        judge(L"drag-back" + suffix, placed(restored));

        const std::optional<POINT> minimise = FramePart(main, HTMINBUTTON);
        ASSERT_TRUE(minimise.has_value()) << "no minimise button on the window's frame";
        clickCaption(*minimise);
        ASSERT_TRUE(Journey::WaitUntil([&] { return IsIconic(main) != FALSE; })) << "the window was not minimised";
        Journey::Pause(500);
        RECT iconic{};
        GetWindowRect(main, &iconic);
        // Without a window manager Wine shows the minimised window as a small caption, which a
        // double click brings back.
        journey.DoubleClickAt(POINT{(iconic.left + iconic.right) / 2, (iconic.top + iconic.bottom) / 2});
        judge(L"unminimise" + suffix, placed(restored));

        // Eight clicks 250 ms apart, the last on the board's.
        DWORD clicked = 0;
        for (const wchar_t* mode : modeClicks) {
            if (clicked != 0 && Since(GetTickCount(), clicked) < 250) {
                Sleep(static_cast<DWORD>(250 - Since(GetTickCount(), clicked)));
            }
            clicked = GetTickCount();
            journey.ClickAt(Journey::MiddleOf(modes.at(mode)));
        }
        judge(L"mode-clicks" + suffix, [&] {
            std::vector<HWND> shown = VisibleBarControls(journey);
            std::vector<HWND> board = controls;
            std::sort(shown.begin(), shown.end());
            std::sort(board.begin(), board.end());
            return shown == board;
        });
    }

    TellFigures(load, figures, late);
}

} // namespace QuillmarkTest
