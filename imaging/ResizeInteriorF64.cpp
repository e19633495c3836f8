/*
 * Resizes the part of a double-precision image where the filter taps can be read without clamping,
 * as a separable filter in two steps. The horizontal step turns a source row into a work row of
 * tightly packed pixels, and the vertical step blends a window of work rows into one destination
 * row. RunInteriorF64 hands both steps to RunRowRing as callbacks and picks the row kernels by
 * channel count. Filters of two, four and six taps share this path, each in an SSE2 and a Plain
 * scalar form. Callers supply offsets, weights and work rows, and nothing here checks their
 * bounds.
 */
#include "imaging/ResizeInteriorF64.h"

#include <cstddef>

#include <emmintrin.h>

#include "imaging/ResizeRowRing.h"

namespace Quillmark::Imaging {

namespace {

// a + (b - a) x f, lane by lane.
__m128d Interpolate(__m128d a, __m128d b, __m128d f)
{
    // The steps are those of the scalar overload, so an element gets the same operations whether
    // it falls in a vector pair or in a scalar tail.
    return _mm_add_pd(a, _mm_mul_pd(_mm_sub_pd(b, a), f));
}

double Interpolate(double a, double b, double f)
{
    // A fraction of 0 gives a back for finite values, while a fraction of 1 can miss b by a
    // rounding step, since b - a is rounded first. With a = 10, b = 20 and f = 0.25 the result is
    // 12.5.
    return a + (b - a) * f;
}

// The sum of lane 0 and lane 1.
double AddLanes(__m128d v)
{
    // The unpack copies lane 1 into lane 0 of a temporary, and the scalar add then touches lane 0
    // alone: {1, 2} gives 3.
    return _mm_cvtsd_f64(_mm_add_sd(v, _mm_unpackhi_pd(v, v)));
}

// Sum over the Taps taps of channels c and c + 1 of a pixel, in tap order: p points at channel c
// of the tap pixel at the column offset, the first tap lies Before pixels earlier.
template <int Taps, int Before>
__m128d TapSumPair(const double* p, std::ptrdiff_t stride, const double* weights)
{
    // The sum starts from the first product rather than from zero, which saves an addition and
    // keeps a negative zero. Loads are unaligned because a column offset may land on any element.
    __m128d sum = _mm_mul_pd(_mm_set1_pd(weights[0]), _mm_loadu_pd(p - Before * stride));
    for (int k = 1; k < Taps; ++k) {
        // k - Before is negative for the taps left of the column offset. With Before 1 and a
        // stride of 3, the four taps are read at p - 3, p, p + 3 and p + 6.
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(weights[k]), _mm_loadu_pd(p + (k - Before) * stride)));
    }
    return sum;
}

// Scalar counterpart of one lane of TapSumPair, with the same order of additions, so a third
// channel summed here is rounded like the two summed as a pair. It reads one element per tap.
template <int Taps, int Before>
double TapSum(const double* p, std::ptrdiff_t stride, const double* weights)
{
    double sum = weights[0] * p[-Before * stride];
    for (int k = 1; k < Taps; ++k) {
        sum = sum + weights[k] * p[(k - Before) * stride];
    }
    return sum;
}

// Interleaved horizontal passes of Taps taps in tap order: Values channels of pixels Stride
// elements apart, channels 0 and 1 (and 2 and 3) two at a time, channel 2 of three alone.
template <int Taps, int Before, int Values>
void WeightedInterleaved(const double* srcRow, std::int32_t width, std::ptrdiff_t stride,
                         const std::int32_t* colOffsets, const double* colWeights, double* work)
{
    for (std::int32_t i = 0; i < width; ++i) {
        // The offset counts doubles, not pixels, and already points at channel 0 of the tap pixel.
        // For three channels at stride 4, source pixel 5 has offset 20.
        const double* p = srcRow + colOffsets[i];
        // Weights are stored column by column, Taps to a column, so column 3 of a four-tap filter
        // starts at weight 12. The index is widened before the multiplication so that it can't
        // overflow 32 bits.
        const double* w = colWeights + static_cast<std::ptrdiff_t>(Taps) * i;
        // Output pixels are packed by Values, not by stride: with three channels, pixel 2 starts
        // at element 6 even when source pixels are 4 apart.
        double* out = work + static_cast<std::ptrdiff_t>(Values) * i;
        _mm_storeu_pd(out, TapSumPair<Taps, Before>(p, stride, w));
        if constexpr (Values == 4) {
            _mm_storeu_pd(out + 2, TapSumPair<Taps, Before>(p + 2, stride, w));
        } else {
            // A pair here would read the element after channel 2 and write out[3], which is
            // channel 0 of the next pixel or, at the last column, one element past the packed row.
            out[2] = TapSum<Taps, Before>(p + 2, stride, w);
        }
    }
}

// Takes the same tables and writes the same packed layout as WeightedInterleaved, one channel at a
// time. Each channel is summed in tap order there too, so the two forms add in the same order.
template <int Taps, int Before, int Values>
void WeightedInterleavedPlain(const double* srcRow, std::int32_t width, std::ptrdiff_t stride,
                              const std::int32_t* colOffsets, const double* colWeights, double* work)
{
    for (std::int32_t i = 0; i < width; ++i) {
        const double* p = srcRow + colOffsets[i];
        const double* w = colWeights + static_cast<std::ptrdiff_t>(Taps) * i;
        for (int c = 0; c < Values; ++c) {
            work[static_cast<std::ptrdiff_t>(Values) * i + c] = TapSum<Taps, Before>(p + c, stride, w);
        }
    }
}

// One channel, two taps per lane pair: lane 0 sums the taps of even position, lane 1 those of odd
// position, and the two are added last.
template <int Taps, int Before>
__m128d EvenOddSums(const double* p, const double* w)
{
    // Weights and samples are loaded as matching pairs. For four taps with Before 1, lane 0
    // becomes w[0] * p[-1] + w[2] * p[1] and lane 1 becomes w[1] * p[0] + w[3] * p[2].
    __m128d sum = _mm_mul_pd(_mm_loadu_pd(w), _mm_loadu_pd(p - Before));
    // Taps must be even: with an odd count the last pair would read one weight and one sample too
    // many.
    for (int k = 2; k < Taps; k += 2) {
        sum = _mm_add_pd(sum, _mm_mul_pd(_mm_loadu_pd(w + k), _mm_loadu_pd(p + k - Before)));
    }
    return sum;
}

// Filters a one-channel row two columns at a time. Each column yields an even and an odd partial
// sum, and the partial sums of two columns are rearranged so that a single vector add finishes
// both.
template <int Taps, int Before>
void WeightedOne(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets, const double* colWeights,
                 double* work)
{
    const auto sums = [&](std::int32_t i) {
        return EvenOddSums<Taps, Before>(srcRow + colOffsets[i], colWeights + static_cast<std::ptrdiff_t>(Taps) * i);
    };
    std::int32_t i = 0;
    for (; i + 2 <= width; i += 2) {
        const __m128d first = sums(i);
        const __m128d second = sums(i + 1);
        // The low unpack gathers the even sums of both columns and the high unpack their odd sums.
        // With first {1, 2} and second {3, 4} this adds {1, 3} to {2, 4} and stores {3, 7}.
        _mm_storeu_pd(work + i, _mm_add_pd(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(first, second)));
    }
    // An odd width leaves one column: width 5 handles columns 0 to 3 in pairs and column 4 here.
    // AddLanes also adds the even sum to the odd one, so this column is rounded like the others.
    if (i < width) {
        work[i] = AddLanes(sums(i));
    }
}

// Adds strictly in tap order, unlike WeightedOne, so the two can differ in the last bits. With
// products 1e16, 1, -1e16 and 1, tap order gives 1, while the even and odd sums 0 and 2 give 2.
template <int Taps, int Before>
void WeightedOnePlain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                      const double* colWeights, double* work)
{
    for (std::int32_t i = 0; i < width; ++i) {
        work[i] = TapSum<Taps, Before>(srcRow + colOffsets[i], 1, colWeights + static_cast<std::ptrdiff_t>(Taps) * i);
    }
}

// Vertical sums of Rows work rows at element k: in row order, or (SSE2 all-element blends) in
// pairs, ((u0 + u1) + (u2 + u3)) + (u4 + u5).
template <int Rows>
double RowOrderSum(const double* const* rows, const double* w, std::ptrdiff_t k)
{
    // Weight r belongs to rows[r], so the caller must pass the rows in the order of the weights. k
    // is an element index, not a pixel index.
    double sum = w[0] * rows[0][k];
    for (int r = 1; r < Rows; ++r) {
        sum = sum + w[r] * rows[r][k];
    }
    return sum;
}

// Computes elements k and k + 1, or only element k when single is set. Rows must be even, because
// each step takes the products of two rows.
template <int Rows>
__m128d PairedSum(const double* const* rows, const double* w, std::ptrdiff_t k, bool single)
{
    const auto product = [&](int r) {
        // The single load reads one double and zeroes lane 1, so the last element of an odd count
        // is computed without reading past the end of a work row.
        const __m128d v = single ? _mm_load_sd(rows[r] + k) : _mm_loadu_pd(rows[r] + k);
        return _mm_mul_pd(_mm_set1_pd(w[r]), v);
    };
    // Each pair is summed on its own before it joins the total. This grouping affects rounding, so
    // a change to it changes the last bits of the output.
    __m128d sum = _mm_add_pd(product(0), product(1));
    for (int r = 2; r < Rows; r += 2) {
        sum = _mm_add_pd(sum, _mm_add_pd(product(r), product(r + 1)));
    }
    return sum;
}

// Blends a gapless run of elements, where channels don't matter because each element uses the same
// row weights. It serves one-channel rows as well as packed pixels.
template <int Rows>
void BlendPaired(double* dstRow, std::int32_t count, const double* w, const double* const* rows)
{
    std::int32_t k = 0;
    for (; k + 2 <= count; k += 2) {
        _mm_storeu_pd(dstRow + k, PairedSum<Rows>(rows, w, k, false));
    }
    // The tail goes through the same PairedSum in single mode rather than through RowOrderSum,
    // which keeps its order of additions equal to that of the pairs before it. Only lane 0 is
    // stored, so nothing past count is written.
    if (k < count) {
        _mm_store_sd(dstRow + k, PairedSum<Rows>(rows, w, k, true));
    }
}

// Scalar blend of a gapless run. It adds the rows one after another where BlendPaired adds them in
// pairs, so the last bits of the two may differ.
template <int Rows>
void BlendRowOrder(double* dstRow, std::int32_t count, const double* w, const double* const* rows)
{
    for (std::int32_t k = 0; k < count; ++k) {
        dstRow[k] = RowOrderSum<Rows>(rows, w, k);
    }
}

// Elements 0 to 2 of width 4-element pixels, in row order; 0 and 1 two at a time.
template <int Rows>
void BlendThreeOfFour(double* dstRow, std::int32_t width, const double* w, const double* const* rows)
{
    for (std::int32_t j = 0; j < width; ++j) {
        // Work rows hold three elements a pixel and the destination four, so the two indexes drift
        // apart: pixel 2 is read from element 6 and written from element 8.
        const std::ptrdiff_t k = 3 * static_cast<std::ptrdiff_t>(j);
        __m128d sum = _mm_mul_pd(_mm_set1_pd(w[0]), _mm_loadu_pd(rows[0] + k));
        for (int r = 1; r < Rows; ++r) {
            sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(w[r]), _mm_loadu_pd(rows[r] + k)));
        }
        // Stores elements 0 and 1 of the destination pixel. Element 3 is left as it was, so
        // whatever the destination holds there survives the resize.
        _mm_storeu_pd(dstRow + 4 * static_cast<std::ptrdiff_t>(j), sum);
        // Element 2 is summed in the same row order as the pair above, so the three channels of a
        // pixel are rounded alike.
        dstRow[4 * static_cast<std::ptrdiff_t>(j) + 2] = RowOrderSum<Rows>(rows, w, k + 2);
    }
}

// Reads and writes the same layout as BlendThreeOfFour and adds in the same row order; the fourth
// destination element is likewise left alone.
template <int Rows>
void BlendThreeOfFourPlain(double* dstRow, std::int32_t width, const double* w, const double* const* rows)
{
    for (std::int32_t j = 0; j < width; ++j) {
        for (int c = 0; c < 3; ++c) {
            dstRow[4 * static_cast<std::ptrdiff_t>(j) + c] = RowOrderSum<Rows>(rows, w, 3 * std::ptrdiff_t(j) + c);
        }
    }
}

// Linear passes.
template <int Values>
void LinearInterleaved(const double* srcRow, std::int32_t width, std::ptrdiff_t stride, const std::int32_t* colOffsets,
                       const double* colFractions, double* work)
{
    for (std::int32_t i = 0; i < width; ++i) {
        // p is the left of the two pixels and p + stride the right one, so a column offset needs a
        // whole pixel after it in the row.
        const double* p = srcRow + colOffsets[i];
        double* out = work + static_cast<std::ptrdiff_t>(Values) * i;
        // One fraction serves all channels of the column, so it is copied to both lanes.
        const __m128d f = _mm_set1_pd(colFractions[i]);
        _mm_storeu_pd(out, Interpolate(_mm_loadu_pd(p), _mm_loadu_pd(p + stride), f));
        if constexpr (Values == 4) {
            _mm_storeu_pd(out + 2, Interpolate(_mm_loadu_pd(p + 2), _mm_loadu_pd(p + stride + 2), f));
        } else {
            // Channel 2 of three is done as a scalar, which keeps reads and writes off the element
            // that follows it in either row.
            out[2] = Interpolate(p[2], p[stride + 2], colFractions[i]);
        }
    }
}

// With Values 1 and stride 1 this also covers single-channel rows, where the right neighbour is
// simply the next element.
template <int Values>
void LinearInterleavedPlain(const double* srcRow, std::int32_t width, std::ptrdiff_t stride,
                            const std::int32_t* colOffsets, const double* colFractions, double* work)
{
    for (std::int32_t i = 0; i < width; ++i) {
        const double* p = srcRow + colOffsets[i];
        for (int c = 0; c < Values; ++c) {
            work[static_cast<std::ptrdiff_t>(Values) * i + c] = Interpolate(p[c], p[stride + c], colFractions[i]);
        }
    }
}

// The rings. Kernels holds the family's row kernels; channels 0 marks one channel or a plane.
template <class Kernels, int Rows, int Above, class Weight>
void RunInteriorF64(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
                    std::int32_t height, const std::int32_t* rowOffsets, const std::int32_t* colOffsets,
                    const Weight* rowWeights, const Weight* colWeights, double* const* workRows,
                    std::int32_t pixelStride, std::int32_t channels)
{
    // Horizontal step: offset is the distance in doubles from src to the start of the source row,
    // and out is the work row to fill.
    const auto filter = [&](std::int64_t offset, double* out) {
        const double* row = src + offset;
        // Zero channels is tested first, and on this path pixelStride isn't read. A three-channel
        // source may have pixels 3 or 4 elements apart, so only that kernel takes the stride.
        if (channels == 0) {
            Kernels::One(row, width, colOffsets, colWeights, out);
        } else if (channels == 3) {
            Kernels::Three(row, width, pixelStride, colOffsets, colWeights, out);
        } else {
            // Anything other than 0 or 3 ends here, and this kernel works with pixels of exactly
            // four elements, so channels must be 0, 3 or 4.
            Kernels::Four(row, width, colOffsets, colWeights, out);
        }
    };
    // Vertical step for destination row i. The kernels pair window[r] with weight r, so the window
    // must run from the topmost tap row to the lowest.
    const auto blend = [&](std::int32_t i, double* const* window) {
        // dstStep counts doubles, not bytes. The widening comes before the product, because row
        // times step can exceed 32 bits on a large image.
        double* row = dst + static_cast<std::ptrdiff_t>(i) * dstStep;
        // Row weights lie in groups of kRowWeights: row 5 starts at 5 for the linear family, at 20
        // for four taps and at 30 for six.
        const double* weights = rowWeights + static_cast<std::ptrdiff_t>(Kernels::kRowWeights) * i;
        if (channels == 0) {
            Kernels::All(row, width, weights, window);
        } else if (pixelStride == channels) {
            // When pixels have no unused element, the row is one run of width * channels values:
            // 100 pixels of three channels are blended as 300 elements. That product is a 32-bit
            // one and must fit.
            Kernels::All(row, width * channels, weights, window);
        } else {
            // Reached when the stride differs from the channel count, that is for three channels
            // in four-element pixels, where the fourth element must not be overwritten.
            Kernels::ThreeOfFour(row, width, weights, window);
        }
    };
    // Rows and Above play the part for rows that Taps and Before play for columns: 2 and 0, 4 and
    // 1, or 6 and 2. They must match the kernel family, whose blends index exactly Rows window
    // entries.
    RunRowRing<Rows, Above>(srcStep, height, rowOffsets, workRows, filter, blend);
}

// Gives the two-tap functions the common shape RunInteriorF64 calls. Plain is resolved at compile
// time, so a ring has no per-row choice between the scalar and the SSE2 form.
template <bool Plain>
struct LinearKernels {
    // A single fraction per row is enough, since the weight of the upper row follows from it as 1
    // - f. The blends therefore take it by value, from the pointer to the row's entry.
    static constexpr int kRowWeights = 1;
    static constexpr auto One = Plain ? &InterpolateRowLinearF64Ch1Plain : &InterpolateRowLinearF64Ch1;
    static constexpr auto Three = Plain ? &InterpolateRowLinearF64Ch3Plain : &InterpolateRowLinearF64Ch3;
    static constexpr auto Four = Plain ? &InterpolateRowLinearF64Ch4Plain : &InterpolateRowLinearF64Ch4;
    static void All(double* row, std::int32_t count, const double* f, double* const* window)
    {
        (Plain ? &BlendRowsLinearF64Plain : &BlendRowsLinearF64)(row, count, *f, window[0], window[1]);
    }
    static void ThreeOfFour(double* row, std::int32_t width, const double* f, double* const* window)
    {
        (Plain ? &BlendRowsLinearF64Ch3Of4Plain : &BlendRowsLinearF64Ch3Of4)(row, width, *f, window[0], window[1]);
    }
};

// Four-tap counterpart of LinearKernels. The horizontal functions already take their arguments in
// the order the ring uses, so plain function pointers suffice, while the blends need the window
// spread into separate row arguments.
template <bool Plain>
struct CubicKernels {
    static constexpr int kRowWeights = 4;
    static constexpr auto One = Plain ? &InterpolateRowCubicWeightedF64Ch1Plain : &InterpolateRowCubicWeightedF64Ch1;
    static constexpr auto Three = Plain ? &InterpolateRowCubicWeightedF64Ch3Plain : &InterpolateRowCubicWeightedF64Ch3;
    static constexpr auto Four = Plain ? &InterpolateRowCubicWeightedF64Ch4Plain : &InterpolateRowCubicWeightedF64Ch4;
    static void All(double* row, std::int32_t count, const double* w, double* const* r)
    {
        (Plain ? &BlendRowsCubicWeightedF64Plain : &BlendRowsCubicWeightedF64)(row, count, w, r[0], r[1], r[2], r[3]);
    }
    static void ThreeOfFour(double* row, std::int32_t width, const double* w, double* const* r)
    {
        (Plain ? &BlendRowsCubicWeightedF64Ch3Of4Plain : &BlendRowsCubicWeightedF64Ch3Of4)(row, width, w, r[0], r[1],
                                                                                           r[2], r[3]);
    }
};

// Six-tap counterpart of the other two kernel sets. Its horizontal functions take width last and
// the stride ahead of the offsets, so small forwarding functions put the arguments in order where
// the other sets use function pointers.
template <bool Plain>
struct LanczosKernels {
    static constexpr int kRowWeights = 6;
    static void One(const double* row, std::int32_t width, const std::int32_t* offsets, const double* w, double* out)
    {
        (Plain ? &InterpolateRowLanczosF64Ch1Plain : &InterpolateRowLanczosF64Ch1)(row, offsets, w, out, width);
    }
    static void Three(const double* row, std::int32_t width, std::int32_t stride, const std::int32_t* offsets,
                      const double* w, double* out)
    {
        (Plain ? &InterpolateRowLanczosF64Ch3Plain : &InterpolateRowLanczosF64Ch3)(row, stride, offsets, w, out, width);
    }
    static void Four(const double* row, std::int32_t width, const std::int32_t* offsets, const double* w, double* out)
    {
        (Plain ? &InterpolateRowLanczosF64Ch4Plain : &InterpolateRowLanczosF64Ch4)(row, offsets, w, out, width);
    }
    static void All(double* row, std::int32_t count, const double* w, double* const* r)
    {
        (Plain ? &BlendRowsLanczosF64Plain : &BlendRowsLanczosF64)(row, count, w, r[0], r[1], r[2], r[3], r[4], r[5]);
    }
    static void ThreeOfFour(double* row, std::int32_t width, const double* w, double* const* r)
    {
        (Plain ? &BlendRowsLanczosF64Ch3Of4Plain : &BlendRowsLanczosF64Ch3Of4)(row, width, w, r[0], r[1], r[2], r[3],
                                                                               r[4], r[5]);
    }
};

} // namespace

// Each load fetches the left and right neighbour of one column. Two such pairs are regrouped into
// a vector of left and a vector of right values, so that two columns with different offsets share
// one interpolation.
void InterpolateRowLinearF64Ch1(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const double* colFractions, double* work)
{
    std::int32_t i = 0;
    for (; i + 2 <= width; i += 2) {
        const __m128d first = _mm_loadu_pd(srcRow + colOffsets[i]);
        const __m128d second = _mm_loadu_pd(srcRow + colOffsets[i + 1]);
        // With first {10, 20}, second {30, 50} and fractions {0.5, 0.25}, this interpolates from
        // {10, 30} to {20, 50} and stores {15, 35}.
        _mm_storeu_pd(work + i, Interpolate(_mm_unpacklo_pd(first, second), _mm_unpackhi_pd(first, second),
                                            _mm_loadu_pd(colFractions + i)));
    }
    // The last column of an odd width is done alone, since a paired load would read a fraction and
    // an offset beyond the tables.
    if (i < width) {
        const double* p = srcRow + colOffsets[i];
        work[i] = Interpolate(p[0], p[1], colFractions[i]);
    }
}

// pixelStride applies to the source only: the work row gets three packed elements per pixel, the
// layout both three-channel blends expect.
void InterpolateRowLinearF64Ch3(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                const std::int32_t* colOffsets, const double* colFractions, double* work)
{
    LinearInterleaved<3>(srcRow, width, pixelStride, colOffsets, colFractions, work);
}

void InterpolateRowLinearF64Ch4(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                const double* colFractions, double* work)
{
    LinearInterleaved<4>(srcRow, width, 4, colOffsets, colFractions, work);
}

// Both rows are read for each element even when f is 0 and the result is just the upper row, so
// lower must point to valid data in that case too.
void BlendRowsLinearF64(double* dstRow, std::int32_t count, double f, const double* upper, const double* lower)
{
    const __m128d fractions = _mm_set1_pd(f);
    std::int32_t k = 0;
    for (; k + 2 <= count; k += 2) {
        _mm_storeu_pd(dstRow + k, Interpolate(_mm_loadu_pd(upper + k), _mm_loadu_pd(lower + k), fractions));
    }
    // At most one element is left, and it goes through the scalar overload, so that neither the
    // rows nor the destination are touched past count.
    if (k < count) {
        dstRow[k] = Interpolate(upper[k], lower[k], f);
    }
}

void BlendRowsLinearF64Ch3Of4(double* dstRow, std::int32_t width, double f, const double* upper, const double* lower)
{
    const __m128d fractions = _mm_set1_pd(f);
    for (std::int32_t j = 0; j < width; ++j) {
        const std::ptrdiff_t k = 3 * static_cast<std::ptrdiff_t>(j);
        double* out = dstRow + 4 * static_cast<std::ptrdiff_t>(j);
        // The pair store covers elements 0 and 1 only, and element 2 follows as a scalar; the
        // destination's fourth element keeps its value.
        _mm_storeu_pd(out, Interpolate(_mm_loadu_pd(upper + k), _mm_loadu_pd(lower + k), fractions));
        out[2] = Interpolate(upper[k + 2], lower[k + 2], f);
    }
}

void InterpolateRowLinearF64Ch1Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const double* colFractions, double* work)
{
    LinearInterleavedPlain<1>(srcRow, width, 1, colOffsets, colFractions, work);
}

void InterpolateRowLinearF64Ch3Plain(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                     const std::int32_t* colOffsets, const double* colFractions, double* work)
{
    LinearInterleavedPlain<3>(srcRow, width, pixelStride, colOffsets, colFractions, work);
}

void InterpolateRowLinearF64Ch4Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                     const double* colFractions, double* work)
{
    LinearInterleavedPlain<4>(srcRow, width, 4, colOffsets, colFractions, work);
}

// Evaluates the same expression per element as the vector form. The pairing there only groups
// neighbours and doesn't change the order of operations within an element.
void BlendRowsLinearF64Plain(double* dstRow, std::int32_t count, double f, const double* upper, const double* lower)
{
    for (std::int32_t k = 0; k < count; ++k) {
        dstRow[k] = Interpolate(upper[k], lower[k], f);
    }
}

void BlendRowsLinearF64Ch3Of4Plain(double* dstRow, std::int32_t width, double f, const double* upper,
                                   const double* lower)
{
    for (std::int32_t j = 0; j < width; ++j) {
        for (int c = 0; c < 3; ++c) {
            // Source pixels are packed by 3 and destination pixels by 4, so channel 1 of pixel 2
            // goes from element 7 to element 9.
            dstRow[4 * static_cast<std::ptrdiff_t>(j) + c] =
                Interpolate(upper[3 * std::ptrdiff_t(j) + c], lower[3 * std::ptrdiff_t(j) + c], f);
        }
    }
}

// Four taps with one before the offset: column offset 10 reads elements 9 to 12. Offsets must
// therefore leave one element to the left and two to the right.
void InterpolateRowCubicWeightedF64Ch1(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                       const double* colWeights, double* work)
{
    WeightedOne<4, 1>(srcRow, width, colOffsets, colWeights, work);
}

// The reach is counted in pixels here, so with pixelStride 3 and offset 9 the taps start at
// elements 6, 9, 12 and 15.
void InterpolateRowCubicWeightedF64Ch3(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                       const std::int32_t* colOffsets, const double* colWeights, double* work)
{
    WeightedInterleaved<4, 1, 3>(srcRow, width, pixelStride, colOffsets, colWeights, work);
}

void InterpolateRowCubicWeightedF64Ch4(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                       const double* colWeights, double* work)
{
    WeightedInterleaved<4, 1, 4>(srcRow, width, 4, colOffsets, colWeights, work);
}

void BlendRowsCubicWeightedF64(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                               const double* r1, const double* r2, const double* r3)
{
    // The rows are collected in an array so that the shared template can loop over them; position
    // in the array decides which weight a row gets.
    const double* const rows[4] = {r0, r1, r2, r3};
    BlendPaired<4>(dstRow, count, rowWeights, rows);
}

// Adds in row order, not in pairs like BlendRowsCubicWeightedF64, so packed and padded
// destinations can differ in the last bits for the same input.
void BlendRowsCubicWeightedF64Ch3Of4(double* dstRow, std::int32_t width, const double* rowWeights, const double* r0,
                                     const double* r1, const double* r2, const double* r3)
{
    const double* const rows[4] = {r0, r1, r2, r3};
    BlendThreeOfFour<4>(dstRow, width, rowWeights, rows);
}

// Sums the taps one by one, so the last bits can differ from the SSE2 form, which adds even and
// odd taps apart. The three and four channel forms have no such difference in order.
void InterpolateRowCubicWeightedF64Ch1Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const double* colWeights, double* work)
{
    WeightedOnePlain<4, 1>(srcRow, width, colOffsets, colWeights, work);
}

void InterpolateRowCubicWeightedF64Ch3Plain(const double* srcRow, std::int32_t width, std::int32_t pixelStride,
                                            const std::int32_t* colOffsets, const double* colWeights, double* work)
{
    WeightedInterleavedPlain<4, 1, 3>(srcRow, width, pixelStride, colOffsets, colWeights, work);
}

void InterpolateRowCubicWeightedF64Ch4Plain(const double* srcRow, std::int32_t width, const std::int32_t* colOffsets,
                                            const double* colWeights, double* work)
{
    WeightedInterleavedPlain<4, 1, 4>(srcRow, width, 4, colOffsets, colWeights, work);
}

// Used for one-channel and for packed rows alike. Its row order differs from the paired order of
// the SSE2 blend, but equals that of both blends for padded pixels.
void BlendRowsCubicWeightedF64Plain(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                                    const double* r1, const double* r2, const double* r3)
{
    const double* const rows[4] = {r0, r1, r2, r3};
    BlendRowOrder<4>(dstRow, count, rowWeights, rows);
}

void BlendRowsCubicWeightedF64Ch3Of4Plain(double* dstRow, std::int32_t width, const double* rowWeights,
                                          const double* r0, const double* r1, const double* r2, const double* r3)
{
    const double* const rows[4] = {r0, r1, r2, r3};
    BlendThreeOfFourPlain<4>(dstRow, width, rowWeights, rows);
}

// Six taps with two before the offset: column offset 10 reads elements 8 to 13, so an offset needs
// two elements before it and three after it. Note that width is the last parameter.
void InterpolateRowLanczosF64Ch1(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                 double* work, std::int32_t width)
{
    WeightedOne<6, 2>(srcRow, width, colOffsets, colWeights, work);
}

// Taps lie whole pixels apart: at stride 4 and offset 20 they start at elements 12, 16, 20, 24, 28
// and 32, and the fourth element of each pixel isn't read.
void InterpolateRowLanczosF64Ch3(const double* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                 const double* colWeights, double* work, std::int32_t width)
{
    WeightedInterleaved<6, 2, 3>(srcRow, width, pixelStride, colOffsets, colWeights, work);
}

void InterpolateRowLanczosF64Ch4(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                 double* work, std::int32_t width)
{
    WeightedInterleaved<6, 2, 4>(srcRow, width, 4, colOffsets, colWeights, work);
}

// rowWeights must hold six values for this one destination row, with the weight of the topmost row
// r0 first.
void BlendRowsLanczosF64(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                         const double* r1, const double* r2, const double* r3, const double* r4, const double* r5)
{
    const double* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendPaired<6>(dstRow, count, rowWeights, rows);
}

// dstRow spans four elements per pixel while r0 to r5 span three, so width counts pixels here,
// unlike count in the gapless blend.
void BlendRowsLanczosF64Ch3Of4(double* dstRow, std::int32_t width, const double* rowWeights, const double* r0,
                               const double* r1, const double* r2, const double* r3, const double* r4, const double* r5)
{
    const double* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendThreeOfFour<6>(dstRow, width, rowWeights, rows);
}

// Adds the six products from left to right, where the SSE2 form adds taps 0, 2 and 4, then taps 1,
// 3 and 5, and joins the two sums last.
void InterpolateRowLanczosF64Ch1Plain(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                      double* work, std::int32_t width)
{
    WeightedOnePlain<6, 2>(srcRow, width, colOffsets, colWeights, work);
}

void InterpolateRowLanczosF64Ch3Plain(const double* srcRow, std::int32_t pixelStride, const std::int32_t* colOffsets,
                                      const double* colWeights, double* work, std::int32_t width)
{
    WeightedInterleavedPlain<6, 2, 3>(srcRow, width, pixelStride, colOffsets, colWeights, work);
}

// The stride is fixed at 4 because four-channel pixels have no unused element, and the work row
// then has the same pixel layout as the source.
void InterpolateRowLanczosF64Ch4Plain(const double* srcRow, const std::int32_t* colOffsets, const double* colWeights,
                                      double* work, std::int32_t width)
{
    WeightedInterleavedPlain<6, 2, 4>(srcRow, width, 4, colOffsets, colWeights, work);
}

void BlendRowsLanczosF64Plain(double* dstRow, std::int32_t count, const double* rowWeights, const double* r0,
                              const double* r1, const double* r2, const double* r3, const double* r4, const double* r5)
{
    const double* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendRowOrder<6>(dstRow, count, rowWeights, rows);
}

// Follows the same row order as its SSE2 counterpart, so for padded pixels the choice of form
// doesn't alter the order in which rows are added.
void BlendRowsLanczosF64Ch3Of4Plain(double* dstRow, std::int32_t width, const double* rowWeights, const double* r0,
                                    const double* r1, const double* r2, const double* r3, const double* r4,
                                    const double* r5)
{
    const double* const rows[6] = {r0, r1, r2, r3, r4, r5};
    BlendThreeOfFourPlain<6>(dstRow, width, rowWeights, rows);
}

// The two trailing zeros select the one-channel path, and the stride isn't used there. Each work
// row must hold width elements, and every column and row offset needs a neighbour after it.
void ResizeInteriorLinearF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                const std::int32_t* colOffsets, const double* rowFractions, const double* colFractions,
                                double* workRowA, double* workRowB)
{
    double* const workRows[2] = {workRowA, workRowB};
    RunInteriorF64<LinearKernels<false>, 2, 0>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                               rowFractions, colFractions, workRows, 0, 0);
}

// Each work row must hold width * channels elements, since filtered pixels are packed whatever
// pixelStride is. The same stride applies to source and destination.
void ResizeInteriorLinearF64Ch3Or4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                   std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                   const std::int32_t* colOffsets, const double* rowFractions,
                                   const double* colFractions, double* workRowA, double* workRowB,
                                   std::int32_t pixelStride, std::int32_t channels)
{
    double* const workRows[2] = {workRowA, workRowB};
    RunInteriorF64<LinearKernels<false>, 2, 0>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                               rowFractions, colFractions, workRows, pixelStride, channels);
}

// Takes the same arguments as the SSE2 entry point and differs only in the kernel set, so either
// can stand in for the other.
void ResizeInteriorLinearF64Ch1Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                     std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                     const std::int32_t* colOffsets, const double* rowFractions,
                                     const double* colFractions, double* workRowA, double* workRowB)
{
    double* const workRows[2] = {workRowA, workRowB};
    RunInteriorF64<LinearKernels<true>, 2, 0>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                              rowFractions, colFractions, workRows, 0, 0);
}

void ResizeInteriorLinearF64Ch3Or4Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                        std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                        const std::int32_t* colOffsets, const double* rowFractions,
                                        const double* colFractions, double* workRowA, double* workRowB,
                                        std::int32_t pixelStride, std::int32_t channels)
{
    double* const workRows[2] = {workRowA, workRowB};
    RunInteriorF64<LinearKernels<true>, 2, 0>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                              rowFractions, colFractions, workRows, pixelStride, channels);
}

// rowWeights holds four values per destination row and colWeights four per destination column. The
// filter starts one row above a row offset, so offsets must leave room for one row above and two
// below.
void ResizeInteriorCubicF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                               std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                               const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                               double* workRow0, double* workRow1, double* workRow2, double* workRow3)
{
    double* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunInteriorF64<CubicKernels<false>, 4, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                              rowWeights, colWeights, workRows, 0, 0);
}

// channels must be 3 or 4, and pixelStride must be 4 when channels is 4. With 3 channels and
// stride 4, the fourth element of each destination pixel keeps its old value.
void ResizeInteriorCubicF64Ch3Or4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                  std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                  const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                  double* workRow0, double* workRow1, double* workRow2, double* workRow3,
                                  std::int32_t pixelStride, std::int32_t channels)
{
    double* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunInteriorF64<CubicKernels<false>, 4, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                              rowWeights, colWeights, workRows, pixelStride, channels);
}

// One-channel output can differ from the SSE2 entry point in the last bits, since both the
// horizontal and the vertical sums are added in another order.
void ResizeInteriorCubicF64Ch1Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                    double* workRow0, double* workRow1, double* workRow2, double* workRow3)
{
    double* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunInteriorF64<CubicKernels<true>, 4, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                             rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorCubicF64Ch3Or4Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                       std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                       const std::int32_t* colOffsets, const double* rowWeights,
                                       const double* colWeights, double* workRow0, double* workRow1, double* workRow2,
                                       double* workRow3, std::int32_t pixelStride, std::int32_t channels)
{
    double* const workRows[4] = {workRow0, workRow1, workRow2, workRow3};
    RunInteriorF64<CubicKernels<true>, 4, 1>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                             rowWeights, colWeights, workRows, pixelStride, channels);
}

// Each destination value draws on a 6 by 6 block of source values, from two rows and columns
// before the offsets to three after them. The six work rows must be distinct buffers of width
// elements.
void ResizeInteriorLanczosF64Ch1(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                 std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                 const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                 double* workRow0, double* workRow1, double* workRow2, double* workRow3,
                                 double* workRow4, double* workRow5)
{
    double* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunInteriorF64<LanczosKernels<false>, 6, 2>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                rowWeights, colWeights, workRows, 0, 0);
}

void ResizeInteriorLanczosF64Ch3Or4(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                    std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                    const std::int32_t* colOffsets, const double* rowWeights, const double* colWeights,
                                    double* workRow0, double* workRow1, double* workRow2, double* workRow3,
                                    double* workRow4, double* workRow5, std::int32_t pixelStride, std::int32_t channels)
{
    // The array of work rows lives only for this call, while the buffers themselves stay the
    // caller's; their number has to equal the Rows argument of the ring below.
    double* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunInteriorF64<LanczosKernels<false>, 6, 2>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                                rowWeights, colWeights, workRows, pixelStride, channels);
}

void ResizeInteriorLanczosF64Ch1Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                      std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                      const std::int32_t* colOffsets, const double* rowWeights,
                                      const double* colWeights, double* workRow0, double* workRow1, double* workRow2,
                                      double* workRow3, double* workRow4, double* workRow5)
{
    double* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunInteriorF64<LanczosKernels<true>, 6, 2>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                               rowWeights, colWeights, workRows, 0, 0);
}

// With packed pixels the vertical sums are ordered differently from the SSE2 entry point; with
// three channels at stride 4, both steps add in the same order in either form.
void ResizeInteriorLanczosF64Ch3Or4Plain(const double* src, double* dst, std::int32_t srcStep, std::int32_t dstStep,
                                         std::int32_t width, std::int32_t height, const std::int32_t* rowOffsets,
                                         const std::int32_t* colOffsets, const double* rowWeights,
                                         const double* colWeights, double* workRow0, double* workRow1, double* workRow2,
                                         double* workRow3, double* workRow4, double* workRow5, std::int32_t pixelStride,
                                         std::int32_t channels)
{
    double* const workRows[6] = {workRow0, workRow1, workRow2, workRow3, workRow4, workRow5};
    RunInteriorF64<LanczosKernels<true>, 6, 2>(src, dst, srcStep, dstStep, width, height, rowOffsets, colOffsets,
                                               rowWeights, colWeights, workRows, pixelStride, channels);
}

} // namespace Quillmark::Imaging
