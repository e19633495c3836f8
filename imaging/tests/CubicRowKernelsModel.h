#pragma once

// The Newton-form cubic row kernels from their formulas, in single precision with the operations
// in the stated order, and the truncating conversion's rule for values it cannot represent.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QuillmarkTest::CubicModel {

inline float FloatOfBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The horizontal and the vertical passes group the third difference's operations differently.
inline float Evaluate(float q0, float q1, float q2, float q3, float t, bool horizontal)
{
    const float third = FloatOfBits(0x3EAAAAAA);
    const float c1 = t + 1.0f;
    const float c2 = (t * 0.5f) * c1;
    const float c3 = ((t - 1.0f) * third) * c2;
    const float d1 = q1 - q0;
    const float d2 = (q2 - q1) - d1;
    const float d3 = horizontal ? ((q3 - q2) - q2) + (q1 - d2) : (q3 - d2) + ((q1 - q2) - q2);
    return (q0 + c1 * d1) + (c2 * d2 + c3 * d3);
}

// v + 0.50000012 truncated toward zero, where NaN and values outside the 32-bit range become
// the lowest 32-bit integer, then clamped to 0 .. high.
inline std::int32_t Rounded(float v, std::int32_t high)
{
    const float r = v + FloatOfBits(0x3F000002);
    std::int32_t truncated = INT32_MIN;
    if (r >= -2147483648.0f && r < 2147483648.0f) {
        truncated = static_cast<std::int32_t>(r);
    }
    return truncated < 0 ? 0 : (truncated > high ? high : truncated);
}

template <class T>
float Sample(const std::uint8_t* p, std::ptrdiff_t index)
{
    T value;
    std::memcpy(&value, p + index * static_cast<std::ptrdiff_t>(sizeof(T)), sizeof(T));
    return static_cast<float>(value);
}

inline float At(const std::uint8_t* p, std::ptrdiff_t index)
{
    return Sample<float>(p, index);
}

// Per destination entry i: samples at offsets[i] + (j - 1) x step + k for j = 0 .. 3 and channel
// k < channels; entries = count, or count rounded down to a multiple of 4 for one channel.
template <class T>
void Interpolate(const std::uint8_t* src, int count, const std::uint8_t* offsets, const std::uint8_t* fractions,
                 std::uint8_t* work, std::ptrdiff_t step, std::ptrdiff_t channels)
{
    const int entries = channels == 1 ? count / 4 * 4 : count;
    for (std::ptrdiff_t i = 0; i < entries; ++i) {
        std::int32_t o;
        std::memcpy(&o, offsets + 4 * i, 4);
        const float t = At(fractions, i);
        for (std::ptrdiff_t k = 0; k < channels; ++k) {
            const float v = Evaluate(Sample<T>(src, o - step + k), Sample<T>(src, o + k), Sample<T>(src, o + step + k),
                                     Sample<T>(src, o + 2 * step + k), t, true);
            std::memcpy(work + 4 * (channels * i + k), &v, 4);
        }
    }
}

// count / 4 x 4 values; with threeOfFour value j goes to element 4 (j / 3) + j mod 3.
template <class T>
void Blend(std::uint8_t* dst, int count, float t, const std::uint8_t* const rows[4], bool threeOfFour,
           std::int32_t high)
{
    for (std::ptrdiff_t j = 0; j < count / 4 * 4; ++j) {
        const float v = Evaluate(At(rows[0], j), At(rows[1], j), At(rows[2], j), At(rows[3], j), t, false);
        const T value = static_cast<T>(Rounded(v, high));
        const std::ptrdiff_t element = threeOfFour ? 4 * (j / 3) + j % 3 : j;
        std::memcpy(dst + element * static_cast<std::ptrdiff_t>(sizeof(T)), &value, sizeof(T));
    }
}

} // namespace QuillmarkTest::CubicModel
