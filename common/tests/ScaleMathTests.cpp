/*
 * Checks the arithmetic behind screen and DPI scaling and rounding. The sizes and DPI values are
 * passed in as arguments, so the results do not depend on the machine's own screen.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/ScaleMath.h"

namespace QuillmarkTest {

using Quillmark::RoundToInt;
using Quillmark::ScaleValueByDpi;
using Quillmark::ScreenScaleForSize;

struct ScreenCase {
    int width;
    int height;
    float scale;
};

TEST(ScreenScaleTest, SizesShrinkOnlyOnScreensSmallerThanTheDesign)
{
    // The scale is the larger of 1000 / width and 600 / height, but at least 1. 800 x 600 gives
    // 1000 / 800 = 1.25, and 500 x 580 gives 2 because the width outweighs 600 / 580.
    const ScreenCase cases[] = {
        {1366, 768, 1.0f},  {1920, 1080, 1.0f}, {1000, 600, 1.0f},
        {800, 600, 1.25f},  {1024, 500, 1.2f},
        {900, 500, 1.2f},   // the larger of 1.111 and 1.2
        {500, 580, 2.0f},   {999, 600, 1000.0f / 999.0f},
        {0, 0, 1.0f},       {-1, 768, 1.0f}, // no screen size known
    };
    for (const ScreenCase& screen : cases) {
        EXPECT_FLOAT_EQ(screen.scale, ScreenScaleForSize(screen.width, screen.height))
            << screen.width << " x " << screen.height;
    }
}

TEST(ScaleByDpiTest, ScalesByDpiOver96)
{
    EXPECT_FLOAT_EQ(50.0f, ScaleValueByDpi(50.0f, 96.0f));
    EXPECT_FLOAT_EQ(75.0f, ScaleValueByDpi(50.0f, 144.0f));
    EXPECT_FLOAT_EQ(100.0f, ScaleValueByDpi(50.0f, 192.0f));
    // 50 x 120 / 96 = 62.5; the fraction is kept.
    EXPECT_FLOAT_EQ(62.5f, ScaleValueByDpi(50.0f, 120.0f));
}

TEST(RoundToIntTest, HalvesRoundAwayFromZero)
{
    // 2.5 to 3 rules out rounding halves to even, and -0.5 to -1 rules out adding 0.5 and taking
    // the floor.
    const struct {
        float x;
        int rounded;
    } cases[] = {
        {0.0f, 0},  {0.4f, 0},   {0.5f, 1},   {-0.5f, -1}, {-1.7f, -2},
        {2.5f, 3},  {-2.5f, -3}, {2.45f, 2},  {99.5f, 100}, {-0.4f, 0},
    };
    for (const auto& value : cases) {
        EXPECT_EQ(value.rounded, RoundToInt(value.x)) << value.x;
    }
}

TEST(RoundToIntTest, ValuesOutsideIntStopAtItsEnds)
{
    // Converting a float that int cannot hold is undefined in C++, so the range has to be settled
    // before the cast. NaN is near neither end and gives 0.
    EXPECT_EQ(0, RoundToInt(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(std::numeric_limits<int>::max(), RoundToInt(3e9f));
    EXPECT_EQ(std::numeric_limits<int>::min(), RoundToInt(-3e9f));
    EXPECT_EQ(std::numeric_limits<int>::max(), RoundToInt(std::numeric_limits<float>::infinity()));
}

} // namespace QuillmarkTest
