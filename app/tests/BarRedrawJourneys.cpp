// The bars after the window changes as a person changes it (a drag of its corner, maximise,
// restore, un-minimise) and after a quick change of mode: every control of the bars shows in its
// new place before the canvas has shown two more frames of the live picture, whatever the canvas
// draws meanwhile. The program's own tick is the stand-in camera's frame number on the screen,
// wherever the canvas shows its frames: laid out for the pane's new size, or still as laid out
// before, from the pane's top left. It is counted from when the window's thread has taken the
// change in and placed the window's children for it: the window reaches its new size on the
// screen a while before, and the frames the canvas shows meanwhile come before any paint of the
// window after the change. What the bars should show is how each control looked drawn before the
// change, in its new place, on the bars' one background colour.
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
#include "capture/tests/fixtures/TestPicture.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// The stand-in's picture in the journeys' format.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// How far a pixel may stray from the colour it should have (the smoothing of an edge).
constexpr int kTolerance = 24;
// How much of its icon a disabled button shows over its background.
constexpr float kDisabledIconOpacity = 0.3f;
// A move of the pointer across the screen in one step, as a flick of the hand.
constexpr int kFlickPixels = 4096;

// What the main window shows at one moment: its client area as far as it is on the screen, with
// the preview pane's place in it and the tooltips over it, in the screenshot's pixels.
struct WindowLook {
    Screenshot shot;
    POINT origin{};
    RECT pane{};
    std::vector<RECT> tips;
};

RECT InLook(const WindowLook& look, RECT screen)
{
    OffsetRect(&screen, -look.origin.x, -look.origin.y);
    return screen;
}

// Where the program's tooltips show now, in the look's pixels.
void AddToolTips(Journey& journey, WindowLook& look)
{
    for (const HWND tip : TopLevelWindowsOf(journey.Program().ProcessId(), L"tooltips_class32")) {
        RECT rect{};
        GetWindowRect(tip, &rect);
        look.tips.push_back(InLook(look, rect));
    }
}

WindowLook LookOf(Journey& journey)
{
    WindowLook look;
    RECT client{};
    GetClientRect(journey.Main(), &client);
    MapWindowPoints(journey.Main(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    // A maximised window reaches past the screen's edges, where nothing shows.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&client, &client, &screen);
    look.origin = POINT{client.left, client.top};
    // Looked for on both sides of the screenshot: a tooltip that comes up, or goes, while it is
    // taken shows in it.
    AddToolTips(journey, look);
    look.shot = Screenshot::OfScreen(client);
    GetClientRect(journey.Preview(), &look.pane);
    MapWindowPoints(journey.Preview(), nullptr, reinterpret_cast<POINT*>(&look.pane), 2);
    look.pane = InLook(look, look.pane);
    AddToolTips(journey, look);
    return look;
}

Screenshot PartOf(const WindowLook& look, const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(std::max(0, width)) * std::max(0, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * width + x] = look.shot.Pixel(rect.left + x, rect.top + y);
        }
    }
    return pixels.empty() ? Screenshot{} : Screenshot::OfPixels(width, height, pixels.data());
}

Screenshot PaneOf(const WindowLook& look)
{
    return PartOf(look, look.pane);
}

uint32_t Rgb(Quillmark::CaptureFixtures::Rgb colour)
{
    return (static_cast<uint32_t>(colour.r) << 16) | (static_cast<uint32_t>(colour.g) << 8) | colour.b;
}

bool IsBar(uint32_t pixel, int bar)
{
    return Quillmark::Testing::ColorNear(pixel, Rgb(Quillmark::CaptureFixtures::BarColour(bar)), kTolerance);
}

// The frame number of the stand-in's picture shown at the place, which may reach past the
// canvas's edges: its bars that show, at least half of them, and its whole number strip, black
// right of the blocks. Nothing when the place does not show the picture.
std::optional<uint32_t> FrameAt(const Screenshot& canvas, const PicturePlace& place)
{
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < canvas.Width() && y < canvas.Height(); };
    const float barWidth = static_cast<float>(place.width) / Quillmark::CaptureFixtures::kBarCount;
    int barsShown = 0;
    for (int bar = 0; bar < Quillmark::CaptureFixtures::kBarCount; ++bar) {
        const int x = place.X((bar + 0.5f) * barWidth);
        const int y = place.Y(place.height / 2.0f);
        if (!inside(x, y)) {
            continue;
        }
        if (!IsBar(canvas.Pixel(x, y), bar)) {
            return std::nullopt;
        }
        ++barsShown;
    }
    constexpr int block = Quillmark::CaptureFixtures::kNumberBlockSize;
    const int stripY = place.Y(block / 2.0f);
    const int lastBlockX = place.X((Quillmark::CaptureFixtures::kNumberBits - 0.5f) * block);
    const int blackX = place.X(5.5f * barWidth);
    if (barsShown < Quillmark::CaptureFixtures::kBarCount / 2 || !inside(place.X(block / 2.0f), stripY) ||
        !inside(lastBlockX, stripY) || !inside(blackX, stripY) || !IsDark(canvas.Pixel(blackX, stripY))) {
        return std::nullopt;
    }
    return ShownFrameNumber(canvas, place);
}

// The frame number of the stand-in's picture wherever and however large the canvas shows it: as
// laid out for the pane's size, or as laid out before for another size, from the pane's top left,
// until the canvas has laid it out anew. Its place is found from its bars: the left edge of the
// first, the width of the first three, and where the fourth begins below the number strip.
std::optional<uint32_t> FrameShown(const Screenshot& canvas)
{
    constexpr float barPixels = static_cast<float>(kPictureWidth) / Quillmark::CaptureFixtures::kBarCount;
    for (const int y : {canvas.Height() / 2, canvas.Height() / 3, canvas.Height() / 4, canvas.Height() * 2 / 3}) {
        int left = 0;
        while (left < canvas.Width() && IsDark(canvas.Pixel(left, y))) {
            ++left;
        }
        // Scaling and the camera's compression blur the edge between two bars into a few pixels of
        // neither colour.
        int edge = left;
        for (int bar = 0; bar < 3; ++bar) {
            for (int between = 0; bar > 0 && between < 8 && !IsBar(canvas.Pixel(edge, y), bar); ++between) {
                ++edge;
            }
            while (edge < canvas.Width() && IsBar(canvas.Pixel(edge, y), bar)) {
                ++edge;
            }
        }
        if (edge - left < 12) {
            continue;
        }
        const float scale = (edge - left) / (3 * barPixels);
        // The fourth bar's middle lies below the strip's black, right of its blocks.
        const int x = left + static_cast<int>(3.5f * barPixels * scale);
        int top = y;
        while (top > 0 && IsBar(canvas.Pixel(x, top - 1), 3)) {
            --top;
        }
        const float stripHeight = Quillmark::CaptureFixtures::kNumberBlockSize * scale;
        const PicturePlace place{static_cast<float>(left), top - stripHeight, scale, kPictureWidth, kPictureHeight};
        if (const std::optional<uint32_t> frame = FrameAt(canvas, place)) {
            return frame;
        }
    }
    return std::nullopt;
}

// Looks at the window once the change is in effect and the window's children are placed for it,
// until the canvas has shown two frames after the first one seen then; that look, or nothing when
// the canvas showed no more within the time. A screenshot now and then misses a frame, which only
// makes the look later. The frames seen are added to the text, and whether the change took effect
// is told.
std::optional<WindowLook> LookTwoFramesOn(Journey& journey, const std::function<bool()>& inEffect, std::string& seen,
                                          bool& tookEffect)
{
    std::optional<uint32_t> last;
    int newer = 0;
    tookEffect = false;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
        if (!tookEffect && !(inEffect() && LaidOut(journey))) {
            Sleep(10);
            continue;
        }
        tookEffect = true;
        WindowLook look = LookOf(journey);
        const std::optional<uint32_t> frame = FrameShown(PaneOf(look));
        if (!frame) {
            continue;
        }
        const uint16_t ahead = static_cast<uint16_t>(*frame - last.value_or(*frame));
        if (!last || (ahead > 0 && ahead < 0x8000)) {
            seen += std::to_string(*frame) + " ";
            if (last && ++newer == 2) {
                return look;
            }
            last = frame;
        }
    }
    return std::nullopt;
}

// The bars' visible controls as they are placed now, on the screen, named by their tooltips.
struct BarControl {
    HWND window;
    RECT screen;
    std::string name;
    // A control with a tooltip is a button or a box that always shows an icon, a colour or a text.
    bool named;
};

std::vector<BarControl> BarControls(Journey& journey)
{
    std::map<HWND, std::wstring> tips;
    for (const ToolTipOfControl& tip : ToolTipsOf(journey.Program())) {
        tips[tip.control] = tip.text;
    }
    std::vector<BarControl> controls;
    for (const HWND child : VisibleBarControls(journey)) {
        const std::wstring tip = tips.count(child) != 0 ? tips[child] : std::wstring();
        BarControl control{child, {}, {}, !tip.empty()};
        GetWindowRect(child, &control.screen);
        control.name = !tip.empty() ? "\"" + std::string(tip.begin(), tip.end()) + "\""
                                    : "the control at " + PointText(POINT{control.screen.left, control.screen.top});
        controls.push_back(control);
    }
    return controls;
}

// How the bars look once drawn: each control, wherever it is placed, and the one colour of the
// bars' and the window's background around the controls. A control whose state follows what the
// program learns after the change may show another look of its own meanwhile.
struct DrawnBars {
    std::map<HWND, Screenshot> controls;
    std::map<HWND, Screenshot> meanwhile;
    uint32_t background = 0;
};

// A button's look disabled, from its look enabled: its icon at the disabled opacity over the
// button's background, which its top left pixel shows.
Screenshot Disabled(const Screenshot& enabled)
{
    const uint32_t background = enabled.Pixel(0, 0);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < enabled.Height(); ++y) {
        for (int x = 0; x < enabled.Width(); ++x) {
            uint32_t pixel = 0;
            for (const int shift : {16, 8, 0}) {
                const float under = static_cast<float>((background >> shift) & 0xFF);
                const float icon = static_cast<float>((enabled.Pixel(x, y) >> shift) & 0xFF);
                pixel |= static_cast<uint32_t>(under + kDisabledIconOpacity * (icon - under) + 0.5f) << shift;
            }
            pixels.push_back(pixel);
        }
    }
    return Screenshot::OfPixels(enabled.Width(), enabled.Height(), pixels.data());
}

// How a control shows in the look against one look of it: the pixels compared (tooltips left
// out), those that differ and those that are black.
struct Comparison {
    int compared = 0;
    int differing = 0;
    int black = 0;

    bool Alike() const { return differing * 50 <= compared; }
};

Comparison Compare(const WindowLook& seen, const RECT& rect, const Screenshot& look)
{
    Comparison comparison;
    for (int y = 0; y < look.Height(); ++y) {
        for (int x = 0; x < look.Width(); ++x) {
            const uint32_t shown = seen.shot.Pixel(rect.left + x, rect.top + y);
            if (InAny(seen.tips, POINT{rect.left + x, rect.top + y}) || shown == 0xFFFFFFFFu) {
                continue;
            }
            ++comparison.compared;
            comparison.differing += Quillmark::Testing::ColorNear(shown, look.Pixel(x, y), kTolerance) ? 0 : 1;
            comparison.black += IsDark(shown) ? 1 : 0;
        }
    }
    return comparison;
}

// What of the bars in the look is not drawn as they are once drawn: each control that differs
// (a black box, no icon, an icon of before) and the pixels beside the controls that are not of
// the background (copies of the bars in their old places). The control under the pointer, whose
// look follows the pointer, and what tooltips cover are left out. Empty when nothing is.
std::string UnfinishedBars(const WindowLook& seen, const DrawnBars& drawn, const std::vector<BarControl>& controls,
                           POINT pointer)
{
    std::vector<RECT> leftOut = seen.tips;
    leftOut.push_back(seen.pane);
    std::vector<std::string> wrong;
    for (const BarControl& control : controls) {
        const RECT rect = InLook(seen, control.screen);
        leftOut.push_back(rect);
        if (PtInRect(&control.screen, pointer)) {
            continue;
        }
        const auto known = drawn.controls.find(control.window);
        if (known == drawn.controls.end()) {
            wrong.push_back(control.name + " was not there before");
            continue;
        }
        const Comparison shown = Compare(seen, rect, known->second);
        const auto other = drawn.meanwhile.find(control.window);
        if (!shown.Alike() && (other == drawn.meanwhile.end() || !Compare(seen, rect, other->second).Alike())) {
            wrong.push_back(control.name + (shown.black * 2 > shown.compared
                                                ? " is a black box"
                                                : " differs in " + std::to_string(shown.differing) + " of " +
                                                      std::to_string(shown.compared) + " pixels"));
        }
    }
    int background = 0;
    std::string first;
    for (int y = 0; y < seen.shot.Height(); ++y) {
        for (int x = 0; x < seen.shot.Width(); ++x) {
            const POINT point{x, y};
            const uint32_t shown = seen.shot.Pixel(x, y);
            if (InAny(leftOut, point) || Quillmark::Testing::ColorNear(shown, drawn.background, 8)) {
                continue;
            }
            if (++background == 1) {
                first = "first at " + PointText(point) + ": " + Quillmark::Testing::ColorText(shown);
            }
        }
    }
    if (background > 0) {
        wrong.push_back(std::to_string(background) + " pixels beside the controls are not of the background, " + first);
    }
    std::string text;
    for (size_t item = 0; item < wrong.size() && item < 8; ++item) {
        text += wrong[item] + "; ";
    }
    if (wrong.size() > 8) {
        text += "and " + std::to_string(wrong.size() - 8) + " more";
    }
    return text;
}

// The bars of the window as it is, with the pointer resting there, once each control shows the
// same for a second and none is a black box; what is wrong is added to the text.
DrawnBars BarsOnceDrawn(Journey& journey, POINT pointer, std::string& wrong)
{
    DrawnBars drawn;
    std::map<HWND, Screenshot> last;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000; Journey::Pause(1000)) {
        const WindowLook look = LookOf(journey);
        drawn.controls.clear();
        // A black box, or a named control of one colour, is not drawn yet: on a busy machine the
        // first paints of a bar's buttons can come seconds after the rest of the window's.
        bool unpainted = false;
        for (const BarControl& control : BarControls(journey)) {
            const Screenshot shot = PartOf(look, InLook(look, control.screen));
            const RECT all{0, 0, shot.Width(), shot.Height()};
            const uint32_t corner = shot.Pixel(0, 0);
            const bool blank =
                control.named && CountPixels(shot, all, [corner](uint32_t rgb) { return rgb == corner; }) ==
                                     shot.Width() * shot.Height();
            unpainted = unpainted || blank || CountPixels(shot, all, IsDark) * 2 > shot.Width() * shot.Height();
            drawn.controls[control.window] = shot;
        }
        if (!unpainted && drawn.controls == last) {
            // The colour of most pixels beside the pane and the controls.
            std::map<uint32_t, int> colours;
            std::vector<RECT> covered{look.pane};
            for (const BarControl& control : BarControls(journey)) {
                covered.push_back(InLook(look, control.screen));
            }
            for (int y = 0; y < look.shot.Height(); ++y) {
                for (int x = 0; x < look.shot.Width(); ++x) {
                    if (!InAny(covered, POINT{x, y})) {
                        ++colours[look.shot.Pixel(x, y)];
                    }
                }
            }
            drawn.background = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                                   return a.second < b.second;
                               })->first;
            journey.Keep(look.shot, L"drawn");
            // The look judged by itself: a background of more than one colour would be taken for
            // copies of bars.
            const std::string unlike = UnfinishedBars(look, drawn, BarControls(journey), pointer);
            if (!unlike.empty()) {
                wrong += "the bars once drawn: " + unlike;
            }
            return drawn;
        }
        last = drawn.controls;
    }
    wrong += "the bars were not drawn within a minute; ";
    return drawn;
}

// Where the pointer rests while the window changes: on the canvas below the picture's middle row,
// where the pane stays in every size and no point of the picture that is read lies.
POINT RestingPlace(const Journey& journey)
{
    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    return journey.OnCanvas(pane.right / 2, pane.bottom * 3 / 4);
}

// How long after the canvas has shown two more frames the bars may still come, on a busy machine:
// bars not drawn by then were left so, as no paint of them comes any more.
constexpr DWORD kBarsDrawnWithin = 20000;

// What the bars showed after a change, judged when the canvas had shown two more frames: what
// was not drawn yet then (empty when every control was), and what still was not within the bound
// after (or what kept the change from being judged).
struct BarsBehind {
    std::string late;
    std::string never;
};

// Watches the window after a change until the canvas has shown two more frames, and judges the
// bars then against how they look once drawn; that look is kept under the name. Bars not drawn
// yet are watched on until they are, or the bound has passed.
BarsBehind BarsBehindTheCanvas(Journey& journey, const DrawnBars& drawn, const std::wstring& what,
                               const std::function<bool()>& inEffect, POINT pointer)
{
    BarsBehind behind;
    std::string frames;
    bool tookEffect = false;
    const std::optional<WindowLook> seen = LookTwoFramesOn(journey, inEffect, frames, tookEffect);
    const std::string change(what.begin(), what.end());
    if (!tookEffect) {
        behind.never = "the " + change + " did not take effect";
        return behind;
    }
    if (!seen) {
        behind.never = "the canvas did not show two more frames after the " + change + " (frames seen: " + frames + ")";
        return behind;
    }
    journey.Keep(seen->shot, what);
    const std::string wrong = UnfinishedBars(*seen, drawn, BarControls(journey), pointer);
    if (wrong.empty()) {
        return behind;
    }
    const DWORD judged = GetTickCount();
    for (;;) {
        const WindowLook look = LookOf(journey);
        const std::string still = UnfinishedBars(look, drawn, BarControls(journey), pointer);
        if (still.empty()) {
            behind.late = "after the " + change + " frames " + frames + "then " + wrong + " (drawn " +
                          std::to_string(GetTickCount() - judged) + " ms later); ";
            return behind;
        }
        if (GetTickCount() - judged > kBarsDrawnWithin) {
            journey.Keep(look.shot, what + L"-never");
            behind.never = "after the " + change + " frames " + frames + "then " + wrong +
                           std::to_string(kBarsDrawnWithin) + " ms later still: " + still;
            return behind;
        }
    }
}

// Watches the window from the moment of a change as a person made it (the click, the command,
// the drag's release), screenshot after screenshot, until every control of the bars shows as
// once drawn and the canvas shows what it should (the condition, on the pane's picture): how
// many new frames of the live picture the canvas showed meanwhile, counted from the first one
// seen, and how long it took. The look that settled is kept under the name. Empty text when it
// settled before the canvas showed more frames than allowed; else what was wrong then.
struct Settling {
    std::string wrong;
    int frames = 0;
    DWORD milliseconds = 0;
};

Settling SettleFromTheChange(Journey& journey, const DrawnBars& drawn, const std::wstring& what, DWORD since,
                             POINT pointer, const std::function<bool(const Screenshot&)>& canvasShows,
                             int framesAllowed)
{
    Settling settling;
    std::optional<uint32_t> last;
    std::string unfinished;
    for (;;) {
        const WindowLook look = LookOf(journey);
        const DWORD taken = GetTickCount();
        const Screenshot pane = PaneOf(look);
        if (const std::optional<uint32_t> frame = FrameShown(pane)) {
            const uint16_t ahead = static_cast<uint16_t>(*frame - last.value_or(*frame));
            if (last && ahead > 0 && ahead < 0x8000) {
                ++settling.frames;
            }
            if (!last || (ahead > 0 && ahead < 0x8000)) {
                last = frame;
            }
        }
        const bool laidOut = LaidOut(journey);
        unfinished = laidOut ? UnfinishedBars(look, drawn, BarControls(journey), pointer) : "not laid out yet";
        const bool shows = canvasShows(pane);
        if (laidOut && unfinished.empty() && shows) {
            settling.milliseconds = taken - since;
            journey.Keep(look.shot, what + L"-settled");
            break;
        }
        if (taken - since > 60000) {
            settling.wrong = "not settled within a minute: " + unfinished + (shows ? "" : " the canvas not as chosen");
            return settling;
        }
        if (settling.frames > framesAllowed && settling.wrong.empty()) {
            journey.Keep(look.shot, what + L"-late");
            settling.wrong = std::to_string(settling.frames) + " frames shown after the change, and still: " +
                             (unfinished.empty() ? "" : unfinished) + (shows ? "" : " the canvas not as chosen");
        }
    }
    const std::string change(what.begin(), what.end());
    std::cout << "[figures] " << change << ": the bars and the canvas as chosen " << settling.milliseconds
              << " ms after the change, " << settling.frames << " frames of the live picture shown meanwhile"
              << std::endl;
    return settling;
}

} // namespace

// A person drags the window's corner, maximises it, restores it, minimises it and brings it back,
// while the live picture runs.
TEST(BarRedrawJourney, EveryControlOfTheBarsIsDrawnBeforeTheCanvasShowsTwoMoreFramesAfterTheWindowChanges)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const HWND main = journey.Main();
    const POINT resting = RestingPlace(journey);
    journey.MoveTo(resting);
    std::string wrong;
    const DrawnBars drawn = BarsOnceDrawn(journey, resting, wrong);
    ASSERT_EQ("", wrong);

    // Bars drawn only after the canvas's two frames are the program's doing on an idle machine; on
    // a busy one the window's thread may wait for a processor while the canvas's presenter draws,
    // and they are told. Bars never drawn fail on any.
    MachineLoad load;
    std::string late;
    const auto judge = [&](const std::wstring& what, const std::function<bool()>& inEffect, POINT pointer) {
        const BarsBehind behind = BarsBehindTheCanvas(journey, drawn, what, inEffect, pointer);
        EXPECT_EQ("", behind.never);
        late += behind.late;
    };

    // The bottom right corner dragged outwards, a little inside the window's frame.
    RECT before{};
    GetWindowRect(main, &before);
    const POINT corner{before.right - 2, before.bottom - 2};
    const POINT released{corner.x + 120, corner.y + 90};
    journey.Drag({corner, released});
    const auto dragged = [&] {
        RECT now{};
        GetWindowRect(main, &now);
        return now.right == released.x + 2 && now.bottom == released.y + 2;
    };
    judge(L"corner-drag", dragged, released);

    journey.MoveTo(resting);
    PostMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    judge(L"maximise", [&] { return IsZoomed(main) != FALSE; }, resting);

    PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    judge(L"restore", [&] { return !IsZoomed(main) && !IsIconic(main); }, resting);

    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Journey::WaitUntil([&] { return IsIconic(main) != FALSE; })) << "the window was not minimised";
    Journey::Pause(1000);
    PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    judge(L"unminimise", [&] { return !IsIconic(main); }, resting);
    TellFigures(load, "", late);
}

// A person switches to drawing mode or playback mode and straight back to live mode: the bars of
// live mode show before the camera's second frame after its first.
TEST(BarRedrawJourney, EveryControlOfLiveModeIsDrawnBeforeTheCanvasShowsTwoMoreFramesAfterAQuickSwitchBack)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const std::map<std::wstring, HWND> modes = journey.Controls({L"Drawing mode", L"Playback Mode", L"Live Mode"});
    for (const auto& [toolTip, button] : modes) {
        ASSERT_NE(nullptr, button) << "no \"" << std::string(toolTip.begin(), toolTip.end()) << "\" button";
    }
    const POINT live = Journey::MiddleOf(modes.at(L"Live Mode"));
    const POINT resting = RestingPlace(journey);
    journey.MoveTo(resting);
    std::string wrong;
    DrawnBars drawn = BarsOnceDrawn(journey, resting, wrong);
    ASSERT_EQ("", wrong);
    // Live mode's bars show the record button disabled until the camera, opened again, has told
    // the bottom bar; that message waits for the switch's own work, while the camera's first
    // frames are already shown.
    const HWND record = journey.Controls({L"Record / Stop"}).at(L"Record / Stop");
    ASSERT_EQ(1u, drawn.controls.count(record)) << "no \"Record / Stop\" button";
    drawn.meanwhile[record] = Disabled(drawn.controls.at(record));
    const std::pair<const wchar_t*, const wchar_t*> switches[] = {{L"Drawing mode", L"back-from-drawing"},
                                                                   {L"Playback Mode", L"back-from-playback"}};
    // The button the pointer leaves for live mode's may show its look under the pointer as the
    // pointer leaves it: each is looked at with the pointer resting on it, in live mode.
    for (const auto& [away, name] : switches) {
        const HWND button = modes.at(away);
        journey.MoveTo(Journey::MiddleOf(button));
        Journey::Pause(1000);
        RECT place{};
        GetWindowRect(button, &place);
        const WindowLook look = LookOf(journey);
        journey.Keep(look.shot, std::wstring(name) + L"-hovered-before");
        drawn.meanwhile[button] = PartOf(look, InLook(look, place));
    }
    journey.MoveTo(resting);
    MachineLoad load;
    std::string late;
    for (const auto& [away, name] : switches) {
        // Back as soon as the canvas no longer shows the live picture: every frame after is of the
        // camera opened again. The pointer goes to live mode's button in one move, as a flick of
        // the hand: glided, it crosses the playback button, which under Wine is not always told
        // that the pointer left it.
        journey.ClickAt(Journey::MiddleOf(modes.at(away)));
        const Screenshot gone =
            journey.CanvasOnceIt([](const Screenshot& shot) { return !FrameShown(shot).has_value(); });
        ASSERT_FALSE(FrameShown(gone).has_value()) << "the live picture stays after the switch to " << name;
        journey.MoveTo(live, kFlickPixels);
        journey.ClickAt(live);
        const BarsBehind behind = BarsBehindTheCanvas(journey, drawn, name, [] { return true; }, live);
        EXPECT_EQ("", behind.never) << name;
        late += behind.late;
    }
    TellFigures(load, "", late);
}

// As a person counts: from the drag's release, the command of the caption's buttons, and the last
// click of a quick run of mode changes, the bars are drawn in their new place and the canvas shows
// the live picture laid out anew (or the board) before the live picture has shown more than two
// frames, at whatever pace the machine lets the stand-in camera make them.
TEST(BarRedrawJourney, TheBarsAndTheChosenCanvasShowWithinTwoFramesOfTheChangeAsAPersonMadeIt)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const HWND main = journey.Main();
    const POINT resting = RestingPlace(journey);
    journey.MoveTo(resting);
    std::string wrong;
    const DrawnBars drawn = BarsOnceDrawn(journey, resting, wrong);
    ASSERT_EQ("", wrong);
    // The live picture laid out for the pane as it is now.
    const auto liveLaidOut = [&](const Screenshot& pane) {
        return FrameAt(pane, FittedPicture(pane.Width(), pane.Height(), kPictureWidth, kPictureHeight)).has_value();
    };
    constexpr int kFramesAllowed = 2;

    RECT before{};
    GetWindowRect(main, &before);
    const POINT corner{before.right - 2, before.bottom - 2};
    const POINT released{corner.x + 120, corner.y + 90};
    const DWORD release = journey.Drag({corner, released});
    EXPECT_EQ("", SettleFromTheChange(journey, drawn, L"from-release", release, released, liveLaidOut, kFramesAllowed)
                      .wrong);

    journey.MoveTo(resting);
    for (const auto& [command, name] : {std::pair<WPARAM, const wchar_t*>{SC_MAXIMIZE, L"from-maximise"},
                                        std::pair<WPARAM, const wchar_t*>{SC_RESTORE, L"from-restore"}}) {
        const DWORD asked = GetTickCount();
        PostMessageW(main, WM_SYSCOMMAND, command, 0);
        EXPECT_EQ("", SettleFromTheChange(journey, drawn, name, asked, resting, liveLaidOut, kFramesAllowed).wrong);
    }
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Journey::WaitUntil([&] { return IsIconic(main) != FALSE; })) << "the window was not minimised";
    Journey::Pause(1000);
    const DWORD unminimised = GetTickCount();
    PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ("",
              SettleFromTheChange(journey, drawn, L"from-unminimise", unminimised, resting, liveLaidOut, kFramesAllowed)
                  .wrong);

    // Eight clicks, 260 ms apart, between the board and the live view, the last one on the live
    // view's button.
    const std::map<std::wstring, HWND> modes = journey.Controls({L"Drawing mode", L"Live Mode"});
    for (const auto& [toolTip, button] : modes) {
        ASSERT_NE(nullptr, button) << "no \"" << std::string(toolTip.begin(), toolTip.end()) << "\" button";
    }
    const POINT live = Journey::MiddleOf(modes.at(L"Live Mode"));
    DrawnBars liveBars = drawn;
    // The record button shows disabled until the camera, opened again, has told the bottom bar.
    const HWND record = journey.Controls({L"Record / Stop"}).at(L"Record / Stop");
    if (liveBars.controls.count(record) != 0) {
        liveBars.meanwhile[record] = Disabled(liveBars.controls.at(record));
    }
    DWORD lastClick = 0;
    for (int click = 0; click < 8; ++click) {
        const DWORD start = GetTickCount();
        journey.ClickAt(click % 2 == 0 ? Journey::MiddleOf(modes.at(L"Drawing mode")) : live);
        // The button goes up 60 ms before the click returns.
        lastClick = GetTickCount() - 60;
        const DWORD took = GetTickCount() - start;
        if (took < 260) {
            Sleep(260 - took);
        }
    }
    EXPECT_EQ("", SettleFromTheChange(journey, liveBars, L"from-mode-clicks", lastClick, live, liveLaidOut,
                                      kFramesAllowed)
                      .wrong);
}

} // namespace QuillmarkTest
