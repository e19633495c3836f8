/*
 * Resamples image rows in two passes, first across each source row into float work rows, then down
 * four work rows into a destination row. The row kernels fix the tap count, channel count and
 * stride and leave the loops to shared templates. CubicPlainKernels groups them by element type,
 * and RunRingDriver picks from a group by channel count and pixel stride. Only the work rows pass
 * between the two passes, so a horizontal kernel must lay out its values just as the chosen blend
 * reads them.
 */
#include "imaging/ResizeInteriorCubicPlain.h"

#include "imaging/ResizeInteriorDrivers.h"
#include "imaging/ResizePlainTapSums.h"

namespace Quillmark::Imaging {

// Offsets count elements, not pixels, and point at the second of the four taps. With colOffsets[i]
// = 8 the taps start at elements 4, 8, 12 and 16, so the row must be readable from one pixel
// before the offset to two pixels after it.
void InterpolateRowCubicWeightedU8Ch4Plain(const std::uint8_t* srcRow, std::int32_t width,
                                           const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

// The work row is packed at three values per pixel whatever the source stride is. With pixelStride
// 4 and colOffsets[i] = 8 the taps start at elements 4, 8, 12 and 16 and the fourth element of
// each is skipped, while pixel i = 2 is still written to out[6] to out[8].
void InterpolateRowCubicWeightedU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                           const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

// Neighbouring elements are neighbouring pixels here, so colOffsets[i] = 5 combines elements 4, 5,
// 6 and 7 into the single value out[i].
void InterpolateRowCubicWeightedU8Ch1Plain(const std::uint8_t* srcRow, std::int32_t width,
                                           const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// The count is in elements, because each channel is blended alike: the driver passes width for one
// channel and width * channels for packed pixels, so 100 pixels of three channels need a count of
// 300. A sum of 254.8 becomes 255.3 with the bias and is stored as 255; a sum of 270 saturates to
// 255 and one of -3.2 to 0.
void BlendRowsCubicWeightedU8Plain(std::uint8_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                   const float* r1, const float* r2, const float* r3)
{
    // The position in this array pairs a row with its weight, rows[k] with rowWeights[k], so r0
    // has to stay the topmost source row.
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendRowPlain<4>(dstRow, count, rowWeights, rows);
}

// Source and destination of this blend advance at different rates, three work values against four
// destination elements per pixel. Pixel 2 takes work values 6 to 8 and writes elements 8 to 10;
// element 11 keeps what the caller had there. The work rows must therefore come from the
// three-channel kernel, not the four-channel one.
void BlendRowsCubicWeightedU8Ch3Of4Plain(std::uint8_t* dstRow, std::int32_t width, const float* rowWeights,
                                         const float* r0, const float* r1, const float* r2, const float* r3)
{
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendThreeOfFourPlain<4>(dstRow, width, rowWeights, rows);
}

// The offsets index 16-bit elements, so a table built for 8-bit pixels of the same layout holds
// the same numbers; byte offsets would be twice too large.
void InterpolateRowCubicWeightedU16Ch4Plain(const std::uint16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

void InterpolateRowCubicWeightedU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

void InterpolateRowCubicWeightedU16Ch1Plain(const std::uint16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// The upper bound follows the destination type: a sum of 65540 is stored as 65535 here, where the
// 8-bit blend would stop at 255. A NaN sum gives 0.
void BlendRowsCubicWeightedU16Plain(std::uint16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3)
{
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendRowPlain<4>(dstRow, count, rowWeights, rows);
}

void BlendRowsCubicWeightedU16Ch3Of4Plain(std::uint16_t* dstRow, std::int32_t width, const float* rowWeights,
                                          const float* r0, const float* r1, const float* r2, const float* r3)
{
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendThreeOfFourPlain<4>(dstRow, width, rowWeights, rows);
}

// Float samples enter the sums without scaling, so the work values stay in the range of the source
// apart from the overshoot that negative weights can cause.
void InterpolateRowCubicWeightedF32Ch4Plain(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

void InterpolateRowCubicWeightedF32Ch3Plain(const float* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

void InterpolateRowCubicWeightedF32Ch1Plain(const float* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// No bias is added for floats, so a sum of 1.04 is stored as the nearest float rather than being
// turned into a whole number.
void BlendRowsCubicWeightedF32Plain(float* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3)
{
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendRowPlain<4>(dstRow, count, rowWeights, rows);
}

void BlendRowsCubicWeightedF32Ch3Of4Plain(float* dstRow, std::int32_t width, const float* rowWeights, const float* r0,
                                          const float* r1, const float* r2, const float* r3)
{
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendThreeOfFourPlain<4>(dstRow, width, rowWeights, rows);
}

void InterpolateRowCubicWeightedS16Ch4Plain(const std::int16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 4>(srcRow, width, 4, colOffsets, colWeights, out);
}

void InterpolateRowCubicWeightedS16Ch3Plain(const std::int16_t* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 3>(srcRow, width, pixelStride, colOffsets, colWeights, out);
}

void InterpolateRowCubicWeightedS16Ch1Plain(const std::int16_t* srcRow, std::int32_t width,
                                            const std::int32_t* colOffsets, const float* colWeights, float* out)
{
    TapRowPlain<4, 1, 1>(srcRow, width, 1, colOffsets, colWeights, out);
}

// Halves move away from zero on both sides: 2.5 is stored as 3 and -2.5 as -3. The first row's
// term is added last, ((t1 + t2) + t3) + t0, which can change the last bits of the sum.
void BlendRowsCubicWeightedS16Plain(std::int16_t* dstRow, std::int32_t count, const float* rowWeights, const float* r0,
                                    const float* r1, const float* r2, const float* r3)
{
    // The different order of addition does not change this array: r0 still comes first, since the
    // weights are matched by position.
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendRowPlain<4>(dstRow, count, rowWeights, rows);
}

void BlendRowsCubicWeightedS16Ch3Of4Plain(std::int16_t* dstRow, std::int32_t width, const float* rowWeights,
                                          const float* r0, const float* r1, const float* r2, const float* r3)
{
    const float* const rows[4] = {r0, r1, r2, r3};
    BlendThreeOfFourPlain<4>(dstRow, width, rowWeights, rows);
}


namespace {

// The row kernels of one element type, for the shared driver steps.
template <class Element>
struct CubicPlainKernels;

// The primary template has no definition, so a driver for an element type without a specialization
// does not compile. The member names are fixed by RunRingDriver, which calls them directly.
template <>
struct CubicPlainKernels<std::uint8_t> {
    // One and Four have the same signature, so exchanging them would compile and silently filter
    // with the wrong stride. Three differs by its pixelStride parameter.
    static constexpr auto One = &InterpolateRowCubicWeightedU8Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicWeightedU8Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicWeightedU8Ch4Plain;
    // All and ThreeOfFour also share a signature, but the driver gives All a count of elements and
    // ThreeOfFour a count of pixels, so they are not interchangeable.
    static constexpr auto All = &BlendRowsCubicWeightedU8Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicWeightedU8Ch3Of4Plain;
};

template <>
struct CubicPlainKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowCubicWeightedU16Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicWeightedU16Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicWeightedU16Ch4Plain;
    static constexpr auto All = &BlendRowsCubicWeightedU16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicWeightedU16Ch3Of4Plain;
};

template <>
struct CubicPlainKernels<float> {
    static constexpr auto One = &InterpolateRowCubicWeightedF32Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicWeightedF32Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicWeightedF32Ch4Plain;
    static constexpr auto All = &BlendRowsCubicWeightedF32Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicWeightedF32Ch3Of4Plain;
};

// Signed and unsigned 16-bit samples need separate sets because their rounding and saturation
// bounds differ; pointers to the two types do not convert implicitly, so a mixed-up set fails to
// compile.
template <>
struct CubicPlainKernels<std::int16_t> {
    static constexpr auto One = &InterpolateRowCubicWeightedS16Ch1Plain;
    static constexpr auto Three = &InterpolateRowCubicWeightedS16Ch3Plain;
    static constexpr auto Four = &InterpolateRowCubicWeightedS16Ch4Plain;
    static constexpr auto All = &BlendRowsCubicWeightedS16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsCubicWeightedS16Ch3Of4Plain;
};

} // namespace

// Pass 3 or 4 channels: 3 selects the three-channel filter, 0 would select the one-channel filter,
// and anything else the four-channel one. If pixelStride equals channels, whole rows are blended
// as width * channels elements; three channels at stride 4 use the blend that keeps the fourth
// element. Four channels need stride 4, as another stride would choose a blend that reads three
// work values per pixel where four were written. Each work row needs room for width * channels
// floats.
void ResizeInteriorCubicU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                      std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                      const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                      const float* rowWeights, const float* colWeights, float* workRow0,
                                      float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                      std::int32_t channels)
{
    // The buffers must not overlap, because one destination row needs four differently filtered
    // source rows at the same time.
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    // The numbers are four work rows, one source row above y, and four weights per destination
    // row. Destination row 3 thus uses rowWeights[12] to rowWeights[15] on source rows y - 1 to y
    // + 2. No source height is passed, so the caller must choose rows whose four neighbours can
    // all be read.
    RunRingDriver<CubicPlainKernels<std::uint8_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                            colOffsets, rowWeights, colWeights, workRows, pixelStride,
                                                            channels);
}

// Steps are in elements, as they are applied to typed pointers: an unpadded destination row of 640
// three-channel pixels has a dstStep of 1920, not its 3840 bytes.
void ResizeInteriorCubicU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowWeights, const float* colWeights, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                       std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicPlainKernels<std::uint16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                             colOffsets, rowWeights, colWeights, workRows, pixelStride,
                                                             channels);
}

void ResizeInteriorCubicF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                       std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                       const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                       float* workRow0, float* workRow1, float* workRow2, float* workRow3,
                                       std::int32_t pixelStride, std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    // The kernel set is named explicitly while the element type is deduced from src and dst, so
    // both pointers and the set must agree.
    RunRingDriver<CubicPlainKernels<float>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                     rowWeights, colWeights, workRows, pixelStride, channels);
}

void ResizeInteriorCubicS16Ch3Or4Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                       std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                       const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                       const float* rowWeights, const float* colWeights, float* workRow0,
                                       float* workRow1, float* workRow2, float* workRow3, std::int32_t pixelStride,
                                       std::int32_t channels)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicPlainKernels<std::int16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                            colOffsets, rowWeights, colWeights, workRows, pixelStride,
                                                            channels);
}

// Each work row needs only width floats here, one per destination pixel.
void ResizeInteriorCubicU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                   std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                   const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                   const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                   float* workRow2, float* workRow3)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    // The channel argument 0 marks single-channel data; a 1 would fall through to the four-channel
    // filter. The stride is not read in that case, so its 0 has no effect.
    RunRingDriver<CubicPlainKernels<std::uint8_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                            colOffsets, rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorCubicU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                    float* workRow2, float* workRow3)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicPlainKernels<std::uint16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                             colOffsets, rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorCubicF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const float* rowWeights, const float* colWeights,
                                    float* workRow0, float* workRow1, float* workRow2, float* workRow3)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicPlainKernels<float>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                     rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorCubicS16Ch1Plain(const std::int16_t* src, std::int16_t* dst, std::int32_t srcStep,
                                    std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                    const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                    const float* rowWeights, const float* colWeights, float* workRow0, float* workRow1,
                                    float* workRow2, float* workRow3)
{
    float* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunRingDriver<CubicPlainKernels<std::int16_t>, 4, 1, 4>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                            colOffsets, rowWeights, colWeights, workRows, 0, 0);
}
} // namespace Quillmark::Imaging
