#pragma once

// The JPEG colour rows, the half-width upsampling row and the 8 x 8 block routines, from their
// formulas.

#include <cstddef>
#include <cstdint>

namespace QuillmarkTest::JpegRowsModel {

inline int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

struct Rgb {
    int r, g, b;
};

// 14-bit fixed point; >> on negative values rounds toward minus infinity; each term saturated
// to 16 bits, then each sum to 0 .. 255.
inline Rgb Colour(int y, int cb, int cr)
{
    const int rt = Clamp((22970 * cr - 2932015) >> 14, -32768, 32767);
    const int gt = Clamp((5638 * cb + 11700 * cr - 2211182) >> 14, -32768, 32767);
    const int bt = Clamp((29032 * cb - 3708561) >> 14, -32768, 32767);
    return {Clamp(y + rt, 0, 255), Clamp(y - gt, 0, 255), Clamp(y + bt, 0, 255)};
}

// The first count - count mod 4 pixels; invert stores 255 - R, 255 - G, 255 - B.
inline void ColourRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out0,
                      std::uint8_t* out1, std::uint8_t* out2, int count, bool invert)
{
    for (int i = 0; i < count - count % 4; ++i) {
        const Rgb c = Colour(y[i], cb[i], cr[i]);
        out0[i] = static_cast<std::uint8_t>(invert ? 255 - c.r : c.r);
        out1[i] = static_cast<std::uint8_t>(invert ? 255 - c.g : c.g);
        out2[i] = static_cast<std::uint8_t>(invert ? 255 - c.b : c.b);
    }
}

// n input samples to 2n outputs; n = 1 gives two copies of the sample.
inline void Upsample(const std::uint8_t* s, int n, std::uint8_t* d)
{
    if (n <= 0) {
        return;
    }
    d[0] = s[0];
    d[2 * n - 1] = s[n - 1];
    if (n == 1) {
        return;
    }
    d[1] = static_cast<std::uint8_t>((3 * s[0] + s[1] + 2) >> 2);
    for (int i = 1; i <= n - 2; ++i) {
        d[2 * i] = static_cast<std::uint8_t>((3 * s[i] + s[i - 1] + 1) >> 2);
        d[2 * i + 1] = static_cast<std::uint8_t>((3 * s[i] + s[i + 1] + 2) >> 2);
    }
    d[2 * n - 2] = static_cast<std::uint8_t>((3 * s[n - 1] + s[n - 2] + 1) >> 2);
}

// The low 16 bits of each product, as a signed value.
inline std::int16_t Product(std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::int32_t>(a) * b);
}

// source + the low 16 bits of value, modulo 2^16.
inline std::int16_t Shifted(std::uint8_t source, std::int32_t value)
{
    return static_cast<std::int16_t>(source + static_cast<std::int16_t>(value));
}

} // namespace QuillmarkTest::JpegRowsModel
