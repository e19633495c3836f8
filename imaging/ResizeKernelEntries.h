/*
 * Adapts typed resize kernels to the untyped argument lists of ResizeKernelTable.h, so that
 * kernels of different element types can be held and called through one pointer type per group.
 * The kernel is a template argument, so each entry calls it directly and needs no context pointer.
 * Control passes straight through: an entry casts the void pointers back to the types it was
 * instantiated with, forwards the steps, offsets and sizes unchanged and returns. Entries with
 * Plane or Packed in their name also drop trailing arguments that their kernels do not take. The
 * pointer types are not checked at run time, so caller and slot must agree on them.
 */
#pragma once

#include <cstdint>

#include "imaging/ResizeKernelTable.h"

namespace Quillmark::Imaging::KernelEntries {

// The entries of the kernel tables: each wraps a kernel of its element type in its group's untyped
// argument list. Shared by the tables, so that a kernel that sits in two tables is one entry and
// the same pointer in both. Included only by files built for the baseline processor: a file built
// for newer processors must not lend the baseline's files code of its own. No state; any thread.

template <class Element, class Weight, class Work,
          void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::int32_t*, const std::int32_t*, const Weight*, const Weight*, Work*, Work*,
                         std::int32_t, std::int32_t)>
void LinearEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                 const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights, void* workRow1,
                 void* workRow2, std::int32_t pixelStride, std::int32_t channels)
{
    // Casting from void* compiles for any type, so a wrong Element, Weight or Work here would only
    // show as misread memory. Weight and Work are separate parameters from Element because the
    // combinations differ: the 8-bit kernels use 16-bit integers for both, while the core's 16-bit
    // kernels use float for both.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Work*>(workRow1), static_cast<Work*>(workRow2),
           pixelStride, channels);
}

// For one-channel linear kernels, whose own parameter list ends at the second work row. The two
// unnamed trailing parameters keep the function type equal to ResizeLinearKernel, so a plane entry
// and an interleaved entry fit the same kind of slot and are called alike.
template <class Element, class Weight, class Work,
          void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::int32_t*, const std::int32_t*, const Weight*, const Weight*, Work*, Work*)>
void LinearPlaneEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                      std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                      const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                      void* workRow1, void* workRow2, std::int32_t, std::int32_t)
{
    // Pixel stride and channel count are dropped here, so a caller may pass 0 for both. Column
    // offsets still count elements, and for a plane one element is one pixel.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Work*>(workRow1), static_cast<Work*>(workRow2));
}

// The nearest-neighbour list is shorter than the others: it has no weights and no work rows, and
// no source step either, since rowOffsets already gives the start of the source row for each
// destination row.
template <class Element, void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t,
                                        const std::int32_t*, const std::int32_t*, std::int32_t)>
void NearestEntry(const void* source, void* destination, std::int32_t destinationStep, std::int32_t width,
                  std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                  std::int32_t pixelStride)
{
    // Element has to match the data in size but may differ in signedness: signed 16-bit images go
    // through the std::uint16_t instantiation, which C++ permits because an object may be accessed
    // through its unsigned counterpart.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), destinationStep, width, height,
           rowOffsets, columnOffsets, pixelStride);
}

// Nearest-neighbour kernels whose pixels lie a fixed distance apart: one channel, four channels.
template <class Element, void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t,
                                        const std::int32_t*, const std::int32_t*)>
void NearestPackedEntry(const void* source, void* destination, std::int32_t destinationStep, std::int32_t width,
                        std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                        std::int32_t)
{
    // The pixel distance is fixed inside the kernel, so the stride argument is ignored. A caller
    // whose pixels lie at another distance gets no error, so it must pick the slot by channel
    // layout.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), destinationStep, width, height,
           rowOffsets, columnOffsets);
}

// Cubic and Lanczos entries: Weight is the type of the weights and of the work rows alike.
template <class Element, class Weight, auto Kernel>
void CubicEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights, void* workRow1,
                void* workRow2, void* workRow3, void* workRow4, std::int32_t pixelStride, std::int32_t channels)
{
    // Kernel is an auto parameter, so its signature is checked by this call when the entry is
    // instantiated and not by the template header. The four work rows are handed on in the
    // caller's order; as they share one type, swapping two of them would still compile.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4), pixelStride, channels);
}

// For cubic kernels that take no stride or channel count. Whether a one-channel kernel needs this
// entry or CubicEntry depends on its parameter list and not on its channel count: the core's
// float-weighted one-channel cubic kernels take the full list and use CubicEntry.
template <class Element, class Weight, auto Kernel>
void CubicPlaneEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                     const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                     void* workRow1, void* workRow2, void* workRow3, void* workRow4, std::int32_t, std::int32_t)
{
    // The argument list stops at the fourth work row. Instantiating this entry with a kernel that
    // takes the full list fails to compile, which catches a wrong choice between the two cubic
    // entries.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4));
}

// The cubic entry widened to six work rows, one for each of the six vertical taps. Its type
// differs from ResizeCubicKernel by those two extra pointers, and so selects another alternative
// of the slot variant.
template <class Element, class Weight, auto Kernel>
void LanczosEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                  const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights, void* workRow1,
                  void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                  std::int32_t pixelStride, std::int32_t channels)
{
    // Weights and work rows are cast to the same Weight: float for 8-bit, 16-bit and float
    // elements, double for double elements. The caller must size and fill its buffers to match the
    // slot it calls.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4), static_cast<Weight*>(workRow5),
           static_cast<Weight*>(workRow6), pixelStride, channels);
}

// The counterpart of LanczosEntry for a kernel without stride and channel count; in the tables
// only the double one-channel kernel needs it.
template <class Element, class Weight, auto Kernel>
void LanczosPlaneEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                       std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                       const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                       void* workRow1, void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                       std::int32_t, std::int32_t)
{
    // The last two arguments are left unnamed and unread, so their values cannot affect a plane.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4), static_cast<Weight*>(workRow5),
           static_cast<Weight*>(workRow6));
}

// Has no Weight parameter, because the weights and work rows of these kernels are float for every
// element type. A kernel with weights in double could not be wrapped by it.
template <class Element, auto Kernel>
void ClampedLanczosEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                         const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                         void* workRow1, void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                         std::int32_t leftMargin, std::int32_t topMargin, std::int32_t sourceWidth,
                         std::int32_t sourceHeight, std::int32_t oneRowStep, std::int32_t pixelStride,
                         std::int32_t channels)
{
    // The seven trailing values are all 32-bit integers, so the compiler cannot notice two of them
    // exchanged. Their order must follow ResizeClampedLanczosKernel: left margin, top margin,
    // source width, source height, one-row flag, pixel stride, channels.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const float*>(rowWeights),
           static_cast<const float*>(columnWeights), static_cast<float*>(workRow1), static_cast<float*>(workRow2),
           static_cast<float*>(workRow3), static_cast<float*>(workRow4), static_cast<float*>(workRow5),
           static_cast<float*>(workRow6), leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride,
           channels);
}

// The one-channel form still takes the margins and the source size, which its kernel needs to
// treat the borders; only the pixel stride and channel count are unnamed.
template <class Element, auto Kernel>
void ClampedLanczosPlaneEntry(const void* source, void* destination, std::int32_t sourceStep,
                              std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                              const std::int32_t* rowOffsets, const std::int32_t* columnOffsets, const void* rowWeights,
                              const void* columnWeights, void* workRow1, void* workRow2, void* workRow3, void* workRow4,
                              void* workRow5, void* workRow6, std::int32_t leftMargin, std::int32_t topMargin,
                              std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                              std::int32_t, std::int32_t)
{
    // Here the forwarded list ends with oneRowStep, two arguments earlier than in the interleaved
    // entry.
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const float*>(rowWeights),
           static_cast<const float*>(columnWeights), static_cast<float*>(workRow1), static_cast<float*>(workRow2),
           static_cast<float*>(workRow3), static_cast<float*>(workRow4), static_cast<float*>(workRow5),
           static_cast<float*>(workRow6), leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep);
}

} // namespace Quillmark::Imaging::KernelEntries
