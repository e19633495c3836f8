/*
 * Turns a row of source samples into float work values with a six-tap weighted sum per channel,
 * folding taps that fall off the row's ends onto the nearest existing pixel. The template
 * ClampedRowPlain holds that arithmetic; the Interpolate functions are thin instances of it for
 * 8-bit, 16-bit and float samples with one, three or four channels. The Resize functions gather
 * the caller's six work rows into an array and start the shared driver with a kernel table, which
 * names the row kernels, the blends of the plain Lanczos set and the copy. No state is kept here
 * between calls.
 */
#include "imaging/ResizeInteriorLanczosClampedPlain.h"

#include <cstring>

#include "imaging/ResizeInteriorDrivers.h"
#include "imaging/ResizeInteriorLanczosPlain.h"

namespace Quillmark::Imaging {

namespace {

// One pixel's taps around pixel i, channel c.
template <class Element>
struct ClampedTaps {
    // Points at pixel 0 of the row and not at the first tap, so tap positions are pixel numbers
    // and may be negative: with a left margin of 1, x(-1) reads the pixel just before it.
    const Element* row;
    // Distance between neighbouring pixels in elements, not bytes. It may exceed the number of
    // channels worked on, as with three channels taken from pixels four elements apart.
    std::ptrdiff_t stride;
    const float* weights;
    int c;

    // k is a pixel number, not a tap number. With stride 4 and c = 2, x(3) reads element 3 * 4 + 2
    // = 14. The range is not checked, so a formula must name existing pixels.
    double x(std::int64_t k) const
    {
        return static_cast<double>(row[k * stride + c]);
    }
    // k is the tap number, 0 to 5. Widening a float to double is exact, and so is the product of
    // one sample and one weight (at most 24 + 24 significant bits), so rounding begins with the
    // sums.
    double w(int k) const
    {
        return static_cast<double>(weights[k]);
    }
};

// A single column index runs through the phases, so a column is written by the first phase that
// accepts it. Offsets must not decrease along the row: with margin 0, a return to pixel 0 after a
// later pixel would land in the inside phase and read pixels -2 and -1. The work row is packed and
// needs Values * width floats, 300 for 100 columns of three channels.
template <int Values, class Element>
void ClampedRowPlain(const Element* srcRow, std::ptrdiff_t stride, const std::int32_t* colOffsets,
                     const float* colWeights, float* work, std::int32_t width, std::int32_t leftMargin,
                     std::int32_t sourceWidth)
{
    // Number of the last source pixel: 9 for a source width of 10.
    const std::int64_t e = std::int64_t(sourceWidth) - 1;
    const bool marginZero = leftMargin == 0;
    // Captured by reference in phase and not reset between its calls; this carries the walk from
    // one phase to the next.
    std::int32_t j = 0;
    // Offsets count elements, so the stride is divided out: offset 12 with stride 3 is pixel 4.
    // The stride must not be 0.
    const auto pixelOf = [&](std::int32_t column) { return std::int64_t(colOffsets[column]) / stride; };
    // Writes the pixels from j on while belongs(i) holds, each channel from value(taps, i).
    const auto phase = [&](auto belongs, auto value) {
        // The width is tested first, so colOffsets is not read past its last column and a width of
        // 0 or less writes nothing. Several columns can sit on the same pixel when enlarging; the
        // loop takes such a run together, each column with its own weights.
        for (; j < width && belongs(pixelOf(j)); ++j) {
            const std::int64_t i = pixelOf(j);
            for (int c = 0; c < Values; ++c) {
                // Column 2 uses colWeights[12] to colWeights[17]. The index is widened before it
                // is multiplied, so that 6 * j is not formed in 32 bits.
                const ClampedTaps<Element> t{srcRow, stride, colWeights + 6 * static_cast<std::ptrdiff_t>(j), c};
                // With three values, channel 1 of column 2 lands in work[7]. The sum is not
                // limited to the sample range: negative weights can take an 8-bit row below 0 or
                // above 255.
                work[Values * static_cast<std::ptrdiff_t>(j) + c] = static_cast<float>(value(t, i));
            }
        }
    };
    // The pixel number is captured by value, because the returned test outlives this call and the
    // argument in it.
    const auto on = [](std::int64_t pixel) { return [pixel](std::int64_t i) { return i == pixel; }; };
    // The left-edge phases have to come before the inside phase: its test has no lower bound, so
    // it would also accept pixels 0 and 1 and read taps that do not exist.
    if (marginZero) {
        // Pixel 0 has the taps -2 to 3, and the first three fall on pixel 0 itself. Pixels 0 to 3
        // are read, so a row with a column here needs at least four pixels.
        phase(on(0), [](const ClampedTaps<Element>& t, std::int64_t) {
            return t.x(0) * ((t.w(0) + t.w(1)) + t.w(2)) + ((t.x(1) * t.w(3) + t.x(2) * t.w(4)) + t.x(3) * t.w(5));
        });
        // The taps are now -1 to 4, so the weights move by one against the phase before: w(2)
        // belongs to pixel 1 here and belonged to pixel 0 there. Five source pixels are needed.
        phase(on(1), [](const ClampedTaps<Element>& t, std::int64_t) {
            return t.x(0) * (t.w(0) + t.w(1)) +
                   (((t.x(1) * t.w(2) + t.x(2) * t.w(3)) + t.x(3) * t.w(4)) + t.x(4) * t.w(5));
        });
    } else if (leftMargin == 1) {
        // One pixel exists left of the row start, so tap -2 alone is missing. Pixel 1 needs no
        // phase of its own, because its first tap is pixel -1.
        phase(on(0), [](const ClampedTaps<Element>& t, std::int64_t) {
            return t.x(-1) * (t.w(0) + t.w(1)) +
                   (((t.x(0) * t.w(2) + t.x(1) * t.w(3)) + t.x(2) * t.w(4)) + t.x(3) * t.w(5));
        });
    }
    // Here i + 3 is at most e, so the right-hand taps exist. For a source width of 10 the last
    // pixel taken is 6, which reads 4 to 9. With a margin other than 0 or 1 this phase also takes
    // pixels 0 and 1, so two readable pixels must lie before srcRow.
    phase([e](std::int64_t i) { return i < e - 2; },
          [](const ClampedTaps<Element>& t, std::int64_t i) {
              // The brackets fix the order of the additions. Floating-point addition is not
              // associative, so regrouping the terms can change the last bits.
              return ((((t.x(i - 2) * t.w(0) + t.x(i - 1) * t.w(1)) + t.x(i) * t.w(2)) + t.x(i + 1) * t.w(3)) +
                      t.x(i + 2) * t.w(4)) +
                     t.x(i + 3) * t.w(5);
          });
    // With margin 0 the inside products of the two pixels before the last begin with the last
    // inside tap.
    phase(on(e - 2), [e, marginZero](const ClampedTaps<Element>& t, std::int64_t) {
        // Pixel e - 2 has the taps e - 4 to e + 1. Tap e exists and e + 1 does not, so w(4) and
        // w(5) both weigh x(e). For a source width of 10 this is pixel 7, with pixel 9 standing in
        // for pixel 10.
        const double outside = t.x(e) * (t.w(4) + t.w(5));
        // Both returns add the same products and differ in order alone. Merging them would change
        // the rounding for one of the margins.
        if (marginZero) {
            return outside +
                   (((t.x(e - 1) * t.w(3) + t.x(e - 4) * t.w(0)) + t.x(e - 3) * t.w(1)) + t.x(e - 2) * t.w(2));
        }
        return outside + (((t.x(e - 4) * t.w(0) + t.x(e - 3) * t.w(1)) + t.x(e - 2) * t.w(2)) + t.x(e - 1) * t.w(3));
    });
    // One pixel further the taps are e - 3 to e + 2; two are missing, so three weights meet on
    // x(e) and three inside products remain.
    phase(on(e - 1), [e, marginZero](const ClampedTaps<Element>& t, std::int64_t) {
        const double outside = t.x(e) * ((t.w(3) + t.w(4)) + t.w(5));
        if (marginZero) {
            return outside + ((t.x(e - 1) * t.w(2) + t.x(e - 3) * t.w(0)) + t.x(e - 2) * t.w(1));
        }
        return outside + ((t.x(e - 3) * t.w(0) + t.x(e - 2) * t.w(1)) + t.x(e - 1) * t.w(2));
    });
    // On the last pixel three taps are missing and four weights meet on x(e). The two inside
    // products stay in tap order for both margins, so this phase has no branch.
    phase(on(e), [e](const ClampedTaps<Element>& t, std::int64_t) {
        return t.x(e) * (((t.w(2) + t.w(3)) + t.w(4)) + t.w(5)) + (t.x(e - 2) * t.w(0) + t.x(e - 1) * t.w(1));
    });
}

} // namespace

PrimitiveStatus CopyInt32Plain(const void* source, void* destination, std::int32_t count)
{
    if (source == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (count <= 0) {
        return kStatusBadSize;
    }
    // The count is widened before the multiplication: 600,000,000 elements are 2,400,000,000
    // bytes, more than a 32-bit signed number holds.
    CopyBytesPlain(source, destination, 4 * static_cast<std::ptrdiff_t>(count));
    return kStatusOk;
}

void* CopyBytesPlain(const void* source, void* destination, std::ptrdiff_t count)
{
    // Has to come before the conversion to size_t below, where a negative count would become a
    // huge one. The pointers are not used on this path.
    if (count <= 0) {
        return destination;
    }
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<std::uint8_t*>(destination);
    // The distance on the whole addresses, as unsigned numbers: a 32-bit difference would take
    // ranges 4 GiB apart for overlapping ones and the other way round.
    const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(source);
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(destination);
    // Larger minus smaller, so the unsigned subtraction cannot wrap round.
    const std::uintptr_t distance = d >= s ? d - s : s - d;
    const auto bytes = static_cast<std::size_t>(count);
    // memcpy must not be given overlapping ranges, hence the test on the distance. Ranges that
    // just touch (distance equal to the count) fail the strict comparison and take the forward
    // loop below, which copies them correctly too.
    if (distance > bytes && count > 96) {
        std::memcpy(to, from, bytes);
    } else if (d > s && distance < bytes) {
        // The destination starts inside the source: from the last byte, so that no byte is read
        // after it has been overwritten.
        for (std::size_t k = bytes; k-- > 0;) {
            // With the destination two bytes above the source and four bytes to copy, byte 3 moves
            // first and byte 0 last. Going forward, byte 0 would overwrite source byte 2 before it
            // was read.
            to[k] = from[k];
        }
    } else {
        // Also right for a destination that starts below the source and overlaps it: a write then
        // hits source bytes that have been read already.
        for (std::size_t k = 0; k < bytes; ++k) {
            to[k] = from[k];
        }
    }
    return destination;
}

// With one channel the stride is 1, so a column offset is the pixel number itself.
void InterpolateRowLanczosClampedU8Ch1Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                            const float* colWeights, float* work, std::int32_t width,
                                            std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<1>(srcRow, 1, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

// Three values are read per pixel whatever pixelStride is, and any further element is skipped. The
// offsets are divided by pixelStride, so it must not be 0.
void InterpolateRowLanczosClampedU8Ch3Plain(const std::uint8_t* srcRow, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const float* colWeights, float* work,
                                            std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<3>(srcRow, pixelStride, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedU8Ch4Plain(const std::uint8_t* srcRow, const std::int32_t* colOffsets,
                                            const float* colWeights, float* work, std::int32_t width,
                                            std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<4>(srcRow, 4, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

// The strides count elements, so 16-bit samples need no other constants than 8-bit ones; the
// pointer type does the scaling to bytes.
void InterpolateRowLanczosClampedU16Ch1Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<1>(srcRow, 1, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedU16Ch3Plain(const std::uint16_t* srcRow, std::int32_t pixelStride,
                                             const std::int32_t* colOffsets, const float* colWeights, float* work,
                                             std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<3>(srcRow, pixelStride, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedU16Ch4Plain(const std::uint16_t* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<4>(srcRow, 4, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

// Float samples pass through without a range check, so a NaN in a tap reaches the work values of
// the columns that use it.
void InterpolateRowLanczosClampedF32Ch1Plain(const float* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<1>(srcRow, 1, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedF32Ch3Plain(const float* srcRow, std::int32_t pixelStride,
                                             const std::int32_t* colOffsets, const float* colWeights, float* work,
                                             std::int32_t width, std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<3>(srcRow, pixelStride, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}

void InterpolateRowLanczosClampedF32Ch4Plain(const float* srcRow, const std::int32_t* colOffsets,
                                             const float* colWeights, float* work, std::int32_t width,
                                             std::int32_t leftMargin, std::int32_t sourceWidth)
{
    ClampedRowPlain<4>(srcRow, 4, colOffsets, colWeights, work, width, leftMargin, sourceWidth);
}


namespace {

// The row kernels of one element type, for the shared driver steps.
template <class Element>
struct ClampedPlainKernels;

// The primary template has no body, so an element type without a specialization fails to compile.
template <>
struct ClampedPlainKernels<std::uint8_t> {
    // One and Four have the same function type, and so have All and ThreeOfFour. An exchange
    // within either pair would still compile, so check the names when editing.
    static constexpr auto One = &InterpolateRowLanczosClampedU8Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosClampedU8Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosClampedU8Ch4Plain;
    // The vertical blends come from the unclamped set; the folding in this file concerns columns
    // alone.
    static constexpr auto All = &BlendRowsLanczosU8Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU8Ch3Of4Plain;
    // The same function for the three sample types, because it counts 32-bit elements, the size of
    // a float work value, and not samples.
    static constexpr auto Copy = &CopyInt32Plain;
};

template <>
struct ClampedPlainKernels<std::uint16_t> {
    static constexpr auto One = &InterpolateRowLanczosClampedU16Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosClampedU16Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosClampedU16Ch4Plain;
    static constexpr auto All = &BlendRowsLanczosU16Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosU16Ch3Of4Plain;
    static constexpr auto Copy = &CopyInt32Plain;
};

template <>
struct ClampedPlainKernels<float> {
    static constexpr auto One = &InterpolateRowLanczosClampedF32Ch1Plain;
    static constexpr auto Three = &InterpolateRowLanczosClampedF32Ch3Plain;
    static constexpr auto Four = &InterpolateRowLanczosClampedF32Ch4Plain;
    static constexpr auto All = &BlendRowsLanczosF32Plain;
    static constexpr auto ThreeOfFour = &BlendRowsLanczosF32Ch3Of4Plain;
    static constexpr auto Copy = &CopyInt32Plain;
};

} // namespace

// The work rows belong to the caller. A row kernel fills three or four floats per column, so the
// rows must be sized for the channel count in use.
void ResizeInteriorLanczosClampedU8Ch3Or4Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                               std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                               const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                               const float* rowWeights, const float* colWeights, float* workRow0,
                                               float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                               float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                               std::int32_t sourceWidth, std::int32_t sourceHeight,
                                               std::int32_t oneRowStep, std::int32_t pixelStride, std::int32_t channels)
{
    // The array's entries are const, so code that rotates the rows must do it in an array of its
    // own.
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClampedDriver<ClampedPlainKernels<std::uint8_t>>(
        src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows, leftMargin,
        topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride, channels);
}

void ResizeInteriorLanczosClampedU16Ch3Or4Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const float* rowWeights, const float* colWeights, float* workRow0,
                                                float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                                float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                                std::int32_t oneRowStep, std::int32_t pixelStride,
                                                std::int32_t channels)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClampedDriver<ClampedPlainKernels<std::uint16_t>>(
        src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets, rowWeights, colWeights, workRows, leftMargin,
        topMargin, sourceWidth, sourceHeight, oneRowStep, pixelStride, channels);
}

void ResizeInteriorLanczosClampedF32Ch3Or4Plain(const float* src, float* dst, std::int32_t srcStep,
                                                std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                                const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                                const float* rowWeights, const float* colWeights, float* workRow0,
                                                float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                                float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                                std::int32_t sourceWidth, std::int32_t sourceHeight,
                                                std::int32_t oneRowStep, std::int32_t pixelStride,
                                                std::int32_t channels)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClampedDriver<ClampedPlainKernels<float>>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                 rowWeights, colWeights, workRows, leftMargin, topMargin, sourceWidth,
                                                 sourceHeight, oneRowStep, pixelStride, channels);
}

void ResizeInteriorLanczosClampedU8Ch1Plain(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep,
                                            std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                            const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                            const float* rowWeights, const float* colWeights, float* workRow0,
                                            float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                            float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                            std::int32_t sourceWidth, std::int32_t sourceHeight,
                                            std::int32_t oneRowStep)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    // The two zeros stand where the Ch3Or4 functions pass pixelStride and channels, which this
    // function does not receive.
    RunClampedDriver<ClampedPlainKernels<std::uint8_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                        colOffsets, rowWeights, colWeights, workRows, leftMargin,
                                                        topMargin, sourceWidth, sourceHeight, oneRowStep, 0, 0);
}

void ResizeInteriorLanczosClampedU16Ch1Plain(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep,
                                             std::int32_t dstStep, std::int32_t width, std::int32_t height,
                                             const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                                             const float* rowWeights, const float* colWeights, float* workRow0,
                                             float* workRow1, float* workRow2, float* workRow3, float* workRow4,
                                             float* workRow5, std::int32_t leftMargin, std::int32_t topMargin,
                                             std::int32_t sourceWidth, std::int32_t sourceHeight,
                                             std::int32_t oneRowStep)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClampedDriver<ClampedPlainKernels<std::uint16_t>>(src, dst, srcStep, dstStep, width, height, rowOffsets,
                                                         colOffsets, rowWeights, colWeights, workRows, leftMargin,
                                                         topMargin, sourceWidth, sourceHeight, oneRowStep, 0, 0);
}

// Uses the same table as the float Ch3Or4 function, so a change to its kernels or blends affects
// both.
void ResizeInteriorLanczosClampedF32Ch1Plain(const float* src, float* dst, std::int32_t srcStep, std::int32_t dstStep,
                                             std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                             const std::int32_t* colOffsets, const float* rowWeights,
                                             const float* colWeights, float* workRow0, float* workRow1, float* workRow2,
                                             float* workRow3, float* workRow4, float* workRow5, std::int32_t leftMargin,
                                             std::int32_t topMargin, std::int32_t sourceWidth,
                                             std::int32_t sourceHeight, std::int32_t oneRowStep)
{
    float* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunClampedDriver<ClampedPlainKernels<float>>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                 rowWeights, colWeights, workRows, leftMargin, topMargin, sourceWidth,
                                                 sourceHeight, oneRowStep, 0, 0);
}
} // namespace Quillmark::Imaging
