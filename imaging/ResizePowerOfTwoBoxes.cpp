/*
 * Shrinks a one-channel float image by averaging whole blocks of pixels. UnequalBoxes first
 * gathers a block's source rows into the caller's work row and then adds across it, while
 * SquareBoxes hands row pointers to a lambda that holds the summing order of one square ratio. A
 * caller turns both ratios into codes with PowerOfTwoRatioCode and takes the routine from
 * PowerOfTwoBoxTable. Float addition is not associative, so loop orders and parentheses here
 * decide the low bits of the results.
 */
#include "imaging/ResizePowerOfTwoBoxes.h"

#include <algorithm>
#include <cstddef>

namespace Quillmark::Imaging {

namespace {

// Steps are in bytes, so the pointer moves as a byte pointer: with a step of 4096, row 3 starts
// 12288 bytes in. The row is a ptrdiff_t so that the product is formed in that width, not in 32
// bits.
const float* SourceRow(const float* src, std::int32_t srcStep, std::ptrdiff_t row)
{
    return reinterpret_cast<const float*>(reinterpret_cast<const std::uint8_t*>(src) + row * srcStep);
}

float* DestinationRow(float* dst, std::int32_t dstStep, std::ptrdiff_t row)
{
    return reinterpret_cast<float*>(reinterpret_cast<std::uint8_t*>(dst) + row * dstStep);
}

template <int XR, int YR>
void UnequalBoxes(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcColumns,
                  std::int32_t dstHeight, double areaScale, float* work)
{
    // The division drops a partial block: 11 columns at XR = 4 give 2 outputs, and columns 8 to 10
    // are summed into the work row but never read from it.
    const std::int32_t outputs = srcColumns / XR;
    for (std::int32_t r = 0; r < dstHeight; ++r) {
        // Without the clearing, the sums of the previous destination row would leak into this one.
        // The max keeps a negative column count from putting the end of the range before its
        // start.
        std::fill(work, work + std::max(srcColumns, 0), 0.0f);
        for (int k = 0; k < YR; ++k) {
            const float* row = SourceRow(src, srcStep, std::ptrdiff_t{r} * YR + k);
            for (std::int32_t c = 0; c < srcColumns; ++c) {
                work[c] = work[c] + row[c];
            }
        }
        float* out = DestinationRow(dst, dstStep, r);
        for (std::int32_t j = 0; j < outputs; ++j) {
            float total = work[j * XR];
            for (int q = 1; q < XR; ++q) {
                total += work[j * XR + q];
            }
            // The total is already rounded to float; only the scaling happens in double, followed
            // by one rounding to float.
            out[j] = static_cast<float>(static_cast<double>(total) * areaScale);
        }
    }
}

// The column sum of rows 0 ... R - 1 of a block at column x, added top to bottom.
template <int R>
float ColumnTopToBottom(const float* const* rows, std::ptrdiff_t x)
{
    float sum = rows[0][x];
    for (int k = 1; k < R; ++k) {
        sum += rows[k][x];
    }
    return sum;
}

// Calls block(rows, x, j) for each output, where x = j x R is the first source column of the block
// and j the output index, which only the 4 x 4 lambda uses.
template <int R, class Block>
void SquareBoxes(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t srcColumns,
                 std::int32_t dstHeight, Block block)
{
    const std::int32_t outputs = srcColumns / R;
    for (std::int32_t i = 0; i < dstHeight; ++i) {
        const float* rows[R];
        for (int k = 0; k < R; ++k) {
            rows[k] = SourceRow(src, srcStep, std::ptrdiff_t{i} * R + k);
        }
        float* out = DestinationRow(dst, dstStep, i);
        for (std::int32_t j = 0; j < outputs; ++j) {
            out[j] = block(rows, std::ptrdiff_t{j} * R, j);
        }
    }
}

} // namespace

void SuperSampleF32Ch1X2Y2(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                           std::int32_t srcColumns, std::int32_t dstHeight, double, float*)
{
    SquareBoxes<2>(src, dst, srcStep, dstStep, srcColumns, dstHeight,
                   [](const float* const* rows, std::ptrdiff_t x, std::int32_t) {
                       return (ColumnTopToBottom<2>(rows, x) + ColumnTopToBottom<2>(rows, x + 1)) * 0.25f;
                   });
}

void SuperSampleF32Ch1X4Y4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                           std::int32_t srcColumns, std::int32_t dstHeight, double, float*)
{
    // Outputs go in pairs over groups of eight columns; a last output after the last whole
    // group adds its rows one by one.
    const std::int32_t paired = srcColumns / 8 * 2;
    SquareBoxes<4>(src, dst, srcStep, dstStep, srcColumns, dstHeight,
                   [paired](const float* const* rows, std::ptrdiff_t x, std::int32_t j) {
                       float c[4];
                       for (int k = 0; k < 4; ++k) {
                           // With 20 columns paired is 4 and there are 5 outputs: outputs 0 to 3
                           // add their rows in pairs, output 4 one after another. When the column
                           // count is a multiple of 8 the second form is not reached.
                           c[k] = j < paired ? (rows[0][x + k] + rows[1][x + k]) + (rows[2][x + k] + rows[3][x + k])
                                             : ((rows[0][x + k] + rows[1][x + k]) + rows[2][x + k]) + rows[3][x + k];
                       }
                       return ((c[0] + c[2]) + (c[1] + c[3])) * 0.0625f;
                   });
}

void SuperSampleF32Ch1X8Y8(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                           std::int32_t srcColumns, std::int32_t dstHeight, double, float*)
{
    SquareBoxes<8>(src, dst, srcStep, dstStep, srcColumns, dstHeight,
                   [](const float* const* rows, std::ptrdiff_t x, std::int32_t) {
                       float c[8];
                       for (int k = 0; k < 8; ++k) {
                           c[k] = ColumnTopToBottom<8>(rows, x + k);
                       }
                       // The grouping is that of folding eight lanes in half again and again:
                       // columns four apart, then two apart, then neighbours. The factor is 1/64,
                       // a power of two, so scaling adds no rounding unless the result is
                       // subnormal.
                       return (((c[0] + c[4]) + (c[2] + c[6])) + ((c[1] + c[5]) + (c[3] + c[7]))) * 0.015625f;
                   });
}

void SuperSampleF32Ch1X16Y16(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                             std::int32_t srcColumns, std::int32_t dstHeight, double, float*)
{
    SquareBoxes<16>(src, dst, srcStep, dstStep, srcColumns, dstHeight,
                    [](const float* const* rows, std::ptrdiff_t x, std::int32_t) {
                        float c[16];
                        for (int k = 0; k < 16; ++k) {
                            c[k] = ColumnTopToBottom<16>(rows, x + k);
                        }
                        float e[4];
                        for (int k = 0; k < 4; ++k) {
                            // Each e[k] collects every fourth column, so e[0] holds columns 0, 4,
                            // 8 and 12; the last line then folds the four sums as the 4 x 4 block
                            // does.
                            e[k] = (c[k] + c[k + 4]) + (c[k + 8] + c[k + 12]);
                        }
                        return ((e[0] + e[2]) + (e[1] + e[3])) * 0.00390625f;
                    });
}

// The index must lie in 0 to 16, and a code of -1 has to be rejected before a slot is formed:
// column ratio 4 with row code -1 would give 4 x 1 - 1 = 3, the slot of the 2 x 16 routine.
const std::int32_t PowerOfTwoRatioCode[17] = {-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3};

// Each line holds one column ratio and runs through the row ratios, so 8 columns by 2 rows is slot
// 4 x 2 + 0 = 8. The square routines sit on the diagonal, slots 0, 5, 10 and 15.
PowerOfTwoBoxRoutine* const PowerOfTwoBoxTable[16] = {
    &SuperSampleF32Ch1X2Y2,       &UnequalBoxes<2, 4>,   &UnequalBoxes<2, 8>,   &UnequalBoxes<2, 16>,
    &UnequalBoxes<4, 2>,          &SuperSampleF32Ch1X4Y4, &UnequalBoxes<4, 8>,   &UnequalBoxes<4, 16>,
    &UnequalBoxes<8, 2>,          &UnequalBoxes<8, 4>,   &SuperSampleF32Ch1X8Y8, &UnequalBoxes<8, 16>,
    &UnequalBoxes<16, 2>,         &UnequalBoxes<16, 4>,  &UnequalBoxes<16, 8>,  &SuperSampleF32Ch1X16Y16,
};

} // namespace Quillmark::Imaging
