#pragma once

#include <cstdint>

namespace Quillmark::Imaging {

// Widens, in place, a row of count pixels (count >= 1) to left + count + right pixels: left
// copies of its first pixel, its pixels, then right copies of its last one. The super-sampling
// drivers apply it to their accumulator rows, whose columns past the source's edges repeat the
// edge columns. A pixel is one 32-bit element, four, or for three channels elements 0 to 2 of
// pixelStride (3 or 4) elements; element 3 of a 4-element pixel is neither read nor written.
// Words are moved bit for bit. The row has room for the widened pixels. No state: any thread.
void PadRowByReplicationCh1(float* row, std::int32_t count, std::int32_t left, std::int32_t right);
void PadRowByReplicationCh3(float* row, std::int32_t count, std::int32_t left, std::int32_t right,
                            std::int32_t pixelStride);
void PadRowByReplicationCh4(float* row, std::int32_t count, std::int32_t left, std::int32_t right);

// PadRowByReplicationCh4 on a row of 32-bit totals.
void ReplicateAccumulatorEdgesCh4(std::int32_t* row, std::int32_t srcColumns, std::int32_t padLeft,
                                  std::int32_t padRight);

// The widening on slots of any type, pixels of stride slots of which the first used ones are
// moved.
template <class Slot>
void ReplicateEdges(Slot* row, std::int32_t count, std::int32_t left, std::int32_t right, std::int32_t stride,
                    std::int32_t used)
{
    const auto copy = [row, stride, used](std::int64_t to, std::int64_t from) {
        for (std::int32_t c = 0; c < used; ++c) {
            row[to * stride + c] = row[from * stride + c];
        }
    };
    if (left > 0) {
        // Last pixel first: the ranges overlap.
        for (std::int64_t k = count - 1; k >= 0; --k) {
            copy(k + left, k);
        }
        for (std::int64_t k = 1; k < left; ++k) {
            copy(k, 0);
        }
    }
    const std::int64_t end = std::int64_t{left} + count;
    for (std::int64_t k = end; k < end + right; ++k) {
        copy(k, k - 1);
    }
}

} // namespace Quillmark::Imaging
