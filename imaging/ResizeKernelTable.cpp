/*
 * Builds the three kernel tables at compile time from one positional list, kOtherKernels, and a
 * few 8-bit linear entries. For each slot number KernelOfSlot either returns an 8-bit linear entry
 * or copies the list's element, and MakeResizeKernelTable expands that over all the slots. The
 * tables differ only in the interleaved 8-bit linear kernel. Nothing here tests the processor, so
 * code that reads a table must choose the one that suits the machine. Reordering the list changes
 * which kernel a slot number reaches.
 */
#include "imaging/ResizeKernelTable.h"

#include "imaging/ResizeInteriorCubic.h"
#include "imaging/ResizeInteriorCubicNewton.h"
#include "imaging/ResizeInteriorF64.h"
#include "imaging/ResizeInteriorLanczos.h"
#include "imaging/ResizeInteriorLanczosClamped.h"
#include "imaging/ResizeInteriorLinear.h"
#include "imaging/ResizeInteriorLinearU8.h"
#include "imaging/ResizeInteriorLinearWeighted.h"
#include "imaging/ResizeKernelEntries.h"
#include "imaging/ResizeNearest.h"

#include <utility>

namespace Quillmark::Imaging {

namespace {

using namespace KernelEntries;

// These pointers are named apart from the list because the interleaved one is the argument that
// distinguishes the tables. Weights and work rows of the 8-bit linear kernels are signed 16-bit
// integers, so callers of these slots must not supply the float weights of the other core linear
// slots.
constexpr ResizeLinearKernel* kLinearU8Interleaved =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch3Or4>;
// Shared by all three tables, as KernelOfSlot takes no replacement for it.
constexpr ResizeLinearKernel* kLinearU8Plane =
    &LinearPlaneEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch1>;

// Same entry template and function type as the baseline pointer, with a kernel from another
// namespace as its argument. Callers therefore prepare the same weights and work rows whichever
// table they use.
constexpr ResizeLinearKernel* kLinearU8InterleavedSsse3 =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &Ssse3::ResizeInteriorLinearU8Ch3Or4>;
constexpr ResizeLinearKernel* kLinearU8InterleavedAvx2 =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &Avx2::ResizeInteriorLinearU8Ch3Or4>;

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

// The list is positional: its elements 15, 19, 23 and 27 are empty and are the ones supplied here,
// so no slot of a finished table holds std::monostate. For the others the position must equal
// ResizeKernelSlot. For example, interleaved signed 16-bit cubic is 39 + 3 = 42, and its
// one-channel form is 42 + 4 = 46. Inserting an element in the middle would shift every later
// kernel to a wrong slot.
constexpr ResizeKernel KernelOfSlot(std::size_t slot, ResizeLinearKernel* linearU8Interleaved)
{
    // The 8-bit linear kernels also sit in the two slots before their group where a set of
    // weighted linear kernels keeps its 8-bit members.
    if (slot == 15 || slot == ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, false, false))
        return linearU8Interleaved;
    // Slot 27 is the linear group's first slot, 23, plus 0 for U8 and 4 for one channel. Slot 19
    // is reached by its number, since ResizeKernelGroup has no enumerator for the weighted set.
    if (slot == 19 || slot == ResizeKernelSlot(ResizeKernelGroup::Linear, ResizeElementType::U8, true, false))
        return kLinearU8Plane;
    // The variant alternative was fixed when the list was built, from the type of each entry's
    // pointer. The five argument lists differ in length, so no pointer fits two alternatives.
    return kOtherKernels[slot];
}

// Every slot is constructed with its kernel rather than assigned one: changing the kernel
// type a slot holds is not a constant expression for every compiler and library.
template <std::size_t... Slots>
constexpr ResizeKernels MakeResizeKernelTable(ResizeLinearKernel* linearU8Interleaved, std::index_sequence<Slots...>)
{
    // The pack yields one initializer per slot in ascending order, so array index and slot number
    // agree.
    return ResizeKernels{KernelOfSlot(Slots, linearU8Interleaved)...};
}

constexpr ResizeKernels MakeResizeKernelTable(ResizeLinearKernel* linearU8Interleaved)
{
    // The sequence runs from 0 to kResizeKernelSlots - 1. A change to that constant thus resizes
    // the list and all tables together, but a list left too short would end in empty slots without
    // an error.
    return MakeResizeKernelTable(linearU8Interleaved, std::make_index_sequence<kResizeKernelSlots>{});
}

} // namespace

// Being constinit, the table is complete before any dynamic initialization runs, so constructors
// of other static objects may already read it. The extern declaration in the header gives the
// const object external linkage.
constinit const ResizeKernels ResizeKernelTable = MakeResizeKernelTable(kLinearU8Interleaved);
// Differs from the baseline table in slots 15 and 23 only; its one-channel 8-bit slots hold the
// same pointers as the baseline.
constinit const ResizeKernels ResizeKernelTableSsse3 = MakeResizeKernelTable(kLinearU8InterleavedSsse3);
// Replaces the same two slots as the SSSE3 table.
constinit const ResizeKernels ResizeKernelTableAvx2 = MakeResizeKernelTable(kLinearU8InterleavedAvx2);

} // namespace Quillmark::Imaging
