// How far the ink of a freehand stroke of the pen at its default width reaches from the straight
// way through the positions it was given, drawn by the canvas on Wine's Direct2D: never beyond
// what the pen's geometry allows (Testing::StrokeWay, by which the pen journeys judge strokes),
// however sharply and at whatever length the stroke turns back on itself; and a chord across
// the positions or a spur off them always reaches beyond.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "DrawDeviceTestSupport.h"
#include "testing/StrokeWay.h"

namespace QuillmarkTest {

namespace {

using Testing::StrokeWay;

// The program's pen at its default width, in window units.
constexpr float kPenWidth = 15.0f;
constexpr double kPi = 3.14159265358979;

// Whether a pixel shows anything of the stroke: the faintest edge counts.
bool Changed(uint32_t shown, uint32_t without)
{
    return !Testing::ColorNear(shown, without, 24);
}

// Whether a pixel shows the pen's blue ink, as the pen journeys tell it.
bool Inked(uint32_t shown)
{
    return Testing::ColorNear(shown, 0x0000FF, 60);
}

// A zig-zag of steps of the length whose corners all turn by the angle, in degrees: 180 goes
// back along the way it came. It starts at the left and stays inside the picture's band of the
// window, from y 60 to 420.
std::vector<POINT> TurningBack(int length, double turn)
{
    // Each step leaves the line across the band by half of what the turn leaves of a straight on.
    const double off = (180.0 - turn) / 2.0 * kPi / 180.0;
    const double up = std::cos(off);
    const double along = std::sin(off);
    const int steps = std::min(24, std::max(4, 300 / std::max(1, static_cast<int>(length * along) + 1)));
    std::vector<POINT> positions{POINT{40, 240 + static_cast<LONG>(length * up / 2.0)}};
    for (int step = 1; step <= steps; ++step) {
        const POINT last = positions.back();
        positions.push_back(POINT{last.x + static_cast<LONG>(std::lround(length * along)),
                                  last.y + static_cast<LONG>(std::lround(length * up * (step % 2 == 1 ? -1.0 : 1.0)))});
    }
    return positions;
}

// A hand's scribble: steps of 2 to 60 pixels in every direction, kept inside the band.
std::vector<POINT> Scribble()
{
    unsigned state = 12345;
    const auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<unsigned>(range));
    };
    std::vector<POINT> positions{POINT{320, 240}};
    double heading = 0.0;
    for (int step = 0; step < 150; ++step) {
        heading += (next(361) - 180) * kPi / 180.0;
        const int length = 2 + next(59);
        const POINT last = positions.back();
        positions.push_back(POINT{std::clamp<LONG>(last.x + static_cast<LONG>(std::lround(length * std::cos(heading))), 40, 600),
                                  std::clamp<LONG>(last.y + static_cast<LONG>(std::lround(length * std::sin(heading))), 90, 390)});
    }
    return positions;
}

// A circle of the radius round the point, 36 positions a turn, gone round the turns.
std::vector<POINT> Circle(POINT centre, double radius, int turns)
{
    std::vector<POINT> positions;
    for (int step = 0; step <= 36 * turns; ++step) {
        const double angle = step * kPi / 18.0;
        positions.push_back(POINT{centre.x + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                                  centre.y + static_cast<LONG>(std::lround(radius * std::sin(angle)))});
    }
    return positions;
}

class PenReachTest : public DrawDevicePointerTest {
protected:
    // Draws a stroke through the positions on a fresh canvas with a picture of the size and the
    // pen at its default width, and returns the window as it shows the finished stroke, and as
    // it showed before.
    struct Drawn {
        Testing::Screenshot without;
        Testing::Screenshot with;
    };
    Drawn Draw(const std::vector<POINT>& positions, SIZE picture = SIZE{1280, 720})
    {
        OpenCanvas(640, 480);
        EXPECT_EQ(S_OK, m_canvas->SetFrameSize(picture.cx, picture.cy));
        Probe::SetPen(*m_canvas, kPenWidth, Rgb(0x0000FF));
        ChooseTool(ShapeKindFreehand);
        Drawn drawn;
        m_canvas->Redraw();
        drawn.without = Shot();
        Press(static_cast<float>(positions.front().x), static_cast<float>(positions.front().y));
        for (size_t i = 1; i < positions.size(); ++i) {
            Move(static_cast<float>(positions[i].x), static_cast<float>(positions[i].y));
            if (i % 3 == 0) {
                Testing::PumpMessagesFor(20);
            }
        }
        Release(static_cast<float>(positions.back().x), static_cast<float>(positions.back().y));
        drawn.with = Shot();
        return drawn;
    }

    // How far beyond half the pen's width the farthest pixel that shows the stroke lies from the
    // way, its bend allowed for.
    static double FarthestEdge(const Drawn& drawn, const StrokeWay& way)
    {
        double farthest = -kPenWidth;
        for (int y = 0; y < drawn.with.Height(); ++y) {
            for (int x = 0; x < drawn.with.Width(); ++x) {
                if (Changed(drawn.with.Pixel(x, y), drawn.without.Pixel(x, y))) {
                    farthest = std::max(farthest, way.Reach(x, y) - kPenWidth / 2.0);
                }
            }
        }
        return farthest;
    }
};

TEST_F(PenReachTest, TheInkOfAStrokeStaysWithinThePensReachOfTheWayThroughItsPositions)
{
    struct Case {
        std::string name;
        std::vector<POINT> positions;
    };
    std::vector<Case> cases;
    for (const int length : {6, 16, 40, 80}) {
        for (const double turn : {180.0, 175.0, 165.0, 135.0, 90.0, 45.0}) {
            cases.push_back({"steps of " + std::to_string(length) + " px turning by " + std::to_string(std::lround(turn)) +
                                 " degrees",
                             TurningBack(length, turn)});
        }
    }
    cases.push_back({"a scribble", Scribble()});
    cases.push_back({"a circle gone round twice", Circle(POINT{320, 240}, 70.0, 2)});
    // The window's pixels show the picture's smaller, as the board's page shows, and larger, as
    // a camera's small picture shows.
    double farthest = -kPenWidth;
    for (const SIZE picture : {SIZE{1280, 720}, SIZE{320, 240}}) {
        for (const Case& c : cases) {
            const std::string name = c.name + " over a picture of " + std::to_string(picture.cx) + " x " +
                                     std::to_string(picture.cy);
            SCOPED_TRACE(name);
            const Drawn drawn = Draw(c.positions, picture);
            const double edge = FarthestEdge(drawn, StrokeWay(c.positions, kPenWidth));
            std::cout << "[figures] " << name << ": the ink reaches " << edge
                      << " px beyond half the pen's width from the way, its bend allowed for" << std::endl;
            EXPECT_LE(edge, StrokeWay::kEdge) << "the ink reaches beyond the pen's reach";
            farthest = std::max(farthest, edge);
        }
    }
    std::cout << "[figures] farthest: " << farthest << " px" << std::endl;
    // The pen is as wide as its reach says.
    EXPECT_GE(farthest, -0.5) << "the ink does not reach half the pen's width from the way";
}

// What the pen's reach is for: a stroke drawn across or off the way of its positions shows ink
// beyond it. A chord across a sixth of a circle lies 9 pixels inside it; a spur goes 12 pixels
// off a line drawn in steps of 16 pixels and back.
TEST_F(PenReachTest, AChordAcrossThePositionsOrASpurOffThemReachesBeyond)
{
    struct Case {
        const char* name;
        std::vector<POINT> given;
        std::vector<POINT> drawn;
    };
    const std::vector<POINT> circle = Circle(POINT{320, 240}, 70.0, 1);
    std::vector<POINT> chord(circle.begin(), circle.begin() + 10);
    chord.insert(chord.end(), circle.begin() + 16, circle.end());
    std::vector<POINT> line;
    for (int step = 0; step <= 20; ++step) {
        line.push_back(POINT{100 + 16 * step, 240});
    }
    std::vector<POINT> spur(line.begin(), line.begin() + 11);
    spur.push_back(POINT{line[10].x, line[10].y - 12});
    spur.insert(spur.end(), line.begin() + 10, line.end());
    const Case cases[] = {
        {"a chord across a circle", circle, chord},
        {"a spur off a line", line, spur},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = Draw(c.drawn);
        const StrokeWay way(c.given, kPenWidth);
        double beyond = 0.0;
        for (int y = 0; y < drawn.with.Height(); ++y) {
            for (int x = 0; x < drawn.with.Width(); ++x) {
                if (Inked(drawn.with.Pixel(x, y))) {
                    beyond = std::max(beyond, way.Beyond(x, y));
                }
            }
        }
        std::cout << "[figures] " << c.name << ": ink " << beyond << " px beyond the pen's reach" << std::endl;
        EXPECT_GT(beyond, 2.0) << "no ink beyond the pen's reach";
    }
}

} // namespace

} // namespace QuillmarkTest
