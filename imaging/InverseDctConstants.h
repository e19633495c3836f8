#pragma once

#include <cstdint>

// The constants of the integer inverse transform, shared by the files of every code line (data
// only: no code of the baseline's files may be compiled for a newer processor).
namespace Quillmark::Imaging::IdctConstants {

// Row-pass constants per pair of rows: C_j(g) = round(32768 x w_g x cos(j pi / 16)), with
// w = cos(4 pi / 16) for rows 0 and 4 and cos(g pi / 16) for the other pairs.
struct RowConstants {
    std::int16_t c4, c2, c6, c1, c3, c5, c7;
};
inline constexpr RowConstants kRows04 = {16384, 21407, 8867, 22725, 19266, 12873, 4520};
inline constexpr RowConstants kRows17 = {22725, 29692, 12299, 31521, 26722, 17855, 6270};
inline constexpr RowConstants kRows26 = {21407, 27969, 11585, 29692, 25172, 16819, 5906};
inline constexpr RowConstants kRows35 = {19266, 25172, 10426, 26722, 22654, 15137, 5315};
inline constexpr const RowConstants* kRowConstants[8] = {&kRows04, &kRows17, &kRows26, &kRows35,
                                                         &kRows04, &kRows35, &kRows26, &kRows17};

// Row rounders; row 0's 1 << 16 also carries the column pass's rounding: after the row shift
// it adds 32 to every value of row 0, which reaches every output before the shift by 6.
inline constexpr std::int32_t kRowRounders[8] = {65536, 2901, 2260, 1704, 1024, 455, 512, 373};

// Column-pass multipliers: tan(pi/16), tan(2 pi/16), tan(3 pi/16) - 1 and cos(pi/4) - 1 in
// units of 2^-16.
inline constexpr std::int16_t kT1 = 13036;
inline constexpr std::int16_t kT2 = 27146;
inline constexpr std::int16_t kT3 = -21746;
inline constexpr std::int16_t kK4 = -19195;

} // namespace Quillmark::Imaging::IdctConstants
