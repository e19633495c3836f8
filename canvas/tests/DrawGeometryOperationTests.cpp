/*
 * Tests draw geometry shapes by building them through their COM interfaces, drawing them on a 160
 * x 120 in-memory surface and comparing the pixels read back. Most cases follow one path:
 * MakeShape creates and configures a shape and feeds it points, Render draws the given shapes in
 * order, and At reads single pixels. Other cases ask the shape itself, through its points,
 * handles, hit tests, cursor, held picture or log lines. RecordingSink stands apart from the
 * surface and notes the figures written for a freehand stroke. The surface belongs to the fixture,
 * so what a test leaves on the target ends with that test.
 */
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "canvas/CanvasCursor.h"
#include "canvas/DrawGeometryOperation.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeKind.h"
#include "canvas/ShapeMath.h"
#include "framework/ComBase.h"
#include "testing/TemporaryFolder.h"

namespace QuillmarkTest {

using namespace Quillmark;

// Pixels are compared as 0xAARRGGBB with alpha in the top byte, so opaque red is 0xFFFF0000 and an
// untouched pixel is 0.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
// The handles and the text frame have colours of their own, so a test can tell them from the red
// line and the green fill beneath them.
constexpr uint32_t kHandle = 0xFF8B0000;
constexpr uint32_t kTextFrame = 0xFFFFA500;

// Gives each test a fresh surface and the helpers that build, draw and sample shapes on it. The
// helpers report failures with EXPECT and carry on, because the fatal ASSERT macros of googletest
// work only in functions that return void.
class DrawGeometryOperationTest : public ComFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the surface lives entirely
        // within what the base provides.
        ComFixture::SetUp();
        m_surface = std::make_unique<WicSurface>(160, 120);
    }

    void TearDown() override
    {
        // The surface is released while the base fixture is still set up, in the reverse order of
        // SetUp.
        m_surface.reset();
        ComFixture::TearDown();
    }

    // A shape with red lines, green fill, stroke width 4 and scale 1, through the given points.
    ComPtr<IDrawGeometryOperation> MakeShape(int32_t kind, std::initializer_list<D2D1_POINT_2F> points,
                                             float strokeWidth = 4.0f, float scale = 1.0f)
    {
        ComPtr<IImageOperation> operation;
        EXPECT_EQ(S_OK, CreateDrawGeometryOperation(&operation));
        ComPtr<IDrawGeometryOperation> shape;
        EXPECT_EQ(S_OK, operation->QueryInterface(IID_PPV_ARGS(&shape)));
        // Kind, colours, scale and width go in before the first point, so every AddPoint already
        // works with the final settings.
        shape->SetKind(kind);
        shape->SetLineColor(D2D1::ColorF(0xFF0000, 1.0f));
        shape->SetFillColor(D2D1::ColorF(0x00FF00, 1.0f));
        shape->SetScale(scale);
        shape->SetStrokeWidth(strokeWidth);
        // An empty list is allowed and gives a configured shape without points. The picture and
        // font log tests use this to set something more before the first point arrives.
        for (const D2D1_POINT_2F& point : points) {
            EXPECT_EQ(S_OK, shape->AddPoint(Target(), point));
        }
        return shape;
    }

    ID2D1RenderTarget* Target() const { return m_surface->Target(); }

    // Draws the shapes in order on a transparent surface and reads it back.
    std::vector<uint32_t> Render(std::initializer_list<IDrawGeometryOperation*> shapes)
    {
        // Drawing has to lie between BeginDraw and EndDraw, and the pixels are read after EndDraw,
        // since Direct2D may hold back commands until then. EndDraw also returns errors from
        // earlier drawing calls, so its result is checked as well as that of Draw.
        Target()->BeginDraw();
        // Clearing to alpha 0 makes every pixel that no shape reaches read as 0. It also wipes the
        // previous Render, so a test may draw several times. Clear ignores the target's transform
        // and covers the whole surface.
        Target()->Clear(D2D1::ColorF(0, 0.0f));
        for (IDrawGeometryOperation* shape : shapes) {
            EXPECT_EQ(S_OK, shape->Draw(Target(), D2D1::RectF(), nullptr));
        }
        EXPECT_EQ(S_OK, Target()->EndDraw());
        return m_surface->Pixels();
    }

    uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const { return m_surface->Pixel(pixels, x, y); }

    std::vector<D2D1_POINT_2F> Points(IDrawGeometryOperation* shape)
    {
        // The list starts empty because GetPoints leaves it as it is for a shape without points.
        // Callers that use front or back therefore need a shape with at least one point.
        std::vector<D2D1_POINT_2F> points;
        EXPECT_EQ(S_OK, shape->GetPoints(&points));
        return points;
    }

    std::unique_ptr<WicSurface> m_surface;
};

TEST_F(DrawGeometryOperationTest, AnswersItsTwoInterfacesAndIUnknownAsTheFirst)
{
    ComPtr<IImageOperation> operation;
    ASSERT_EQ(S_OK, CreateDrawGeometryOperation(&operation));
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, operation->QueryInterface(IID_PPV_ARGS(&unknown)));
    // COM identity: asking any interface of an object for IUnknown must give the same pointer.
    // Here it must also be the IImageOperation pointer itself, seen as IUnknown.
    EXPECT_EQ(static_cast<IUnknown*>(operation.Get()), unknown.Get());
    ComPtr<IDrawGeometryOperation> shape;
    ASSERT_EQ(S_OK, operation->QueryInterface(IID_PPV_ARGS(&shape)));
    ComPtr<IImageOperation> back;
    ASSERT_EQ(S_OK, shape->QueryInterface(IID_PPV_ARGS(&back)));
    EXPECT_EQ(operation.Get(), back.Get());

    // The pointer starts out non-null, so the check below proves that a refused query sets it to
    // null.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, operation->QueryInterface(__uuidof(IInitializable), &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, operation->QueryInterface(__uuidof(IImageOperation), nullptr));
}

TEST_F(DrawGeometryOperationTest, RectangleIsFilledInsideWithItsLineOnTheEdge)
{
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {80, 60}});
    std::vector<uint32_t> pixels = Render({rectangle.Get()});
    EXPECT_EQ(kGreen, At(pixels, 50, 40));
    // The edge samples keep away from the handles, which are centred at x 20, 50, 80 and y 20, 40,
    // 60. (35, 20) is 15 from the nearest and (80, 50) is 10, so both show the plain line, which
    // reaches 2 pixels to either side of the edge.
    EXPECT_EQ(kRed, At(pixels, 35, 20));
    EXPECT_EQ(kRed, At(pixels, 80, 50));
    EXPECT_EQ(0u, At(pixels, 10, 10));
    EXPECT_EQ(0u, At(pixels, 90, 40));
    // A new shape is selected: its handles show at the corners and the edge middles.
    EXPECT_EQ(kHandle, At(pixels, 20, 20));
    EXPECT_EQ(kHandle, At(pixels, 50, 60));

    // With the selection off, the two pixels that showed handles show the line that lay under
    // them.
    rectangle->SetSelected(FALSE);
    pixels = Render({rectangle.Get()});
    EXPECT_EQ(kRed, At(pixels, 20, 20));
    EXPECT_EQ(kRed, At(pixels, 50, 60));
}

TEST_F(DrawGeometryOperationTest, EraserStrokeLeavesNothingUnderItAndShapesAfterItStay)
{
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {100, 100}});
    rectangle->SetSelected(FALSE);
    // Width 5 clears 5 pixels each way from a point: around (40, 60) that is 35 to 45 by 55 to 65.
    // So (36, 56) is cleared, while (40, 70) and (30, 60) keep the fill.
    ComPtr<IDrawGeometryOperation> eraser = MakeShape(ShapeKindEraser, {{40, 60}, {60, 60}, {80, 60}}, 5.0f);
    ComPtr<IDrawGeometryOperation> later = MakeShape(ShapeKindLine, {{60, 30}, {60, 90}}, 2.0f);
    later->SetSelected(FALSE);

    const std::vector<uint32_t> pixels = Render({rectangle.Get(), eraser.Get(), later.Get()});
    // Each point clears a square of side 2 x width around it.
    EXPECT_EQ(0, Alpha(At(pixels, 40, 60)));
    EXPECT_EQ(0, Alpha(At(pixels, 36, 56)));
    EXPECT_EQ(0, Alpha(At(pixels, 84, 64)));
    EXPECT_EQ(kGreen, At(pixels, 40, 70));
    EXPECT_EQ(kGreen, At(pixels, 30, 60));
    // (60, 60) lies in the erased stretch but is red again, because the line is drawn after the
    // eraser. The eraser acts on what is already on the target, so the order of the shapes
    // matters.
    EXPECT_EQ(kRed, At(pixels, 60, 60));
}

TEST_F(DrawGeometryOperationTest, EraserClearsTheWayBetweenPositionsFarApart)
{
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{10, 10}, {150, 110}});
    rectangle->SetSelected(FALSE);
    // Two positions 100 pixels apart, at a slant; the eraser reaches 5 pixels either way.
    ComPtr<IDrawGeometryOperation> eraser = MakeShape(ShapeKindEraser, {{25, 80}, {125, 40}}, 5.0f);
    const std::vector<uint32_t> pixels = Render({rectangle.Get(), eraser.Get()});
    // Across the way, 4 pixels to either side of it, and at its quarters.
    const float across = 4.0f / std::hypot(100.0f, 40.0f);
    // The way runs along (100, -40) and (40, 100) is perpendicular to it. Scaled to 4 pixels, the
    // step to the side is about (1.5, 3.7): halfway, at (75, 60), the samples are (76, 64), (75,
    // 60) and (74, 56).
    for (const float along : {0.25f, 0.5f, 0.75f}) {
        for (const float side : {-1.0f, 0.0f, 1.0f}) {
            const int x = static_cast<int>(std::lround(25 + 100 * along + side * 40 * across));
            const int y = static_cast<int>(std::lround(80 - 40 * along + side * 100 * across));
            EXPECT_EQ(0, Alpha(At(pixels, x, y))) << x << ", " << y;
        }
    }
    // Beyond the eraser's reach the rectangle stays.
    EXPECT_EQ(kGreen, At(pixels, 75, 75));
    // Both points lie 15 pixels above or below the middle (75, 60), which is about 13.9 measured
    // across the slanted way and well past the eraser's reach.
    EXPECT_EQ(kGreen, At(pixels, 75, 45));
}

TEST_F(DrawGeometryOperationTest, EraseAreaAndCutAreaClearTheirRectangle)
{
    for (int32_t kind : {ShapeKindEraseArea, ShapeKindCutArea}) {
        SCOPED_TRACE(kind);
        ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {100, 100}});
        rectangle->SetSelected(FALSE);
        // The area spans 30 to 60 by 30 to 50. The pixel at (45, 40) is inside it, while (45, 55)
        // and (65, 40) lie 5 pixels past its lower and right edges and must keep the fill.
        ComPtr<IDrawGeometryOperation> area = MakeShape(kind, {{30, 30}, {60, 50}});
        const std::vector<uint32_t> pixels = Render({rectangle.Get(), area.Get()});
        EXPECT_EQ(0u, At(pixels, 45, 40));
        EXPECT_EQ(kGreen, At(pixels, 45, 55));
        EXPECT_EQ(kGreen, At(pixels, 65, 40));
    }
}

TEST_F(DrawGeometryOperationTest, HandlePointsFollowTheFirstAndLastPoint)
{
    // The middle point (12, 25) is there to show that it has no say in the handles, which are
    // compared with those computed from the first and last point alone.
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{10.5f, 20}, {12, 25}, {15.9f, 30}});
    std::vector<D2D1_POINT_2F> handles;
    ASSERT_EQ(S_OK, rectangle->GetHandlePoints(&handles));
    const auto expected = ShapeMath::HandlePoints({10.5f, 20}, {15.9f, 30});
    ASSERT_EQ(8u, handles.size());
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(expected[i].x, handles[i].x);
        EXPECT_FLOAT_EQ(expected[i].y, handles[i].y);
    }
    // Handle 2 sits at 10.5 + 5 = 15.5 and not at the last point's 15.9: the fraction of the width
    // 5.4 is not carried into the handle.
    EXPECT_FLOAT_EQ(15.5f, handles[2].x);

    // A freehand stroke has no handles, and an empty shape leaves the caller's lists alone.
    ComPtr<IDrawGeometryOperation> stroke = MakeShape(ShapeKindFreehand, {{1, 1}, {5, 5}});
    // An entry put in beforehand reveals a cleared list as well as an appended one. Both calls
    // return S_OK although they write nothing, so success does not tell a caller that the list was
    // filled.
    std::vector<D2D1_POINT_2F> untouched = {{7, 7}};
    ASSERT_EQ(S_OK, stroke->GetHandlePoints(&untouched));
    ASSERT_EQ(1u, untouched.size());
    ComPtr<IDrawGeometryOperation> empty = MakeShape(ShapeKindRectangle, {});
    ASSERT_EQ(S_OK, empty->GetPoints(&untouched));
    ASSERT_EQ(1u, untouched.size());
    EXPECT_FLOAT_EQ(7.0f, untouched[0].x);
}

TEST_F(DrawGeometryOperationTest, GrabbedHandleMovesTheCornersOfTheTable)
{
    // The handles run clockwise from the first corner: 0 is the first point, 2 the upper right
    // corner, 4 the last point and 6 the lower left corner, with the edge middles between them.
    // Dragging handle 2 from (80, 20) by (5, 7) changes the first point's y to 27 and the last
    // point's x to 85, and leaves the other two coordinates alone.
    struct Case {
        int handle;
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
    };
    // Rectangle (20, 20) to (80, 60), each handle dragged by (5, 7).
    const Case cases[] = {
        {0, {25, 27}, {80, 60}}, {1, {20, 27}, {80, 60}}, {2, {20, 27}, {85, 60}}, {3, {20, 20}, {85, 60}},
        {4, {20, 20}, {85, 67}}, {5, {20, 20}, {80, 67}}, {6, {25, 20}, {80, 67}}, {7, {25, 20}, {80, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.handle);
        // Every case starts from a new rectangle, because MoveBy changes the points that the next
        // case would begin with.
        ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {80, 60}});
        std::vector<D2D1_POINT_2F> handles;
        rectangle->GetHandlePoints(&handles);
        // HitTest with TRUE grabs the part it finds, and the MoveBy after it acts on that part.
        // Without this call, MoveBy would not know which handle is meant.
        ASSERT_TRUE(rectangle->HitTest(Target(), handles[c.handle].x, handles[c.handle].y, TRUE));
        ASSERT_EQ(S_OK, rectangle->MoveBy(Target(), 5, 7));
        const std::vector<D2D1_POINT_2F> points = Points(rectangle.Get());
        EXPECT_FLOAT_EQ(c.first.x, points.front().x);
        EXPECT_FLOAT_EQ(c.first.y, points.front().y);
        EXPECT_FLOAT_EQ(c.last.x, points.back().x);
        EXPECT_FLOAT_EQ(c.last.y, points.back().y);
        // The handles follow the new corners.
        rectangle->GetHandlePoints(&handles);
        EXPECT_FLOAT_EQ(c.first.x, handles[0].x);
        EXPECT_FLOAT_EQ(c.first.y, handles[0].y);
    }
}

TEST_F(DrawGeometryOperationTest, GrabbedBodyMovesEveryPoint)
{
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {50, 30}, {80, 60}});
    // (45, 45) is inside the rectangle and clear of its handles, so the body is grabbed and the
    // whole shape moves. The middle point, which the outline does not use, has to move along.
    ASSERT_TRUE(rectangle->HitTest(Target(), 45, 45, TRUE));
    ASSERT_EQ(S_OK, rectangle->MoveBy(Target(), -5, 10));
    const std::vector<D2D1_POINT_2F> points = Points(rectangle.Get());
    ASSERT_EQ(3u, points.size());
    EXPECT_FLOAT_EQ(15, points[0].x);
    EXPECT_FLOAT_EQ(40, points[1].y);
    EXPECT_FLOAT_EQ(75, points[2].x);
    EXPECT_FLOAT_EQ(70, points[2].y);
    // Drawn at its new place.
    rectangle->SetSelected(FALSE);
    const std::vector<uint32_t> pixels = Render({rectangle.Get()});
    // The rectangle now spans 15 to 75 by 30 to 70. (20, 65) lies below the old lower edge at 60,
    // and (78, 25) belonged to the old place alone.
    EXPECT_EQ(kGreen, At(pixels, 20, 65));
    EXPECT_EQ(0u, At(pixels, 78, 25));
}

// A text box grows down to hold its lines, whichever way it was dragged.
TEST_F(DrawGeometryOperationTest, GrowingToAHeightMovesTheLowerCornerOnly)
{
    struct Case {
        const char* name;
        int32_t kind;
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
        float height;
        D2D1_POINT_2F grownFirst;
        D2D1_POINT_2F grownLast;
    };
    // From y 10, height 50 puts the lower edge at 60. In the second case the box was dragged
    // upwards, so the lower corner is the first point and that is the one to move. Height 20 is
    // less than the 30 already there, and the box does not shrink.
    const Case cases[] = {
        {"dragged down", ShapeKindText, {20, 10}, {80, 40}, 50, {20, 10}, {80, 60}},
        {"dragged up", ShapeKindText, {80, 40}, {20, 10}, 50, {80, 60}, {20, 10}},
        {"tall enough", ShapeKindText, {20, 10}, {80, 40}, 20, {20, 10}, {80, 40}},
        {"not rectangle-like", ShapeKindLine, {20, 10}, {80, 40}, 50, {20, 10}, {80, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDrawGeometryOperation> shape = MakeShape(c.kind, {c.first, c.last});
        ASSERT_EQ(S_OK, shape->GrowToHeight(Target(), c.height));
        const std::vector<D2D1_POINT_2F> points = Points(shape.Get());
        // Exact comparison is enough here, since these small whole numbers have exact float
        // values.
        EXPECT_EQ(c.grownFirst.x, points.front().x);
        EXPECT_EQ(c.grownFirst.y, points.front().y);
        EXPECT_EQ(c.grownLast.x, points.back().x);
        EXPECT_EQ(c.grownLast.y, points.back().y);
        std::vector<D2D1_POINT_2F> handles;
        ASSERT_EQ(S_OK, shape->GetHandlePoints(&handles));
        ASSERT_EQ(8u, handles.size());
        // Handle 4 goes with the last point, not with the lower corner: for the box dragged up it
        // stays at y 10 while the first point goes down to 60.
        EXPECT_EQ(c.grownLast.y, handles[4].y);
    }
}

TEST_F(DrawGeometryOperationTest, LineHandleMovesItsOwnPointOnly)
{
    ComPtr<IDrawGeometryOperation> line = MakeShape(ShapeKindLine, {{10, 10}, {30, 30}, {60, 60}});
    std::vector<D2D1_POINT_2F> before;
    line->GetHandlePoints(&before);
    // The grab lands on the last point, (60, 60), so the move changes that point alone to (63,
    // 64). The first and the middle point stay, unlike in a grab of the body.
    ASSERT_TRUE(line->HitTest(Target(), 60, 60, TRUE));
    ASSERT_EQ(S_OK, line->MoveBy(Target(), 3, 4));
    const std::vector<D2D1_POINT_2F> points = Points(line.Get());
    EXPECT_FLOAT_EQ(10, points[0].x);
    EXPECT_FLOAT_EQ(30, points[1].x);
    EXPECT_FLOAT_EQ(63, points[2].x);
    EXPECT_FLOAT_EQ(64, points[2].y);
    std::vector<D2D1_POINT_2F> after;
    line->GetHandlePoints(&after);
    // A line is dragged by its own points. The list from GetHandlePoints keeps its x through such
    // a drag, where a rectangle's list follows the new corners.
    EXPECT_FLOAT_EQ(before[4].x, after[4].x);
    // The line now ends at its new point.
    EXPECT_TRUE(line->HitTest(Target(), 62, 63, FALSE));
}

// Records the figures written into a geometry sink.
class RecordingSink : public ComBase<QiList<ID2D1GeometrySink, QiListNil>> {
public:
    // Fill mode and segment flags are dropped, as the record holds just the order and kind of the
    // segments.
    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) noexcept override {}
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) noexcept override {}
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F point, D2D1_FIGURE_BEGIN begin) noexcept override
    {
        segments += "begin";
        // Holds the state of the latest figure, so a second BeginFigure overwrites what the first
        // one set.
        hollow = begin == D2D1_FIGURE_BEGIN_HOLLOW;
        Note(point);
    }
    // Batches are passed on point by point, so the record reads the same whether the writer adds
    // its lines singly or all at once.
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F* points, UINT count) noexcept override
    {
        for (UINT i = 0; i < count; ++i) {
            AddLine(points[i]);
        }
    }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT count) noexcept override
    {
        for (UINT i = 0; i < count; ++i) {
            AddBezier(&beziers[i]);
        }
    }
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) noexcept override
    {
        segments += end == D2D1_FIGURE_END_OPEN ? " open" : " closed";
    }
    HRESULT STDMETHODCALLTYPE Close() noexcept override { return S_OK; }
    void STDMETHODCALLTYPE AddLine(D2D1_POINT_2F point) noexcept override
    {
        segments += " line";
        Note(point);
    }
    void STDMETHODCALLTYPE AddBezier(const D2D1_BEZIER_SEGMENT* bezier) noexcept override
    {
        segments += " bezier";
        Note(bezier->point1);
        Note(bezier->point2);
        Note(bezier->point3);
    }
    // Quadratic segments and arcs are named in the record but their points are not checked for
    // NaN. They appear in none of the expected strings, so using one fails the comparison.
    void STDMETHODCALLTYPE AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT*) noexcept override
    {
        segments += " quadratic";
    }
    void STDMETHODCALLTYPE AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT*, UINT) noexcept override
    {
        segments += " quadratic";
    }
    void STDMETHODCALLTYPE AddArc(const D2D1_ARC_SEGMENT*) noexcept override { segments += " arc"; }

    // The calls in order, as words separated by spaces, for example "begin line bezier line open".
    std::string segments;
    bool hollow = false;
    bool sawNaN = false;

private:
    // Once a NaN has been seen the flag stays set, whatever points follow.
    void Note(D2D1_POINT_2F point) { sawNaN = sawNaN || std::isnan(point.x) || std::isnan(point.y); }
};

TEST_F(DrawGeometryOperationTest, FreehandStrokeIsStraightAtItsEndsAndCurvedBetween)
{
    struct Case {
        std::vector<D2D1_POINT_2F> points;
        const char* segments;
    };
    // The first and the last segment are straight and each one between is a Bezier curve. Six
    // points make five segments: a line, three curves and a line. With two or three points there
    // is no segment in between, so no curve appears.
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, "begin line open"},
        {{{0, 0}, {10, 0}, {20, 5}}, "begin line line open"},
        {{{0, 0}, {10, 0}, {20, 5}, {30, 5}}, "begin line bezier line open"},
        {{{0, 0}, {10, 0}, {20, 5}, {30, 5}, {40, 0}, {50, 0}}, "begin line bezier bezier bezier line open"},
        // Repeated positions: segments and chords of length 0.
        {{{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}, "begin line bezier bezier line open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        ComPtr<RecordingSink> sink(new RecordingSink);
        ShapeGeometry::WriteFreehandFigure(sink.Get(), c.points);
        EXPECT_EQ(c.segments, sink->segments);
        EXPECT_TRUE(sink->hollow);
        // Scaling by a length of 0 could turn into 0 / 0, which is NaN, and the case of five equal
        // points would then show it here.
        EXPECT_FALSE(sink->sawNaN);
    }
}

TEST_F(DrawGeometryOperationTest, FreehandStrokeIsDrawnThroughItsPoints)
{
    ComPtr<IDrawGeometryOperation> stroke =
        MakeShape(ShapeKindFreehand, {{10, 50}, {40, 50}, {70, 50}, {70, 50}, {100, 50}, {130, 50}}, 6.0f);
    // The stroke needs no SetSelected(FALSE) before sampling, as a freehand stroke has no handles
    // that could cover it. The repeated point (70, 50) must leave no gap in the line.
    const std::vector<uint32_t> pixels = Render({stroke.Get()});
    for (int x : {12, 40, 70, 100, 128}) {
        EXPECT_EQ(kRed, At(pixels, x, 50)) << x;
    }
    EXPECT_EQ(0u, At(pixels, 70, 40));
}

TEST_F(DrawGeometryOperationTest, TranslucentFreehandStrokeHasOneOpacityAtEveryScaleOfItsTarget)
{
    // Half-opaque red, 6 pixels wide, crossing itself and turning back on its own line.
    ComPtr<IDrawGeometryOperation> stroke = MakeShape(
        ShapeKindFreehand, {{20, 20}, {60, 60}, {100, 100}, {100, 20}, {60, 60}, {20, 100}, {60, 100}, {20, 100}}, 6.0f);
    // Half-opaque ink laid once gives alpha 128. Laid twice it gives 0.5 + 0.5 x 0.5 = 0.75, about
    // 191, so overlapping parts stand out clearly from single ink.
    stroke->SetLineColor(D2D1::ColorF(0xFF0000, 0.5f));
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        // As a recording frame smaller than the drawing is rendered.
        Target()->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale));
        const std::vector<uint32_t> pixels = Render({stroke.Get()});
        // The target keeps its transform between draws, so it is put back as soon as the pixels
        // are read.
        Target()->SetTransform(D2D1::Matrix3x2F::Identity());
        // Turns a position in the drawing into a pixel of the surface: at scale 0.5 the corner
        // (100, 20) is looked up at (50, 10).
        const auto at = [&](float x, float y) {
            return At(pixels, static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // Where the stroke crosses itself, on its corners, where it turns back and on its straight
        // first segment: ink laid once.
        for (const D2D1_POINT_2F point : {D2D1::Point2F(60, 60), D2D1::Point2F(100, 100), D2D1::Point2F(100, 20),
                                          D2D1::Point2F(60, 100), D2D1::Point2F(20, 100), D2D1::Point2F(40, 40)}) {
            EXPECT_NEAR(128, Alpha(at(point.x, point.y)), 3) << point.x << ", " << point.y;
        }
        EXPECT_EQ(0, Alpha(at(60, 30)));
        int overInked = 0;
        for (const uint32_t pixel : pixels) {
            // 131 is the expected 128 plus the tolerance of 3. Antialiased edges have less alpha
            // than full ink and are not counted.
            overInked += Alpha(pixel) > 131 ? 1 : 0;
        }
        EXPECT_EQ(0, overInked) << "pixels with the ink laid more than once";
    }
}

TEST_F(DrawGeometryOperationTest, TranslucentShapesLayTheirInkOnceWhereTheirPartsMeet)
{
    struct Case {
        const char* name;
        int32_t kind;
        std::initializer_list<D2D1_POINT_2F> points;
        float width;
    };
    // Each case has parts that could overlap. The narrow rectangle is 6 wide with an outline of
    // 10, so its left side covers x 55 to 65 and its right side 61 to 71, sharing 61 to 65. The
    // short arrow is 6 long, less than a head of 1.5 x its width, 9.
    const Case cases[] = {
        {"a rectangle", ShapeKindRectangle, {{30, 30}, {130, 90}}, 10.0f},
        {"a rectangle dragged up and left", ShapeKindRectangle, {{130, 90}, {30, 30}}, 10.0f},
        {"a rectangle narrower than its outline", ShapeKindRectangle, {{60, 30}, {66, 90}}, 10.0f},
        {"an ellipse", ShapeKindEllipse, {{30, 30}, {130, 90}}, 10.0f},
        {"a line", ShapeKindLine, {{20, 100}, {140, 20}}, 10.0f},
        {"an arrow", ShapeKindArrow, {{20, 100}, {140, 20}}, 6.0f},
        {"an arrow shorter than its head", ShapeKindArrow, {{70, 60}, {76, 60}}, 6.0f},
        {"a freehand stroke crossing itself", ShapeKindFreehand, {{20, 20}, {140, 100}, {140, 20}, {20, 100}}, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half-opaque red ink and no fill, so that every pixel shows how often the ink was laid.
        ComPtr<IDrawGeometryOperation> shape = MakeShape(c.kind, c.points, c.width);
        shape->SetLineColor(D2D1::ColorF(0xFF0000, 0.5f));
        shape->SetFillColor(D2D1::ColorF(0x00FF00, 0.0f));
        // Handles have a colour of their own and would be counted as ink laid too often, so the
        // shape is deselected first.
        shape->SetSelected(FALSE);
        const std::vector<uint32_t> pixels = Render({shape.Get()});
        int inked = 0;
        int overInked = 0;
        for (const uint32_t pixel : pixels) {
            inked += Alpha(pixel) >= 125 && Alpha(pixel) <= 131 ? 1 : 0;
            overInked += Alpha(pixel) > 131 ? 1 : 0;
        }
        // Without a lower limit, a shape that draws nothing at all would pass the check for
        // doubled ink.
        EXPECT_GT(inked, 20);
        EXPECT_EQ(0, overInked) << "pixels with the ink laid more than once";
    }
}

TEST_F(DrawGeometryOperationTest, TranslucentRectangleShowsAtItsCornersWhatItsSidesShow)
{
    // Outline and fill both half opaque: the outline 10 wide lies once over the fill inside the
    // rectangle and once over nothing outside it, at the corners as along the sides.
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{30, 30}, {130, 90}}, 10.0f);
    rectangle->SetLineColor(D2D1::ColorF(0xFF0000, 0.5f));
    rectangle->SetFillColor(D2D1::ColorF(0x00FF00, 0.5f));
    rectangle->SetSelected(FALSE);
    const std::vector<uint32_t> pixels = Render({rectangle.Get()});
    // From the middle of the left side: the outline outside the rectangle and over the fill.
    const uint32_t outside = At(pixels, 27, 60);
    // The outline covers x 25 to 35 and the fill begins at 30, so pixel 27 shows ink over nothing
    // and pixel 32 ink over fill.
    const uint32_t overFill = At(pixels, 32, 60);
    EXPECT_NEAR(128, Alpha(outside), 3);
    // Half-opaque ink over a half-opaque fill: 0.5 + 0.5 x 0.5 = 0.75, and 0.75 x 255 is about
    // 191.
    EXPECT_NEAR(191, Alpha(overFill), 3);
    // Compares the four 8-bit channels one by one with a tolerance of 3, since a small difference
    // in a high channel would be a huge one between the whole 32-bit values.
    const auto alike = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3) {
                return false;
            }
        }
        return true;
    };
    // Collects the differing pixels, so that one failure message lists them together instead of
    // one message for each pixel.
    std::string differing;
    for (const int cornerX : {30, 130}) {
        for (const int cornerY : {30, 90}) {
            // Pixels of the outline about the corner, clear of the rectangle's edge.
            for (const int dx : {-4, -3, -2, 1, 2, 3}) {
                // Offsets -1 and 0 are left out, being the two pixels that touch the rectangle's
                // edge. The others stay within the outline, which reaches 5 pixels either way.
                for (const int dy : {-4, -3, -2, 1, 2, 3}) {
                    const int x = cornerX + dx;
                    const int y = cornerY + dy;
                    // Pixel x covers x to x + 1, so pixel 30 is already inside and pixel 130
                    // already outside. That is why the lower bounds are inclusive and the upper
                    // ones exclusive.
                    const bool inside = x >= 30 && x < 130 && y >= 30 && y < 90;
                    if (!alike(inside ? overFill : outside, At(pixels, x, y))) {
                        differing += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
                    }
                }
            }
        }
    }
    EXPECT_EQ("", differing) << "corner pixels that differ from the sides";
}

TEST_F(DrawGeometryOperationTest, ArrowHeadGrowsWithTheDrawnWidth)
{
    ComPtr<IDrawGeometryOperation> arrow = MakeShape(ShapeKindArrow, {{10, 60}, {110, 60}}, 2.0f);
    arrow->SetSelected(FALSE);
    std::vector<uint32_t> pixels = Render({arrow.Get()});
    EXPECT_EQ(kRed, At(pixels, 50, 60));
    EXPECT_EQ(0u, At(pixels, 96, 70));

    // Head length 1.5 x 10: at x = 96 the head reaches 14 pixels from the shaft.
    arrow->SetStrokeWidth(10.0f);
    pixels = Render({arrow.Get()});
    EXPECT_EQ(kRed, At(pixels, 96, 70));
    // At width 10 the shaft reaches 5 pixels to either side of y 60, so y 62 is on it and y 70 is
    // off it.
    EXPECT_EQ(kRed, At(pixels, 50, 62));
    EXPECT_EQ(0u, At(pixels, 50, 70));
}

TEST_F(DrawGeometryOperationTest, HitTestsFindEachShapeAndMissBesideIt)
{
    struct Case {
        const char* name;
        int32_t kind;
        D2D1_POINT_2F first;
        D2D1_POINT_2F last;
        D2D1_POINT_2F hit;
        D2D1_POINT_2F miss;
    };
    // Stroke width 2 at scale 1: a line or a text frame is grabbed within 6 of its centre line.
    const Case cases[] = {
        {"line", ShapeKindLine, {20, 20}, {120, 20}, {70, 25.5f}, {70, 26.5f}},
        {"rectangle", ShapeKindRectangle, {20, 20}, {100, 80}, {40, 30}, {40, 90}},
        {"rectangle dragged up-left", ShapeKindRectangle, {100, 80}, {20, 20}, {40, 30}, {110, 30}},
        {"ellipse", ShapeKindEllipse, {20, 20}, {100, 80}, {60, 75}, {30, 30}},
        {"text frame", ShapeKindText, {20, 20}, {100, 80}, {24, 50}, {60, 50}},
        {"arrow", ShapeKindArrow, {20, 50}, {120, 50}, {60, 50}, {60, 58}},
        {"selection", ShapeKindSelection, {20, 20}, {100, 80}, {40, 30}, {40, 90}},
    };
    // The misses are near ones. (30, 30) is inside the ellipse's box but outside the ellipse: with
    // centre (60, 50) and radii 40 and 30, (30 / 40)² + (20 / 30)² is about 1.007, just over 1.
    // The text box is missed at its centre, because it is found by its frame and not by its
    // inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDrawGeometryOperation> shape = MakeShape(c.kind, {c.first, c.last}, 2.0f);
        EXPECT_TRUE(shape->HitTest(Target(), c.hit.x, c.hit.y, FALSE));
        EXPECT_FALSE(shape->HitTest(Target(), c.miss.x, c.miss.y, FALSE));
    }
}

TEST_F(DrawGeometryOperationTest, HitTestSetsTheCursorAndFollowsTheTargetTransform)
{
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {60, 60}});
    // The last argument decides between the cursor for hovering and the one for grabbing. (40, 30)
    // is on the body, 10 pixels below the handle at the middle of the upper edge.
    ASSERT_TRUE(rectangle->HitTest(Target(), 40, 30, FALSE));
    // Compares cursor handles, so LoadCanvasCursor has to return the same handle each time it is
    // asked for the same cursor.
    EXPECT_EQ(LoadCanvasCursor(CanvasCursor::OverBody), GetCursor());
    ASSERT_TRUE(rectangle->HitTest(Target(), 40, 30, TRUE));
    EXPECT_EQ(LoadCanvasCursor(CanvasCursor::GrabBody), GetCursor());
    ASSERT_TRUE(rectangle->HitTest(Target(), 60, 60, FALSE));
    EXPECT_EQ(LoadCanvasCursor(CanvasCursor::OverHandle), GetCursor());

    // HitTest takes positions on the target after its transform. At scale 2 the rectangle appears
    // from 40 to 120, so (110, 110) stands for (55, 55) inside it and (20, 20) for (10, 10)
    // outside.
    Target()->SetTransform(D2D1::Matrix3x2F::Scale(2.0f, 2.0f));
    EXPECT_TRUE(rectangle->HitTest(Target(), 110, 110, FALSE));
    EXPECT_FALSE(rectangle->HitTest(Target(), 20, 20, FALSE));
    Target()->SetTransform(D2D1::Matrix3x2F::Identity());
}

TEST_F(DrawGeometryOperationTest, ShapeWithEqualEndsHasNoNewGeometryButKeepsItsHandles)
{
    ComPtr<IDrawGeometryOperation> click = MakeShape(ShapeKindRectangle, {{30, 30}, {30, 30}});
    EXPECT_FALSE(click->HitTest(Target(), 30, 30, TRUE));

    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {80, 60}});
    ASSERT_TRUE(rectangle->HitTest(Target(), 80, 60, TRUE));
    // Brings the last corner from (80, 60) to (20, 20), right onto the first one. The body can
    // then no longer be hit at (50, 40), but the grabbed handle is still found at its old place
    // (80, 60).
    ASSERT_EQ(S_OK, rectangle->MoveBy(Target(), -60, -40));
    EXPECT_FALSE(rectangle->HitTest(Target(), 50, 40, FALSE));
    EXPECT_TRUE(rectangle->HitTest(Target(), 80, 60, FALSE));
}

TEST_F(DrawGeometryOperationTest, RescaleDividesThePointsByTheSizeRatio)
{
    ComPtr<IDrawGeometryOperation> rectangle = MakeShape(ShapeKindRectangle, {{20, 20}, {80, 60}});
    // The second argument is the new scale and the last two are the ratios for x and y: (20, 20)
    // becomes (20 / 2, 20 / 4) = (10, 5) and (80, 60) becomes (40, 15).
    ASSERT_EQ(S_OK, rectangle->Rescale(Target(), 2.0f, 2.0f, 4.0f));
    const std::vector<D2D1_POINT_2F> points = Points(rectangle.Get());
    EXPECT_FLOAT_EQ(10, points[0].x);
    EXPECT_FLOAT_EQ(5, points[0].y);
    EXPECT_FLOAT_EQ(40, points[1].x);
    EXPECT_FLOAT_EQ(15, points[1].y);
    std::vector<D2D1_POINT_2F> handles;
    rectangle->GetHandlePoints(&handles);
    EXPECT_FLOAT_EQ(40, handles[4].x);
    float initial = 0.0f;
    rectangle->GetInitialScale(&initial);
    // The initial scale stays what SetScale gave the shape, and Rescale leaves it alone.
    EXPECT_FLOAT_EQ(1.0f, initial);

    // The same scale again changes nothing.
    ASSERT_EQ(S_OK, rectangle->Rescale(Target(), 2.0f, 2.0f, 4.0f));
    // Dividing a second time would have given 5. Repeating a call for a scale already reached must
    // not shrink the shape again.
    EXPECT_FLOAT_EQ(10, Points(rectangle.Get())[0].x);
}

TEST_F(DrawGeometryOperationTest, TextBoxDrawsItsFrameWhileSelectedAndItsTextInside)
{
    ComPtr<IDrawGeometryOperation> box = MakeShape(ShapeKindText, {{10, 10}, {150, 100}}, 2.0f);
    ASSERT_EQ(S_OK, box->SetFont(ArialFont(40.0f, DWRITE_FONT_WEIGHT_BOLD)));
    box->SetText(L"HH");
    std::vector<uint32_t> pixels = Render({box.Get()});
    EXPECT_EQ(kTextFrame, At(pixels, 10, 60));
    int inked = 0;
    // The scan starts 4 pixels inside the box, which runs from 10 to 150 by 10 to 100, and so
    // keeps off the frame. It counts fully red pixels and asks for a rough minimum, because the
    // exact number depends on how the glyphs are rendered.
    for (int y = 14; y < 96; ++y) {
        for (int x = 14; x < 146; ++x) {
            inked += At(pixels, x, y) == kRed ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 200);

    box->SetSelected(FALSE);
    pixels = Render({box.Get()});
    EXPECT_EQ(0u, At(pixels, 10, 60));
}

TEST_F(DrawGeometryOperationTest, OnCharEditsTheTextAsTyped)
{
    ComPtr<IDrawGeometryOperation> typed = MakeShape(ShapeKindText, {{10, 10}, {150, 100}}, 2.0f);
    ComPtr<IDrawGeometryOperation> expected = MakeShape(ShapeKindText, {{10, 10}, {150, 100}}, 2.0f);
    for (IDrawGeometryOperation* shape : {typed.Get(), expected.Get()}) {
        shape->SetFont(ArialFont(30.0f));
        shape->SetSelected(FALSE);
    }
    typed->OnChar(L'W', 2);
    typed->OnChar(L'x', 0);
    typed->OnChar(L'\t', 1);
    typed->OnChar(27, 1);
    typed->OnChar(L'M', 1);
    typed->OnChar(8, 1);
    typed->OnChar(L'I', 1);
    expected->SetText(L"WWI");
    // The typed text is checked through its picture: two boxes alike in place, font and colours
    // have to render the same pixels.
    EXPECT_EQ(Render({expected.Get()}), Render({typed.Get()}));

    ComPtr<IDrawGeometryOperation> empty = MakeShape(ShapeKindText, {{10, 10}, {150, 100}}, 2.0f);
    empty->SetFont(ArialFont(30.0f));
    empty->SetSelected(FALSE);
    const std::vector<uint32_t> blank = Render({empty.Get()});
    // Three backspaces on an empty text: the deletion has to stop at the start of the text,
    // whatever the repeat count.
    empty->OnChar(8, 3);
    EXPECT_EQ(blank, Render({empty.Get()}));
}

TEST_F(DrawGeometryOperationTest, FailedFontKeepsThePreviousFormat)
{
    ComPtr<IDrawGeometryOperation> box = MakeShape(ShapeKindText, {{10, 10}, {150, 100}}, 2.0f);
    box->SetSelected(FALSE);
    box->SetText(L"HH");
    ASSERT_EQ(S_OK, box->SetFont(ArialFont(30.0f)));
    const std::vector<uint32_t> before = Render({box.Get()});
    // Scale 0 makes SetFont fail. The scale is put back to 1 before drawing, so any change in the
    // picture could come only from the failed call.
    box->SetScale(0.0f);
    EXPECT_TRUE(FAILED(box->SetFont(ArialFont(30.0f))));
    box->SetScale(1.0f);
    EXPECT_EQ(before, Render({box.Get()}));
}

TEST_F(DrawGeometryOperationTest, TextBoxLogsItsFontSizeOnlyWhenItChanges)
{
    // Arial, and the program's default font, which Wine lacks, in the system's locale.
    FontFormat missing = ArialFont(12.0f);
    wcscpy_s(missing.family, L"Microsoft YaHei");
    GetSystemDefaultLocaleName(missing.locale, static_cast<int>(std::size(missing.locale)));
    for (const FontFormat& font : {ArialFont(12.0f), missing}) {
        SCOPED_TRACE(std::wstring(font.family).size());
        Testing::TemporaryFolder temp;
        // Sends the log into the temporary folder. Each font gets a new folder, so its log starts
        // without the lines of the one before, and the redirect ends before the folder is
        // destroyed, as locals go in reverse order.
        Testing::TemporaryFolderRedirect redirect(temp.Path());
        ComPtr<IDrawGeometryOperation> box = MakeShape(ShapeKindText, {}, 2.0f, 1.5f);
        ASSERT_EQ(S_OK, box->SetFont(font));
        // Every build of the box asks for its font again; the same font writes nothing.
        box->AddPoint(Target(), {10, 10});
        box->AddPoint(Target(), {60, 40});
        box->AddPoint(Target(), {80, 50});
        ASSERT_EQ(S_OK, box->MoveBy(Target(), 5, 5));
        Render({box.Get()});
        // A new scale is a new size.
        box->SetScale(2.0f);
        // After the change of scale both the new point and the SetFont below ask for the font, yet
        // a single line for the new size may appear.
        box->AddPoint(Target(), {90, 60});
        ASSERT_EQ(S_OK, box->SetFont(font));

        // 12 points at scale 1.5 on a 96 DPI desktop: 24 pixels; at scale 2: 32.
        const std::string log = Testing::ReadFileBytes(temp.Path() + L"\\QuillmarkSoftLog.txt");
        const std::string line = "DrawGeometryOperation:";
        std::vector<std::string> sizes;
        // Searching again from at + 1 steps past the match just found; from at itself the loop
        // would find the same line forever.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            const size_t end = log.find("\r\n", at);
            const std::string text = log.substr(at, end - at);
            // Keeps the text from "fontSize = " to the end of the line. A matching line without
            // that text makes substr throw, which also fails the test.
            sizes.push_back(text.substr(text.find("fontSize = ")));
        }
        EXPECT_EQ((std::vector<std::string>{"fontSize = 24.000000", "fontSize = 32.000000"}), sizes) << log;
    }
}

// A 4 x 4 picture of one colour in memory, premultiplied, as the canvas decodes picture files.
ComPtr<IWICBitmap> PictureOf(uint32_t color)
{
    ComPtr<IWICImagingFactory> wic;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
    std::vector<uint32_t> pixels(16, color);
    ComPtr<IWICBitmap> picture;
    // A row is 4 pixels of 4 bytes, 16, and the whole picture 4 rows, 64. WIC copies the pixels,
    // so the vector may go out of scope on return. The format is premultiplied, so a translucent
    // colour would have to be passed already multiplied by its alpha.
    EXPECT_EQ(S_OK, wic->CreateBitmapFromMemory(4, 4, GUID_WICPixelFormat32bppPBGRA, 16, 64,
                                                reinterpret_cast<BYTE*>(pixels.data()), &picture));
    return picture;
}

TEST_F(DrawGeometryOperationTest, ShapesDrawOnEveryTargetAndKeepTheirPictureThroughReleases)
{
    constexpr uint32_t kBlue = 0xFF0000FF;
    struct Case {
        int32_t kind;
        uint32_t inside;
    };
    const Case cases[] = {
        {ShapeKindRectangle, kGreen},
        {ShapeKindImportedImage, kBlue},
        {ShapeKindDuplicateImage, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Created without points, so the picture is in place before the first point is added.
        ComPtr<IDrawGeometryOperation> shape = MakeShape(c.kind, {});
        if (c.inside == kBlue) {
            // The temporary ComPtr is gone after this statement, so the shape must take its own
            // reference to the picture.
            shape->SetPicture(PictureOf(kBlue).Get());
        }
        shape->AddPoint(Target(), {20, 20});
        shape->AddPoint(Target(), {60, 60});
        shape->SetSelected(FALSE);

        // Drawn on one target, then on another, then on the first again: each draw makes what
        // it needs of its own target and leaves the other's alone.
        WicSurface other(160, 120);
        const auto drawOnOther = [&] {
            other.Target()->BeginDraw();
            other.Target()->Clear(D2D1::ColorF(0, 0.0f));
            EXPECT_EQ(S_OK, shape->Draw(other.Target(), D2D1::RectF(), nullptr));
            // Direct2D brushes and bitmaps belong to the target that made them. Using them on
            // another target is reported as an error by EndDraw, so this check catches resources
            // carried over from the first surface.
            EXPECT_EQ(S_OK, other.Target()->EndDraw());
            return other.Pixel(other.Pixels(), 40, 40);
        };
        EXPECT_EQ(c.inside, At(Render({shape.Get()}), 40, 40));
        EXPECT_EQ(c.inside, drawOnOther());
        EXPECT_EQ(c.inside, At(Render({shape.Get()}), 40, 40));

        // Letting go of the targets' resources keeps the geometry and the picture.
        ASSERT_EQ(S_OK, shape->ReleaseDeviceResources());
        // After a release Draw alone has to make the resources again. The second release below
        // takes the other way, with AttachRenderTarget called before drawing.
        EXPECT_EQ(c.inside, drawOnOther());
        ASSERT_EQ(S_OK, shape->ReleaseDeviceResources());
        ASSERT_EQ(S_OK, shape->AttachRenderTarget(Target()));
        EXPECT_EQ(c.inside, At(Render({shape.Get()}), 40, 40));
    }
}

TEST_F(DrawGeometryOperationTest, PictureIsHeldByTheShapeAndHandedOutWithAReference)
{
    ComPtr<IDrawGeometryOperation> imported = MakeShape(ShapeKindImportedImage, {});
    ComPtr<IWICBitmapSource> none;
    // A shape without a picture answers S_OK with a null pointer, so callers must test the pointer
    // and not just the result.
    ASSERT_EQ(S_OK, imported->GetPicture(&none));
    EXPECT_EQ(nullptr, none.Get());

    ComPtr<IWICBitmap> picture = PictureOf(0xFF0000FF);
    IWICBitmap* const given = picture.Get();
    imported->SetPicture(given);
    // Drops the test's own reference, leaving the shape to keep the picture alive. The raw pointer
    // is kept just to compare addresses.
    picture = nullptr;
    ComPtr<IWICBitmapSource> held;
    ASSERT_EQ(S_OK, imported->GetPicture(&held));
    EXPECT_EQ(static_cast<IWICBitmapSource*>(given), held.Get());
    imported->AddPoint(Target(), {20, 20});
    imported->AddPoint(Target(), {60, 60});
    imported->SetSelected(FALSE);
    EXPECT_EQ(0xFF0000FFu, At(Render({imported.Get()}), 40, 40));

    // A new picture replaces the bitmaps made of the old one.
    imported->SetPicture(PictureOf(kGreen).Get());
    // The shape has already been drawn with the blue picture, so a bitmap kept from that draw
    // would show up as blue here.
    EXPECT_EQ(kGreen, At(Render({imported.Get()}), 40, 40));
}

} // namespace QuillmarkTest
