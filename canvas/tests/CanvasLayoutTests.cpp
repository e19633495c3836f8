/*
 * Checks the canvas layout arithmetic with plain numbers: rectangles, sizes, points and transforms
 * go in, and nothing here needs a window, a render target or a device. Most tests walk a table of
 * cases whose expected values can be worked out by hand, so a changed rounding rule or order of
 * transforms shows up as a specific row. Two small helpers compare rectangles exactly and points
 * within a tolerance. The last test differs: it visits the target pixel by pixel and compares the
 * returned bands with its own rule for what lies inside.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/CanvasLayout.h"

namespace QuillmarkTest {

namespace CanvasLayout = Quillmark::CanvasLayout;

// Exact comparison, since the sides are whole pixels. The checks do not stop at the first
// mismatch, so one failure shows every side that is off.
void ExpectRect(const RECT& expected, const RECT& actual)
{
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

// The tolerance absorbs float error: the sine and cosine of a quarter turn do not come out as
// exactly 1 and 0, so a turned point lands a hair beside its whole-number place.
void ExpectPoint(D2D1_POINT_2F expected, D2D1_POINT_2F actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
}

TEST(CanvasLayoutTest, LetterboxKeepsTheSourceAspectCentred)
{
    struct Case {
        RECT source;
        RECT destination;
        RECT expected;
    };
    // First row: 720 / 480 = 1.5 makes the picture 960 wide, and the 320 left over is split into
    // 160 on either side. Third row: 100 wide at 16:9 is 56.25 high, cut to 56; of the 57
    // available one row is left, and half of it rounds down to 0, so the top stays at 20.
    const Case cases[] = {
        // 4:3 in 16:9: full height, centred across.
        {{0, 0, 640, 480}, {0, 0, 1280, 720}, {160, 0, 1120, 720}},
        // 16:9 in 4:3: full width, centred down.
        {{0, 0, 1920, 1080}, {0, 0, 640, 480}, {0, 60, 640, 420}},
        // An odd remainder goes below and right; the destination's origin is kept.
        {{0, 0, 16, 9}, {10, 20, 110, 77}, {10, 20, 110, 76}},
        // A source without area fills the destination.
        {{0, 0, 0, 1080}, {0, 0, 640, 480}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        ExpectRect(c.expected, CanvasLayout::LetterboxRect(c.source, c.destination));
    }
}

TEST(CanvasLayoutTest, DrawingSizeIsTheSourceCappedAtTheMaximumWidth)
{
    struct Case {
        D2D1_SIZE_U source;
        D2D1_SIZE_U expected;
    };
    // Only the width decides whether a source is reduced. 2560 x 1920 shrinks by 0.75 to 1920 x
    // 1440, which may exceed the 1080 passed as maximum height, and 1919 x 2000 is kept as it is.
    const Case cases[] = {
        {{3840, 2160}, {1920, 1080}},
        {{1280, 720}, {1280, 720}},
        {{1919, 2000}, {1919, 2000}},
        {{2560, 1920}, {1920, 1440}},
        // A source without height takes the maximum height.
        {{1920, 0}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        const D2D1_SIZE_U size = CanvasLayout::DrawingSizeFor(c.source, D2D1::SizeU(1920, 1080));
        EXPECT_EQ(c.expected.width, size.width) << c.source.width << " x " << c.source.height;
        EXPECT_EQ(c.expected.height, size.height) << c.source.width << " x " << c.source.height;
    }
}

TEST(CanvasLayoutTest, ScaleFitsTheWholeDrawingIntoTheWindow)
{
    EXPECT_FLOAT_EQ(2.0f, CanvasLayout::DrawingScale(D2D1::SizeU(1920, 1080), 960, 540));
    // The larger of the two ratios wins: 1920 / 1000 is 1.92 but 1080 / 540 is 2. With 1.92 the
    // drawing would be 562.5 units high and overflow the window's 540.
    EXPECT_FLOAT_EQ(2.0f, CanvasLayout::DrawingScale(D2D1::SizeU(1920, 1080), 1000, 540));
    // A drawing without a size gives the neutral scale 1 instead of 0, by which positions could
    // not be converted back.
    EXPECT_FLOAT_EQ(1.0f, CanvasLayout::DrawingScale(D2D1::SizeU(0, 0), 640, 480));
    // The ratio here is that of the widths, 960 / 1920; the heights would give about 0.56. A width
    // of 0 falls back to 1 in the check below.
    EXPECT_FLOAT_EQ(0.5f, CanvasLayout::SourceRatio(D2D1::SizeU(960, 600), D2D1::SizeU(1920, 1080)));
    EXPECT_FLOAT_EQ(1.0f, CanvasLayout::SourceRatio(D2D1::SizeU(0, 600), D2D1::SizeU(1920, 1080)));
}

TEST(CanvasLayoutTest, ReducedDrawingSizeStepsDown)
{
    struct Case {
        D2D1_SIZE_U drawing;
        D2D1_SIZE_U expected;
    };
    // The new width is the next step strictly below the old one, so 1280 goes to 1080 and not to
    // itself, while 1281 goes to 1280. The height follows the aspect and is cut, not rounded: 720
    // * 1080 / 1280 = 607.5 gives 607.
    const Case cases[] = {
        {{1920, 1080}, {1280, 720}}, {{1281, 720}, {1280, 719}}, {{1280, 720}, {1080, 607}},
        {{1080, 608}, {960, 540}},   {{960, 540}, {720, 405}},   {{720, 405}, {640, 360}},
        {{640, 360}, {320, 180}},    {{3840, 2160}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        const D2D1_SIZE_U size = CanvasLayout::ReducedDrawingSize(c.drawing);
        EXPECT_EQ(c.expected.width, size.width) << c.drawing.width;
        EXPECT_EQ(c.expected.height, size.height) << c.drawing.width;
    }
}

TEST(CanvasLayoutTest, VideoAndThumbnailRectanglesInTheWindow)
{
    // At 3 drawing pixels per window unit the drawing takes 640 x 360 units, and the 120 left of
    // the window's height is split into 60 above and 60 below.
    const D2D1_RECT_F video = CanvasLayout::VideoRect(D2D1::SizeF(640, 480), D2D1::SizeU(1920, 1080), 3.0f);
    EXPECT_FLOAT_EQ(0.0f, video.left);
    EXPECT_FLOAT_EQ(60.0f, video.top);
    EXPECT_FLOAT_EQ(640.0f, video.right);
    EXPECT_FLOAT_EQ(420.0f, video.bottom);
    const D2D1_RECT_F thumbnail =
        CanvasLayout::SnapshotThumbnailRect(D2D1::SizeF(640, 480), D2D1::SizeU(1920, 1080), 3.0f);
    // The thumbnail is 160 x 90 and keeps 20 units from the window's right and bottom edges, not
    // from the video's: its bottom at 460 lies below the video's at 420.
    EXPECT_FLOAT_EQ(460.0f, thumbnail.left);
    EXPECT_FLOAT_EQ(370.0f, thumbnail.top);
    EXPECT_FLOAT_EQ(620.0f, thumbnail.right);
    EXPECT_FLOAT_EQ(460.0f, thumbnail.bottom);
}

TEST(CanvasLayoutTest, ViewFlipsZoomsAndTurnsAboutTheCentre)
{
    const D2D1_POINT_2F centre = D2D1::Point2F(100, 50);
    struct Case {
        const char* name;
        CanvasLayout::ViewState view;
        D2D1_POINT_2F point;
        D2D1_POINT_2F expected;
    };
    // Zoom comes last and must be 1 for an unchanged view; 0 would collapse every point onto the
    // centre.
    auto view = [](BOOL flipH, BOOL flipV, BOOL sourceV, float rotation, float zoom) {
        CanvasLayout::ViewState state;
        state.flipHorizontal = flipH;
        state.flipVertical = flipV;
        state.sourceFlipVertical = sourceV;
        state.rotation = rotation;
        state.zoom = zoom;
        return state;
    };
    // Offsets from the centre (100, 50) make the rows easy to follow. In "flip then turn" (10, 0)
    // becomes (-10, 0) and then (0, -10), giving (100, 40); turning first would give (100, 60), so
    // this row fixes the order.
    const Case cases[] = {
        {"none", view(0, 0, 0, 0, 1), {110, 60}, {110, 60}},
        {"zoom 2", view(0, 0, 0, 0, 2), {110, 60}, {120, 70}},
        {"quarter turn clockwise", view(0, 0, 0, 90, 1), {110, 50}, {100, 60}},
        {"flip horizontal", view(1, 0, 0, 0, 1), {110, 60}, {90, 60}},
        // The source flip and the view flip cancel.
        {"both vertical flips", view(0, 1, 1, 0, 1), {110, 60}, {110, 60}},
        // Flipped first, turned last.
        {"flip then turn", view(1, 0, 0, 90, 1), {110, 50}, {100, 40}},
        {"zoom then turn", view(0, 0, 0, 90, 2), {110, 50}, {100, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_MATRIX_3X2_F transform = CanvasLayout::ViewTransform(D2D1::Matrix3x2F::Identity(), c.view, centre);
        // The transform comes back as the plain matrix struct; the cast views it as the helper
        // class, which has TransformPoint, without a copy.
        ExpectPoint(c.expected, D2D1::Matrix3x2F::ReinterpretBaseType(&transform)->TransformPoint(c.point));
    }
    // The current transform comes first.
    const D2D1_MATRIX_3X2_F moved =
        CanvasLayout::ViewTransform(D2D1::Matrix3x2F::Translation(10, 0), view(0, 0, 0, 0, 2), centre);
    // (100, 50) is moved to (110, 50), and the zoom then doubles its distance from the centre to
    // 20. Were the zoom first, the point would start on the centre, stay there and end at 110.
    ExpectPoint({120, 50}, D2D1::Matrix3x2F::ReinterpretBaseType(&moved)->TransformPoint({100, 50}));
}

TEST(CanvasLayoutTest, ImportedPictureIsSizedForTheReferenceWidthShrunkAndCentred)
{
    struct Case {
        D2D1_SIZE_U picture;
        UINT32 drawingWidth;
        D2D1_SIZE_F layer;
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
    };
    // The corners are in layer pixels. For 640 x 480 the margins are (1920 - 640) / 2 = 640 and
    // (1080 - 480) / 2 = 300; the last corner is the first plus the size.
    const Case cases[] = {
        {{3840, 2160}, 1280, {1280, 720}, {0, 0}, {1280, 720}},
        {{640, 480}, 1920, {1920, 1080}, {640, 300}, {1280, 780}},
        // Never enlarged.
        {{100, 50}, 1920, {1920, 1080}, {910, 515}, {1010, 565}},
        // Shrunk by the tighter side: 1000 x 3000 into 1920 x 1080 is 360 x 1080.
        {{1000, 3000}, 1920, {1920, 1080}, {780, 0}, {1140, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << " x " << c.picture.height);
        const CanvasLayout::Corners corners =
            CanvasLayout::ImportedPictureCorners(c.picture, c.drawingWidth, c.layer);
        ExpectPoint(c.first, corners.first);
        ExpectPoint(c.last, corners.last);
    }
}

// The window's bitmap of a frame holds what shows of it at the pixels it takes, and no more.
TEST(CanvasLayoutTest, ShownRegionIsWhatTheViewShowsAtThePixelsItTakes)
{
    struct Case {
        const char* name;
        D2D1_SIZE_U source;
        float zoom;
        float rotation;
        RECT region;
        D2D1_SIZE_U bitmap;
    };
    // At zoom 2 the view shows columns 480 to 1440, widened by a pixel to 479 and 1441. Those 962
    // columns at 900 / 1920 * 2 = 0.9375 need 901.9 pixels, hence 902. At zoom 8 the same sum
    // would enlarge 242 columns to about 908, so the bitmap stops at 242. The extra pixel never
    // reaches past the source, as the whole-frame row shows.
    const Case cases[] = {
        {"whole frame scaled down to the band", {1920, 1080}, 1.0f, 0.0f, {0, 0, 1920, 1080}, {900, 506}},
        {"zoom 2: the centre half and a pixel around it, at the band's pixels", {1920, 1080}, 2.0f, 0.0f,
         {479, 269, 1441, 811}, {902, 508}},
        {"a quarter turn: the band's height across, all of it down", {1920, 1080}, 1.0f, 90.0f,
         {419, 0, 1501, 1080}, {508, 506}},
        {"zoom 8: no more than the region's own pixels", {1920, 1080}, 8.0f, 0.0f, {839, 471, 1081, 609},
         {242, 138}},
        {"a source smaller than the band keeps its pixels", {640, 360}, 1.0f, 0.0f, {0, 0, 640, 360}, {640, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasLayout::ViewState view;
        view.zoom = c.zoom;
        view.rotation = c.rotation;
        // Flips show the same centred region.
        view.flipHorizontal = TRUE;
        const CanvasLayout::ShownRegion shown = CanvasLayout::ShownRegionOf(c.source, D2D1::SizeU(900, 506), view);
        ExpectRect(c.region, shown.source);
        EXPECT_EQ(c.bitmap.width, shown.bitmap.width);
        EXPECT_EQ(c.bitmap.height, shown.bitmap.height);
        // The place is the region as fractions of the source, so it does not depend on the
        // bitmap's size: 479 / 1920 is about 0.249. The cast keeps the division from being done in
        // integers.
        EXPECT_FLOAT_EQ(static_cast<float>(c.region.left) / c.source.width, shown.place.left);
        EXPECT_FLOAT_EQ(static_cast<float>(c.region.top) / c.source.height, shown.place.top);
        EXPECT_FLOAT_EQ(static_cast<float>(c.region.right) / c.source.width, shown.place.right);
        EXPECT_FLOAT_EQ(static_cast<float>(c.region.bottom) / c.source.height, shown.place.bottom);
    }
    // Nothing shows of a source or in a band without area.
    const CanvasLayout::ShownRegion none =
        CanvasLayout::ShownRegionOf(D2D1::SizeU(1920, 1080), D2D1::SizeU(0, 0), CanvasLayout::ViewState{});
    EXPECT_EQ(0u, none.bitmap.width);
}

// Whether a frame drawn through the view hides the whole video rectangle: 16:9 in a 16:9 one.
TEST(CanvasLayoutTest, FrameCoversTheVideoRectangleOnlyWhenTheViewKeepsItOverTheWhole)
{
    const D2D1_RECT_F video = D2D1::RectF(20, 10, 180, 100);
    // This is the middle of the video rectangle, so zooming and turning keep a full frame centred
    // over it.
    const D2D1_POINT_2F centre = D2D1::Point2F(100, 55);
    struct Case {
        const char* name;
        float rotation;
        float zoom;
        BOOL flip;
        D2D1_RECT_F drawn;
        bool covers;
    };
    // Half of 160 x 90 about the same centre; zoom 2 brings it back to exactly the video
    // rectangle, so touching edges count as covering.
    const D2D1_RECT_F middleHalf = D2D1::RectF(60, 32.5f, 140, 77.5f);
    // A quarter turn makes the frame 90 wide, too narrow for 160, and zoom 2 makes it 180. The
    // slanted frame at zoom 3 does reach past all four corners, yet the answer is false: only
    // turns that keep the edges parallel to the axes can count as covering.
    const Case cases[] = {
        {"as it is", 0, 1, 0, video, true},
        {"zoomed in", 0, 2, 0, video, true},
        {"the middle half zoomed in twice", 0, 2, 0, middleHalf, true},
        {"the middle half as it is", 0, 1, 0, middleHalf, false},
        {"zoomed out", 0, 0.5f, 0, video, false},
        // Rotation(180) has terms of about 1e-7 off the axes.
        {"half turn, flipped", 180, 1, 1, video, true},
        {"quarter turn of a wide frame", 90, 1, 0, video, false},
        {"quarter turn zoomed in far enough", 90, 2, 0, video, true},
        {"slanted", 30, 3, 0, video, false},
        {"a hair short of the right edge", 0, 1, 0, D2D1::RectF(20, 10, 179.9f, 100), false},
        {"within the tolerance", 0, 1, 0, D2D1::RectF(20.0005f, 10, 180, 100), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasLayout::ViewState view;
        view.rotation = c.rotation;
        view.zoom = c.zoom;
        view.flipHorizontal = c.flip;
        const D2D1_MATRIX_3X2_F transform = CanvasLayout::ViewTransform(D2D1::Matrix3x2F::Identity(), view, centre);
        EXPECT_EQ(c.covers, CanvasLayout::Covers(c.drawn, transform, video));
    }
}

// The bands around a rectangle hold each pixel that is not wholly inside it exactly once, and
// no other, whatever the DPI.
TEST(CanvasLayoutTest, PixelsAroundARectangleAreEveryPixelNotWhollyInsideItOnce)
{
    struct Case {
        const char* name;
        D2D1_SIZE_F target;
        float dpi;
        D2D1_RECT_F inner;
        size_t bands;
    };
    // With the left edge at 10.5, pixel 10 is only partly inside and belongs to a band. At 144 DPI
    // a pixel is 2/3 unit, so the top edge at 5 falls at row 7.5 and row 7 goes to a band. In the
    // row narrower than a pixel no pixel is wholly inside, so the bands together fill the target.
    const Case cases[] = {
        {"columns either side, edges between pixels", {200, 100}, 96, {10.5f, 0, 189.5f, 100}, 2},
        {"all four sides", {200, 100}, 96, {10, 5, 190, 95}, 4},
        {"at 144 DPI, rows on half pixels", {200, 100}, 144, {10, 5, 190, 95}, 4},
        {"filling the target", {200, 100}, 120, {0, 0, 200, 100}, 0},
        {"narrower than a pixel", {200, 100}, 96, {50.2f, 10, 50.8f, 90}, 4},
        {"outside the target", {200, 100}, 96, {300, 10, 400, 90}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<D2D1_RECT_F> bands =
            CanvasLayout::PixelsAround(c.target, D2D1::Point2F(c.dpi, c.dpi), c.inner);
        EXPECT_EQ(c.bands, bands.size());
        // Direct2D units are 1/96 inch, so at 144 DPI the 200 x 100 target has 300 x 150 pixels to
        // visit.
        const float unit = 96.0f / c.dpi;
        const int width = static_cast<int>(std::ceil(c.target.width / unit));
        const int height = static_cast<int>(std::ceil(c.target.height / unit));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A pixel in units, and whether its centre falls in a band, as an aliased clip takes it.
                const float left = x * unit;
                const float top = y * unit;
                const float centreX = left + unit / 2;
                const float centreY = top + unit / 2;
                // The slack matters where a pixel edge computed as x * unit lands just beside the
                // rectangle's edge through float rounding; without it such a pixel would wrongly
                // count as outside.
                const bool inside = left >= c.inner.left - 1e-3f && top >= c.inner.top - 1e-3f &&
                                    left + unit <= c.inner.right + 1e-3f && top + unit <= c.inner.bottom + 1e-3f;
                // Counted rather than flagged, so that two bands overlapping on a pixel fail just
                // as a gap does.
                int holding = 0;
                for (const D2D1_RECT_F& band : bands) {
                    holding += centreX > band.left && centreX < band.right && centreY > band.top && centreY < band.bottom;
                }
                // The first wrong pixel ends the whole test, which keeps a misplaced band from
                // reporting thousands of pixels.
                ASSERT_EQ(inside ? 0 : 1, holding) << x << "," << y;
            }
        }
    }
}

} // namespace QuillmarkTest
