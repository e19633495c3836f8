#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Block averages of one-channel float images over blocks of 2, 4, 8 or 16 columns by 2, 4, 8
// or 16 rows, for the whole-ratio float driver when its region needs no edge copies. Each
// writes dstHeight rows of srcColumns / xR samples (integer division), destination row r from
// source rows r x yR ... r x yR + yR - 1; steps in bytes.
//
// Unequal ratios: per destination row the work row (srcColumns floats, overlapping neither
// image) is cleared, the yR rows added into it top to bottom, and each output is the sum of xR
// work values, left to right, times areaScale rounded to float. The square ratios use no work
// row and ignore areaScale: they sum with their own fixed grouping in single precision and
// multiply by the float 1 / (r x r).
//
// Nothing is checked and nothing kept: any thread, with a work row of its own.
using PowerOfTwoBoxRoutine = void(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t srcColumns, std::int32_t dstHeight, double areaScale, float* work);

// Index 0 ... 16 by a whole ratio: 0 for 2, 1 for 4, 2 for 8, 3 for 16, -1 for every other.
extern const std::int32_t PowerOfTwoRatioCode[17];

// Slot 4 x code(xR) + code(yR).
extern PowerOfTwoBoxRoutine* const PowerOfTwoBoxTable[16];

// The square blocks: column sums c[k] of the block's rows, block sums grouped as
//   2: c0 + c1;  4: (c0 + c2) + (c1 + c3) with c[k] = (R0 + R1) + (R2 + R3), except the last
//   output of a row past the last whole group of eight columns, where c[k] = ((R0 + R1) + R2) + R3;
//   8: ((c0 + c4) + (c2 + c6)) + ((c1 + c5) + (c3 + c7)), rows added top to bottom;
//   16: with e[k] = (c[k] + c[k+4]) + (c[k+8] + c[k+12]), (e0 + e2) + (e1 + e3).
PowerOfTwoBoxRoutine SuperSampleF32Ch1X2Y2;
PowerOfTwoBoxRoutine SuperSampleF32Ch1X4Y4;
PowerOfTwoBoxRoutine SuperSampleF32Ch1X8Y8;
PowerOfTwoBoxRoutine SuperSampleF32Ch1X16Y16;

} // namespace Quillmark::Imaging
