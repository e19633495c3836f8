#include "imaging/PlainResizeKernelTable.h"

#include "imaging/ResizeInteriorF64.h"
#include "imaging/ResizeInteriorLinearPlain.h"
#include "imaging/ResizeKernelEntries.h"
#include "imaging/ResizeNearest.h"

#include <cstdint>

namespace Quillmark::Imaging {

namespace {

using namespace KernelEntries;

// Kernels that sit in two slots: 16-bit signed data shares the nearest-neighbour kernels of
// 16-bit unsigned data, and the Weighted linear set's 8-bit members are the linear group's.
constexpr ResizeNearestKernel* kNearest16BitCh3 = &NearestEntry<std::uint16_t, &ResizeNearest16BitCh3>;
constexpr ResizeNearestKernel* kNearest16BitCh1 = &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh1Plain>;
constexpr ResizeNearestKernel* kNearest16BitCh4 = &NearestPackedEntry<std::uint16_t, &ResizeNearest16BitCh4Plain>;
constexpr ResizeLinearKernel* kLinearU8Interleaved =
    &LinearEntry<std::uint8_t, std::int16_t, std::int16_t, &ResizeInteriorLinearU8Ch3Or4Plain>;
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
    {},                                                                                   // 33
    {},                                                                                   // 34
    {},                                                                                   // 35
    {},                                                                                   // 36
    {},                                                                                   // 37
    {},                                                                                   // 38
    {},                                                                                   // 39
    {},                                                                                   // 40
    {},                                                                                   // 41
    {},                                                                                   // 42
    {},                                                                                   // 43
    {},                                                                                   // 44
    {},                                                                                   // 45
    {},                                                                                   // 46
    &CubicPlaneEntry<double, double, &ResizeInteriorCubicF64Ch1Plain>,                    // 47
    &CubicEntry<double, double, &ResizeInteriorCubicF64Ch3Or4Plain>,                      // 48
    {},                                                                                   // 49
    {},                                                                                   // 50
    {},                                                                                   // 51
    {},                                                                                   // 52
    {},                                                                                   // 53
    {},                                                                                   // 54
    {},                                                                                   // 55
    {},                                                                                   // 56
    {},                                                                                   // 57
    {},                                                                                   // 58
    {},                                                                                   // 59
    {},                                                                                   // 60
    {},                                                                                   // 61
    {},                                                                                   // 62
    &LanczosPlaneEntry<double, double, &ResizeInteriorLanczosF64Ch1Plain>,                // 63
    &LanczosEntry<double, double, &ResizeInteriorLanczosF64Ch3Or4Plain>,                  // 64
};

} // namespace Quillmark::Imaging
