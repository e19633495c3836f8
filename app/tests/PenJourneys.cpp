// The pen at a hand's speed, as a person sees it: the eraser clears what it sweeps over.
#include <iostream>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// The half width of the eraser's square as it shows under the pointer at the point of the pane:
// half the run of white pixels across it; 0 when none shows.
int EraserHalfWidthAt(const Screenshot& shot, POINT at)
{
    const auto white = [&](int x) { return Quillmark::Testing::ColorNear(shot.Pixel(x, at.y), 0xFFFFFF, 30); };
    if (!white(at.x)) {
        return 0;
    }
    int left = at.x;
    while (left > 0 && white(left - 1)) {
        --left;
    }
    int right = at.x;
    while (right + 1 < shot.Width() && white(right + 1)) {
        ++right;
    }
    return (right - left + 1) / 2;
}

} // namespace

// The eraser swept across a filled rectangle on the live view, at a hand's speed: no stripe of
// the rectangle is left where it went, and the rest of the rectangle stays. The eraser is made
// thin, so that squares where the pointer was seen alone leave stripes between them.
TEST(EraserJourney, ASweepAcrossAFilledRectangleLeavesNoStripeOfIt)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace& place = journey.LivePicture();
    // Over the green bar, where the eraser's white square shows.
    const POINT hover{place.X(place.width * 3.5f / 8.0f), place.Y(place.height * 0.5f)};
    journey.Click(L"Eraser");
    const HWND slider = journey.Control(L"Width");
    ASSERT_NE(nullptr, slider) << "no width slider";
    RECT track{};
    GetClientRect(slider, &track);
    POINT thin{track.right * 3 / 8, track.bottom / 2};
    ClientToScreen(slider, &thin);
    journey.ClickAt(thin);
    journey.MoveTo(journey.OnCanvas(hover));
    const Screenshot hovered =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return EraserHalfWidthAt(shot, hover) > 0; });
    journey.Keep(hovered, L"thin-eraser");
    const int half = EraserHalfWidthAt(hovered, hover);
    std::cout << "[figures] eraser half width " << half << std::endl;
    ASSERT_TRUE(half >= 3 && half <= 5) << "the eraser is " << half << " units either way, not thin";

    RECT pane{};
    GetClientRect(journey.Preview(), &pane);
    const RECT shape{pane.right * 3 / 10, pane.bottom * 3 / 10, pane.right * 6 / 10, pane.bottom * 7 / 10};
    journey.Click(L"Rectangle");
    journey.Drag({journey.OnCanvas(shape.left, shape.top), journey.OnCanvas(shape.right, shape.bottom)});
    const POINT middle{(shape.left + shape.right) / 2, (shape.top + shape.bottom) / 2};
    ASSERT_TRUE(IsFill(journey.CanvasOnceIt([&](const Screenshot& shot) {
                                   return IsFill(shot.Pixel(middle.x, middle.y));
                               }).Pixel(middle.x, middle.y)))
        << "the rectangle does not show";

    // Across the rectangle and beyond both its sides, then off the canvas, where the eraser's
    // square does not follow.
    journey.Click(L"Eraser");
    journey.Drag({journey.OnCanvas(shape.left - 40, middle.y), journey.OnCanvas(shape.right + 40, middle.y)}, 25, 12);
    journey.MoveTo(Journey::MiddleOf(journey.Control(L"Eraser")));
    const RECT swept{shape.left - 10, middle.y - (half - 1), shape.right - shape.left + 20, 2 * half - 1};
    const auto partOfShape = [](uint32_t rgb) { return IsFill(rgb) || IsInk(rgb); };
    const Screenshot shot =
        journey.CanvasOnceIt([&](const Screenshot& s) { return CountPixels(s, swept, partOfShape) == 0; }, 10000);
    journey.Keep(shot, L"swept");
    EXPECT_EQ(0, CountPixels(shot, swept, partOfShape)) << "pixels of the rectangle left along the sweep";
    // The rest of the rectangle stays, above and below the sweep, and nothing of it shows beyond.
    for (const POINT kept : {POINT{middle.x, middle.y - half - 8}, POINT{middle.x, middle.y + half + 8},
                             POINT{shape.left + 20, shape.top + 20}, POINT{shape.right - 20, shape.bottom - 20}}) {
        EXPECT_TRUE(Covered(shot, kept, 3, IsFill)) << "the rectangle's inside is gone at " << PointText(kept);
    }
    // Below the number strip, whose grey edges come near the fill's pink.
    const LONG belowStrip = place.Y(24);
    const RECT whole{0, belowStrip, pane.right, pane.bottom - belowStrip};
    const RECT drawn{shape.left - 10, shape.top - 10, shape.right - shape.left + 20, shape.bottom - shape.top + 20};
    EXPECT_EQ(CountPixels(shot, whole, IsFill), CountPixels(shot, drawn, IsFill)) << "fill outside the rectangle";
}

} // namespace QuillmarkTest
