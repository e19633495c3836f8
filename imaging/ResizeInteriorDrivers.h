#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "imaging/ResizeClampedRowRing.h"
#include "imaging/ResizeRowRing.h"

namespace Quillmark::Imaging {

// The steps of the cubic-family, Newton-form, Lanczos-3 and clamped Lanczos-3 interior drivers,
// with their row kernels plugged in: the vector drivers and their plain twins run the same ring
// and make the same calls, with the same arguments, in the same order. Compiled into each file
// that includes it, with internal linkage, like ResizeRowRing.h. Runs on the caller's thread with
// the caller's buffers.
//
// Kernels names the row kernels of one element type: One, Three and Four filter a source row of
// one channel, three channels of pixelStride-element pixels or four channels into a work row;
// All blends a count of elements and ThreeOfFour elements 0 to 2 of 4-element pixels. Channels 0
// marks one channel or a plane.
namespace {

// Rows work rows, source rows y - Above .. y + Rows - 1 - Above; the horizontal kernels take the
// width second. RowWeights per destination row: 1 (the blends take the row's weight or fraction
// by value) or Rows (a pointer to the row's weights).
template <class Kernels, int Rows, int Above, int RowWeights, class Element, class Weight, class Work>
void RunRingDriver(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                   std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                   const Weight* rowWeights, const Weight* colWeights, Work* const* workRows, std::int32_t pixelStride,
                   std::int32_t channels)
{
    const auto filter = [&](std::int64_t offset, Work* out) {
        const Element* row = src + offset;
        if (channels == 0) {
            Kernels::One(row, width, colOffsets, colWeights, out);
        } else if (channels == 3) {
            Kernels::Three(row, width, pixelStride, colOffsets, colWeights, out);
        } else {
            Kernels::Four(row, width, colOffsets, colWeights, out);
        }
    };
    const auto blend = [&](std::int32_t i, Work* const* r) {
        Element* row = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        const auto weights = [&] {
            if constexpr (RowWeights == 1) {
                return rowWeights[i];
            } else {
                return rowWeights + RowWeights * static_cast<std::ptrdiff_t>(i);
            }
        }();
        const auto call = [&](auto kernel, std::int32_t count) {
            [&]<std::size_t... k>(std::index_sequence<k...>) {
                kernel(row, count, weights, r[k]...);
            }(std::make_index_sequence<Rows>{});
        };
        if (channels == 0) {
            call(Kernels::All, width);
        } else if (pixelStride == channels) {
            call(Kernels::All, width * channels);
        } else {
            call(Kernels::ThreeOfFour, width);
        }
    };
    RunRowRing<Rows, Above>(srcStep, height, rowOffsets, workRows, filter, blend);
}

// Six work rows, source rows y - 2 .. y + 3; the horizontal kernels take the width last.
template <class Kernels, class Element>
void RunSixRowDriver(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                     std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                     const float* rowWeights, const float* colWeights, float* const* workRows, std::int32_t pixelStride,
                     std::int32_t channels)
{
    const auto filter = [&](std::int64_t offset, float* out) {
        const Element* row = src + offset;
        if (channels == 0) {
            Kernels::One(row, colOffsets, colWeights, out, width);
        } else if (channels == 3) {
            Kernels::Three(row, pixelStride, colOffsets, colWeights, out, width);
        } else {
            Kernels::Four(row, colOffsets, colWeights, out, width);
        }
    };
    const auto blend = [&](std::int32_t i, float* const* w) {
        Element* row = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        const float* weights = rowWeights + 6 * static_cast<std::ptrdiff_t>(i);
        if (channels == 0) {
            Kernels::All(row, width, weights, w[0], w[1], w[2], w[3], w[4], w[5]);
        } else if (pixelStride == channels) {
            Kernels::All(row, width * channels, weights, w[0], w[1], w[2], w[3], w[4], w[5]);
        } else {
            Kernels::ThreeOfFour(row, width, weights, w[0], w[1], w[2], w[3], w[4], w[5]);
        }
    };
    RunRowRing<6, 2>(srcStep, height, rowOffsets, workRows, filter, blend);
}

// The clamped six-row ring (ResizeClampedRowRing.h): the horizontal kernels also take the left
// margin and source width, and Kernels::Copy copies a whole work row (its status is ignored: it
// cannot fail for the ring's rows).
template <class Kernels, class Element>
void RunClampedDriver(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                      std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                      const float* rowWeights, const float* colWeights, float* const* workRows,
                      std::int32_t leftMargin, std::int32_t topMargin, std::int32_t sourceWidth,
                      std::int32_t sourceHeight, std::int32_t oneRowStep, std::int32_t pixelStride,
                      std::int32_t channels)
{
    const std::int32_t values = channels == 0 ? width : width * channels;
    const auto filter = [&](std::int64_t sourceRow, float* out) {
        const Element* row = src + sourceRow * srcStep;
        if (channels == 0) {
            Kernels::One(row, colOffsets, colWeights, out, width, leftMargin, sourceWidth);
        } else if (channels == 3) {
            Kernels::Three(row, pixelStride, colOffsets, colWeights, out, width, leftMargin, sourceWidth);
        } else {
            Kernels::Four(row, colOffsets, colWeights, out, width, leftMargin, sourceWidth);
        }
    };
    const auto copy = [values](const float* from, float* to) { Kernels::Copy(from, to, values); };
    const auto blend = [&](std::int32_t i, float* const* r) {
        Element* row = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        const float* weights = rowWeights + 6 * static_cast<std::ptrdiff_t>(i);
        if (channels == 0 || pixelStride == channels) {
            Kernels::All(row, values, weights, r[0], r[1], r[2], r[3], r[4], r[5]);
        } else {
            Kernels::ThreeOfFour(row, width, weights, r[0], r[1], r[2], r[3], r[4], r[5]);
        }
    };
    RunClampedRowRing(srcStep, height, rowOffsets, topMargin, sourceHeight, oneRowStep != 0, workRows, filter, copy,
                      blend);
}

} // namespace

} // namespace Quillmark::Imaging
