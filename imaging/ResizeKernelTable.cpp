#include "imaging/ResizeKernelTable.h"

#include "imaging/ResizeInteriorLinearU8.h"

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
                 const std::int32_t* columnOffsets, const void* rowWeights, const void* columnWeights,
                 void* workRow1, void* workRow2, std::int32_t pixelStride, std::int32_t channels)
{
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep,
           width, height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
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
    Kernel(static_cast<const Element*>(source), static_cast<Element*>(destination), sourceStep, destinationStep,
           width, height, rowOffsets, columnOffsets, static_cast<const Weight*>(rowWeights),
           static_cast<const Weight*>(columnWeights), static_cast<Work*>(workRow1), static_cast<Work*>(workRow2));
}

constexpr ResizeLinearKernel* kLinearU8Interleaved =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch3Or4>;
constexpr ResizeLinearKernel* kLinearU8Plane =
    &LinearPlaneEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch1>;

constexpr ResizeLinearKernel* kLinearU8InterleavedSsse3 =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &Ssse3::ResizeInteriorLinearU8Ch3Or4>;

constexpr ResizeKernel KernelOfSlot(std::size_t slot, ResizeLinearKernel* linearU8Interleaved)
{
    // The 8-bit linear kernels also sit in the two slots before their group where a set of
    // weighted linear kernels keeps its 8-bit members.
    if (slot == 15 || slot == ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, false, false))
        return linearU8Interleaved;
    if (slot == 19 || slot == ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, true, false))
        return kLinearU8Plane;
    return std::monostate{};
}

// Every slot is constructed with its kernel rather than assigned one: changing the kernel
// type a slot holds is not a constant expression for every compiler and library.
template <std::size_t... Slots>
constexpr ResizeKernels MakeResizeKernelTable(ResizeLinearKernel* linearU8Interleaved,
                                              std::index_sequence<Slots...>)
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
