/*
 * Fills a constant table of 65 interior resize kernels by position: nearest neighbour in slots 0
 * to 14, linear in 15 to 32, cubic in 33 to 48 and Lanczos in 49 to 64. Each entry is the address
 * of a wrapper template instantiated with its sample type and a kernel function, so the kernel is
 * bound at compile time. constinit rejects an initialiser that would have to run at start-up, so
 * other static objects can read the table while they are constructed. The numbers at the line ends
 * are only notes: an entry added or dropped in the middle moves those after it.
 */
#include "imaging/PlainResizeKernelTable.h"

#include "imaging/ResizeInteriorF64.h"
#include "imaging/ResizeInteriorLinearPlain.h"
#include "imaging/ResizeKernelEntries.h"
#include "imaging/ResizeNearest.h"

#include "imaging/ResizeInteriorCubicNewtonPlain.h"
#include "imaging/ResizeInteriorCubicPlain.h"
#include "imaging/ResizeInteriorLanczosClampedPlain.h"
#include "imaging/ResizeInteriorLanczosPlain.h"

#include <cstdint>

namespace Quillmark::Imaging {

namespace {

using namespace KernelEntries;

// Kernels that sit in two slots: 16-bit signed data shares the nearest-neighbour kernels of
// 16-bit unsigned data, and the Weighted linear set's 8-bit members are the linear group's.
constexpr ResizeNearestKernel* kNearest16BitCh3 = &NearestEntry<std::uint16_t, &ResizeNearest16BitCh3>;
// Fills slots 5 and 7. Slots 0 to 11 run through 8-bit, 16-bit, float and 16-bit again, first for
// three channels, then for one, then for four. Signed and unsigned samples can share a kernel
// because nearest neighbour moves whole samples without arithmetic on them, so only the width of
// 16 bits matters. The double slots break the pattern: 12 to 14 hold one, three and four channels
// in that order.
constexpr ResizeNearestKernel* kNearest16BitCh1 = &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh1Plain>;
// Fills slots 9 and 11. The one- and four-channel nearest-neighbour kernels go through
// NearestPackedEntry and the three-channel ones through NearestEntry, for double as well. This
// constant and kNearest16BitCh1 have the same pointer type, so the compiler accepts one in the
// other's place; the channel count in the kernel's name has to be compared with the slot by eye.
constexpr ResizeNearestKernel* kNearest16BitCh4 = &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh4Plain>;
// Fills slots 15 and 23, the first of the Weighted group and the first of the linear group. The
// groups differ for the other sample types: 16-bit unsigned data has uint16_t for the wrapper's
// three types in slot 16 but float for the last two in slot 24, and slots 17 and 25 name different
// kernels although their types agree. A change here reaches both groups, so a kernel meant for one
// of them has to be written into its slot directly.
constexpr ResizeLinearKernel* kLinearU8Interleaved =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch3Or4Plain>;
// Fills slots 19 and 27. Plane wrappers go with the Ch1 kernels and the other wrappers with Ch3Or4
// kernels, in the cubic and Lanczos groups as well. Within a group the Ch3Or4 entries come first,
// except for double, where the order turns round: Ch1 in 31, 47 and 63, Ch3Or4 in 32, 48 and 64.
// Both linear constants are ResizeLinearKernel pointers, so a mix-up of slots 15 and 19 would
// compile.
constexpr ResizeLinearKernel* kLinearU8Plane =
    &LinearPlaneEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch1Plain>;

} // namespace

// One line a slot. The three-channel nearest-neighbour kernels of ResizeKernelTable already copy
// one pixel at a time with no vector instruction, so both tables hold the same entries there.
constinit const ResizeKernels PlainResizeKernelTable = {
    &NearestEntry<std::uint8_t, &ResizeNearestU8Ch3>,                                     // 0
    kNearest16BitCh3,                                                                     // 1
    &NearestEntry<float, &ResizeNearestF32Ch3>,                                           // 2
    kNearest16BitCh3,                                                                     // 3
    &NearestPackedEntry<std::uint8_t, &ResizeNearestU8Ch1Plain>,                          // 4
    kNearest16BitCh1,                                                                     // 5
    &NearestPackedEntry<float, &ResizeNearestF32Ch1Plain>,                                // 6
    kNearest16BitCh1,                                                                     // 7
    &NearestPackedEntry<std::uint8_t, &ResizeNearestU8Ch4Plain>,                          // 8
    kNearest16BitCh4,                                                                     // 9
    &NearestPackedEntry<float, &ResizeNearestF32Ch4Plain>,                                // 10
    kNearest16BitCh4,                                                                     // 11
    &NearestPackedEntry<double, &ResizeNearestF64Ch1Plain>,                               // 12
    &NearestEntry<double, &ResizeNearestF64Ch3Plain>,                                     // 13
    &NearestPackedEntry<double, &ResizeNearestF64Ch4Plain>,                               // 14
    kLinearU8Interleaved,                                                                 // 15
    &LinearEntry<std::uint16_t, std::uint16_t, std::uint16_t, &ResizeInteriorLinearWeightedU16Ch3Or4Plain>, // 16
    &LinearEntry<float, float, float, &ResizeInteriorLinearWeightedF32Ch3Or4Plain>,       // 17
    &LinearEntry<std::int16_t, std::int16_t, std::int16_t, &ResizeInteriorLinearWeightedS16Ch3Or4Plain>, // 18
    kLinearU8Plane,                                                                       // 19
    &LinearPlaneEntry<std::uint16_t, std::uint16_t, std::uint16_t, &ResizeInteriorLinearWeightedU16Ch1Plain>, // 20
    &LinearPlaneEntry<float, float, float, &ResizeInteriorLinearWeightedF32Ch1Plain>,     // 21
    &LinearPlaneEntry<std::int16_t, std::int16_t, std::int16_t, &ResizeInteriorLinearWeightedS16Ch1Plain>, // 22
    kLinearU8Interleaved,                                                                 // 23
    &LinearEntry<std::uint16_t, float, float, &ResizeInteriorLinearU16Ch3Or4Plain>,       // 24
    &LinearEntry<float, float, float, &ResizeInteriorLinearF32Ch3Or4Plain>,               // 25
    &LinearEntry<std::int16_t, float, float, &ResizeInteriorLinearS16Ch3Or4Plain>,        // 26
    kLinearU8Plane,                                                                       // 27
    &LinearPlaneEntry<std::uint16_t, float, float, &ResizeInteriorLinearU16Ch1Plain>,     // 28
    &LinearPlaneEntry<float, float, float, &ResizeInteriorLinearF32Ch1Plain>,             // 29
    &LinearPlaneEntry<std::int16_t, float, float, &ResizeInteriorLinearS16Ch1Plain>,      // 30
    &LinearPlaneEntry<double, double, double, &ResizeInteriorLinearF64Ch1Plain>,          // 31
    &LinearEntry<double, double, double, &ResizeInteriorLinearF64Ch3Or4Plain>,            // 32
    &CubicEntry<std::uint8_t, float, &ResizeInteriorCubicNewtonU8Ch3Or4Plain>,            // 33
    &CubicEntry<std::uint16_t, float, &ResizeInteriorCubicNewtonU16Ch3Or4Plain>,          // 34
    &CubicEntry<float, float, &ResizeInteriorCubicNewtonF32Ch3Or4Plain>,                  // 35
    &CubicPlaneEntry<std::uint8_t, float, &ResizeInteriorCubicNewtonU8Ch1Plain>,          // 36
    &CubicPlaneEntry<std::uint16_t, float, &ResizeInteriorCubicNewtonU16Ch1Plain>,        // 37
    &CubicPlaneEntry<float, float, &ResizeInteriorCubicNewtonF32Ch1Plain>,                // 38
    &CubicEntry<std::uint8_t, float, &ResizeInteriorCubicU8Ch3Or4Plain>,                  // 39
    &CubicEntry<std::uint16_t, float, &ResizeInteriorCubicU16Ch3Or4Plain>,                // 40
    &CubicEntry<float, float, &ResizeInteriorCubicF32Ch3Or4Plain>,                        // 41
    &CubicEntry<std::int16_t, float, &ResizeInteriorCubicS16Ch3Or4Plain>,                 // 42
    &CubicPlaneEntry<std::uint8_t, float, &ResizeInteriorCubicU8Ch1Plain>,                // 43
    &CubicPlaneEntry<std::uint16_t, float, &ResizeInteriorCubicU16Ch1Plain>,              // 44
    &CubicPlaneEntry<float, float, &ResizeInteriorCubicF32Ch1Plain>,                      // 45
    &CubicPlaneEntry<std::int16_t, float, &ResizeInteriorCubicS16Ch1Plain>,               // 46
    &CubicPlaneEntry<double, double, &ResizeInteriorCubicF64Ch1Plain>,                    // 47
    &CubicEntry<double, double, &ResizeInteriorCubicF64Ch3Or4Plain>,                      // 48
    &ClampedLanczosEntry<std::uint8_t, &ResizeInteriorLanczosClampedU8Ch3Or4Plain>,       // 49
    &ClampedLanczosEntry<std::uint16_t, &ResizeInteriorLanczosClampedU16Ch3Or4Plain>,     // 50
    &ClampedLanczosEntry<float, &ResizeInteriorLanczosClampedF32Ch3Or4Plain>,             // 51
    &ClampedLanczosPlaneEntry<std::uint8_t, &ResizeInteriorLanczosClampedU8Ch1Plain>,     // 52
    &ClampedLanczosPlaneEntry<std::uint16_t, &ResizeInteriorLanczosClampedU16Ch1Plain>,   // 53
    &ClampedLanczosPlaneEntry<float, &ResizeInteriorLanczosClampedF32Ch1Plain>,           // 54
    &LanczosEntry<std::uint8_t, float, &ResizeInteriorLanczosU8Ch3Or4Plain>,              // 55
    &LanczosEntry<std::uint16_t, float, &ResizeInteriorLanczosU16Ch3Or4Plain>,            // 56
    &LanczosEntry<float, float, &ResizeInteriorLanczosF32Ch3Or4Plain>,                    // 57
    &LanczosEntry<std::int16_t, float, &ResizeInteriorLanczosS16Ch3Or4Plain>,             // 58
    &LanczosPlaneEntry<std::uint8_t, float, &ResizeInteriorLanczosU8Ch1Plain>,            // 59
    &LanczosPlaneEntry<std::uint16_t, float, &ResizeInteriorLanczosU16Ch1Plain>,          // 60
    &LanczosPlaneEntry<float, float, &ResizeInteriorLanczosF32Ch1Plain>,                  // 61
    &LanczosPlaneEntry<std::int16_t, float, &ResizeInteriorLanczosS16Ch1Plain>,           // 62
    &LanczosPlaneEntry<double, double, &ResizeInteriorLanczosF64Ch1Plain>,                // 63
    &LanczosEntry<double, double, &ResizeInteriorLanczosF64Ch3Or4Plain>,                  // 64
};

} // namespace Quillmark::Imaging
