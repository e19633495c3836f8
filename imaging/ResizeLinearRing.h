#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/ResizeRowRing.h"

namespace Quillmark::Imaging {

// The steps of every linear interior driver, vector and plain alike, so that the drivers of the
// two kernel tables make the same row-kernel calls in the same order. Compiled into each file that
// includes it, with internal linkage, because files built for newer processors must not lend the
// baseline's files code of theirs. Runs on the caller's thread with work rows of the caller's.
namespace {

// The ring of two work rows over a family's row kernels: the upper row holds the source row at
// the destination row's offset, the lower one the row a source step further; the first source row
// goes into work row Q, even for a height of 0. Kernels names the family's horizontal kernels One
// (one channel), Three (channels 0 to 2 of pixels pixelStride elements apart, the neighbour one
// pixel on) and Four, and its vertical kernels All (count elements) and ThreeOfFour (elements 0 to
// 2 of 4-element pixels). channels 0 marks one channel or a plane; otherwise three channels take
// the three-channel kernel, four the four-channel one, and the blend covers width x channels
// elements when pixelStride equals channels, else width three-of-four pixels.
template <class Kernels, class Element, class Weight, class Work>
void RunLinearRing(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                   std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                   const Weight* rowWeights, const Weight* colWeights, Work* workRowP, Work* workRowQ,
                   std::int32_t pixelStride, std::int32_t channels)
{
    Work* const workRows[2] = {workRowP, workRowQ};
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
    const auto blend = [&](std::int32_t i, Work* const* window) {
        Element* row = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        if (channels == 0) {
            Kernels::All(row, width, rowWeights[i], window[0], window[1]);
        } else if (pixelStride == channels) {
            Kernels::All(row, width * channels, rowWeights[i], window[0], window[1]);
        } else {
            Kernels::ThreeOfFour(row, width, rowWeights[i], window[0], window[1]);
        }
    };
    RunRowRing<2, 0>(srcStep, height, rowOffsets, workRows, filter, blend);
}

} // namespace

} // namespace Quillmark::Imaging
