/*
 * Checks the geometry behind drawing and hit testing with figures small enough to work out by
 * hand. The tests cover resize handles, freehand curves, arrows, grown polygons and eraser paths,
 * then whether a point lies on or in a stroke, rectangle or ellipse, and last the way back through
 * a transform. The functions are called with plain values and share no state, so the tests can run
 * in any order. Degenerate input, such as repeated points, zero radii or a matrix without an
 * inverse, is tested beside the ordinary cases.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/ShapeMath.h"

namespace QuillmarkTest {

namespace ShapeMath = Quillmark::ShapeMath;

// Compares with a tolerance of a few float steps, not an absolute distance. A failure is reported
// at the lines in here, so callers that loop set a SCOPED_TRACE to tell which case it was.
void ExpectPoint(D2D1_POINT_2F expected, D2D1_POINT_2F actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
}

void ExpectRect(const D2D1_RECT_F& expected, const D2D1_RECT_F& actual)
{
    EXPECT_FLOAT_EQ(expected.left, actual.left);
    EXPECT_FLOAT_EQ(expected.top, actual.top);
    EXPECT_FLOAT_EQ(expected.right, actual.right);
    EXPECT_FLOAT_EQ(expected.bottom, actual.bottom);
}

TEST(ShapeMathTest, HandlesLieWholePixelsFromTheFirstPoint)
{
    struct Case {
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
        D2D1_POINT_2F expected[8];
    };
    // The handles go round the rectangle from the first point, corners and side middles in turn.
    // Distances are cut to whole pixels and halved as integers: 15.9 - 10.5 = 5.4 becomes 5, and
    // its half becomes 2, hence 12.5. Going left, -9 is halved to -4, towards zero, which puts the
    // middle at 96.
    const Case cases[] = {
        // Truncation: the far handles are 5 and 10 pixels away, not at the last point.
        {{10.5f, 20.0f}, {15.9f, 30.0f},
         {{10.5f, 20}, {12.5f, 20}, {15.5f, 20}, {15.5f, 25}, {15.5f, 30}, {12.5f, 30}, {10.5f, 30}, {10.5f, 25}}},
        // Dragged up and left: numbering still starts at the first point.
        {{100, 100}, {91, 80},
         {{100, 100}, {96, 100}, {91, 100}, {91, 90}, {91, 80}, {96, 80}, {100, 80}, {100, 90}}},
        {{5, 5}, {5, 5}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        const auto handles = ShapeMath::HandlePoints(c.first, c.last);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(testing::Message() << "handle " << i << " of (" << c.first.x << ", " << c.first.y << ")");
            ExpectPoint(c.expected[i], handles[i]);
        }
    }
}

TEST(ShapeMathTest, FreehandControlsFollowTheNeighbouringChords)
{
    const std::vector<D2D1_POINT_2F> points = {{0, 0}, {10, 0}, {20, 10}, {30, 10}};
    // The index names the end of the segment, so 2 means the piece from points[1] to points[2].
    // The points on either side of it are needed too, as they give the curve its direction at each
    // end.
    const ShapeMath::BezierControls controls = ShapeMath::FreehandControls(points, 2);
    // Segment (10,0)-(20,10): a quarter of its length along the chords (0,0)-(20,10) and
    // (10,0)-(30,10).
    const float quarter = 0.25f * std::sqrt(200.0f);
    // Both chords run 20 across and 10 down, so one length serves for both. A quarter of the
    // segment is about 3.54, which puts the control points near (13.16, 1.58) and (16.84, 8.42).
    const float chord = std::sqrt(500.0f);
    ExpectPoint({10 + 20 * quarter / chord, 10 * quarter / chord}, controls.first);
    ExpectPoint({20 - 20 * quarter / chord, 10 - 10 * quarter / chord}, controls.second);
}

TEST(ShapeMathTest, RepeatedFreehandPointsGiveNoNaN)
{
    struct Case {
        const char* name;
        std::vector<D2D1_POINT_2F> points;
        D2D1_POINT_2F first;
        D2D1_POINT_2F second;
    };
    // In the first case the chords have a length but the segment has none, so a quarter of it
    // moves the controls nowhere. In the second the chords are 0 long as well, and scaling by them
    // would give 0 / 0.
    const Case cases[] = {
        // A segment of length 0 puts both control points on its ends.
        {"zero-length segment", {{0, 0}, {5, 5}, {5, 5}, {9, 1}}, {5, 5}, {5, 5}},
        // Both chords of length 0: nothing is divided by 0.
        {"zero-length chords", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {5, 5}, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapeMath::BezierControls controls = ShapeMath::FreehandControls(c.points, 2);
        EXPECT_FALSE(std::isnan(controls.first.x) || std::isnan(controls.first.y));
        EXPECT_FALSE(std::isnan(controls.second.x) || std::isnan(controls.second.y));
        ExpectPoint(c.first, controls.first);
        ExpectPoint(c.second, controls.second);
    }
}

TEST(ShapeMathTest, ArrowHeadIsARightAngledTriangleBehindTheTip)
{
    // Head length 6 on a shaft of 20 along x.
    const ShapeMath::ArrowOutline arrow = ShapeMath::MakeArrow({0, 0}, {20, 0}, 6.0f);
    ExpectPoint({14, 0}, arrow.base);
    // The outline runs from the tail along one side to the tip at index 3 and back along the other
    // side, mirrored. The head reaches 6 back and 6 out to each side, which makes the angle at the
    // tip a right one; the shaft is a third of that, 2 to each side.
    const D2D1_POINT_2F expected[7] = {{0, 2}, {14, 2}, {14, 6}, {20, 0}, {14, -6}, {14, -2}, {0, -2}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ExpectPoint(expected[i], arrow.figure[i]);
    }
}

TEST(ShapeMathTest, ArrowShorterThanItsHeadHasItsBaseAtTheTail)
{
    // A head of 6 on a length of 4 would put the base at -2, behind the tail, so the base stops at
    // the tail while the tip stays where it was given.
    const ShapeMath::ArrowOutline arrow = ShapeMath::MakeArrow({0, 0}, {4, 0}, 6.0f);
    ExpectPoint({0, 0}, arrow.base);
    ExpectPoint({4, 0}, arrow.figure[3]);
}

TEST(ShapeMathTest, OutsetPolygonGrowsEverySideWithMitredCorners)
{
    struct Case {
        const char* name;
        std::vector<D2D1_POINT_2F> polygon;
        std::vector<D2D1_POINT_2F> grown;
    };
    // Every polygon is grown by 1. The direction its points run in must not matter, or one of the
    // two squares would shrink. At the inner corner of the L both sides move outwards, so (10, 10)
    // goes to (11, 11). Repeated points are dropped, because a side of length 0 has no direction,
    // but a point on a straight side is kept and moves with it. A polygon that is just a line
    // comes back ungrown, without its repeated point.
    const Case cases[] = {
        {"a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}},
        {"the square the other way round",
         {{0, 10}, {10, 10}, {10, 0}, {0, 0}},
         {{-1, 11}, {11, 11}, {11, -1}, {-1, -1}}},
        {"an L, its inner corner grown into it",
         {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}},
         {{-1, -1}, {21, -1}, {21, 11}, {11, 11}, {11, 21}, {-1, 21}}},
        {"points repeated, the first at the end too",
         {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}},
         {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}},
        {"a point on a straight side", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{-1, -1}, {5, -1}, {11, -1}, {11, 11}, {-1, 11}}},
        {"a line has no sides", {{0, 0}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<D2D1_POINT_2F> grown = ShapeMath::OutsetPolygon(c.polygon, 1.0f);
        // The sizes have to match before the loop, which uses one index for both lists.
        ASSERT_EQ(c.grown.size(), grown.size());
        for (size_t i = 0; i < grown.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(c.grown[i].x, grown[i].x, 1e-4f);
            EXPECT_NEAR(c.grown[i].y, grown[i].y, 1e-4f);
        }
    }
}

TEST(ShapeMathTest, OutsetPolygonBevelsACornerThatNearlyTurnsBack)
{
    // The corner at (100, 1) turns back within 2 degrees: its mitre would reach far beyond ten
    // times the distance, so it is cut off square to each side.
    const std::vector<D2D1_POINT_2F> grown = ShapeMath::OutsetPolygon({{0, 0}, {100, 1}, {0, 2}}, 1.0f);
    // The two blunt corners give one point each and the sharp one gives two, its cuts at indices 1
    // and 2. Each cut lies exactly the outset distance from the corner it replaces.
    ASSERT_EQ(4u, grown.size());
    for (const D2D1_POINT_2F& cut : {grown[1], grown[2]}) {
        EXPECT_NEAR(1.0f, std::hypot(cut.x - 100.0f, cut.y - 1.0f), 1e-4f);
    }
}

TEST(ShapeMathTest, ArrowGrownByHalfItsOutlineReachesPastItsTipAlongTheShaft)
{
    const ShapeMath::ArrowOutline arrow = ShapeMath::MakeArrow({0, 0}, {20, 0}, 6.0f);
    // Growing by 0.5 gives the outer edge of an outline 1 wide centred on the arrow. No corner
    // here is sharp enough to be cut, so the seven points keep their indices.
    const std::vector<D2D1_POINT_2F> grown =
        ShapeMath::OutsetPolygon({arrow.figure.begin(), arrow.figure.end()}, 0.5f);
    ASSERT_EQ(7u, grown.size());
    // The right-angled tip moves half a diagonal out; the shaft's side half a unit off it.
    ExpectPoint({20.0f + 0.5f * std::sqrt(2.0f), 0.0f}, grown[3]);
    EXPECT_NEAR(2.5f, grown[0].y, 1e-4f);
    EXPECT_NEAR(-2.5f, grown[6].y, 1e-4f);
}

TEST(ShapeMathTest, SegmentStrokeCoversHalfItsWidthAndStopsAtTheEnds)
{
    const D2D1_POINT_2F a{10, 10};
    const D2D1_POINT_2F b{110, 10};
    struct Case {
        D2D1_POINT_2F point;
        bool inside;
    };
    // A stroke 16 wide reaches 8 to each side of y = 10, from 2 to 18. The ends are flat: (9, 10)
    // and (111, 10) lie just 1 past them and are outside, while (110, 14), on the end line itself,
    // is inside.
    const Case cases[] = {{{60, 10}, true},  {{60, 17.9f}, true}, {{60, 18.1f}, false}, {{60, 2.1f}, true},
                          {{9, 10}, false},  {{111, 10}, false},  {{110, 14}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(c.inside, ShapeMath::SegmentStrokeContains(a, b, 16.0f, c.point));
    }
}

// The squares of an eraser of half width 6 hold every point within 6 of its path, whichever
// way the path goes and however far apart its points are, and keep every point as a square.
TEST(ShapeMathTest, EraserSquaresHoldEveryPointWithinTheHalfWidthOfThePath)
{
    constexpr float kHalf = 6.0f;
    struct Case {
        const char* name;
        std::vector<D2D1_POINT_2F> points;
    };
    const Case cases[] = {
        {"one position", {{50, 50}}},
        {"across", {{10, 50}, {90, 50}}},
        {"down", {{50, 10}, {50, 90}}},
        {"diagonal", {{10, 10}, {90, 90}}},
        {"steep", {{40, 5}, {55, 95}}},
        {"shallow", {{5, 40}, {95, 52}}},
        {"zig-zag with a step back", {{10, 10}, {40, 80}, {70, 10}, {60, 33}, {90, 85}}},
    };
    // Distance to the nearest segment: the point is projected onto each one and the result clamped
    // to 0..1, so that beyond an end the end itself counts. The division needs consecutive
    // positions that differ; a path of one position skips the loop and uses the distance to that
    // point.
    const auto distanceToPath = [](const std::vector<D2D1_POINT_2F>& path, D2D1_POINT_2F p) {
        float distance = std::hypot(p.x - path.front().x, p.y - path.front().y);
        for (size_t i = 1; i < path.size(); ++i) {
            const D2D1_POINT_2F a = path[i - 1];
            const D2D1_POINT_2F b = path[i];
            const float dx = b.x - a.x;
            const float dy = b.y - a.y;
            const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            distance = std::min(distance, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
        return distance;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<D2D1_POINT_2F> squares = ShapeMath::EraserSquares(c.points, kHalf);
        size_t kept = 0;
        for (size_t i = 0; i < squares.size(); ++i) {
            // Squares may be filled in between the positions, so this steps on to the next
            // position when a square matches it. Positions that are missing or out of order leave
            // the count short.
            if (kept < c.points.size() && ShapeMath::SamePoint(squares[i], c.points[kept])) {
                ++kept;
            }
            if (i > 0) {
                const float apart = std::hypot(squares[i].x - squares[i - 1].x, squares[i].y - squares[i - 1].y);
                // At most 4.5 for a half width of 6. On a 45-degree path a point 6 off to the side
                // is about 4.24 away in x and in y, so a square holds it just from centres within
                // about 2.49 along the path either way. A spacing above 4.97 would therefore leave
                // gaps.
                EXPECT_LE(apart, 0.75f * kHalf + 1e-4f);
            }
        }
        EXPECT_EQ(c.points.size(), kept) << "the positions themselves, in order";
        int unheld = 0;
        // The paths stay between 5 and 95, so this grid covers them with more than the half width
        // to spare. Steps of 0.25 are exact in a float and do not drift.
        for (float y = -10; y <= 110; y += 0.25f) {
            for (float x = -10; x <= 110; x += 0.25f) {
                const D2D1_POINT_2F p{x, y};
                if (distanceToPath(c.points, p) > kHalf) {
                    continue;
                }
                // Counted rather than expected one by one, so a gap gives one failure with its
                // size instead of thousands.
                unheld += std::none_of(squares.begin(), squares.end(), [&](D2D1_POINT_2F square) {
                    return std::fabs(p.x - square.x) <= kHalf && std::fabs(p.y - square.y) <= kHalf;
                }) ? 1 : 0;
            }
        }
        EXPECT_EQ(0, unheld) << "points within the half width that no square holds";
    }
}

TEST(ShapeMathTest, RectangleStrokeHasMitredCornersAndAHollowInside)
{
    // Given corner to corner up and left; the stroke is 4 wide.
    const D2D1_RECT_F rect = D2D1::RectF(40, 30, 10, 10);
    struct Case {
        D2D1_POINT_2F point;
        bool onStroke;
        bool inRectangle;
    };
    // The stroke lies 2 to each side of the edges: from 8 to 42 across and 8 to 32 down, around a
    // hollow from 12 to 38 and 12 to 28. The point (8.5, 8.5) is about 2.12 from the corner (10,
    // 10), so a rounded corner would miss it and a mitred one holds it. The edge itself, as at
    // (10, 20), belongs to the rectangle.
    const Case cases[] = {{{10, 20}, true, true},   {{8.1f, 20}, true, false}, {{7.9f, 20}, false, false},
                          {{25, 20}, false, true},  {{8.5f, 8.5f}, true, false}, {{41.9f, 31.9f}, true, false},
                          {{12.5f, 20}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(c.onStroke, ShapeMath::RectangleStrokeContains(rect, 4.0f, c.point));
        EXPECT_EQ(c.inRectangle, ShapeMath::RectangleContains(rect, c.point));
    }
}

TEST(ShapeMathTest, RectangleFrameIsTheOutlinesOuterRectangleLessItsInner)
{
    const ShapeMath::RectangleFrame frame = ShapeMath::FrameOf(D2D1::RectF(40, 30, 10, 10), 4.0f);
    ExpectRect(D2D1::RectF(8, 8, 42, 32), frame.outer);
    ExpectRect(D2D1::RectF(12, 12, 38, 28), frame.inner);
    EXPECT_TRUE(frame.hollow);
    // Narrower than the outline: nothing is left open.
    EXPECT_FALSE(ShapeMath::FrameOf(D2D1::RectF(10, 10, 13, 40), 4.0f).hollow);
}

TEST(ShapeMathTest, EllipseContainsItsInsideOnly)
{
    const D2D1_ELLIPSE ellipse = D2D1::Ellipse(D2D1::Point2F(50, 50), 20, 10);
    EXPECT_TRUE(ShapeMath::EllipseContains(ellipse, {50, 50}));
    EXPECT_TRUE(ShapeMath::EllipseContains(ellipse, {69, 50}));
    EXPECT_FALSE(ShapeMath::EllipseContains(ellipse, {50, 61}));
    // Inside the box around the ellipse but outside its curve: (16 / 20)² + (8 / 10)² = 1.28,
    // which is more than 1.
    EXPECT_FALSE(ShapeMath::EllipseContains(ellipse, {66, 58}));
    // With a radius of 0 even the centre is not contained; the usual formula would divide by 0
    // here.
    EXPECT_FALSE(ShapeMath::EllipseContains(D2D1::Ellipse(D2D1::Point2F(50, 50), 20, 0), {50, 50}));
}

TEST(ShapeMathTest, PointsAreMappedBackThroughTheTransform)
{
    // Direct2D applies the left matrix first: (10, 10) is scaled to (20, 40) and then moved to
    // (30, 60), the point that is mapped back below.
    const D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Scale(2, 4) * D2D1::Matrix3x2F::Translation(10, 20);
    D2D1_POINT_2F local{};
    ASSERT_TRUE(ShapeMath::UntransformPoint(transform, {30, 60}, &local));
    ExpectPoint({10, 10}, local);
    // A scale of 0 flattens x, so the matrix has no inverse. The result has to be checked before
    // the output point is used.
    EXPECT_FALSE(ShapeMath::UntransformPoint(D2D1::Matrix3x2F::Scale(0, 1), {1, 1}, &local));
}

} // namespace QuillmarkTest
