/*
 * Binds the Lanczos row kernels of four element types to one shared six-row driver and exposes the
 * result as eight resize passes. A pass packs its six work row pointers into an array and calls
 * RunInterior, which deduces the element type from src and dst and hands the matching
 * LanczosKernels specialisation to RunSixRowDriver as a template argument. The interleaved passes
 * forward pixelStride and channels, while the one-channel passes send zeros in their place.
 * Nothing is stored between calls: the intermediate rows belong to the caller, and they and the
 * weights are float for all four element types.
 */
#include "imaging/ResizeInteriorLanczos.h"

#include <cstddef>

#include "imaging/ResizeLanczosKernels.h"
#include "imaging/ResizeInteriorDrivers.h"

namespace Quillmark::Imaging {

namespace {

// The kernels of one element type.
template <class Element>
struct LanczosKernels;

// The primary template is only declared, so an element type without a specialisation fails to
// compile instead of falling back to another type's kernels. The specialisations share the same
// five member names because the driver receives the struct as a type; a new element type has to
// supply all five.
template <>
struct LanczosKernels<std::uint8_t> {
    // The first three members filter a source row horizontally into a float work row. The auto
    // type is taken from the function's address, so the kernel name must denote a single function:
    // adding an overload would make this initialiser ambiguous.
    static constexpr auto One = &InterpolateRowLanczosU8Ch1;
    static constexpr auto Three = &InterpolateRowLanczosU8Ch3;
    static constexpr auto Four = &InterpolateRowLanczosU8Ch4;
    // The last two members blend six work rows into a destination row. Lanczos weights can be
    // negative, so a blend may overshoot the element range, and the 8-bit kernels end by rounding
    // and saturating: 2.5 becomes 3 and 300.2 becomes 255.
    static constexpr auto All = &BlendRowsLanczosU8;
    // For three channels held in 4-element pixels: it leaves the fourth destination element as it
    // was, which a blend over all elements would overwrite.
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU8Ch3Of4;
};

// Same layout for 16-bit unsigned elements, where a blended 70000 is stored as 65535.
template <>
struct LanczosKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowLanczosU16Ch1;
    static constexpr auto Three = &InterpolateRowLanczosU16Ch3;
    static constexpr auto Four = &InterpolateRowLanczosU16Ch4;
    static constexpr auto All = &BlendRowsLanczosU16;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU16Ch3Of4;
};

// Float results are stored as computed, so overshoot beyond the source's own value range reaches
// the destination.
template <>
struct LanczosKernels<float> {
    static constexpr auto One = &InterpolateRowLanczosF32Ch1;
    static constexpr auto Three = &InterpolateRowLanczosF32Ch3;
    static constexpr auto Four = &InterpolateRowLanczosF32Ch4;
    static constexpr auto All = &BlendRowsLanczosF32;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosF32Ch3Of4;
};

// Signed elements round halves away from zero: 2.5 gives 3 and -2.5 gives -3.
template <>
struct LanczosKernels<std::int16_t> {
    static constexpr auto One = &InterpolateRowLanczosS16Ch1;
    static constexpr auto Three = &InterpolateRowLanczosS16Ch3;
    static constexpr auto Four = &InterpolateRowLanczosS16Ch4;
    static constexpr auto All = &BlendRowsLanczosS16;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosS16Ch3Of4;
};

// The ring of six work rows: the source rows at the destination row's offset - 2 .. + 3 source
// steps, weighted by the row's weights 0 .. 5. With channels 0 the data is one channel or a
// plane.
template <class Element>
void RunInterior(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                 std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                 const float* rowWeights, const float* colWeights, float* const* workRows, std::int32_t pixelStride,
                 std::int32_t channels)
{
    // The kernel set appears in no function argument, so it must be named explicitly, while the
    // remaining types are deduced. With srcStep 100 and a row offset of 500, the six source rows
    // start at elements 300, 400, 500, 600, 700 and 800; with step -100 and offset -500 they start
    // at -300 down to -800.
    RunSixRowDriver<LanczosKernels<Element>>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                             rowWeights, colWeights, workRows, pixelStride, channels);
}

} // namespace

void ResizeInteriorLanczosU8Ch3Or4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                   float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                   std::int32_t pixelStride, std::int32_t channels)
{
    // The array lives only for this call, and its pointers are const, so the driver can write into
    // the rows but not reorder the array itself. The rows must not overlap, or filtering one
    // source row would destroy another that is still to be blended.
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    // Element is deduced from both src and dst, so the two must have the same element type. The
    // valid pairs of pixelStride and channels are 3 and 3, 4 and 3, and 4 and 4.
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
                pixelStride, channels);
}

void ResizeInteriorLanczosU16Ch3Or4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                    float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                    std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    // Steps and offsets count elements, not bytes: 16-bit rows 200 bytes apart have a step of 100.
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
                pixelStride, channels);
}

void ResizeInteriorLanczosF32Ch3Or4(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                    float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                    float* workRow6, std::int32_t pixelStride, std::int32_t channels)
{
    // Image, weights and work rows are all float in this pass, so the compiler can't catch
    // pointers passed in the wrong order, as it would for the integer types.
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
                pixelStride, channels);
}

void ResizeInteriorLanczosS16Ch3Or4(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                    float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                    std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows,
                pixelStride, channels);
}

void ResizeInteriorLanczosU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                float* workRow6, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    // The zeros mark the data as one channel and replace the caller's pixelStride and channels,
    // which have no effect here. Keeping those two parameters gives this pass the same signature
    // as the interleaved pass of its element type, so one function pointer type fits both.
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows, 0,
                0);
}

void ResizeInteriorLanczosU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                 std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                 const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                 const float* rowWeights, const float* colWeights, float* workRow1, float* workRow2,
                                 float* workRow3, float* workRow4, float* workRow5, float* workRow6,
                                 std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows, 0,
                0);
}

void ResizeInteriorLanczosF32Ch1(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                 float* workRow6, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    // Passing the caller's channels on instead of 0 would let a stray value change how the driver
    // treats the row.
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows, 0,
                0);
}

void ResizeInteriorLanczosS16Ch1(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                 float* workRow1, float* workRow2, float* workRow3, float* workRow4, float* workRow5,
                                 float* workRow6, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow1, workRow2, workRow3, workRow4, workRow5, workRow6};
    RunInterior(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows, 0,
                0);
}

} // namespace Quillmark::Imaging
