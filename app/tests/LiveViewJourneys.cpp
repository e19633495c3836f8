// The live view's own controls as a person uses them on the stand-in camera's picture: the
// rotation slider and the flip buttons turn and mirror it, the brightness slider and the
// autofocus button work the camera, and freeze holds the picture still until it is released
// (a flip mirrors the frozen picture at once).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"
#include "capture/tests/fixtures/TestPicture.h"
#include "resources/Resource.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

int Level(uint32_t rgb)
{
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3;
}

// Where the marks of one row that stand out from the slider's background (the colour of its
// top right corner) show, from the left: the middle of each run of such pixels, weighed by how
// much each stands out, since the ticks' lines lie between pixels.
std::vector<int> MarksInRow(const Screenshot& shot, int y)
{
    const int background = Level(shot.Pixel(shot.Width() - 2, 2));
    std::vector<int> middles;
    double weight = 0.0;
    double moment = 0.0;
    for (int x = 0; x <= shot.Width(); ++x) {
        const int contrast = x < shot.Width() ? std::abs(Level(shot.Pixel(x, y)) - background) : 0;
        if (contrast > 10) {
            weight += contrast;
            moment += static_cast<double>(contrast) * x;
        } else if (weight > 0.0) {
            middles.push_back(static_cast<int>(std::lround(moment / weight)));
            weight = 0.0;
            moment = 0.0;
        }
    }
    return middles;
}

// A slider of the bottom bar as it shows: the tick marks in its upper half, right of its icon,
// and its pointer-shaped thumb over the track in its lower half.
class ShownSlider {
public:
    ShownSlider(HWND slider, size_t tickCount) : m_slider(slider), m_tickCount(tickCount) {}

    // The ticks' x in the slider's client area, from the left; fewer when they do not show.
    std::vector<int> Ticks() const
    {
        const Screenshot shot = Screenshot::OfClientArea(m_slider);
        std::vector<int> runs = MarksInRow(shot, shot.Height() / 3);
        if (runs.size() > m_tickCount) {
            runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(m_tickCount));
        }
        return runs;
    }

    // The tick the thumb points at, or -1 when it points at none. The thumb's tip is the
    // rightmost mark of the row just below the ticks, right of the icon.
    int PointedTick() const
    {
        const Screenshot shot = Screenshot::OfClientArea(m_slider);
        const std::vector<int> ticks = Ticks();
        const std::vector<int> marks = MarksInRow(shot, shot.Height() * 11 / 20);
        if (ticks.size() != m_tickCount || marks.empty()) {
            return -1;
        }
        for (size_t tick = 0; tick < ticks.size(); ++tick) {
            if (std::abs(ticks[tick] - marks.back()) <= 2) {
                return static_cast<int>(tick);
            }
        }
        return -1;
    }

    // Where a person takes the thumb at a tick, on the screen: on the thumb's upper part, near
    // the slider's middle line, where a release also puts the thumb at the point let go of
    // should a last move not have reached the slider.
    POINT AtTick(int tick) const
    {
        RECT client{};
        GetClientRect(m_slider, &client);
        POINT point{Ticks().at(static_cast<size_t>(tick)), client.bottom * 3 / 5};
        ClientToScreen(m_slider, &point);
        return point;
    }

    // What of the slider does not show as it should: all its ticks, and the thumb pointing at
    // the tick. A slider draws between two paints of the canvas, so it may show its new place a
    // little after the picture shows what it set. The slider is kept under the name.
    std::string WrongLook(const Journey& journey, int pointedTick, const std::wstring& what) const
    {
        Journey::WaitUntil([&] { return Ticks().size() == m_tickCount && PointedTick() == pointedTick; });
        journey.Keep(Screenshot::OfClientArea(m_slider), what);
        if (Ticks().size() != m_tickCount) {
            return std::to_string(Ticks().size()) + " of its " + std::to_string(m_tickCount) + " ticks show";
        }
        if (PointedTick() != pointedTick) {
            return "the thumb points at tick " + std::to_string(PointedTick()) + ", not " + std::to_string(pointedTick);
        }
        return "";
    }

private:
    HWND m_slider;
    size_t m_tickCount;
};

// Drags the slider's thumb from one tick to another, as a person moves a slider.
void DragThumb(Journey& journey, const ShownSlider& slider, int from, int to)
{
    journey.Drag({slider.AtTick(from), slider.AtTick(to)}, 30, 4);
}

// Leaves the pointer on the bottom bar right of its controls, where neither a tooltip nor the
// canvas's tool outline covers the picture.
void PointerAside(Journey& journey, HWND bottomBarControl)
{
    RECT bar{};
    GetWindowRect(GetParent(bottomBarControl), &bar);
    journey.MoveTo(POINT{bar.right - 20, (bar.top + bar.bottom) / 2});
}

// What of the upright picture does not show with every colour level shifted by the amount:
// each bar's colour across the picture's middle row.
std::string WrongInShiftedBars(const Screenshot& shot, const PicturePlace& place, int shift)
{
    using Quillmark::CaptureFixtures::BarColour;
    const auto shifted = [shift](uint8_t level) { return static_cast<uint32_t>(std::clamp(level + shift, 0, 255)); };
    std::string wrong;
    for (int bar = 0; bar < Quillmark::CaptureFixtures::kBarCount; ++bar) {
        const Quillmark::CaptureFixtures::Rgb colour = BarColour(bar);
        const uint32_t expected = (shifted(colour.r) << 16) | (shifted(colour.g) << 8) | shifted(colour.b);
        const int x = place.X((bar + 0.5f) * place.width / Quillmark::CaptureFixtures::kBarCount);
        const int y = place.Y(place.height / 2.0f);
        if (!Quillmark::Testing::ColorNear(expected, shot.Pixel(x, y), 24)) {
            wrong += "bar " + std::to_string(bar) + " is " + Quillmark::Testing::ColorText(shot.Pixel(x, y)) +
                     " instead of " + Quillmark::Testing::ColorText(expected) + "; ";
        }
    }
    return wrong;
}

// The tooltips of the controls that were not found, for the test's message.
std::string Missing(const std::map<std::wstring, HWND>& controls)
{
    std::string missing;
    for (const auto& [toolTip, control] : controls) {
        if (control == nullptr) {
            missing += std::string(toolTip.begin(), toolTip.end()) + "; ";
        }
    }
    return missing;
}

// Screenshots of the canvas until nothing is wrong in one or the time has passed; the last one
// is kept under the name, and what is wrong in it returned.
std::string WrongOnceItShows(const Journey& journey, const std::function<std::string(const Screenshot&)>& wrongIn,
                             const std::wstring& what)
{
    const Screenshot shot = journey.CanvasOnceIt([&](const Screenshot& s) { return wrongIn(s).empty(); });
    journey.Keep(shot, what);
    return wrongIn(shot);
}

// Whether the live picture runs on: the frame number it shows changes within the time.
bool PictureRunsOn(const Journey& journey, DWORD timeoutMilliseconds = 5000)
{
    const uint32_t first = ShownFrameNumber(journey.Canvas(), journey.LivePicture());
    return Journey::WaitUntil(
        [&] { return ShownFrameNumber(journey.Canvas(), journey.LivePicture()) != first; }, timeoutMilliseconds);
}

} // namespace

TEST(LiveViewJourney, TheRotateSliderTurnsThePictureAndTheFlipButtonsMirrorIt)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();
    const auto shows = [&](const PictureView& view, const std::wstring& what) {
        return WrongOnceItShows(journey, [&](const Screenshot& shot) { return WrongInPicture(shot, place, view); }, what);
    };
    std::map<std::wstring, HWND> controls = journey.Controls({L"Rotate", L"Flip horizontally", L"Flip vertically"});
    ASSERT_EQ("", Missing(controls));

    // The slider's five ticks are half turns and quarter turns either way, upright in the middle.
    const HWND rotate = controls[L"Rotate"];
    const ShownSlider slider(rotate, 5);
    ASSERT_EQ("", slider.WrongLook(journey, 2, L"rotate-slider"));

    // One tick to the right: a quarter turn clockwise, the first bar at the top and the frame
    // number down the right side. Then two ticks back: a quarter turn the other way.
    DragThumb(journey, slider, 2, 3);
    PointerAside(journey, rotate);
    EXPECT_EQ("", shows(kTurnedClockwise, L"turned-clockwise"));
    EXPECT_EQ("", slider.WrongLook(journey, 3, L"rotate-slider-turned"));
    DragThumb(journey, slider, 3, 1);
    PointerAside(journey, rotate);
    EXPECT_EQ("", shows(kTurnedAnticlockwise, L"turned-anticlockwise"));
    DragThumb(journey, slider, 1, 2);
    PointerAside(journey, rotate);
    EXPECT_EQ("", shows(kUpright, L"upright-again"));

    // Each flip button mirrors the picture while it is on.
    struct Flip {
        const wchar_t* button;
        PictureView mirrored;
        const wchar_t* name;
    };
    const Flip flips[] = {{L"Flip horizontally", kMirroredLeftToRight, L"mirrored-left-to-right"},
                          {L"Flip vertically", kMirroredTopToBottom, L"mirrored-top-to-bottom"}};
    for (const Flip& flip : flips) {
        const POINT button = Journey::MiddleOf(controls[flip.button]);
        journey.ClickAt(button);
        PointerAside(journey, rotate);
        EXPECT_EQ("", shows(flip.mirrored, flip.name));
        journey.ClickAt(button);
        PointerAside(journey, rotate);
        EXPECT_EQ("", shows(kUpright, std::wstring(L"un") + flip.name));
    }
    EXPECT_TRUE(PictureRunsOn(journey)) << "the picture stopped";
}

TEST(LiveViewJourney, BrightnessAndFocusWorkTheCameraAndFreezeHoldsThePicture)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();

    // The camera's brightness is at the middle of its range: so is the slider. Its ends brighten
    // and darken the picture by a quarter of the full scale (the stand-in's whole range moves
    // its levels by half the full scale).
    std::map<std::wstring, HWND> controls =
        journey.Controls({L"Brightness", L"Auto focus", L"Freeze the live view", L"Flip horizontally"});
    ASSERT_EQ("", Missing(controls));
    const HWND brightness = controls[L"Brightness"];
    const ShownSlider slider(brightness, 7);
    ASSERT_EQ("", slider.WrongLook(journey, 3, L"brightness-slider"));
    const auto showsShifted = [&](int shift, const wchar_t* what) {
        return WrongOnceItShows(
            journey, [&](const Screenshot& shot) { return WrongInShiftedBars(shot, place, shift); }, what);
    };
    DragThumb(journey, slider, 3, 6);
    PointerAside(journey, brightness);
    EXPECT_EQ("", showsShifted(64, L"brighter"));
    DragThumb(journey, slider, 6, 0);
    PointerAside(journey, brightness);
    EXPECT_EQ("", showsShifted(-64, L"darker"));
    DragThumb(journey, slider, 0, 3);
    PointerAside(journey, brightness);
    EXPECT_EQ("", showsShifted(0, L"brightness-back"));
    EXPECT_EQ("", slider.WrongLook(journey, 3, L"brightness-slider-back"));

    // The camera focuses by itself: nothing on the screen changes but the running picture, and
    // no message comes up.
    journey.ClickAt(Journey::MiddleOf(controls[L"Auto focus"]));
    PointerAside(journey, brightness);
    EXPECT_TRUE(PictureRunsOn(journey)) << "the picture stopped after autofocus";
    EXPECT_EQ("", WrongInPicture(journey.Canvas(), place));
    EXPECT_TRUE(TopLevelWindowsOf(journey.Program().ProcessId(), L"#32770").empty());

    // Frozen, the picture keeps the frame it showed while the camera runs on; released, it
    // follows the camera again.
    const POINT freeze = Journey::MiddleOf(controls[L"Freeze the live view"]);
    journey.ClickAt(freeze);
    PointerAside(journey, brightness);
    Journey::Pause(500);
    const Screenshot frozen = journey.Canvas();
    journey.Keep(frozen, L"frozen");
    EXPECT_EQ("", WrongInPicture(frozen, place));
    const uint32_t frozenNumber = ShownFrameNumber(frozen, place);
    EXPECT_FALSE(Journey::WaitUntil([&] { return ShownFrameNumber(journey.Canvas(), place) != frozenNumber; }, 2000))
        << "the frozen picture changed";
    // A flip shows on the frozen picture at once; flipped back, it is the same frame as before.
    const POINT flip = Journey::MiddleOf(controls[L"Flip horizontally"]);
    journey.ClickAt(flip);
    PointerAside(journey, brightness);
    EXPECT_EQ("", WrongOnceItShows(
                      journey, [&](const Screenshot& shot) { return WrongInPicture(shot, place, kMirroredLeftToRight); },
                      L"frozen-mirrored"));
    journey.ClickAt(flip);
    PointerAside(journey, brightness);
    EXPECT_EQ("", WrongOnceItShows(
                      journey, [&](const Screenshot& shot) { return WrongInPicture(shot, place, kUpright); },
                      L"frozen-upright-again"));
    EXPECT_EQ(frozenNumber, ShownFrameNumber(journey.Canvas(), place)) << "the frozen picture changed";
    journey.ClickAt(freeze);
    PointerAside(journey, brightness);
    const Screenshot released = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return ShownFrameNumber(shot, place) != frozenNumber; }, 30000);
    journey.Keep(released, L"released");
    // The camera ran on meanwhile: the picture comes back dozens of frames later.
    EXPECT_GT(static_cast<uint16_t>(ShownFrameNumber(released, place) - frozenNumber), 20)
        << "the picture stayed frozen";
    EXPECT_EQ("", WrongInPicture(released, place));
    EXPECT_TRUE(PictureRunsOn(journey)) << "the picture did not run on after the release";
}

// The power-line frequency is chosen in the settings dialog's Flicker list: the camera takes it
// with its picture running on, and the dialog shows the choice when it is opened again.
TEST(LiveViewJourney, TheFlickerChosenInTheSettingsStaysChosenAndThePictureRunsOn)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const auto openSettings = [&]() -> HWND {
        journey.Click(L"Setting");
        return journey.WaitForWindow(L"#32770");
    };
    // What the closed list shows: its chosen entry.
    const auto shown = [](HWND list) {
        const LRESULT entry = SendMessageW(list, CB_GETCURSEL, 0, 0);
        wchar_t text[64] = {};
        if (entry < 0 || SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(entry), 0) >= 64) {
            return std::wstring();
        }
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
        return std::wstring(text);
    };

    HWND dialog = openSettings();
    ASSERT_NE(nullptr, dialog) << "no settings dialog";
    HWND flicker = GetDlgItem(dialog, IDC_FLICKER);
    ASSERT_NE(nullptr, flicker);
    // "Disable", "50Hz", "60Hz": a click on the list's arrow opens it, a click on an entry other
    // than the one shown chooses it.
    const int entry = shown(flicker) == L"60Hz" ? 1 : 2;
    const std::wstring chosen = entry == 1 ? L"50Hz" : L"60Hz";
    RECT box{};
    GetWindowRect(flicker, &box);
    journey.ClickAt(POINT{box.right - 8, (box.top + box.bottom) / 2});
    const HWND dropped = journey.WaitForWindow(L"ComboLBox");
    ASSERT_NE(nullptr, dropped) << "the Flicker list does not open";
    journey.Keep(journey.ScreenOf(dropped), L"flicker-list");
    const LRESULT row = SendMessageW(dropped, LB_GETITEMHEIGHT, 0, 0);
    RECT list{};
    GetWindowRect(dropped, &list);
    journey.ClickAt(POINT{(list.left + list.right) / 2, list.top + 1 + static_cast<LONG>(row) * entry + static_cast<LONG>(row) / 2});
    EXPECT_TRUE(Journey::WaitUntil([&] { return shown(flicker) == chosen; }, 30000)) << "the list shows another entry";
    journey.Keep(journey.ScreenOf(dialog), L"flicker-chosen");
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_TRUE(Journey::WaitUntil([&] { return !IsWindow(dialog); }, 30000)) << "the settings dialog stays";
    EXPECT_TRUE(PictureRunsOn(journey)) << "the picture stopped with the new flicker";
    EXPECT_EQ("", WrongInPicture(journey.Canvas(), journey.LivePicture()));

    dialog = openSettings();
    ASSERT_NE(nullptr, dialog) << "no settings dialog the second time";
    flicker = GetDlgItem(dialog, IDC_FLICKER);
    journey.Keep(journey.ScreenOf(dialog), L"flicker-again");
    EXPECT_EQ(chosen, shown(flicker)) << "the dialog forgot the flicker chosen";
    journey.ClickAt(Journey::MiddleOf(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_TRUE(Journey::WaitUntil([&] { return !IsWindow(dialog); }, 30000));
}

} // namespace QuillmarkTest
