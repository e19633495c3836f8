#pragma once

// The element rule of the vector logic and shift routines, element by element on byte arrays:
// elements of 1, 2 or 4 bytes, little-endian, as unsigned values.

#include <cstddef>
#include <cstdint>

namespace QuillmarkTest::LogicModel {

enum class Op { And, Or, Xor, ShiftLeft, ShiftRightUnsigned, ShiftRightSigned };

inline std::uint64_t Get(const std::uint8_t* p, std::size_t i, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t b = 0; b < width; ++b) {
        value |= std::uint64_t{p[i * width + b]} << (8 * b);
    }
    return value;
}

inline void Set(std::uint8_t* p, std::size_t i, std::size_t width, std::uint64_t value)
{
    for (std::size_t b = 0; b < width; ++b) {
        p[i * width + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

// x combined with y, or x shifted by the count y, for elements of width bytes. A shift by the
// element's bit count or more leaves nothing of x: 0, or for a signed right shift the sign in
// every bit.
inline std::uint64_t Apply(Op op, std::uint64_t x, std::uint64_t y, std::size_t width)
{
    const std::uint64_t bits = 8 * width;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    const bool negative = ((x >> (bits - 1)) & 1) != 0;
    switch (op) {
    case Op::And:
        return x & y;
    case Op::Or:
        return x | y;
    case Op::Xor:
        return x ^ y;
    case Op::ShiftLeft:
        return y >= bits ? 0 : (x << y) & mask;
    case Op::ShiftRightUnsigned:
        return y >= bits ? 0 : x >> y;
    case Op::ShiftRightSigned:
        if (y >= bits) {
            return negative ? mask : 0;
        }
        // Copies of the sign bit fill the y bits that the shift empties.
        return (x >> y) | (negative ? mask & ~(mask >> y) : 0);
    }
    return 0;
}

// dst[i] = a[i] op b[i], or a[i] op constant when b is null, for i < length (nothing for
// length <= 0). dst may be a or b.
inline void Combine(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::uint64_t constant, Op op,
                    std::size_t width, int length)
{
    for (int i = 0; i < length; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const std::uint64_t y = b != nullptr ? Get(b, index, width) : constant;
        Set(dst, index, width, Apply(op, Get(a, index, width), y, width));
    }
}

} // namespace QuillmarkTest::LogicModel
