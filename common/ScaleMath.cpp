#include "common/ScaleMath.h"

#include <algorithm>
#include <limits>

namespace Quillmark {

namespace {

constexpr int kDesignWidth = 1000;
constexpr int kDesignHeight = 600;

} // namespace

float ScreenScaleForSize(int width, int height)
{
    if (width <= 0 || height <= 0 || (width >= kDesignWidth && height >= kDesignHeight)) {
        return 1.0f;
    }
    return static_cast<float>(std::max(static_cast<double>(kDesignWidth) / width,
                                       static_cast<double>(kDesignHeight) / height));
}

float ScaleValueByDpi(float value, float dpi)
{
    return value * dpi / 96.0f;
}

int RoundToInt(float x)
{
    // The shift by five tenths is made on the value times ten, so 2.45 stays below the half.
    float shifted = 0.0f;
    if (x > 0.0f) {
        shifted = (x * 10.0f + 5.0f) / 10.0f;
    } else if (x < 0.0f) {
        shifted = (x * 10.0f - 5.0f) / 10.0f;
    }
    // 2^31 is the first float outside int; the cast of anything beyond it is undefined.
    constexpr float kLimit = 2147483648.0f;
    if (shifted >= kLimit) {
        return std::numeric_limits<int>::max();
    }
    if (shifted <= -kLimit) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(shifted);
}

} // namespace Quillmark
