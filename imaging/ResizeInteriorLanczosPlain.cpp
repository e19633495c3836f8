/*
 * Forwards the six-tap Lanczos passes to shared templates: TapRowPlain turns a source row into
 * float work values, and BlendRowPlain or BlendThreeOfFourPlain turns six such rows into a
 * destination row. The functions differ in sample type (8-bit, signed and unsigned 16-bit, float)
 * and channel layout, and keep no state of their own. One kernel table per sample type hands them
 * to RunSixRowDriver, which the Resize functions call with the caller's offsets, weights and work
 * rows. None of them takes a source width, so missing taps cannot be replaced here: the offsets
 * must lead to pixels whose neighbours exist.
 */
#include "imaging/ResizeInteriorLanczosPlain.h"

#include "imaging/ResizeInteriorDrivers.h"
#include "imaging/ResizePlainTapSums.h"

namespace Quillmark::Imaging {

// The template arguments 6 and 2 are the same in the row kernels of this file and fit the window
// of the clamped set: six taps, two of them left of the column's pixel. The third follows the
// channel count. The 4 among the run-time arguments is the pixel stride, in the place where the
// three-channel kernel passes pixelStride.
void InterpolateRowLanczosU8Ch4Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                     const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

// Channel count and stride are separate here: 3 is fixed at compile time, while the caller's
// pixelStride lets pixels lie further apart than three elements, for example four.
void InterpolateRowLanczosU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const float* colWeights, float* out,
                                     std::int32_t width)
{
    TapRowPlain<6, 2, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

// With a stride of 1, elements and pixels are the same thing, so no stride argument is needed.
// Width and stride stand side by side in the call as plain integers, so a swap is easy to miss.
void InterpolateRowLanczosU8Ch1Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                     const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// The output type is not named in the call to the template; it follows from the type of dstRow.
// The one number in the call, 6, has to agree with the length of the array.
void BlendRowsLanczosU8Plain(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                             const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    // Gathers pointers and copies no samples. The weights are passed on unchanged, so the place in
    // this array is what ties a row to its weight: exchanging r1 and r2 here would give each the
    // other's weight.
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendRowPlain<6>(dstRow, count, rowWeights, rows);
}

// Takes a width where the blend above takes a count, and goes to another template. The two
// functions have the same type, so the compiler does not notice when one is used for the other.
void BlendRowsLanczosU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                   const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendThreeOfFourPlain<6>(dstRow, width, rowWeights, rows);
}

// The source type is taken from srcRow, so this differs from the 8-bit kernel in its signature
// alone. The output is float in both cases, which lets the work rows have one type for the
// different sample types.
void InterpolateRowLanczosU16Ch4Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

// The stride is handed on in the caller's unit, with no scaling by the two bytes of a sample.
void InterpolateRowLanczosU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t pixelStride,
                                      const std::int32_t* colOffsets, const float* colWeights, float* out,
                                      std::int32_t width)
{
    TapRowPlain<6, 2, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

void InterpolateRowLanczosU16Ch1Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// The six input rows are float as in the 8-bit blend; the destination pointer alone makes this the
// 16-bit one.
void BlendRowsLanczosU16Plain(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendRowPlain<6>(dstRow, count, rowWeights, rows);
}

void BlendRowsLanczosU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendThreeOfFourPlain<6>(dstRow, width, rowWeights, rows);
}

// Float samples use the same window and the same weight layout as the integer ones, so one set of
// offset and weight tables can serve several sample types of equal layout.
void InterpolateRowLanczosF32Ch4Plain(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                      float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

void InterpolateRowLanczosF32Ch3Plain(const float* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

void InterpolateRowLanczosF32Ch1Plain(const float* srcRow, const std::int32_t* colOffsets, const float* colWeights,
                                      float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// Source, work and destination values are float here, yet the rows and dstRow are separate
// arguments with different constness: the inputs are read through const pointers and dstRow is the
// one written.
void BlendRowsLanczosF32Plain(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendRowPlain<6>(dstRow, count, rowWeights, rows);
}

void BlendRowsLanczosF32Ch3Of4Plain(float* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendThreeOfFourPlain<6>(dstRow, width, rowWeights, rows);
}

// Signed samples go through the same template as unsigned ones; the sign is kept by the pointer
// type, so handing such a row to the U16 kernel by a cast would read -1 as 65535.
void InterpolateRowLanczosS16Ch4Plain(const std::int16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

void InterpolateRowLanczosS16Ch3Plain(const std::int16_t* srcRow, std::int32_t pixelStride,
                                      const std::int32_t* colOffsets, const float* colWeights, float* out,
                                      std::int32_t width)
{
    TapRowPlain<6, 2, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

void InterpolateRowLanczosS16Ch1Plain(const std::int16_t* srcRow, const std::int32_t* colOffsets,
                                      const float* colWeights, float* out, std::int32_t width)
{
    TapRowPlain<6, 2, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// A signed destination has its own blend because the template works from the type of dstRow.
// Reusing the U16 blend would bring in the wrong output type.
void BlendRowsLanczosS16Plain(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                              const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendRowPlain<6>(dstRow, count, rowWeights, rows);
}

// The last of the blends. A further sample type needs the same five functions, a kernel table
// below and the two Resize functions.
void BlendRowsLanczosS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3, const float* r4, const float* r5)
{
    const float* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendThreeOfFourPlain<6>(dstRow, width, rowWeights, rows);
}


namespace {

// The row kernels of one element type, for the shared driver steps.
template <class Element>
struct LanczosPlainKernels;

// The primary template is declared without a body, so starting the driver with another element
// type stops at compile time. A specialization has to offer the same five names, since the tables
// are used by one driver template.
template <>
struct LanczosPlainKernels<std::uint8_t> {
    // One and Four take the same arguments, while Three has pixelStride as its second. A mix-up of
    // One and Four therefore compiles and shows up in the results alone.
    static constexpr auto One = &InterpolateRowLanczosU8Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosU8Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosU8Ch4Plain;
    // All is the blend that takes a count and ThreeOfFour the one that takes a width; both are
    // plain function pointers fixed at compile time.
    static constexpr auto All = &BlendRowsLanczosU8Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU8Ch3Of4Plain;
};

// Unlike the table of the clamped set, this one has no Copy member, so it cannot be swapped for
// that one where a copy is used.
template <>
struct LanczosPlainKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowLanczosU16Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosU16Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosU16Ch4Plain;
    static constexpr auto All = &BlendRowsLanczosU16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU16Ch3Of4Plain;
};

// The blends of this table, like those for 8-bit and unsigned 16-bit samples, are also used by the
// clamped set. A change to them changes the results of both.
template <>
struct LanczosPlainKernels<float> {
    static constexpr auto One = &InterpolateRowLanczosF32Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosF32Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosF32Ch4Plain;
    static constexpr auto All = &BlendRowsLanczosF32Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosF32Ch3Of4Plain;
};

// Signed 16-bit samples have a table here but none in the clamped set.
template <>
struct LanczosPlainKernels<std::int16_t> {
    static constexpr auto One = &InterpolateRowLanczosS16Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosS16Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosS16Ch4Plain;
    static constexpr auto All = &BlendRowsLanczosS16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosS16Ch3Of4Plain;
};

} // namespace

// One function serves both layouts; pixelStride and channels go to the driver untouched and are
// not checked here. The six work rows are the caller's memory and must not be shared by calls
// running at the same time.
void ResizeInteriorLanczosU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                        std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                        const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                        const float* rowWeights, const float* colWeights, float* workRow0,
                                        float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                        float* workRow5, std::int32_t pixelStride, std::int32_t channels)
{
    // The six separate arguments become one array in their given order. Its entries are const, so
    // the driver cannot rearrange the rows in place and has to keep any rotation in an array of
    // its own.
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<std::uint8_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                       colOffsets, rowWeights, colWeights, workRows, pixelStride,
                                                       channels);
}

void ResizeInteriorLanczosU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                         std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                         const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                         const float* rowWeights, const float* colWeights, float* workRow0,
                                         float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                         float* workRow5, std::int32_t pixelStride, std::int32_t channels)
{
    // The array lives on the stack for the length of the call, while the buffers it points to
    // outlive it.
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<std::uint16_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                        colOffsets, rowWeights, colWeights, workRows, pixelStride,
                                                        channels);
}

// Source and destination have the same type here, so the compiler would accept them exchanged but
// for the const on src.
void ResizeInteriorLanczosF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                         const std::int32_t* colOffsets, const float* rowWeights,
                                         const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                         float* workRow3, float* workRow4, float* workRow5, std::int32_t pixelStride,
                                         std::int32_t channels)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<float>>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                rowWeights, colWeights, workRows, pixelStride, channels);
}

// The offsets and weights have the same types as for the other samples; what makes this the signed
// version is the table named in the call.
void ResizeInteriorLanczosS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                         std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                         const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                         const float* rowWeights, const float* colWeights, float* workRow0,
                                         float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                         float* workRow5, std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<std::int16_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                       colOffsets, rowWeights, colWeights, workRows, pixelStride,
                                                       channels);
}

// Has no pixelStride and channels, since a single channel leaves nothing to choose.
void ResizeInteriorLanczosU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                     std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                     const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                     const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                     float* workRow2, float* workRow3, float* workRow4, float* workRow5)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    // Uses the same driver and table as the three- and four-channel function, with 0 in both
    // places where that one passes its layout arguments. A real stride or channel count put here
    // would make the call look like one for several channels.
    RunSixRowDriver<LanczosPlainKernels<std::uint8_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                       colOffsets, rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorLanczosU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                      std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                      const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                      const float* rowWeights, const float* colWeights, float* workRow0,
                                      float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                      float* workRow5)
{
    // The order workRow0 to workRow5 is the same in the eight Resize functions of this file; keep
    // it when adding another.
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<std::uint16_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                        colOffsets, rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorLanczosF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                      std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                      const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                      float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                      float* workRow4, float* workRow5)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<float>>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                rowWeights, colWeights, workRows, 0, 0);
}

// The arguments match the other single-channel functions but for the sample type, so a caller can
// choose among them by type with one argument list.
void ResizeInteriorLanczosS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                      std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                      const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                      const float* rowWeights, const float* colWeights, float* workRow0,
                                      float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                      float* workRow5)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunSixRowDriver<LanczosPlainKernels<std::int16_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                       colOffsets, rowWeights, colWeights, workRows, 0, 0);
}
} // namespace Quillmark::Imaging
