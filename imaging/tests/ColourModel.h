#pragma once

#include <algorithm>

namespace QuillmarkTest {

// Models written from the formulas, one pixel at a time.
inline int Sat8(int value)
{
    return std::clamp(value, 0, 255);
}

struct Colour {
    int r, g, b;
};

inline Colour VectorModel(int y, int cb, int cr)
{
    return {Sat8(y + ((22970 * cr - 2932015) >> 14)), Sat8(y + ((-5638 * cb - 11700 * cr + 2227566) >> 14)),
            Sat8(y + ((29032 * cb - 3707961) >> 14))};
}

inline Colour TableModel(int y, int cb, int cr)
{
    const int crToR = (91881 * (cr - 128) + 32768) >> 16;
    const int cbToB = (116130 * (cb - 128) + 32768) >> 16;
    const int crToG = -46802 * (cr - 128);
    const int cbToG = -22554 * (cb - 128) + 32768;
    return {Sat8(y + crToR), Sat8(y + ((cbToG + crToG) >> 16)), Sat8(y + cbToB)};
}

inline int Sat16(int value)
{
    return std::clamp(value, -32768, 32767);
}

inline int Hi(int a, int b)
{
    return (a * b) >> 16;
}

// Analog Y, U, V to R, G, B with the converter's four multipliers.
inline Colour YuvModel(int y, int u, int v, int uToB, int uToG, int vToG, int vToR)
{
    const int u16 = 16 * (u - 128);
    const int v16 = 16 * (v - 128);
    const int y2 = 2 * y;
    return {Sat8(Sat16(y2 + Hi(v16, vToR)) >> 1), Sat8(Sat16(Sat16(y2 + Hi(u16, uToG)) + Hi(v16, vToG)) >> 1),
            Sat8(Sat16(y2 + Hi(u16, uToB)) >> 1)};
}

// One 2 x 2 block of R, G, B pixels (top left, top right, bottom left, bottom right) in 4:2:0
// Y, U, V: a Y for each pixel, one U and V for the block.
struct Yuv420Block {
    int y[4];
    int u, v;
};

inline Yuv420Block Yuv420BlockModel(const Colour (&pixels)[4])
{
    Yuv420Block block{};
    int lumaSum = 0;
    int redSum = 0;
    int blueSum = 0;
    for (int i = 0; i < 4; ++i) {
        // Luma with one fractional bit.
        const int luma = (9798 * pixels[i].r + 19235 * pixels[i].g + 3736 * pixels[i].b) >> 14;
        block.y[i] = Sat8(luma >> 1);
        lumaSum += luma;
        redSum += pixels[i].r;
        blueSum += pixels[i].b;
    }
    block.u = Sat8(Hi((blueSum >> 1) - (lumaSum >> 2), 16121) + 128);
    block.v = Sat8(Hi((redSum >> 1) - (lumaSum >> 2), 28737) + 128);
    return block;
}

} // namespace QuillmarkTest
