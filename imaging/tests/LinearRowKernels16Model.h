#pragma once

// The Q14 linear row kernels for 16-bit data from their formula: (x0 w0 + x1 w1 + 8192) >> 14,
// rounded toward minus infinity, stored as 16 bits.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QuillmarkTest::LinearModel {

template <class T>
T At(const std::uint8_t* p, std::ptrdiff_t index)
{
    T value;
    std::memcpy(&value, p + index * static_cast<std::ptrdiff_t>(sizeof(T)), sizeof(T));
    return value;
}

template <class T>
void Put(std::uint8_t* p, std::ptrdiff_t index, std::int64_t value)
{
    const T stored = static_cast<T>(value);
    std::memcpy(p + index * static_cast<std::ptrdiff_t>(sizeof(T)), &stored, sizeof(T));
}

// Weights are read with the element's signedness: unsigned for U16, signed for S16.
template <class T>
std::int64_t Weighted(std::int64_t x0, std::int64_t w0, std::int64_t x1, std::int64_t w1)
{
    return (x0 * w0 + x1 * w1 + 8192) >> 14;
}

// Values per destination column, their right neighbours `neighbour` elements further; the first
// `channels` elements of each source pixel take part.
template <class T>
void Interpolate(const std::uint8_t* src, int count, const std::uint8_t* offsets, const std::uint8_t* weights,
                 std::uint8_t* work, std::ptrdiff_t neighbour, std::ptrdiff_t channels)
{
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const std::int32_t o = At<std::int32_t>(offsets, i);
        const std::int64_t w0 = At<T>(weights, 2 * i);
        const std::int64_t w1 = At<T>(weights, 2 * i + 1);
        for (std::ptrdiff_t k = 0; k < channels; ++k) {
            Put<T>(work, channels * i + k, Weighted<T>(At<T>(src, o + k), w0, At<T>(src, o + neighbour + k), w1));
        }
    }
}

// Plain blends write count values; three-of-four blends channels 0 to 2 of count pixels from
// three values per pixel.
template <class T>
void Blend(std::uint8_t* dst, int count, std::int32_t w, const std::uint8_t* upper, const std::uint8_t* lower,
           bool threeOfFour)
{
    const std::int64_t upperWeight = static_cast<T>(16384 - w);
    const std::int64_t lowerWeight = static_cast<T>(w);
    const std::ptrdiff_t values = threeOfFour ? 3 * std::ptrdiff_t{count} : count;
    for (std::ptrdiff_t j = 0; j < values; ++j) {
        const std::ptrdiff_t element = threeOfFour ? 4 * (j / 3) + j % 3 : j;
        Put<T>(dst, element, Weighted<T>(At<T>(upper, j), upperWeight, At<T>(lower, j), lowerWeight));
    }
}

} // namespace QuillmarkTest::LinearModel
