#include <gtest/gtest.h>

#include "canvas/CanvasLayout.h"

namespace QuillmarkTest {

namespace CanvasLayout = Quillmark::CanvasLayout;

void ExpectRect(const RECT& expected, const RECT& actual)
{
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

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
    EXPECT_FLOAT_EQ(2.0f, CanvasLayout::DrawingScale(D2D1::SizeU(1920, 1080), 1000, 540));
    EXPECT_FLOAT_EQ(1.0f, CanvasLayout::DrawingScale(D2D1::SizeU(0, 0), 640, 480));
    EXPECT_FLOAT_EQ(0.5f, CanvasLayout::SourceRatio(D2D1::SizeU(960, 600), D2D1::SizeU(1920, 1080)));
    EXPECT_FLOAT_EQ(1.0f, CanvasLayout::SourceRatio(D2D1::SizeU(0, 600), D2D1::SizeU(1920, 1080)));
}

TEST(CanvasLayoutTest, ReducedDrawingSizeStepsDown)
{
    struct Case {
        D2D1_SIZE_U drawing;
        D2D1_SIZE_U expected;
    };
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
    const D2D1_RECT_F video = CanvasLayout::VideoRect(D2D1::SizeF(640, 480), D2D1::SizeU(1920, 1080), 3.0f);
    EXPECT_FLOAT_EQ(0.0f, video.left);
    EXPECT_FLOAT_EQ(60.0f, video.top);
    EXPECT_FLOAT_EQ(640.0f, video.right);
    EXPECT_FLOAT_EQ(420.0f, video.bottom);
    const D2D1_RECT_F thumbnail =
        CanvasLayout::SnapshotThumbnailRect(D2D1::SizeF(640, 480), D2D1::SizeU(1920, 1080), 3.0f);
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
    auto view = [](BOOL flipH, BOOL flipV, BOOL sourceV, float rotation, float zoom) {
        CanvasLayout::ViewState state;
        state.flipHorizontal = flipH;
        state.flipVertical = flipV;
        state.sourceFlipVertical = sourceV;
        state.rotation = rotation;
        state.zoom = zoom;
        return state;
    };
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
        ExpectPoint(c.expected, D2D1::Matrix3x2F::ReinterpretBaseType(&transform)->TransformPoint(c.point));
    }
    // The current transform comes first.
    const D2D1_MATRIX_3X2_F moved =
        CanvasLayout::ViewTransform(D2D1::Matrix3x2F::Translation(10, 0), view(0, 0, 0, 0, 2), centre);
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

} // namespace QuillmarkTest
