// The pointer through the X server, as a person's mouse reaches the program under Wine, rather
// than through SendInput: the program's buttons take its clicks and its canvas its drags.
#include <gtest/gtest.h>

#include "app/tests/Journey.h"

namespace QuillmarkTest {

using Quillmark::Testing::Screenshot;

// Drawing mode and the rectangle tool chosen with their buttons, and a rectangle dragged on the
// board: it shows selected, filled, from where the drag began to where it let go.
TEST(XServerPointerJourney, ARectangleDraggedOnTheBoardShowsWhereItWasDragged)
{
    Journey journey(XServerPointerSetup());
    ASSERT_TRUE(journey.Started()) << journey.StartFailure();
    const PicturePlace page = journey.ShowBoard();
    const POINT first{page.X(page.width * 0.3f), page.Y(page.height * 0.3f)};
    const POINT last{page.X(page.width * 0.6f), page.Y(page.height * 0.7f)};
    const std::string wrong = journey.DrawSelectedRectangle(first, last);
    ASSERT_TRUE(wrong.empty()) << wrong;

    const Screenshot drawn = journey.Canvas();
    journey.Keep(drawn, L"rectangle");
    for (const POINT inside : {POINT{first.x + 14, first.y + 14}, POINT{last.x - 14, last.y - 14}}) {
        EXPECT_TRUE(Covered(drawn, inside, 3, IsFill)) << "no fill inside the corner at " << PointText(inside);
    }
    for (const POINT outside : {POINT{first.x - 14, first.y - 14}, POINT{last.x + 14, last.y + 14}}) {
        EXPECT_TRUE(Covered(drawn, outside, 3, IsPage)) << "the rectangle reaches beyond " << PointText(outside);
    }
}

} // namespace QuillmarkTest
