#include "imaging/ResizeKernelTable.h"

#include "imaging/ResizeInteriorCubic.h"
#include "imaging/ResizeInteriorCubicNewton.h"
#include "imaging/ResizeInteriorF64.h"
#include "imaging/ResizeInteriorLanczos.h"
#include "imaging/ResizeInteriorLanczosClamped.h"
#include "imaging/ResizeInteriorLinear.h"
#include "imaging/ResizeInteriorLinearU8.h"
#include "imaging/ResizeInteriorLinearWeighted.h"
#include "imaging/ResizeNearest.h"

#include <utility>

namespace Quillmark::Imaging {

namespace {

// Table entries with the group's untyped argument list around a kernel of its element type.
template <class Element, class Weight, class Work,
          void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::int32_t*, const std::int32_t*, const Weight*, const Weight*, Work*, Work*,
                         std::int32_t, std::int32_t)>
void LinearEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                 const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights, void* workRow1,
                 void* workRow2, std::int32_t pixelStride, std::int32_t channels)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Work*>(workRow1), static_cast<Work*>(workRow2),
           pixelStride, channels);
}

template <class Element, class Weight, class Work,
          void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         const std::int32_t*, const std::int32_t*, const Weight*, const Weight*, Work*, Work*)>
void LinearPlaneEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                      std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                      const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                      void* workRow1, void* workRow2, std::int32_t, std::int32_t)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Work*>(workRow1), static_cast<Work*>(workRow2));
}

template <class Element, void (*Kernel)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t,
                                        const std::int32_t*, const std::int32_t*, std::int32_t)>
void NearestEntry(const void* source, void* destination, std::int32_t destinationStep, std::int32_t width,
                  std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* columnOffsets,
                  std::int32_t pixelStride)
{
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
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4), pixelStride, channels);
}

template <class Element, class Weight, auto Kernel>
void CubicPlaneEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                     const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                     void* workRow1, void* workRow2, void* workRow3, void* workRow4, std::int32_t, std::int32_t)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4));
}

template <class Element, class Weight, auto Kernel>
void LanczosEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                  const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights, void* workRow1,
                  void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                  std::int32_t pixelStride, std::int32_t channels)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4), static_cast<Weight*>(workRow5),
           static_cast<Weight*>(workRow6), pixelStride, channels);
}

template <class Element, class Weight, auto Kernel>
void LanczosPlaneEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                       std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                       const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                       void* workRow1, void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                       std::int32_t, std::int32_t)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Weight*>(workRow1), static_cast<Weight*>(workRow2),
           static_cast<Weight*>(workRow3), static_cast<Weight*>(workRow4), static_cast<Weight*>(workRow5),
           static_cast<Weight*>(workRow6));
}

template <class Element, auto Kernel>
void ClampedLanczosEntry(const void* source, void* destination, std::int32_t sourceStep, std::int32_t destinationStep,
                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                         const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                         void* workRow1, void* workRow2, void* workRow3, void* workRow4, void* workRow5, void* workRow6,
                         std::int32_t leftMargin, std::int32_t topMargin, std::int32_t sourceWidth,
                         std::int32_t sourceHeight, std::int32_t oneRowStep, std::int32_t pixelStride,
                         std::int32_t channels)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const float*>(rowWeights),
           static_cast<const float*>(columnWeights), static_cast<float*>(workRow1), static_cast<float*>(workRow2),
           static_cast<float*>(workRow3), static_cast<float*>(workRow4), static_cast<float*>(workRow5),
           static_cast<float*>(workRow6), leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride,
           channels);
}

template <class Element, auto Kernel>
void ClampedLanczosPlaneEntry(const void* source, void* destination, std::int32_t sourceStep,
                              std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                              const std::int32_t* rowOffsets, const std::int32_t* columnOffsets, const void* rowWeights,
                              const void* columnWeights, void* workRow1, void* workRow2, void* workRow3, void* workRow4,
                              void* workRow5, void* workRow6, std::int32_t leftMargin, std::int32_t topMargin,
                              std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t oneRowStep,
                              std::int32_t, std::int32_t)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep, width,
           height, rowOffsets, columnOffsets, static_cast<const float*>(rowWeights),
           static_cast<const float*>(columnWeights), static_cast<float*>(workRow1), static_cast<float*>(workRow2),
           static_cast<float*>(workRow3), static_cast<float*>(workRow4), static_cast<float*>(workRow5),
           static_cast<float*>(workRow6), leftMargin, topMargin, sourceWidth, sourceHeight, oneRowStep);
}

constexpr ResizeLinearKernel* kLinearU8Interleaved =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch3Or4>;
constexpr ResizeLinearKernel* kLinearU8Plane =
    &LinearPlaneEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch1>;

constexpr ResizeLinearKernel* kLinearU8InterleavedSsse3 =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &Ssse3::ResizeInteriorLinearU8Ch3Or4>;

// The kernels of every slot but the 8-bit linear ones, which differ by code line. 16-bit signed
// data shares the nearest-neighbour kernels of 16-bit unsigned data.
constexpr ResizeKernel kOtherKernels[kResizeKernelSlots] = {
    &NearestEntry<std::uint8_t, &ResizeNearestU8Ch3>,
    &NearestEntry<std::uint16_t, &ResizeNearest16BitCh3>,
    &NearestEntry<float, &ResizeNearestF32Ch3>,
    &NearestEntry<std::uint16_t, &ResizeNearest16BitCh3>,
    &NearestPackedEntry<std::uint8_t, &ResizeNearestU8Ch1>,
    &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh1>,
    &NearestPackedEntry<float, &ResizeNearestF32Ch1>,
    &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh1>,
    &NearestPackedEntry<std::uint8_t, &ResizeNearestU8Ch4>,
    &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh4>,
    &NearestPackedEntry<float, &ResizeNearestF32Ch4>,
    &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh4>,
    &NearestPackedEntry<double, &ResizeNearestF64Ch1>,
    &NearestEntry<double, &ResizeNearestF64Ch3>,
    &NearestPackedEntry<double, &ResizeNearestF64Ch4>,
    {},
    &LinearEntry<std::uint16_t, std::uint16_t, std::uint16_t, &ResizeInteriorLinearWeightedU16Ch3Or4>,
    &LinearEntry<float, float, float, &ResizeInteriorLinearWeightedF32Ch3Or4>,
    &LinearEntry<std::int16_t, std::int16_t, std::int16_t, &ResizeInteriorLinearWeightedS16Ch3Or4>,
    {},
    &LinearPlaneEntry<std::uint16_t, std::uint16_t, std::uint16_t, &ResizeInteriorLinearWeightedU16Ch1>,
    &LinearPlaneEntry<float, float, float, &ResizeInteriorLinearWeightedF32Ch1>,
    &LinearPlaneEntry<std::int16_t, std::int16_t, std::int16_t, &ResizeInteriorLinearWeightedS16Ch1>,
    {},
    &LinearEntry<std::uint16_t, float, float, &ResizeInteriorLinearU16Ch3Or4>,
    &LinearEntry<float, float, float, &ResizeInteriorLinearF32Ch3Or4>,
    &LinearEntry<std::int16_t, float, float, &ResizeInteriorLinearS16Ch3Or4>,
    {},
    &LinearPlaneEntry<std::uint16_t, float, float, &ResizeInteriorLinearU16Ch1>,
    &LinearPlaneEntry<float, float, float, &ResizeInteriorLinearF32Ch1>,
    &LinearPlaneEntry<std::int16_t, float, float, &ResizeInteriorLinearS16Ch1>,
    &LinearPlaneEntry<double, double, double, &ResizeInteriorLinearF64Ch1>,
    &LinearEntry<double, double, double, &ResizeInteriorLinearF64Ch3Or4>,
    &CubicEntry<std::uint8_t, float, &ResizeInteriorCubicNewtonU8Ch3Or4>,
    &CubicEntry<std::uint16_t, float, &ResizeInteriorCubicNewtonU16Ch3Or4>,
    &CubicEntry<float, float, &ResizeInteriorCubicNewtonF32Ch3Or4>,
    &CubicPlaneEntry<std::uint8_t, float, &ResizeInteriorCubicNewtonU8Ch1>,
    &CubicPlaneEntry<std::uint16_t, float, &ResizeInteriorCubicNewtonU16Ch1>,
    &CubicPlaneEntry<float, float, &ResizeInteriorCubicNewtonF32Ch1>,
    &CubicEntry<std::uint8_t, float, &ResizeInteriorCubicU8Ch3Or4>,
    &CubicEntry<std::uint16_t, float, &ResizeInteriorCubicU16Ch3Or4>,
    &CubicEntry<float, float, &ResizeInteriorCubicF32Ch3Or4>,
    &CubicEntry<std::int16_t, float, &ResizeInteriorCubicS16Ch3Or4>,
    &CubicEntry<std::uint8_t, float, &ResizeInteriorCubicU8Ch1>,
    &CubicEntry<std::uint16_t, float, &ResizeInteriorCubicU16Ch1>,
    &CubicEntry<float, float, &ResizeInteriorCubicF32Ch1>,
    &CubicEntry<std::int16_t, float, &ResizeInteriorCubicS16Ch1>,
    &CubicPlaneEntry<double, double, &ResizeInteriorCubicF64Ch1>,
    &CubicEntry<double, double, &ResizeInteriorCubicF64Ch3Or4>,
    &ClampedLanczosEntry<std::uint8_t, &ResizeInteriorLanczosClampedU8Ch3Or4>,
    &ClampedLanczosEntry<std::uint16_t, &ResizeInteriorLanczosClampedU16Ch3Or4>,
    &ClampedLanczosEntry<float, &ResizeInteriorLanczosClampedF32Ch3Or4>,
    &ClampedLanczosPlaneEntry<std::uint8_t, &ResizeInteriorLanczosClampedU8Ch1>,
    &ClampedLanczosPlaneEntry<std::uint16_t, &ResizeInteriorLanczosClampedU16Ch1>,
    &ClampedLanczosPlaneEntry<float, &ResizeInteriorLanczosClampedF32Ch1>,
    &LanczosEntry<std::uint8_t, float, &ResizeInteriorLanczosU8Ch3Or4>,
    &LanczosEntry<std::uint16_t, float, &ResizeInteriorLanczosU16Ch3Or4>,
    &LanczosEntry<float, float, &ResizeInteriorLanczosF32Ch3Or4>,
    &LanczosEntry<std::int16_t, float, &ResizeInteriorLanczosS16Ch3Or4>,
    &LanczosEntry<std::uint8_t, float, &ResizeInteriorLanczosU8Ch1>,
    &LanczosEntry<std::uint16_t, float, &ResizeInteriorLanczosU16Ch1>,
    &LanczosEntry<float, float, &ResizeInteriorLanczosF32Ch1>,
    &LanczosEntry<std::int16_t, float, &ResizeInteriorLanczosS16Ch1>,
    &LanczosPlaneEntry<double, double, &ResizeInteriorLanczosF64Ch1>,
    &LanczosEntry<double, double, &ResizeInteriorLanczosF64Ch3Or4>,
};

constexpr ResizeKernel KernelOfSlot(std::size_t slot, ResizeLinearKernel* linearU8Interleaved)
{
    // The 8-bit linear kernels also sit in the two slots before their group where a set of
    // weighted linear kernels keeps its 8-bit members.
    if (slot == 15 || slot == ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, false, false))
        return linearU8Interleaved;
    if (slot == 19 || slot == ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, true, false))
        return kLinearU8Plane;
    return kOtherKernels[slot];
}

// Every slot is constructed with its kernel rather than assigned one: changing the kernel
// type a slot holds is not a constant expression for every compiler and library.
template <std::size_t... Slots>
constexpr ResizeKernels MakeResizeKernelTable(ResizeLinearKernel* linearU8Interleaved, std::index_sequence<Slots...>)
{
    return ResizeKernels{KernelOfSlot(Slots, linearU8Interleaved)...};
}

constexpr ResizeKernels MakeResizeKernelTable(ResizeLinearKernel* linearU8Interleaved)
{
    return MakeResizeKernelTable(linearU8Interleaved, std::make_index_sequence<kResizeKernelSlots>{});
}

} // namespace

constinit const ResizeKernels ResizeKernelTable = MakeResizeKernelTable(kLinearU8Interleaved);
constinit const ResizeKernels ResizeKernelTableSsse3 = MakeResizeKernelTable(kLinearU8InterleavedSsse3);

} // namespace Quillmark::Imaging
