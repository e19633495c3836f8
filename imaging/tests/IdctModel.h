/*
 * Computes an 8x8 inverse DCT in plain integer code whose every rounding, wrap and saturation is
 * spelled out, so that tests can compare bytes exactly. A row pass forms 32-bit sums, shifts them
 * right by 11 and saturates them to 16 bits; a column pass then works on those rows with 16-bit
 * saturating helpers and shifts by 6. Last come the level and the limits. Reordering additions can
 * change results, because saturating sums are not associative.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace QuillmarkTest {

// The transform's arithmetic written out value by value, as a model for the vector code.
inline std::int32_t Saturate16(std::int32_t value)
{
    return std::clamp(value, -32768, 32767);
}

inline std::int32_t Add16(std::int32_t a, std::int32_t b)
{
    return Saturate16(a + b);
}

inline std::int32_t Sub16(std::int32_t a, std::int32_t b)
{
    return Saturate16(a - b);
}

// The high half of a 32-bit product, rounded down: Hi16(-1, 13036) is -1, not 0. Operands in
// 16-bit range cannot overflow the product.
inline std::int32_t Hi16(std::int32_t a, std::int32_t b)
{
    return (a * b) >> 16;
}

// Takes values that are already dequantised. Samples are written column by column, so step has to
// be at least 8; with less, overlapping rows would overwrite each other in another order than row
// by row.
inline void ModelIdct(const std::int16_t block[64], std::uint8_t* destination, std::int32_t step, std::int16_t level,
               std::uint8_t minimum, std::uint8_t maximum)
{
    static const std::int32_t constants[4][7] = {
        {16384, 21407, 8867, 22725, 19266, 12873, 4520},  // rows 0, 4
        {22725, 29692, 12299, 31521, 26722, 17855, 6270}, // rows 1, 7
        {21407, 27969, 11585, 29692, 25172, 16819, 5906}, // rows 2, 6
        {19266, 25172, 10426, 26722, 22654, 15137, 5315}, // rows 3, 5
    };
    // Row 5 uses the constants of row 3, row 6 those of row 2 and row 7 those of row 1.
    static const int pairOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};
    // Row 0's 65536 becomes 32 after the shift by 11. Row 0 enters every column output, so that 32
    // is the half that makes the final shift by 6 round to nearest. Row 4's 1024 is half of 2048,
    // ordinary rounding for the first shift.
    static const std::int32_t rounders[8] = {65536, 2901, 2260, 1704, 1024, 455, 512, 373};
    std::int32_t rows[8][8];
    for (int r = 0; r < 8; ++r) {
        const std::int32_t* c = constants[pairOfRow[r]];
        const std::uint32_t c4 = static_cast<std::uint32_t>(c[0]), c2 = static_cast<std::uint32_t>(c[1]),
                            c6 = static_cast<std::uint32_t>(c[2]), c1 = static_cast<std::uint32_t>(c[3]),
                            c3 = static_cast<std::uint32_t>(c[4]), c5 = static_cast<std::uint32_t>(c[5]),
                            c7 = static_cast<std::uint32_t>(c[6]);
        std::uint32_t x[8];
        for (int i = 0; i < 8; ++i) {
            x[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(block[8 * r + i]));
        }
        // 32-bit sums that wrap modulo 2^32.
        const std::uint32_t rounder = static_cast<std::uint32_t>(rounders[r]);
        // The rounder goes into the a sums alone: each output is a + b or a - b, so it counts
        // exactly once in both.
        const std::uint32_t a0 = c4 * x[0] + c2 * x[2] + c4 * x[4] + c6 * x[6] + rounder;
        const std::uint32_t a1 = c4 * x[0] + c6 * x[2] - c4 * x[4] - c2 * x[6] + rounder;
        const std::uint32_t a2 = c4 * x[0] - c6 * x[2] - c4 * x[4] + c2 * x[6] + rounder;
        const std::uint32_t a3 = c4 * x[0] - c2 * x[2] + c4 * x[4] - c6 * x[6] + rounder;
        const std::uint32_t b0 = c1 * x[1] + c3 * x[3] + c5 * x[5] + c7 * x[7];
        const std::uint32_t b1 = c3 * x[1] - c7 * x[3] - c1 * x[5] - c5 * x[7];
        const std::uint32_t b2 = c5 * x[1] - c1 * x[3] + c7 * x[5] + c3 * x[7];
        const std::uint32_t b3 = c7 * x[1] - c5 * x[3] + c3 * x[5] - c1 * x[7];
        const auto out = [](std::uint32_t sum) { return Saturate16(static_cast<std::int32_t>(sum) >> 11); };
        rows[r][0] = out(a0 + b0);
        rows[r][7] = out(a0 - b0);
        rows[r][1] = out(a1 + b1);
        rows[r][6] = out(a1 - b1);
        rows[r][2] = out(a2 + b2);
        rows[r][5] = out(a2 - b2);
        rows[r][3] = out(a3 + b3);
        rows[r][4] = out(a3 - b3);
    }
    // 43790 does not fit a signed 16-bit value, so t3 holds 43790 - 65536 and the operand is added
    // back after Hi16. For 1000, Hi16 gives -332, and adding 1000 gives 668, which is 1000 x 43790
    // / 65536 rounded down. k4 works the same way.
    const std::int32_t t1 = 13036, t2 = 27146, t3 = -21746, k4 = -19195;
    for (int column = 0; column < 8; ++column) {
        std::int32_t x[8];
        for (int i = 0; i < 8; ++i) {
            x[i] = rows[i][column];
        }
        const std::int32_t u = Add16(Add16(Hi16(x[5], t3), x[5]), x[3]);
        const std::int32_t v = Sub16(x[5], Add16(Hi16(x[3], t3), x[3]));
        const std::int32_t z = Add16(Hi16(x[7], t1), x[1]);
        const std::int32_t w = Sub16(Hi16(x[1], t1), x[7]);
        const std::int32_t b0 = Add16(u, z), d1 = Sub16(z, u), b3 = Add16(w, v), d2 = Sub16(w, v);
        const std::int32_t e = Add16(d1, d2), f = Sub16(d1, d2);
        const std::int32_t b1 = Add16(Hi16(k4, e), e), b2 = Add16(Hi16(k4, f), f);
        const std::int32_t p = Add16(Hi16(x[6], t2), x[2]), q = Sub16(Hi16(x[2], t2), x[6]);
        const std::int32_t s = Add16(x[4], x[0]), d = Sub16(x[0], x[4]);
        const std::int32_t a0 = Add16(s, p), a3 = Sub16(s, p), a1 = Add16(d, q), a2 = Sub16(d, q);
        const std::int32_t outputs[8] = {Add16(a0, b0) >> 6, Add16(a1, b1) >> 6, Add16(a2, b2) >> 6, Add16(a3, b3) >> 6,
                                         Sub16(a3, b3) >> 6, Sub16(a2, b2) >> 6, Sub16(a1, b1) >> 6, Sub16(a0, b0) >> 6};
        for (int r = 0; r < 8; ++r) {
            std::int32_t sample = std::clamp(Add16(outputs[r], level), 0, 255);
            // The minimum must not exceed the maximum, or std::clamp is undefined.
            sample = std::clamp(sample, static_cast<std::int32_t>(minimum), static_cast<std::int32_t>(maximum));
            destination[r * step + column] = static_cast<std::uint8_t>(sample);
        }
    }
}

} // namespace QuillmarkTest
