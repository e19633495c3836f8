// Shapes drawn with the pointer as the window shows them while they are drawn and once they are
// finished: the layer brought up to date move by move looks as the layer rendered whole, in the
// middle of a stroke, after a camera frame and after a resize; a freehand stroke has round ends,
// one opacity all along and no ink away from its path, however it goes back on itself.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "canvas/ShapeMath.h"

namespace QuillmarkTest {

namespace {

// What the window showed differently from another screenshot: differences of at most the
// tolerance in every channel do not count.
struct Difference {
    int pixels = 0;
    std::string first;
};

// Where a freehand stroke through the points (drawing pixels) lies in a window of the size, as
// each pixel's distance to it; its segments are taken in short straight pieces.
class StrokePath {
public:
    StrokePath(const std::vector<D2D1_POINT_2F>& points, float scale, D2D1_POINT_2F origin, int width, int height)
        : m_width(width), m_distance(static_cast<size_t>(width) * height, kFar)
    {
        const auto window = [&](D2D1_POINT_2F p) { return D2D1::Point2F(p.x / scale + origin.x, p.y / scale + origin.y); };
        D2D1_POINT_2F from = window(points.front());
        Near(from, from);
        for (size_t i = 1; i < points.size(); ++i) {
            const ShapeMath::FreehandSegment segment = ShapeMath::FreehandSegmentTo(points, i);
            for (int step = 1; step <= kSteps; ++step) {
                const float t = static_cast<float>(step) / kSteps;
                const float u = 1.0f - t;
                const auto along = [&](float a, float b, float c, float d) {
                    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
                };
                const D2D1_POINT_2F to = window(D2D1::Point2F(
                    along(segment.start.x, segment.controls.first.x, segment.controls.second.x, segment.end.x),
                    along(segment.start.y, segment.controls.first.y, segment.controls.second.y, segment.end.y)));
                Near(from, to);
                from = to;
            }
        }
    }

    // From a pixel's centre to the nearest point of the path; kFar for a pixel far from it.
    float Distance(int x, int y) const { return m_distance[static_cast<size_t>(y) * m_width + x]; }

private:
    static constexpr int kSteps = 16;
    static constexpr float kFar = 1000.0f;
    // Farther than this from the path, pixels count as far.
    static constexpr int kReach = 16;

    // The pixels near the piece from a to b get their distance to it when that is nearer.
    void Near(D2D1_POINT_2F a, D2D1_POINT_2F b)
    {
        const int height = static_cast<int>(m_distance.size()) / m_width;
        const int left = std::max(0, static_cast<int>(std::min(a.x, b.x)) - kReach);
        const int right = std::min(m_width - 1, static_cast<int>(std::max(a.x, b.x)) + kReach);
        const int top = std::max(0, static_cast<int>(std::min(a.y, b.y)) - kReach);
        const int bottom = std::min(height - 1, static_cast<int>(std::max(a.y, b.y)) + kReach);
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = dx * dx + dy * dy;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                const float t = length > 0.0f ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
                float& nearest = m_distance[static_cast<size_t>(y) * m_width + x];
                nearest = std::min(nearest, std::hypot(px - (a.x + t * dx), py - (a.y + t * dy)));
            }
        }
    }

    int m_width;
    std::vector<float> m_distance;
};

int LargestChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift : {0, 8, 16}) {
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return largest;
}

std::string PixelText(int x, int y, uint32_t shown, uint32_t expected)
{
    std::ostringstream text;
    text << "(" << x << ", " << y << ") shows " << Testing::ColorText(shown) << " for " << Testing::ColorText(expected);
    return text.str();
}

// A stroke 10 units wide, 20 drawing pixels.
constexpr float kHalfWidth = 5.0f;
// How far into or out of the stroke its edge's antialiasing reaches, in window pixels.
constexpr float kEdge = 1.5f;

// The positions a hand passing through the corners gives, 16 drawing pixels apart, as the
// pointer reports them, in drawing pixels.
std::vector<D2D1_POINT_2F> Through(const std::vector<D2D1_POINT_2F>& corners)
{
    std::vector<D2D1_POINT_2F> points{corners.front()};
    for (size_t corner = 1; corner < corners.size(); ++corner) {
        const D2D1_POINT_2F from = corners[corner - 1];
        const D2D1_POINT_2F to = corners[corner];
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / 16.0f)));
        for (int step = 1; step <= steps; ++step) {
            const float t = static_cast<float>(step) / static_cast<float>(steps);
            points.push_back(D2D1::Point2F(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
    }
    return points;
}

// A zig-zag, a stretch that runs back over itself and on again, and a line back across the
// zig-zag, in drawing pixels of the 1280 x 720 band.
std::vector<D2D1_POINT_2F> Scribble()
{
    return Through({{200, 200}, {260, 330}, {320, 200}, {380, 330}, {440, 200}, {500, 330}, {560, 200},
                    {700, 300}, {620, 243}, {840, 400}, {240, 280}});
}

// A scribble back and forth along a line in 16-pixel steps, the way a hand rubs a spot, with
// jumps back over the last steps as a late pointer history gives them, in drawing pixels.
std::vector<D2D1_POINT_2F> BackAndForth()
{
    std::vector<D2D1_POINT_2F> points;
    const int steps[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 8, 9, 10, 8, 9, 10, 11};
    for (int step : steps) {
        points.push_back(D2D1::Point2F(300.0f + 16.0f * step, 250.0f + 12.0f * step));
    }
    const int across[] = {0, 1, 2, 1, 0, 1, 2, 3, 2, 3, 4};
    for (int step : across) {
        points.push_back(D2D1::Point2F(476.0f + 16.0f * step, 382.0f));
    }
    return points;
}

class DrawDeviceStrokeTest : public DrawDevicePointerTest {
protected:
    D2D1_POINT_2F InWindow(D2D1_POINT_2F drawing) const
    {
        const float scale = Probe::Scale(*m_canvas);
        const D2D1_RECT_F video = Probe::VideoRect(*m_canvas);
        return D2D1::Point2F(drawing.x / scale + video.left, drawing.y / scale + video.top);
    }

    void PressAt(D2D1_POINT_2F drawing)
    {
        const D2D1_POINT_2F at = InWindow(drawing);
        Press(at.x, at.y);
    }

    // Moves through the points from first up to, not including, last, one move each.
    void MoveThrough(const std::vector<D2D1_POINT_2F>& points, size_t first, size_t last)
    {
        for (size_t i = first; i < last; ++i) {
            const D2D1_POINT_2F at = InWindow(points[i]);
            Move(at.x, at.y);
            // The clock draws what came before it once a tick; some moves come alone, some
            // several to a tick.
            if (i % 3 == 0) {
                Testing::PumpMessagesFor(20);
            }
        }
    }

    // Where the stroke lies in the window: through the points it kept, the press twice.
    StrokePath PathOf(IImageOperation* stroke) const
    {
        const D2D1_RECT_F video = Probe::VideoRect(*m_canvas);
        RECT client{};
        GetClientRect(m_window->Handle(), &client);
        return StrokePath(ShapePoints(stroke), Probe::Scale(*m_canvas), D2D1::Point2F(video.left, video.top),
                          client.right, client.bottom);
    }

    // The layer rendered whole, as a repaint of the window draws it.
    Testing::Screenshot Whole()
    {
        m_canvas->Redraw();
        return Shot();
    }

    // Pixels that differ between what the moves left and the layer rendered whole by more than a
    // few levels, apart from those at the stroke's edge, where ink laid on ink is antialiased a
    // shade darker.
    static Difference Compare(const Testing::Screenshot& moved, const Testing::Screenshot& whole,
                              const StrokePath* path, float halfWidth)
    {
        Difference difference;
        for (int y = 0; y < moved.Height(); ++y) {
            for (int x = 0; x < moved.Width(); ++x) {
                if (LargestChannelDifference(moved.Pixel(x, y), whole.Pixel(x, y)) <= 8) {
                    continue;
                }
                if (path != nullptr && std::fabs(path->Distance(x, y) - halfWidth) <= kEdge) {
                    continue;
                }
                if (difference.pixels++ == 0) {
                    difference.first = PixelText(x, y, moved.Pixel(x, y), whole.Pixel(x, y));
                }
            }
        }
        return difference;
    }

    // Ink, what differs from the window without the stroke, farther from the path than the stroke's
    // half width and its antialiasing.
    static Difference StrayInk(const Testing::Screenshot& shot, const Testing::Screenshot& without, const StrokePath& path)
    {
        Difference stray;
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                if (LargestChannelDifference(shot.Pixel(x, y), without.Pixel(x, y)) <= 24 ||
                    path.Distance(x, y) <= kHalfWidth + kEdge) {
                    continue;
                }
                if (stray.pixels++ == 0) {
                    stray.first = PixelText(x, y, shot.Pixel(x, y), without.Pixel(x, y));
                }
            }
        }
        return stray;
    }

    // Pixels inside the stroke, clear of its edge, that do not show the ink as laid once on the
    // black page, and pixels anywhere with more ink than that. Wine draws each curve of the
    // stroke as a simpler curve a little off the exact one, so the inside is taken narrower.
    static Difference UnevenInk(const Testing::Screenshot& shot, const StrokePath& path, uint32_t ink)
    {
        Difference uneven;
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                const uint32_t shown = shot.Pixel(x, y);
                const bool inside = path.Distance(x, y) <= kHalfWidth - kEdge - 1.0f;
                const bool overInked = LargestChannelDifference(shown, 0) > LargestChannelDifference(ink, 0) + 8;
                if (!overInked && (!inside || LargestChannelDifference(shown, ink) <= 6)) {
                    continue;
                }
                if (uneven.pixels++ == 0) {
                    uneven.first = PixelText(x, y, shown, ink);
                }
            }
        }
        return uneven;
    }
};

void ExpectSame(const Difference& difference, const char* when)
{
    EXPECT_EQ(0, difference.pixels) << when << ": first " << difference.first;
}

TEST_F(DrawDeviceStrokeTest, AStrokeShownMoveByMoveLooksAsTheStrokeRenderedWhole)
{
    struct Case {
        const char* name;
        D2D1_COLOR_F ink;
        uint32_t once; // the ink laid once on the black page
    };
    const Case cases[] = {
        {"opaque", Rgb(kLine), kLine},
        {"translucent", D2D1::ColorF(kLine, 0.5f), 0x000060},
    };
    const std::vector<D2D1_POINT_2F> points = Scribble();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCanvas(640, 480);
        ASSERT_EQ(S_OK, m_canvas->SetFrameSize(1280, 720));
        Probe::SetPen(*m_canvas, 10.0f, c.ink);
        ChooseTool(ShapeKindFreehand);
        const Testing::Screenshot without = Whole();

        PressAt(points[0]);
        MoveThrough(points, 1, 30);
        const Testing::Screenshot moved = Shot(L"stroke-moved.png");
        EXPECT_TRUE(Probe::LayerFollowsMoves(*m_canvas)) << "the moves were drawn a move at a time";
        const StrokePath path = PathOf(Probe::Current(*m_canvas));
        EXPECT_LT(0, Compare(moved, without, nullptr, 0.0f).pixels) << "the stroke shows";
        ExpectSame(Compare(moved, Whole(), &path, kHalfWidth), "after 29 moves");
        ExpectSame(UnevenInk(moved, path, c.once), "one opacity all along after 29 moves");

        // Drawn on after the whole layer was rendered, and crossing what it drew before.
        MoveThrough(points, 30, points.size());
        const Testing::Screenshot more = Shot(L"stroke-more.png");
        EXPECT_TRUE(Probe::LayerFollowsMoves(*m_canvas));
        const StrokePath all = PathOf(Probe::Current(*m_canvas));
        ExpectSame(Compare(more, Whole(), &all, kHalfWidth), "after every move");
        ExpectSame(UnevenInk(more, all, c.once), "one opacity all along, where the stroke crosses itself too");
        ExpectSame(StrayInk(more, without, all), "ink where the stroke went");

        const std::vector<const void*> surfaces = Probe::LiveSurfaces(*m_canvas);
        const D2D1_POINT_2F end = InWindow(points.back());
        Release(end.x, end.y);
        const Testing::Screenshot finished = Shot(L"stroke-finished.png");
        ExpectSame(Compare(finished, more, &all, kHalfWidth), "finished");
        ExpectSame(Compare(finished, Whole(), &all, kHalfWidth), "finished, as the layer rendered anew shows it");
        EXPECT_EQ(surfaces, Probe::LiveSurfaces(*m_canvas)) << "the surfaces the next stroke is drawn on";

        // The ends are round: ink beyond the first point along the stroke, none where a square
        // end would have its corner.
        const D2D1_POINT_2F start = InWindow(points[0]);
        const D2D1_POINT_2F next = InWindow(points[1]);
        const float length = std::hypot(next.x - start.x, next.y - start.y);
        const D2D1_POINT_2F back{(start.x - next.x) / length, (start.y - next.y) / length};
        const D2D1_POINT_2F across{-back.y, back.x};
        const int capX = static_cast<int>(start.x + back.x * (kHalfWidth - 2.0f));
        const int capY = static_cast<int>(start.y + back.y * (kHalfWidth - 2.0f));
        EXPECT_TRUE(Testing::ColorNear(c.once, finished.Pixel(capX, capY), 24))
            << "round end: " << PixelText(capX, capY, finished.Pixel(capX, capY), c.once);
        const int cornerX = static_cast<int>(std::lround(start.x + (back.x + across.x) * (kHalfWidth - 0.5f)));
        const int cornerY = static_cast<int>(std::lround(start.y + (back.y + across.y) * (kHalfWidth - 0.5f)));
        EXPECT_TRUE(Testing::ColorNear(0x000000, finished.Pixel(cornerX, cornerY), 24))
            << "no square end: " << PixelText(cornerX, cornerY, finished.Pixel(cornerX, cornerY), 0);
    }
}

TEST_F(DrawDeviceStrokeTest, AStrokeShownMoveByMoveGoesOnAfterACameraFrameAndAResize)
{
    const std::vector<D2D1_POINT_2F> points = Scribble();
    ChooseTool(ShapeKindFreehand);
    const std::vector<uint32_t> frame = GridFrame(1280, 720, 4, 3);
    ASSERT_EQ(S_OK, Draw(*m_canvas, frame, 1280));
    PressAt(points[0]);
    MoveThrough(points, 1, 10);
    // A frame on the window's thread is shown at once, with the layer as the moves left it.
    ASSERT_EQ(S_OK, Draw(*m_canvas, frame, 1280));
    const Testing::Screenshot framed = Shot();
    EXPECT_TRUE(Probe::LayerFollowsMoves(*m_canvas));
    const StrokePath path = PathOf(Probe::Current(*m_canvas));
    ExpectSame(Compare(framed, Whole(), &path, kHalfWidth), "over a camera frame");
    MoveThrough(points, 10, 20);
    const Testing::Screenshot moved = Shot();
    const StrokePath longer = PathOf(Probe::Current(*m_canvas));
    ExpectSame(Compare(moved, Whole(), &longer, kHalfWidth), "moves after a camera frame");

    // A smaller window: the stroke keeps its width in window units, so its ink on the layer
    // narrows; the moves after it go on at the new width.
    SetWindowPos(m_window->Handle(), nullptr, 0, 0, 560, 420, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(S_OK, m_canvas->OnSize());
    m_canvas->Redraw();
    MoveThrough(points, 20, points.size());
    const Testing::Screenshot resized = Shot(L"stroke-resized.png");
    EXPECT_TRUE(Probe::LayerFollowsMoves(*m_canvas));
    const StrokePath all = PathOf(Probe::Current(*m_canvas));
    ExpectSame(Compare(resized, Whole(), &all, kHalfWidth), "moves after a resize");
}

TEST_F(DrawDeviceStrokeTest, ShapesDraggedMoveByMoveLookAsRenderedWhole)
{
    const ComPtr<IImageOperation> under =
        MakeShape(ShapeKindEllipse, InDrawing(150, 150), InDrawing(400, 330), 0x00C000, 0xC0FFC0, 4.0f);
    Probe::AddDone(*m_canvas, under.Get());
    for (int32_t kind : {ShapeKindRectangle, ShapeKindEllipse, ShapeKindLine, ShapeKindArrow}) {
        SCOPED_TRACE(kind);
        ChooseTool(kind);
        Press(100, 100);
        // Out, and back in: what the shape covered before must go.
        for (const D2D1_POINT_2F at : {D2D1::Point2F(200, 180), D2D1::Point2F(450, 390), D2D1::Point2F(300, 260),
                                       D2D1::Point2F(320, 200)}) {
            Move(at.x, at.y);
            Testing::PumpMessagesFor(30);
        }
        const Testing::Screenshot moved = Shot();
        EXPECT_TRUE(Probe::LayerFollowsMoves(*m_canvas));
        ExpectSame(Compare(moved, Whole(), nullptr, 0.0f), "dragged");
        Release(320, 200);
        ChooseTool(ShapeKindNone);
    }
}

// What a stroke costs does not grow with the page: the shapes finished before it are not drawn
// again at its press, its moves or its release, and every stroke is drawn on the same surfaces,
// so that none is kept alive by the shapes drawn on it.
TEST_F(DrawDeviceStrokeTest, StrokesOnAFullPageDrawTheFinishedShapesOnceAndTheSameSurfacesServeEveryStroke)
{
    constexpr uint32_t kGreen = 0x00B000;
    constexpr uint32_t kRed = 0xFF0000;
    std::vector<ComPtr<IImageOperation>> page;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 8; ++column) {
            const float left = 40.0f + 70.0f * static_cast<float>(column);
            const float top = 80.0f + 40.0f * static_cast<float>(row);
            page.push_back(MakeShape(ShapeKindRectangle, InDrawing(left, top), InDrawing(left + 50.0f, top + 25.0f),
                                     kGreen, kGreen, 4.0f));
            Probe::AddDone(*m_canvas, page.back().Get());
        }
    }
    ChooseTool(ShapeKindFreehand);
    const Testing::Screenshot before = Whole();
    // A rectangle's middle, where no stroke below passes.
    const auto middle = [](int row, int column) {
        return POINT{65 + 70 * column, 92 + 40 * row};
    };
    ASSERT_TRUE(Testing::ColorNear(kGreen, before.Pixel(middle(0, 0).x, middle(0, 0).y), 24));
    // Recoloured behind the canvas's back: drawn again, a shape would show red.
    for (const ComPtr<IImageOperation>& shape : page) {
        ShapeOf(shape.Get())->SetLineColor(Rgb(kRed));
        ShapeOf(shape.Get())->SetFillColor(Rgb(kRed));
    }

    std::vector<const void*> surfaces;
    for (int stroke = 0; stroke < 6; ++stroke) {
        SCOPED_TRACE(stroke);
        // Between two rows of rectangles.
        const float y = 110.0f + 40.0f * static_cast<float>(stroke % 5);
        Press(30.0f, y);
        for (int step = 1; step <= 12; ++step) {
            Move(30.0f + 45.0f * static_cast<float>(step), y + static_cast<float>(step % 2) * 4.0f);
            if (step % 3 == 0) {
                Testing::PumpMessagesFor(20);
            }
        }
        Release(570.0f, y);
        Testing::PumpMessagesFor(30);
        if (stroke == 0) {
            surfaces = Probe::LiveSurfaces(*m_canvas);
            EXPECT_NE(nullptr, surfaces[0]);
            EXPECT_NE(nullptr, surfaces[1]);
        }
        EXPECT_EQ(surfaces, Probe::LiveSurfaces(*m_canvas)) << "a stroke was drawn on surfaces of its own";
    }
    const Testing::Screenshot after = Shot(L"full-page-strokes.png");
    int redrawn = 0;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 8; ++column) {
            const POINT at = middle(row, column);
            redrawn += Testing::ColorNear(kRed, after.Pixel(at.x, at.y), 48) ? 1 : 0;
        }
    }
    EXPECT_EQ(0, redrawn) << "finished shapes drawn again by the strokes";

    // An undo takes the last stroke away: the page comes from the layer's kept picture of all but
    // its last shapes, and only the shapes after that picture are drawn again, as they are now.
    ASSERT_EQ(S_OK, Probe::InTurn(*m_canvas, [&] { return m_canvas->Undo(); }));
    const Testing::Screenshot undone = Shot();
    EXPECT_TRUE(Testing::ColorNear(kGreen, undone.Pixel(middle(0, 0).x, middle(0, 0).y), 24))
        << "the page's first shapes drawn again by an undo of its last stroke";
    EXPECT_TRUE(Testing::ColorNear(kRed, undone.Pixel(middle(4, 7).x, middle(4, 7).y), 48))
        << "the shapes just before the undone stroke not drawn again";
}

TEST_F(DrawDeviceStrokeTest, AScribbleBackAndForthLeavesNoInkAwayFromItsPath)
{
    const std::vector<D2D1_POINT_2F> points = BackAndForth();
    ChooseTool(ShapeKindFreehand);
    const Testing::Screenshot without = Whole();
    PressAt(points[0]);
    MoveThrough(points, 1, points.size());
    const StrokePath path = PathOf(Probe::Current(*m_canvas));
    ExpectSame(StrayInk(Shot(), without, path), "while drawn");
    const D2D1_POINT_2F end = InWindow(points.back());
    Release(end.x, end.y);
    const Testing::Screenshot finished = Shot(L"scribble-finished.png");
    ExpectSame(StrayInk(finished, without, path), "finished");
    ExpectSame(UnevenInk(finished, path, kLine), "inked all along");
}

} // namespace

} // namespace QuillmarkTest
