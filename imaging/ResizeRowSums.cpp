/*
 * Adds up each element position over a run of source rows, giving 32-bit integer totals for 8-bit
 * and 16-bit samples and float totals for floats. The public functions choose an element type and
 * block size; the channel templates cut the row into blocks and a rest, and SumBlock does the
 * vector work with the loads that Lanes supplies. A block runs down all its rows before the next
 * one starts, so its sums stay in local vectors and are stored once. Totals are overwritten, not
 * added to. Whole vectors are stored aligned, so totals must start on a 16-byte boundary, while
 * the source may have any alignment.
 */
#include "imaging/ResizeRowSums.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace Quillmark::Imaging {

namespace {

// Four consecutive elements of a type as four lanes of its totals, and the operations on them.
template <class Element>
struct Lanes;

template <>
struct Lanes<std::uint8_t> {
    using Vector = __m128i;
    using Total = std::int32_t;

    // The memcpy reads exactly four bytes, at any alignment. Interleaving with zero twice widens
    // them to 16 and then 32 bits without a sign, so 200 stays 200.
    static Vector Load4(const std::uint8_t* p)
    {
        std::int32_t bytes = 0;
        std::memcpy(&bytes, p, sizeof(bytes));
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    }
};

template <>
struct Lanes<std::uint16_t> {
    using Vector = __m128i;
    using Total = std::int32_t;

    // Reads eight bytes and widens with zeros, so 65535 stays positive instead of becoming -1.
    static Vector Load4(const std::uint16_t* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
};

template <>
struct Lanes<std::int16_t> {
    using Vector = __m128i;
    using Total = std::int32_t;

    static Vector Load4(const std::int16_t* p)
    {
        const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        // Each value is doubled into both halves of a 32-bit lane, and the arithmetic shift then
        // drops the lower copy while spreading the sign: -2 is FFFE, the lane FFFEFFFE, the result
        // FFFFFFFE, again -2.
        return _mm_srai_epi32(_mm_unpacklo_epi16(values, values), 16);
    }
};

template <>
struct Lanes<float> {
    using Vector = __m128;
    using Total = float;

    static Vector Load4(const float* p)
    {
        return _mm_loadu_ps(p);
    }
};

// Integer lanes wrap without notice. For 16-bit unsigned samples of 65535, 32768 rows total
// 2147450880 and still fit; one more row passes 2147483647 and turns the total negative.
__m128i Add(__m128i a, __m128i b)
{
    return _mm_add_epi32(a, b);
}

__m128 Add(__m128 a, __m128 b)
{
    return _mm_add_ps(a, b);
}

// The vector type cannot be deduced from an empty argument list, so callers name it and a
// specialization supplies the zero.
template <class Vector>
Vector Zero();

template <>
__m128i Zero<__m128i>()
{
    return _mm_setzero_si128();
}

template <>
__m128 Zero<__m128>()
{
    return _mm_setzero_ps();
}

void StoreAligned(std::int32_t* p, __m128i v)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

void StoreAligned(float* p, __m128 v)
{
    _mm_store_ps(p, v);
}

// Lanes 0 to 2 only: the fourth total of a pixel of three channels stays as it was.
void StoreThree(std::int32_t* p, __m128i v)
{
    // The low half goes out as eight bytes, lanes 0 and 1; the shift by eight bytes then brings
    // lane 2 down to where it can be stored alone. Neither store needs alignment.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    p[2] = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
}

void StoreThree(float* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// The step counts bytes, not elements, hence the detour through a byte pointer.
template <class Element>
const Element* RowOf(const Element* src, std::ptrdiff_t step, std::int32_t row)
{
    return reinterpret_cast<const Element*>(reinterpret_cast<const std::uint8_t*>(src) + row * step);
}

// Groups x 4 consecutive elements summed over the rows; with ThreeOfFour each group is one pixel
// whose fourth total is left alone.
template <class Element, int Groups, bool ThreeOfFour>
void SumBlock(const Element* src, std::ptrdiff_t step, std::int32_t rows, typename Lanes<Element>::Total* totals)
{
    using Vector = typename Lanes<Element>::Vector;
    Vector sums[Groups];
    // Starting from zero means that a row count of 0 or less still writes totals, all of them 0.
    for (Vector& sum : sums) {
        sum = Zero<Vector>();
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        const Element* p = RowOf(src, step, r);
        for (int g = 0; g < Groups; ++g) {
            // Loads all four elements even when ThreeOfFour discards the last sum, so the fourth
            // element of each source pixel must be readable.
            sums[g] = Add(sums[g], Lanes<Element>::Load4(p + 4 * g));
        }
    }
    for (int g = 0; g < Groups; ++g) {
        if constexpr (ThreeOfFour) {
            StoreThree(totals + 4 * g, sums[g]);
        } else {
            StoreAligned(totals + 4 * g, sums[g]);
        }
    }
}

// One element summed over the rows; integer totals wrap like the vector lanes do.
template <class Element>
typename Lanes<Element>::Total SumElement(const Element* src, std::ptrdiff_t step, std::int32_t rows)
{
    if constexpr (std::is_same_v<Element, float>) {
        float sum = 0.0f;
        for (std::int32_t r = 0; r < rows; ++r) {
            sum += *RowOf(src, step, r);
        }
        return sum;
    } else {
        std::uint32_t sum = 0;
        for (std::int32_t r = 0; r < rows; ++r) {
            // The sample is sign-extended first and then added as unsigned, where overflow is
            // defined: -1 becomes 4294967295, and adding 3 wraps to 2.
            sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(*RowOf(src, step, r)));
        }
        return static_cast<std::int32_t>(sum);
    }
}

// Blocks of Block elements, then the rest one by one.
template <class Element, int Block>
void SumOneChannel(const Element* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   typename Lanes<Element>::Total* totals)
{
    std::int32_t e = 0;
    // Block must be a multiple of 4, which also keeps totals + e on a 16-byte boundary. A count of
    // 13 with blocks of 8 sends elements 0 to 7 here and 8 to 12 to the loop below.
    for (; e + Block <= count; e += Block) {
        SumBlock<Element, Block / 4, false>(src + e, srcStep, rows, totals + e);
    }
    for (; e < count; ++e) {
        totals[e] = SumElement(src + e, srcStep, rows);
    }
}

// Blocks of BlockPixels pixels, then the rest pixel by pixel.
template <class Element, int BlockPixels>
void SumThreeChannels(const Element* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                      typename Lanes<Element>::Total* totals, std::int32_t pixelStride)
{
    // Every stride other than 4 is treated as packed pixels of 3 elements. The same stride spaces
    // the totals.
    const std::int32_t stride = pixelStride == 4 ? 4 : 3;
    std::int32_t p = 0;
    if (stride == 4) {
        for (; p + BlockPixels <= count; p += BlockPixels) {
            SumBlock<Element, BlockPixels, true>(src + 4 * p, srcStep, rows, totals + 4 * p);
        }
    } else {
        // Four packed pixels are twelve elements: three whole groups, nothing read past them.
        for (; p + 4 <= count; p += 4) {
            SumBlock<Element, 3, false>(src + 3 * p, srcStep, rows, totals + 3 * p);
        }
    }
    // Continues at the first pixel that neither block loop took: 6 packed pixels leave pixels 4
    // and 5, from element 12 on. With a stride of 4 the fourth total is skipped here too.
    for (; p < count; ++p) {
        for (std::int32_t c = 0; c < 3; ++c) {
            totals[stride * p + c] = SumElement(src + stride * p + c, srcStep, rows);
        }
    }
}

template <class Element, int BlockPixels>
void SumFourChannels(const Element* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                     typename Lanes<Element>::Total* totals)
{
    std::int32_t p = 0;
    for (; p + BlockPixels <= count; p += BlockPixels) {
        SumBlock<Element, BlockPixels, false>(src + 4 * p, srcStep, rows, totals + 4 * p);
    }
    for (; p < count; ++p) {
        // One pixel fills one vector, so the rest needs no scalar code and adds its rows in the
        // same lane arithmetic as the blocks.
        SumBlock<Element, 1, false>(src + 4 * p, srcStep, rows, totals + 4 * p);
    }
}

} // namespace

void SumRowsU8Ch1(const std::uint8_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                  std::int32_t* totals)
{
    SumOneChannel<std::uint8_t, 8>(src, srcStep, count, rows, totals);
}

void SumRowsU16Ch1(const std::uint16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals)
{
    SumOneChannel<std::uint16_t, 8>(src, srcStep, count, rows, totals);
}

void SumRowsS16Ch1(const std::int16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals)
{
    SumOneChannel<std::int16_t, 8>(src, srcStep, count, rows, totals);
}

void SumRowsF32Ch1(const float* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows, float* totals)
{
    // A multiple of 16 leaves nothing for the one-by-one loop inside SumOneChannel, so the tail is
    // summed only below: 35 elements give 32 in blocks and elements 32 to 34 in the tail.
    const std::int32_t blocks = count / 16 * 16;
    SumOneChannel<float, 16>(src, srcStep, blocks, rows, totals);
    // The tail in double rather than the wider formats some compilers offer, so that every
    // compiler gives the same totals.
    for (std::int32_t e = blocks; e < count; ++e) {
        double sum = 0.0;
        for (std::int32_t r = 0; r < rows; ++r) {
            sum += static_cast<double>(*RowOf(src + e, srcStep, r));
        }
        // Rounding once at the end can give another total than the float lanes do: 16777216 + 1 +
        // 1 is 16777218 here but stays 16777216 in single precision.
        totals[e] = static_cast<float>(sum);
    }
}

void SumRowsU8Ch3(const std::uint8_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                  std::int32_t* totals, std::int32_t pixelStride)
{
    // The block size of 2 pixels applies only to a stride of 4; packed pixels go four at a time
    // whatever is passed here.
    SumThreeChannels<std::uint8_t, 2>(src, srcStep, count, rows, totals, pixelStride);
}

void SumRowsU16Ch3(const std::uint16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals, std::int32_t pixelStride)
{
    SumThreeChannels<std::uint16_t, 2>(src, srcStep, count, rows, totals, pixelStride);
}

void SumRowsS16Ch3(const std::int16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals, std::int32_t pixelStride)
{
    SumThreeChannels<std::int16_t, 2>(src, srcStep, count, rows, totals, pixelStride);
}

void SumRowsF32Ch3(const float* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows, float* totals,
                   std::int32_t pixelStride)
{
    SumThreeChannels<float, 4>(src, srcStep, count, rows, totals, pixelStride);
}

void SumRowsU8Ch4(const std::uint8_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                  std::int32_t* totals)
{
    SumFourChannels<std::uint8_t, 2>(src, srcStep, count, rows, totals);
}

void SumRowsU16Ch4(const std::uint16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals)
{
    SumFourChannels<std::uint16_t, 2>(src, srcStep, count, rows, totals);
}

void SumRowsS16Ch4(const std::int16_t* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows,
                   std::int32_t* totals)
{
    SumFourChannels<std::int16_t, 2>(src, srcStep, count, rows, totals);
}

void SumRowsF32Ch4(const float* src, std::int32_t srcStep, std::int32_t count, std::int32_t rows, float* totals)
{
    // Float blocks take four pixels, sixteen running sums, where the integer versions take two.
    // The block size does not affect the totals, since each lane adds its own column top to
    // bottom.
    SumFourChannels<float, 4>(src, srcStep, count, rows, totals);
}

} // namespace Quillmark::Imaging
