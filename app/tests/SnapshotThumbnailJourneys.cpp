// The copy of a snapshot that shows in the corner of the live picture for a moment.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

namespace {

// Of the copy, the part over the pane's black side right of the live picture (x, y, width,
// height), a few pixels in from its edges.
RECT StripBesideThePicture(const Journey& journey, const RECT& copy)
{
    const PicturePlace& picture = journey.LivePicture();
    const LONG pictureRight = static_cast<LONG>(picture.left + picture.width * picture.scale);
    const LONG left = std::max(copy.left, pictureRight) + 4;
    return RECT{left, copy.top + 4, copy.right - 4 - left, copy.bottom - copy.top - 8};
}

int ColouredIn(const Screenshot& shot, const RECT& strip)
{
    return CountPixels(shot, strip, [](uint32_t rgb) { return !Quillmark::Testing::ColorNear(rgb, 0x000000, 40); });
}

} // namespace

TEST(SnapshotThumbnailJourney, TheSnapshotsCopyShowsInTheCornerAndFadesAway)
{
    Journey journey;
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const RECT copy = SnapshotCopyPlace(journey.Preview(), journey.LivePicture());
    const RECT strip = StripBesideThePicture(journey, copy);
    ASSERT_GT(strip.right, 20) << "no black side beside the live picture to see the copy on";
    const int area = strip.right * strip.bottom;

    // A rectangle over the live picture where the copy will show (pink inside, the default fill).
    journey.Click(L"Rectangle");
    const POINT under{copy.left + 20, (copy.top + copy.bottom) / 2};
    journey.Drag({journey.OnCanvas(copy.left - 120, copy.top - 40), journey.OnCanvas(under.x + 20, copy.bottom - 10)});
    const auto pinkUnder = [&](const Screenshot& shot) {
        return Quillmark::Testing::ColorNear(shot.Pixel(under.x, under.y), 0xFFB6C1, 40);
    };
    const Screenshot drawn = journey.CanvasOnceIt(pinkUnder, 5000);
    journey.Keep(drawn, L"drawn");
    ASSERT_TRUE(pinkUnder(drawn)) << "the rectangle does not show";

    journey.Click(L"Snapshot with your drawing");
    const DWORD clicked = GetTickCount();
    const Screenshot shown =
        journey.CanvasOnceIt([&](const Screenshot& shot) { return ColouredIn(shot, strip) > area / 2; }, 15000);
    journey.Keep(shown, L"shown");
    ASSERT_GT(ColouredIn(shown, strip), area / 2) << "the copy did not show";
    EXPECT_FALSE(pinkUnder(shown)) << "the copy shows under the rectangle";

    // Shown for 50 ticks of 30 ms and faded over 25 more, from the end of the snapshot, which
    // comes after the click: gone, and no sooner than 2.25 s after the click.
    const Screenshot gone = journey.CanvasOnceIt(
        [&](const Screenshot& shot) { return ColouredIn(shot, strip) == 0 && pinkUnder(shot); }, 30000);
    const DWORD lasted = GetTickCount() - clicked;
    journey.Keep(gone, L"gone");
    EXPECT_EQ(0, ColouredIn(gone, strip)) << "the copy still showed " << lasted << " ms after the click";
    EXPECT_TRUE(pinkUnder(gone)) << "the rectangle does not show again where the copy was";
    EXPECT_GE(lasted, 2250u) << "the copy went before its time";
}

} // namespace QuillmarkTest
