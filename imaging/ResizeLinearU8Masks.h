#pragma once

// The byte shuffles of the shuffling linear 8-bit kernels for three channels of 4-byte pixels,
// shared by the files of the code lines that have them (data only: no code of one file may be
// compiled for another's processor).
namespace Quillmark::Imaging::LinearU8Masks {

inline constexpr signed char kZero = -128;

// Byte shuffles that take, from two columns' taps [left 0 | right 0 | left 1 | right 1] (four
// bytes each), the left and right tap of channels 0 to 2 side by side in 16-bit lanes, for the
// lanes of one output vector of three values per column.
struct TapMasks {
    // [output vector][first or second source vector]
    alignas(16) signed char bytes[3][2][16];
};

// Output vector v holds values 8v .. 8v + 7, value k belonging to column k / 3, channel k % 3;
// column c comes from source vector c / 2, tap pair c % 2.
constexpr TapMasks MakeTapMasks()
{
    TapMasks masks{};
    for (int v = 0; v < 3; ++v) {
        for (int lane = 0; lane < 8; ++lane) {
            const int value = 8 * v + lane;
            const int column = value / 3;
            const int channel = value % 3;
            const int source = column / 2 - (8 * v / 3) / 2;
            for (int s = 0; s < 2; ++s) {
                const bool here = s == source;
                const int left = 8 * (column % 2) + channel;
                masks.bytes[v][s][2 * lane] = here ? static_cast<signed char>(left) : kZero;
                masks.bytes[v][s][2 * lane + 1] = here ? static_cast<signed char>(left + 4) : kZero;
            }
        }
    }
    return masks;
}

// The same for the weight of the right tap (the second of each column's pair) from the pairs of
// columns 0 to 3 and 4 to 7.
struct WeightMasks {
    alignas(16) signed char bytes[3][2][16];
};

constexpr WeightMasks MakeWeightMasks()
{
    WeightMasks masks{};
    for (int v = 0; v < 3; ++v) {
        for (int lane = 0; lane < 8; ++lane) {
            const int column = (8 * v + lane) / 3;
            for (int s = 0; s < 2; ++s) {
                const bool here = column / 4 == s;
                masks.bytes[v][s][2 * lane] = here ? static_cast<signed char>(4 * (column % 4) + 2) : kZero;
                masks.bytes[v][s][2 * lane + 1] = here ? static_cast<signed char>(4 * (column % 4) + 3) : kZero;
            }
        }
    }
    return masks;
}

inline constexpr TapMasks kTapMasks = MakeTapMasks();
inline constexpr WeightMasks kWeightMasks = MakeWeightMasks();

} // namespace Quillmark::Imaging::LinearU8Masks
