#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/ResizeInteriorDrivers.h"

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
    RunRingDriver<Kernels, 2, 0, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights,
                                    colWeights, workRows, pixelStride, channels);
}

} // namespace

} // namespace Quillmark::Imaging
