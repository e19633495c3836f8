/*
 * Shrinks 8-bit and 16-bit unsigned images by averaging source blocks of 2 or 4 columns by 2 or 4
 * rows. The public functions pass their arguments to one template, which turns down other requests
 * before a pixel is touched and then turns the run-time channel count, pixel stride and block size
 * into template arguments. From there one function walks the image by destination row and a row
 * class averages the blocks, with SSE2 vectors first and single elements for the remainder. Both
 * ways must give identical results, because the change from one to the other falls at a column
 * that depends on the width. No state outlives a call.
 */
#include "imaging/ResizeBoxAverage.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace Quillmark::Imaging {

namespace {

// Counts up to the first power of two not below area, so the result is an exact logarithm only for
// powers of two. The block areas 4, 8 and 16 give 2, 3 and 4; an area of 6 would give 3, and the
// shift would then divide by 8.
constexpr int Log2(int area)
{
    int k = 0;
    while ((1 << k) < area) {
        ++k;
    }
    return k;
}

// A destination row from the YR source rows of its blocks. Steps of whole vectors cover the
// blocks they can; the rest, and pixels of three elements throughout, go element by element.
// Every lane adds the same samples as the element loop and rounds the same way.
template <class Element, int Channels, int Stride, int XR, int YR>
class BoxRow {
    static constexpr int kShift = Log2(XR * YR);

public:
    static void Run(const std::uint8_t* row, std::int32_t srcStep, Element* out, std::int32_t width)
    {
        const Element* rows[YR];
        for (int r = 0; r < YR; ++r) {
            // srcStep counts bytes, so it is applied before the cast to Element, and it is widened
            // first so that the product is not formed in 32 bits.
            rows[r] = reinterpret_cast<const Element*>(row + static_cast<std::ptrdiff_t>(r) * srcStep);
        }
        std::int32_t x = 0;
        // Three-element pixels do not fill 16 bytes evenly, and Vectors has no branch for them:
        // its tests would take them for one-channel data.
        if constexpr (Stride != 3) {
            x = Vectors(rows, out, width);
        }
        constexpr std::int32_t kHalf = XR * YR / 2;
        // Finishes from the pixel where Vectors stopped. A one-channel 8-bit row of 21 pixels gets
        // 16 from one vector step and 5 here.
        for (; x < width; ++x) {
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(x) * XR * Stride;
            for (int c = 0; c < Channels; ++c) {
                std::int32_t total = 0;
                for (int r = 0; r < YR; ++r) {
                    for (int q = 0; q < XR; ++q) {
                        total += rows[r][first + q * Stride + c];
                    }
                }
                // A 2 x 2 block of 1, 2, 3 and 4 totals 10, and (10 + 2) >> 2 gives 3, so 2.5 goes
                // up. The largest total, 16 x 65535, fits easily in 32 bits, and the average never
                // exceeds the largest sample, so the cast loses nothing.
                out[static_cast<std::ptrdiff_t>(x) * Stride + c] = static_cast<Element>((total + kHalf) >> kShift);
            }
        }
    }

private:

    static __m128i Load(const Element* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    // (v + area / 2) >> log2(area) in 16-bit or 32-bit lanes.
    static __m128i Round16(__m128i v)
    {
        // The 16-bit lanes suffice for 8-bit samples: the largest block gives 16 x 255 + 8 = 4088.
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(XR * YR / 2)), kShift);
    }

    static __m128i Round32(__m128i v)
    {
        return _mm_srli_epi32(_mm_add_epi32(v, _mm_set1_epi32(XR * YR / 2)), kShift);
    }

    // Eight 32-bit values of at most 65535 as 16-bit lanes: SSE2 packs only signed.
    static __m128i PackU32(__m128i low, __m128i high)
    {
        // Subtracting 32768 moves 0 .. 65535 into the signed range, so the pack never saturates,
        // and flipping the top bit adds it back. 40000 becomes 7232, packs unchanged and returns
        // as 40000.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i words = _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
        return _mm_xor_si128(words, _mm_set1_epi16(-32768));
    }

    // Three channels of 4-element pixels: the fourth element of each stays as it was.
    static void Store(Element* p, __m128i values)
    {
        auto* const target = reinterpret_cast<__m128i*>(p);
        if constexpr (Channels == 3) {
            // The mask covers byte 3 of each 32-bit pixel, or word 3 of each 64-bit pixel. The
            // fourth elements are loaded from the destination and written back with the rest of
            // the vector, so no other thread may write them meanwhile.
            const __m128i keep = std::is_same_v<Element, std::uint8_t> ? _mm_set1_epi32(static_cast<int>(0xFF000000u))
                                                                        : _mm_set_epi32(-65536, 0, -65536, 0);
            values = _mm_or_si128(_mm_andnot_si128(keep, values), _mm_and_si128(keep, _mm_loadu_si128(target)));
        }
        _mm_storeu_si128(target, values);
    }

    // The destination pixels of whole steps; returns the first pixel left.
    static std::int32_t Vectors(const Element* const* rows, Element* out, std::int32_t width)
    {
        // Destination pixels per step: 16 bytes of output.
        constexpr std::int32_t kStep = 16 / static_cast<std::int32_t>(sizeof(Element) * Stride);
        const __m128i zero = _mm_setzero_si128();
        std::int32_t x = 0;
        // A step reads XR vectors from each source row, exactly the blocks of its kStep pixels, so
        // neither loads nor stores pass the end of the row's pixels.
        for (; x + kStep <= width; x += kStep) {
            const std::ptrdiff_t in = static_cast<std::ptrdiff_t>(x) * XR * Stride;
            Element* const target = out + static_cast<std::ptrdiff_t>(x) * Stride;
            if constexpr (std::is_same_v<Element, std::uint8_t> && Stride == 4) {
                // 16-bit lanes; s[j] holds source pixels 2j and 2j + 1.
                __m128i s[2 * XR];
                for (int j = 0; j < 2 * XR; ++j) {
                    s[j] = zero;
                }
                for (int r = 0; r < YR; ++r) {
                    for (int v = 0; v < XR; ++v) {
                        const __m128i a = Load(rows[r] + in + 16 * v);
                        s[2 * v] = _mm_add_epi16(s[2 * v], _mm_unpacklo_epi8(a, zero));
                        s[2 * v + 1] = _mm_add_epi16(s[2 * v + 1], _mm_unpackhi_epi8(a, zero));
                    }
                }
                __m128i pairs[2];
                for (int h = 0; h < 2; ++h) {
                    // For XR = 2, a holds source pixels 0 and 1 and b holds 2 and 3. The unpacks
                    // regroup them as (0, 2) and (1, 3), whose sum is the totals 0 + 1 and 2 + 3,
                    // two destination pixels in order. For XR = 4, adding neighbouring vectors
                    // first leaves 0 + 2, 1 + 3, 4 + 6 and 5 + 7, and the same step completes both
                    // blocks.
                    __m128i a = s[XR * h];
                    __m128i b = s[XR * h + 1];
                    if constexpr (XR == 4) {
                        a = _mm_add_epi16(a, b);
                        b = _mm_add_epi16(s[XR * h + 2], s[XR * h + 3]);
                    }
                    pairs[h] = Round16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
                }
                Store(target, _mm_packus_epi16(pairs[0], pairs[1]));
            } else if constexpr (std::is_same_v<Element, std::uint8_t>) {
                // 16-bit lanes of column pairs; p[j] holds pairs 8j to 8j + 7.
                const __m128i low = _mm_set1_epi16(0x00FF);
                __m128i p[XR];
                for (int j = 0; j < XR; ++j) {
                    p[j] = zero;
                }
                for (int r = 0; r < YR; ++r) {
                    for (int v = 0; v < XR; ++v) {
                        const __m128i a = Load(rows[r] + in + 16 * v);
                        // The mask takes the even columns and the shift the odd ones, so each
                        // 16-bit lane gains the sum of two neighbouring samples without unpacking.
                        p[v] = _mm_add_epi16(p[v], _mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)));
                    }
                }
                if constexpr (XR == 4) {
                    const __m128i ones = _mm_set1_epi16(1);
                    // Multiplying by one and adding neighbours joins two pair sums into a
                    // four-column total. Totals reach at most 4080, so the signed pack is exact.
                    // p[1] is read here before the next line overwrites it.
                    p[0] = _mm_packs_epi32(_mm_madd_epi16(p[0], ones), _mm_madd_epi16(p[1], ones));
                    p[1] = _mm_packs_epi32(_mm_madd_epi16(p[2], ones), _mm_madd_epi16(p[3], ones));
                }
                Store(target, _mm_packus_epi16(Round16(p[0]), Round16(p[1])));
            } else if constexpr (Stride == 4) {
                // 32-bit lanes, one source pixel per vector.
                __m128i s[2 * XR];
                for (int j = 0; j < 2 * XR; ++j) {
                    s[j] = zero;
                }
                for (int r = 0; r < YR; ++r) {
                    for (int v = 0; v < XR; ++v) {
                        const __m128i a = Load(rows[r] + in + 8 * v);
                        s[2 * v] = _mm_add_epi32(s[2 * v], _mm_unpacklo_epi16(a, zero));
                        s[2 * v + 1] = _mm_add_epi32(s[2 * v + 1], _mm_unpackhi_epi16(a, zero));
                    }
                }
                __m128i pixel[2];
                for (int h = 0; h < 2; ++h) {
                    // The XR vectors from s[XR * h] on are the columns of destination pixel h,
                    // with one channel in each lane.
                    __m128i total = s[XR * h];
                    for (int q = 1; q < XR; ++q) {
                        total = _mm_add_epi32(total, s[XR * h + q]);
                    }
                    pixel[h] = Round32(total);
                }
                Store(target, PackU32(pixel[0], pixel[1]));
            } else {
                // 32-bit lanes of column pairs; p[j] holds pairs 4j to 4j + 3.
                const __m128i low = _mm_set1_epi32(0xFFFF);
                __m128i p[XR];
                for (int j = 0; j < XR; ++j) {
                    p[j] = zero;
                }
                for (int r = 0; r < YR; ++r) {
                    for (int v = 0; v < XR; ++v) {
                        const __m128i a = Load(rows[r] + in + 8 * v);
                        p[v] = _mm_add_epi32(p[v], _mm_add_epi32(_mm_and_si128(a, low), _mm_srli_epi32(a, 16)));
                    }
                }
                if constexpr (XR == 4) {
                    for (int h = 0; h < 2; ++h) {
                        const __m128 a = _mm_castsi128_ps(p[2 * h]);
                        const __m128 b = _mm_castsi128_ps(p[2 * h + 1]);
                        // Gathers the even lanes of a and b, then the odd ones, and adds them, so
                        // each lane joins two neighbouring pairs. The float casts and shuffles
                        // only move bits, so the integers are unchanged. Writing p[h] is harmless,
                        // as round 1 reads only p[2] and p[3].
                        p[h] = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                             _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
                    }
                }
                Store(target, PackU32(Round32(p[0]), Round32(p[1])));
            }
        }
        return x;
    }
};

// Each destination row uses up YR source rows, so the source must hold height x YR of them. Both
// steps are in bytes, hence the byte pointers.
template <class Element, int Channels, int Stride, int XR, int YR>
void BoxRows(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
             std::int32_t height)
{
    const auto* row = reinterpret_cast<const std::uint8_t*>(src);
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    for (std::int32_t i = 0; i < height; ++i) {
        BoxRow<Element, Channels, Stride, XR, YR>::Run(row, srcStep, reinterpret_cast<Element*>(out), width);
        row += static_cast<std::ptrdiff_t>(YR) * srcStep;
        out += dstStep;
    }
}

template <class Element, int Channels, int Stride>
void BoxLayout(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t width,
               std::int32_t height, std::int32_t xR, std::int32_t yR)
{
    using Rows = void (*)(const Element*, Element*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    // By xR / 2 - 1 and yR / 2 - 1: blocks of 2 or 4.
    static constexpr Rows kRows[2][2] = {
        {&BoxRows<Element, Channels, Stride, 2, 2>, &BoxRows<Element, Channels, Stride, 2, 4>},
        {&BoxRows<Element, Channels, Stride, 4, 2>, &BoxRows<Element, Channels, Stride, 4, 4>},
    };
    // The index is valid only for 2 and 4, which BoxAverage has checked: 3 would silently pick the
    // blocks of 2, and 6 would index past the table.
    kRows[xR / 2 - 1][yR / 2 - 1](src, dst, srcStep, dstStep, width, height);
}

// Decides whether the request can be met and picks the layout. Returning false comes before any
// write, so the caller can still produce the destination another way.
template <class Element>
bool BoxAverage(const Element* src, Element* dst, std::int32_t srcStep, std::int32_t dstStep, std::int32_t dstWidth,
                std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom, std::int32_t padLeft,
                std::int32_t padRight, double xRatio, double yRatio, double areaScale, std::int32_t channels,
                std::int32_t pixelStride)
{
    // Judged on the doubles: a ratio converted before it is known to be 2 or 4 may not fit in
    // 32 bits.
    const double xBox = std::floor(xRatio);
    const double yBox = std::floor(yRatio);
    // A ratio of 2.5 counts as 2 if the scale agrees, while a NaN or infinite ratio matches
    // neither size and is refused. The scales 1/4, 1/8 and 1/16 are exact in double, so comparing
    // for equality is sound. The OR is nonzero as soon as one pad is.
    if ((xBox != 2 && xBox != 4) || (yBox != 2 && yBox != 4) || (padTop | padBottom | padLeft | padRight) != 0 ||
        areaScale != 1.0 / (xBox * yBox)) {
        return false;
    }
    const auto xR = static_cast<std::int32_t>(xBox);
    const auto yR = static_cast<std::int32_t>(yBox);
    // pixelStride is consulted only when channels is neither 1 nor 4. Such a count is handled as
    // three channels, and a stride other than 4 as 3.
    if (channels == 1) {
        BoxLayout<Element, 1, 1>(src, dst, srcStep, dstStep, dstWidth, dstHeight, xR, yR);
    } else if (channels == 4) {
        BoxLayout<Element, 4, 4>(src, dst, srcStep, dstStep, dstWidth, dstHeight, xR, yR);
    } else if (pixelStride == 4) {
        BoxLayout<Element, 3, 4>(src, dst, srcStep, dstStep, dstWidth, dstHeight, xR, yR);
    } else {
        BoxLayout<Element, 3, 3>(src, dst, srcStep, dstStep, dstWidth, dstHeight, xR, yR);
    }
    // An empty destination also returns true: the loops do not run and nothing is written.
    return true;
}

} // namespace

// Element is deduced from the pointers, which selects the 16-bit sums of the 8-bit vector
// branches.
bool BoxAverageU8(const std::uint8_t* src, std::uint8_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                  std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                  std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                  std::int32_t channels, std::int32_t pixelStride)
{
    return BoxAverage(src, dst, srcStep, dstStep, dstWidth, dstHeight, padTop, padBottom, padLeft, padRight, xRatio,
                      yRatio, areaScale, channels, pixelStride);
}

// Here the vector branches sum in 32-bit lanes, since two 16-bit samples can already exceed 65535.
bool BoxAverageU16(const std::uint16_t* src, std::uint16_t* dst, std::int32_t srcStep, std::int32_t dstStep,
                   std::int32_t dstWidth, std::int32_t dstHeight, std::int32_t padTop, std::int32_t padBottom,
                   std::int32_t padLeft, std::int32_t padRight, double xRatio, double yRatio, double areaScale,
                   std::int32_t channels, std::int32_t pixelStride)
{
    return BoxAverage(src, dst, srcStep, dstStep, dstWidth, dstHeight, padTop, padBottom, padLeft, padRight, xRatio,
                      yRatio, areaScale, channels, pixelStride);
}

} // namespace Quillmark::Imaging
