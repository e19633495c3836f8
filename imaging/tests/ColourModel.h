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

} // namespace QuillmarkTest
