// The float narrowings against OpenCV's convertTo, which rounds to nearest even and saturates the
// same way for finite values below 2^31 in magnitude. Beyond that OpenCV's 32-bit rounding step
// overflows, and for NaN and the infinities it gives 0 (8-bit unsigned) or -32768 (16-bit signed)
// where the library clamps first and gives the upper bound; those values are left out here and
// checked against the library's own rule elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "imaging/ElementConversions.h"
#include "imaging/tests/RowSweep.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Finite floats below 2^31 in magnitude: patterns of every exponent, and every n + 0.5 of the
// 16-bit ranges.
std::vector<float> ComparableFloats()
{
    std::vector<float> values;
    RowRandom random(31);
    for (std::uint32_t i = 0; i < (1u << 20); ++i) {
        const std::uint32_t bits = (i << 12) | static_cast<std::uint32_t>(random.Next() & 0xFFF);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value) && std::fabs(value) < 2147483648.0f) {
            values.push_back(value);
        }
    }
    for (int n = -32770; n <= 65536; ++n) {
        values.push_back(static_cast<float>(n) + 0.5f);
    }
    values.resize(values.size() / 4 * 4);
    return values;
}

template <class Dst>
void ExpectSameAsOpenCv(const std::vector<float>& values, int type, void (*contiguous)(const float*, Dst*, std::int32_t),
                        void (*threeOfFour)(const float*, Dst*, std::int32_t))
{
    const cv::Mat source(1, static_cast<int>(values.size()), CV_32F, const_cast<float*>(values.data()));
    cv::Mat reference;
    source.convertTo(reference, type);
    const Dst* expected = reference.ptr<Dst>(0);
    const auto count = static_cast<std::int32_t>(values.size());
    std::vector<Dst> actual(values.size());
    contiguous(values.data(), actual.data(), count);
    std::vector<Dst> pixels(values.size());
    threeOfFour(values.data(), pixels.data(), count);
    int differences = 0;
    for (std::size_t i = 0; i < values.size() && differences < 10; ++i) {
        if (actual[i] != expected[i] || (i % 4 != 3 && pixels[i] != expected[i])) {
            ++differences;
            ADD_FAILURE() << values[i] << " gives " << int{actual[i]} << " and " << int{pixels[i]} << ", OpenCV "
                          << int{expected[i]};
        }
    }
}

} // namespace

TEST(ElementConversionsOpenCv, FloatNarrowingsMatchConvertToForFiniteValuesBelow2To31)
{
    const std::vector<float> values = ComparableFloats();
    ExpectSameAsOpenCv<std::uint8_t>(values, CV_8U, &ConvertF32U8, &ConvertF32U8Ch3Of4);
    ExpectSameAsOpenCv<std::int8_t>(values, CV_8S, &ConvertF32S8, &ConvertF32S8Ch3Of4);
    ExpectSameAsOpenCv<std::uint16_t>(values, CV_16U, &ConvertF32U16, &ConvertF32U16Ch3Of4);
    ExpectSameAsOpenCv<std::int16_t>(values, CV_16S, &ConvertF32S16, &ConvertF32S16Ch3Of4);
}

} // namespace QuillmarkTest
