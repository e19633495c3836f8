/*
 * Converts 8-bit planar luma and chroma images to interleaved BGR, RGB or inverted CMYK, and
 * packed RGB to planes with quarter-size chroma. A public function reads the current code line
 * through CurrentImplementation and jumps to an implementation, which checks its arguments and
 * walks the image row by row. The YCbCr and YCCK rows run in vector blocks, then pixel by pixel
 * with the same formula, and finish the last width mod 4 pixels with lookup tables, whose rounding
 * differs slightly. The Y, U, V functions work one pixel at a time in scalar code. No data is kept
 * between calls; the tables are compile-time constants.
 */
#include "imaging/ColorConversion.h"

#include <array>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/ChromaKernels.h"
#include "imaging/CodeLine.h"
#include "imaging/ForceInline.h"
#include "imaging/ColorConversionAvx2.h"
#include "imaging/ColorConversionSsse3.h"

namespace Quillmark::Imaging {

namespace {

// Chroma terms of the table formula: 1.402, 1.772, 0.71414 and 0.34414 in 16.16 fixed point.
struct ChromaTables {
    // Finished offsets, already rounded and shifted down, to be added to Y as they are: crToR[255]
    // is (91881 * 127 + 32768) >> 16 = 178.
    std::array<std::int32_t, 256> crToR;
    std::array<std::int32_t, 256> cbToB;
    // The green terms stay in 16.16 fixed point, because the two are added first and shifted once;
    // shifting each by itself would round twice.
    std::array<std::int32_t, 256> crToG;
    std::array<std::int32_t, 256> cbToG;
};

// Evaluated by the compiler. The shifts rely on a right shift of a negative number rounding toward
// minus infinity: for x = 0 the red sum is -11728000, which gives -179.
constexpr ChromaTables MakeChromaTables()
{
    ChromaTables tables{};
    for (int x = 0; x < 256; ++x) {
        const std::int32_t c = x - 128;
        tables.crToR[static_cast<std::size_t>(x)] = (91881 * c + 32768) >> 16;
        tables.cbToB[static_cast<std::size_t>(x)] = (116130 * c + 32768) >> 16;
        tables.crToG[static_cast<std::size_t>(x)] = -46802 * c;
        // The 32768 is the rounding half for the sum of both green terms, so crToG must not carry
        // one too. With cb = cr = 128 the sum is 32768, which shifts to 0 and leaves the green of
        // a grey pixel equal to Y.
        tables.cbToG[static_cast<std::size_t>(x)] = -22554 * c + 32768;
    }
    return tables;
}

// Constant from compile time on, so concurrent calls share it without locking or a set-up call.
constexpr ChromaTables kChroma = MakeChromaTables();

// The clamp has to come before the narrowing cast, which alone would wrap: 300 would become 44
// instead of 255.
std::uint8_t Saturate8(std::int32_t value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Scalar counterpart of a saturating 16-bit lane addition: the caller adds in 32 bits and passes
// the sum through here.
std::int32_t Saturate16(std::int32_t value)
{
    return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}

// The upper 16 bits of the 32-bit product.
std::int32_t Hi(std::int32_t a, std::int32_t b)
{
    // Rounds toward minus infinity, so a product of -1 gives -1 and not 0. The product must fit a
    // signed 32-bit integer; the largest operands used here, about 2048 * 16646, give some 34
    // million.
    return (a * b) >> 16;
}

// A pixel with its channels named; the order of its bytes in memory is settled later, by
// StorePixel3 or StoreCmyk.
struct Rgb {
    std::uint8_t r, g, b;
};

// Adds the table offsets to Y and clamps. For y = 100, cb = 128, cr = 228 the red offset is 140
// and the green one -71, which gives R 240, G 29, B 100.
Rgb YCbCrByTables(std::int32_t y, std::uint8_t cb, std::uint8_t cr)
{
    return {Saturate8(y + kChroma.crToR[cr]), Saturate8(y + ((kChroma.cbToG[cb] + kChroma.crToG[cr]) >> 16)),
            Saturate8(y + kChroma.cbToB[cb])};
}

// The scalar twin of the vector blocks, in 2.14 fixed point. The subtracted constants merge the
// chroma offset of 128 with a rounding term near one half: 22970 * 128 - 2932015 = 8145, against
// 8192. Results can be one off from the tables: for cb = 253 the blue offset is 221 here and 222
// there. The two formulas are therefore not interchangeable.
Rgb YCbCrByVectorFormula(std::int32_t y, std::int32_t cb, std::int32_t cr)
{
    return {Saturate8(y + ((22970 * cr - 2932015) >> 14)), Saturate8(y + ((-5638 * cb - 11700 * cr + 2227566) >> 14)),
            Saturate8(y + ((29032 * cb - 3707961) >> 14))};
}

// Green is subtracted after the shift instead of added, which rounds the other way: it comes out
// one lower than in YCbCrByVectorFormula exactly when the shifted sum is a multiple of 16384,
// before clamping. The blue constant is larger by 600, so blue can be one lower as well. Merging
// the two functions would change output bytes.
Rgb YcckByVectorFormula(std::int32_t y, std::int32_t cb, std::int32_t cr)
{
    return {Saturate8(y + ((22970 * cr - 2932015) >> 14)), Saturate8(y - ((5638 * cb + 11700 * cr - 2211182) >> 14)),
            Saturate8(y + ((29032 * cb - 3708561) >> 14))};
}

// The vector formula for the eight pixels at y, cb and cr, in 16-bit lanes.
void EightPixelVectors(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, ChromaFormula formula,
                       __m128i& red, __m128i& green, __m128i& blue)
{
    const __m128i zero = _mm_setzero_si128();
    // Each load reads exactly eight bytes, so a block that ends with the row reads nothing past
    // it. Interleaving with zero widens the bytes to unsigned values in 16-bit lanes.
    const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), zero);
    const __m128i cb16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero);
    const __m128i cr16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero);
    ChromaEightPixels(y16, cb16, cr16, formula, red, green, blue);
}

// The vector formula for eight pixels: their R, G and B bytes.
void EightPixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, ChromaFormula formula,
                 std::uint8_t r[8], std::uint8_t g[8], std::uint8_t b[8])
{
    const __m128i zero = _mm_setzero_si128();
    __m128i red;
    __m128i green;
    __m128i blue;
    EightPixelVectors(y, cb, cr, formula, red, green, blue);
    // The pack clamps signed lanes to 0 to 255, as Saturate8 does for the scalar pixels; the zero
    // operand fills the upper half, which is not stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r), _mm_packus_epi16(red, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g), _mm_packus_epi16(green, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_packus_epi16(blue, zero));
}

// Byte order of a three-byte pixel in memory, first byte first.
enum class Order { Bgr, Rgb };

// One step of a three-way interleave: streams a, b, c of elements of half a lane become the
// streams of whole lanes (a0 b0), (c0 a1), (b1 c1), (a2 b2), ..., whose own three-way
// interleave is that of a, b and c.
template <int kLaneBits>
QUILLMARK_ALWAYS_INLINE void InterleaveStep(__m128i& a, __m128i& b, __m128i& c)
{
    // On little-endian x86 the first element of a lane is its lower half. The mask low keeps that
    // half of a or c, while the shifts move b's first element up and its second one down into the
    // free half.
    __m128i low;
    __m128i bUp;
    __m128i bDown;
    if constexpr (kLaneBits == 16) {
        low = _mm_set1_epi16(0x00FF);
        bUp = _mm_slli_epi16(b, 8);
        bDown = _mm_srli_epi16(b, 8);
    } else if constexpr (kLaneBits == 32) {
        low = _mm_set1_epi32(0x0000FFFF);
        bUp = _mm_slli_epi32(b, 16);
        bDown = _mm_srli_epi32(b, 16);
    } else {
        low = _mm_set_epi32(0, -1, 0, -1);
        bUp = _mm_slli_epi64(b, 32);
        bDown = _mm_srli_epi64(b, 32);
    }
    // With a, b, c holding R, G, B bytes, the 16-bit step makes pairs0 begin R0 G0, pairs1 B0 R1
    // and pairs2 G1 B1. All three are computed before any is assigned, since a and c are each read
    // twice.
    const __m128i pairs0 = _mm_or_si128(_mm_and_si128(a, low), bUp);
    const __m128i pairs1 = _mm_or_si128(_mm_and_si128(c, low), _mm_andnot_si128(low, a));
    const __m128i pairs2 = _mm_or_si128(bDown, _mm_andnot_si128(low, c));
    a = pairs0;
    b = pairs1;
    c = pairs2;
}

// Sixteen pixels of three byte planes (first, second, third byte of each pixel) stored as 48
// interleaved bytes: three interleave steps from bytes to 64-bit lanes, then the lanes placed.
QUILLMARK_ALWAYS_INLINE void StoreSixteenPixels3(std::uint8_t* out, __m128i first, __m128i second, __m128i third)
{
    // The lane width doubles at each step, and the order is fixed: after the first the streams
    // begin R0G0, B0R1, G1B1, after the second R0G0B0R1, G1B1R2G2, B2R3G3B3 (for RGB input).
    InterleaveStep<16>(first, second, third);
    InterleaveStep<32>(first, second, third);
    InterleaveStep<64>(first, second, third);
    auto* target = reinterpret_cast<__m128i*>(out);
    // By now first holds output bytes 0-7 and 24-31, second 8-15 and 32-39, third 16-23 and 40-47,
    // so the three stores only have to pair up the halves.
    _mm_storeu_si128(target, _mm_unpacklo_epi64(first, second));
    // Bytes 16-31 need the low half of third and the high half of first. SSE2 offers this as a
    // move of a double; the casts merely relabel the bits and no arithmetic touches them.
    _mm_storeu_si128(target + 1,
                     _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(first), _mm_castsi128_pd(third))));
    _mm_storeu_si128(target + 2, _mm_unpackhi_epi64(second, third));
}

// The vector formula for sixteen pixels whose Y, Cb and Cr are given in 16-bit lanes, pixels
// 0 to 7 and 8 to 15, stored as 48 interleaved bytes.
QUILLMARK_ALWAYS_INLINE void SixteenPixelsInterleaved(__m128i yLow, __m128i yHigh, __m128i cbLow, __m128i cbHigh, __m128i crLow,
                              __m128i crHigh, Order order, std::uint8_t* out)
{
    __m128i redLow, greenLow, blueLow, redHigh, greenHigh, blueHigh;
    ChromaEightPixels(yLow, cbLow, crLow, ChromaFormula::YCbCr, redLow, greenLow, blueLow);
    ChromaEightPixels(yHigh, cbHigh, crHigh, ChromaFormula::YCbCr, redHigh, greenHigh, blueHigh);
    // Packing clamps to 0 to 255 and joins the halves; the low half must be the first operand to
    // keep the pixels in order.
    const __m128i red = _mm_packus_epi16(redLow, redHigh);
    const __m128i green = _mm_packus_epi16(greenLow, greenHigh);
    const __m128i blue = _mm_packus_epi16(blueLow, blueHigh);
    if (order == Order::Bgr) {
        StoreSixteenPixels3(out, blue, green, red);
    } else {
        StoreSixteenPixels3(out, red, green, blue);
    }
}

// Reads sixteen bytes from an address of any alignment and zero-extends them: bytes 0-7 go to low,
// 8-15 to high.
QUILLMARK_ALWAYS_INLINE void Widen16(const std::uint8_t* bytes, __m128i& low, __m128i& high)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    low = _mm_unpacklo_epi8(loaded, zero);
    high = _mm_unpackhi_epi8(loaded, zero);
}

// Writes exactly three bytes, so the last pixel of a row touches nothing behind it.
void StorePixel3(std::uint8_t* pixel, Rgb colour, Order order)
{
    pixel[0] = order == Order::Bgr ? colour.b : colour.r;
    pixel[1] = colour.g;
    pixel[2] = order == Order::Bgr ? colour.r : colour.b;
}

// Converts the leading pixels of a row (a multiple of 16, at most count) and returns how many.
using RowKernel = std::int32_t (*)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                   std::uint8_t* out, std::int32_t count);

// A row: the vector formula for the first width - width mod 4 pixels (those that the kernel of
// a newer code line takes first, then sixteen and one at a time), the tables for the rest.
void ConvertYCbCrRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                     std::int32_t width, Order order, RowKernel kernel)
{
    // Which formula a pixel gets depends on the row width, not on the code line. For width 23
    // without a kernel, pixels 0-15 go through the block loop, 16-19 through the scalar vector
    // formula and 20-22 through the tables. Converting an image in strips whose widths are not
    // multiples of 4 can thus change some bytes.
    const std::int32_t vectorPixels = width - width % 4;
    // The kernel is given vectorPixels and not width, which keeps it away from the pixels that
    // belong to the tables. The loops below resume at the count it returns.
    std::int32_t x = kernel != nullptr ? kernel(y, cb, cr, out, vectorPixels) : 0;
    for (; x + 16 <= vectorPixels; x += 16) {
        __m128i yLow, yHigh, cbLow, cbHigh, crLow, crHigh;
        Widen16(y + x, yLow, yHigh);
        Widen16(cb + x, cbLow, cbHigh);
        Widen16(cr + x, crLow, crHigh);
        SixteenPixelsInterleaved(yLow, yHigh, cbLow, cbHigh, crLow, crHigh, order, out + 3 * x);
    }
    // At most 12 pixels remain here. They must get the same values as a block would give them, or
    // the output would depend on where the blocks end.
    for (; x < vectorPixels; ++x) {
        StorePixel3(out + 3 * x, YCbCrByVectorFormula(y[x], cb[x], cr[x]), order);
    }
    for (; x < width; ++x) {
        StorePixel3(out + 3 * x, YCbCrByTables(y[x], cb[x], cr[x]), order);
    }
}

// Stores the complements of R, G and B as C, M and Y, so white (255, 255, 255) becomes 0, 0, 0. K
// is copied unchanged.
void StoreCmyk(std::uint8_t* pixel, Rgb colour, std::uint8_t k)
{
    pixel[0] = static_cast<std::uint8_t>(255 - colour.r);
    pixel[1] = static_cast<std::uint8_t>(255 - colour.g);
    pixel[2] = static_cast<std::uint8_t>(255 - colour.b);
    pixel[3] = k;
}

void ConvertYcckRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, const std::uint8_t* k,
                    std::uint8_t* out, std::int32_t width)
{
    // The same split as in ConvertYCbCrRow, with blocks of eight: for width 13, pixels 0-7 are a
    // block, 8-11 use the scalar vector formula and pixel 12 the tables.
    const std::int32_t vectorPixels = width - width % 4;
    std::int32_t x = 0;
    for (; x + 8 <= vectorPixels; x += 8) {
        std::uint8_t r[8], g[8], b[8];
        // The block goes through small arrays because the complement and the interleaving with K
        // are done pixel by pixel.
        EightPixels(y + x, cb + x, cr + x, ChromaFormula::Ycck, r, g, b);
        for (int i = 0; i < 8; ++i) {
            StoreCmyk(out + 4 * (x + i), {r[i], g[i], b[i]}, k[x + i]);
        }
    }
    for (; x < vectorPixels; ++x) {
        StoreCmyk(out + 4 * x, YcckByVectorFormula(y[x], cb[x], cr[x]), k[x]);
    }
    for (; x < width; ++x) {
        StoreCmyk(out + 4 * x, YCbCrByTables(y[x], cb[x], cr[x]), k[x]);
    }
}

// Chroma of half the width doubled inside the conversion: the triangle filter of the
// upsampling primitives over one source row (near only) or over column sums of two rows
// (3 x near + far), so that no full-width chroma plane is written or read.
struct HalfChromaRow {
    // Points at sample 0 of the row, but the filter also reads index -1 and index width / 2 (width
    // in output pixels), so the caller has to provide a valid sample on either side.
    const std::uint8_t* near;
    const std::uint8_t* far; // not read when doubling horizontally only
};

// Reads exactly eight bytes and zero-extends them.
QUILLMARK_ALWAYS_INLINE __m128i Load8As16(const std::uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// The chroma of output pixels 2k to 2k + 15 in 16-bit lanes (pixels 0-7 and 8-15), from the
// column sums 3 x near + far at positions k - 1, k and k + 1.
QUILLMARK_ALWAYS_INLINE void DoubleFromSums(__m128i before, __m128i here, __m128i after, __m128i& low, __m128i& high)
{
    // The lanes cannot overflow: a column sum is at most 4 * 255 = 1020, so the largest total is
    // 1020 + 3060 + 8 = 4088, and the shift by 4 brings it back to at most 255.
    const __m128i here3 = _mm_mullo_epi16(here, _mm_set1_epi16(3));
    // An even output pixel leans on the sample before, an odd one on the sample after. The
    // different rounding terms send ties in opposite directions: a total of 8 gives 1 for an even
    // pixel and 0 for an odd one. DoubledAt uses the same terms and must change along with these.
    const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(before, here3), _mm_set1_epi16(8)), 4);
    const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(here3, after), _mm_set1_epi16(7)), 4);
    // Even and odd results alternate in the output, so interleaving them restores pixel order.
    low = _mm_unpacklo_epi16(even, odd);
    high = _mm_unpackhi_epi16(even, odd);
}

// Two additions instead of a multiplication; for bytes the result is at most 765.
QUILLMARK_ALWAYS_INLINE __m128i ThreeTimes(__m128i value)
{
    return _mm_add_epi16(_mm_add_epi16(value, value), value);
}

// The doubled chroma of output pixels 2k to 2k + 15 in 16-bit lanes (pixels 0-7 and 8-15).
template <bool kVertical>
QUILLMARK_ALWAYS_INLINE void DoubleEight(const std::uint8_t* near, const std::uint8_t* far, __m128i& low,
                                         __m128i& high)
{
    if constexpr (!kVertical) {
        // Weights 3 to 1 with rounding terms 1 and 2: a total of 2 gives 0 for an even pixel and 1
        // for an odd one. With samples 100, 200, 200 around k, the even pixel is (100 + 600 + 1)
        // >> 2 = 175 and the odd one 200.
        const __m128i here = ThreeTimes(Load8As16(near));
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(Load8As16(near - 1), here), _mm_set1_epi16(1)), 2);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(here, Load8As16(near + 1)), _mm_set1_epi16(2)), 2);
        low = _mm_unpacklo_epi16(even, odd);
        high = _mm_unpackhi_epi16(even, odd);
    } else {
        // Column sum at an offset from k; the three unaligned loads at -1, 0 and 1 together cover
        // samples k - 1 to k + 8, no more than the scalar filter reads for these sixteen pixels.
        const auto sums = [&](std::ptrdiff_t at) {
            return _mm_add_epi16(ThreeTimes(Load8As16(near + at)), Load8As16(far + at));
        };
        DoubleFromSums(sums(-1), sums(0), sums(1), low, high);
    }
}

// The doubled chroma of one channel for the two output rows that share their near row: the
// upper takes the row above as far row, the lower the row below.
QUILLMARK_ALWAYS_INLINE void DoubleEightForTwoRows(const std::uint8_t* above, const std::uint8_t* near,
                                                   const std::uint8_t* below, __m128i& upperLow, __m128i& upperHigh,
                                                   __m128i& lowerLow, __m128i& lowerHigh)
{
    // The weighted near row is the part both output rows have in common; what remains for each is
    // to add its own far row, unweighted.
    const __m128i nearBefore = ThreeTimes(Load8As16(near - 1));
    const __m128i nearHere = ThreeTimes(Load8As16(near));
    const __m128i nearAfter = ThreeTimes(Load8As16(near + 1));
    DoubleFromSums(_mm_add_epi16(nearBefore, Load8As16(above - 1)), _mm_add_epi16(nearHere, Load8As16(above)),
                   _mm_add_epi16(nearAfter, Load8As16(above + 1)), upperLow, upperHigh);
    DoubleFromSums(_mm_add_epi16(nearBefore, Load8As16(below - 1)), _mm_add_epi16(nearHere, Load8As16(below)),
                   _mm_add_epi16(nearAfter, Load8As16(below + 1)), lowerLow, lowerHigh);
}

// The doubled chroma of output pixel x.
template <bool kVertical>
std::int32_t DoubledAt(const HalfChromaRow& row, std::int32_t x)
{
    // Output pixels 2k and 2k + 1 both have sample k as their nearest. Pixel 0 therefore reads
    // sample -1, and the last odd pixel of an even width reads sample width / 2.
    const std::int32_t k = x / 2;
    if constexpr (!kVertical) {
        return x % 2 == 0 ? (row.near[k - 1] + 3 * row.near[k] + 1) >> 2 : (3 * row.near[k] + row.near[k + 1] + 2) >> 2;
    }
    // The vertical weighting is left unrounded until the final shift by 4. Rounding after each
    // direction would give other bytes than DoubleFromSums does.
    const auto sum = [&](std::int32_t j) { return 3 * row.near[j] + row.far[j]; };
    return x % 2 == 0 ? (sum(k - 1) + 3 * sum(k) + 8) >> 4 : (3 * sum(k) + sum(k + 1) + 7) >> 4;
}

// Pixels x to width - 1 of a row from Y and half-width chroma, one by one: the vector formula
// below vectorPixels, the tables from there on.
template <bool kVertical>
void ConvertDoubledPixels(const std::uint8_t* y, const HalfChromaRow& cb, const HalfChromaRow& cr, std::uint8_t* out,
                          std::ptrdiff_t x, std::ptrdiff_t vectorPixels, std::int32_t width)
{
    // Starts wherever the blocks stopped. The doubled chroma is always 0 to 255, as its weights
    // add up to the divisor, so the casts to a byte for the tables lose nothing.
    for (; x < width; ++x) {
        const std::int32_t cbValue = DoubledAt<kVertical>(cb, static_cast<std::int32_t>(x));
        const std::int32_t crValue = DoubledAt<kVertical>(cr, static_cast<std::int32_t>(x));
        const Rgb colour = x < vectorPixels ? YCbCrByVectorFormula(y[x], cbValue, crValue)
                                            : YCbCrByTables(y[x], static_cast<std::uint8_t>(cbValue),
                                                            static_cast<std::uint8_t>(crValue));
        StorePixel3(out + 3 * x, colour, Order::Bgr);
    }
}

// The leading pixels of a row doubled horizontally, or of a pair of rows doubled both ways, on
// a newer code line (a multiple of 32, at most count); they return how many.
using DoubledRowKernel = std::int32_t (*)(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                          std::uint8_t* out, std::int32_t count);
using DoubledRowPairKernel = std::int32_t (*)(const std::uint8_t* yUpper, const std::uint8_t* yLower,
                                              const std::uint8_t* const cb[3], const std::uint8_t* const cr[3],
                                              std::uint8_t* outUpper, std::uint8_t* outLower, std::int32_t count);

// A row from Y and half-width chroma: the vector formula for the first width - width mod 4
// pixels (those that the kernel of a newer code line takes first, then sixteen and one at a
// time), the tables for the rest, as the plain conversion does after the upsampling.
template <bool kVertical>
void ConvertDoubledRow(const std::uint8_t* y, HalfChromaRow cb, HalfChromaRow cr, std::uint8_t* out,
                       std::int32_t width, DoubledRowKernel kernel)
{
    const std::ptrdiff_t vectorPixels = width - width % 4;
    std::ptrdiff_t x = 0;
    // A row doubled both ways is given no kernel here: kernels for that case work on row pairs, in
    // ConvertDoubledRowPair.
    if constexpr (!kVertical) {
        if (kernel != nullptr) {
            x = kernel(y, cb.near, cr.near, out, static_cast<std::int32_t>(vectorPixels));
        }
    }
    for (; x + 16 <= vectorPixels; x += 16) {
        __m128i yLow, yHigh, cbLow, cbHigh, crLow, crHigh;
        Widen16(y + x, yLow, yHigh);
        // x is a multiple of 16 here, since a kernel advances by multiples of 32. Each block thus
        // begins at an even pixel, as DoubleEight requires, and k is exact.
        const std::ptrdiff_t k = x / 2;
        DoubleEight<kVertical>(cb.near + k, cb.far + k, cbLow, cbHigh);
        DoubleEight<kVertical>(cr.near + k, cr.far + k, crLow, crHigh);
        SixteenPixelsInterleaved(yLow, yHigh, cbLow, cbHigh, crLow, crHigh, Order::Bgr, out + 3 * x);
    }
    ConvertDoubledPixels<kVertical>(y, cb, cr, out, x, vectorPixels, width);
}

// Output rows 2j and 2j + 1 of chroma doubled both ways, which share chroma row j: computed
// together, they read and weigh it once.
void ConvertDoubledRowPair(const std::uint8_t* yUpper, const std::uint8_t* yLower, const std::uint8_t* const cb[3],
                           const std::uint8_t* const cr[3], std::uint8_t* outUpper, std::uint8_t* outLower,
                           std::int32_t width, DoubledRowPairKernel kernel)
{
    // The kernel's count applies to both rows, so upper and lower stay in step and share x and k
    // below.
    const std::ptrdiff_t vectorPixels = width - width % 4;
    std::ptrdiff_t x = kernel != nullptr ? kernel(yUpper, yLower, cb, cr, outUpper, outLower,
                                                  static_cast<std::int32_t>(vectorPixels))
                                         : 0;
    for (; x + 16 <= vectorPixels; x += 16) {
        const std::ptrdiff_t k = x / 2;
        __m128i cbUpperLow, cbUpperHigh, cbLowerLow, cbLowerHigh, crUpperLow, crUpperHigh, crLowerLow, crLowerHigh;
        // The three row pointers are in the order above, near, below; the upper row is filtered
        // with cb[0] as its far row, the lower one with cb[2].
        DoubleEightForTwoRows(cb[0] + k, cb[1] + k, cb[2] + k, cbUpperLow, cbUpperHigh, cbLowerLow, cbLowerHigh);
        DoubleEightForTwoRows(cr[0] + k, cr[1] + k, cr[2] + k, crUpperLow, crUpperHigh, crLowerLow, crLowerHigh);
        __m128i yLow, yHigh;
        Widen16(yUpper + x, yLow, yHigh);
        SixteenPixelsInterleaved(yLow, yHigh, cbUpperLow, cbUpperHigh, crUpperLow, crUpperHigh, Order::Bgr,
                                 outUpper + 3 * x);
        Widen16(yLower + x, yLow, yHigh);
        SixteenPixelsInterleaved(yLow, yHigh, cbLowerLow, cbLowerHigh, crLowerLow, crLowerHigh, Order::Bgr,
                                 outLower + 3 * x);
    }
    // HalfChromaRow takes near first and then far, hence index 1 before 0 or 2.
    ConvertDoubledPixels<true>(yUpper, {cb[1], cb[0]}, {cr[1], cr[0]}, outUpper, x, vectorPixels, width);
    ConvertDoubledPixels<true>(yLower, {cb[1], cb[2]}, {cr[1], cr[2]}, outLower, x, vectorPixels, width);
}


// The step is widened before the multiplication, because a product such as 100000 * 30000 exceeds
// 32 bits. Row -1 is a legal argument, and the chroma filter uses it.
const std::uint8_t* Row(const std::uint8_t* plane, std::int32_t step, std::int32_t row)
{
    return plane + static_cast<std::ptrdiff_t>(step) * row;
}

std::uint8_t* Row(std::uint8_t* image, std::int32_t step, std::int32_t row)
{
    return image + static_cast<std::ptrdiff_t>(step) * row;
}

// Y rows with half-width chroma, doubled horizontally (one chroma row per output row) or both
// ways (output rows 2j and 2j + 1 from chroma row j, in pairs).
template <bool kVertical>
PrimitiveStatus ConvertDoubledRows(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                   const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                   std::int32_t destinationStep, std::int32_t width, std::int32_t height,
                                   DoubledRowKernel rowKernel = nullptr, DoubledRowPairKernel pairKernel = nullptr)
{
    // When several arguments are bad, the first check that fails decides the status: pointers,
    // then steps, then size. Nothing is written in those cases.
    if (y == nullptr || cb == nullptr || cr == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (yStep <= 0 || chromaStep <= 0 || destinationStep <= 0) {
        return kStatusBadStep;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    std::int32_t row = 0;
    if constexpr (kVertical) {
        // Height 5 gives the pairs 0-1 and 2-3 and leaves row 4 for the loop below. Horizontal
        // doubling skips this loop and leaves all rows to the next one.
        for (; row + 1 < height; row += 2) {
            const std::int32_t near = row / 2;
            // The first pair reads chroma row -1, and the last pair of an even height reads row
            // height / 2. Those rows have to exist in the caller's buffer, just like the samples
            // to the left and right.
            const std::uint8_t* const cbRows[3] = {Row(cb, chromaStep, near - 1), Row(cb, chromaStep, near),
                                                   Row(cb, chromaStep, near + 1)};
            const std::uint8_t* const crRows[3] = {Row(cr, chromaStep, near - 1), Row(cr, chromaStep, near),
                                                   Row(cr, chromaStep, near + 1)};
            ConvertDoubledRowPair(Row(y, yStep, row), Row(y, yStep, row + 1), cbRows, crRows,
                                  Row(destination, destinationStep, row), Row(destination, destinationStep, row + 1),
                                  width, pairKernel);
        }
    }
    for (; row < height; ++row) {
        // Doubling both ways, this is a last even row, whose far row is the one above.
        const std::int32_t near = kVertical ? row / 2 : row;
        const std::uint8_t* cbNear = Row(cb, chromaStep, near);
        const std::uint8_t* crNear = Row(cr, chromaStep, near);
        // For horizontal doubling the far pointer repeats the near one: it is not read, but
        // ConvertDoubledRow still adds an offset to it, so it has to be a real pointer.
        ConvertDoubledRow<kVertical>(Row(y, yStep, row), {cbNear, kVertical ? cbNear - chromaStep : cbNear},
                                     {crNear, kVertical ? crNear - chromaStep : crNear},
                                     Row(destination, destinationStep, row), width, rowKernel);
    }
    return kStatusOk;
}

// Shared body of the full-resolution conversions: the caller chooses the byte order and the row
// kernel, which must match, because the kernel is not told the order. A single step serves all
// three planes.
PrimitiveStatus YCbCrToPixels(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                              std::int32_t destinationStep, std::int32_t width, std::int32_t height, Order order,
                              RowKernel kernel)
{
    // The array pointer is tested before its entries are read. Steps must be positive, so an image
    // stored bottom-up cannot be passed with a negative step.
    if (planes == nullptr || destination == nullptr || planes[0] == nullptr || planes[1] == nullptr ||
        planes[2] == nullptr) {
        return kStatusNullPointer;
    }
    if (planeStep < 1 || destinationStep < 1) {
        return kStatusBadStep;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    for (std::int32_t row = 0; row < height; ++row) {
        ConvertYCbCrRow(Row(planes[0], planeStep, row), Row(planes[1], planeStep, row), Row(planes[2], planeStep, row),
                        Row(destination, destinationStep, row), width, order, kernel);
    }
    return kStatusOk;
}

// The analog Y, U, V formula with its 16-bit saturating additions, rounded down.
struct YuvWeights {
    // Multipliers for Hi, which divides by 65536. The inputs are scaled by 16 and the result is
    // halved at the end, so a weight w stands for w / 8192: 9338 is about 1.140.
    std::int32_t uToB, uToG, vToG, vToR;
};
constexpr YuvWeights kYuvToRgb = {16645, -3227, -4759, 9338};
// Each weight is one larger in magnitude than in kYuvToRgb, which can show in the output: for y =
// 0, u = 222 blue is 191 with these and 190 with the others.
constexpr YuvWeights kYuv420ToBgr = {16646, -3228, -4760, 9339};

// Works with one fractional bit, dropped by the final shift. For y = 20, u = 228 the scaled u is
// 1600, Hi gives 406, and blue is (40 + 406) >> 1 = 223. Each product is truncated separately
// before the additions, so combining the two green products would change results.
Rgb YuvPixel(std::int32_t y, std::int32_t u, std::int32_t v, const YuvWeights& weights)
{
    const std::int32_t u16 = 16 * (u - 128);
    const std::int32_t v16 = 16 * (v - 128);
    const std::int32_t y2 = 2 * y;
    return {Saturate8(Saturate16(y2 + Hi(v16, weights.vToR)) >> 1),
            Saturate8(Saturate16(Saturate16(y2 + Hi(u16, weights.uToG)) + Hi(v16, weights.vToG)) >> 1),
            Saturate8(Saturate16(y2 + Hi(u16, weights.uToB)) >> 1)};
}

} // namespace

namespace Baseline {

PrimitiveStatus YCbCrToBgrU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // The null kernel leaves the whole row to the SSE2 blocks and the scalar loops.
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Bgr, nullptr);
}

PrimitiveStatus YCbCrToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Rgb, nullptr);
}

// Takes four planes with one common step; the fourth is K, which passes through unconverted.
PrimitiveStatus YcckToCmykU8(const std::uint8_t* const planes[4], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    if (planes == nullptr || destination == nullptr || planes[0] == nullptr || planes[1] == nullptr ||
        planes[2] == nullptr || planes[3] == nullptr) {
        return kStatusNullPointer;
    }
    if (planeStep <= 0 || destinationStep <= 0) {
        return kStatusBadStep;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    for (std::int32_t row = 0; row < height; ++row) {
        ConvertYcckRow(Row(planes[0], planeStep, row), Row(planes[1], planeStep, row), Row(planes[2], planeStep, row),
                       Row(planes[3], planeStep, row), Row(destination, destinationStep, row), width);
    }
    return kStatusOk;
}

PrimitiveStatus YuvToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                           std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    if (planes == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    // The size is tested between the array pointer and its entries, so a bad size wins over a null
    // plane, the reverse of YCbCrToPixels.
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) {
        return kStatusNullPointer;
    }
    // The steps are used as given: a negative one walks upward from the row the pointer names.
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t* y = Row(planes[0], planeStep, row);
        const std::uint8_t* u = Row(planes[1], planeStep, row);
        const std::uint8_t* v = Row(planes[2], planeStep, row);
        std::uint8_t* out = Row(destination, destinationStep, row);
        for (std::int32_t x = 0; x < width; ++x) {
            StorePixel3(out + 3 * x, YuvPixel(y[x], u[x], v[x], kYuvToRgb), Order::Rgb);
        }
    }
    return kStatusOk;
}

PrimitiveStatus RgbToYuv420U8(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* const planes[3],
                              const std::int32_t planeSteps[3], std::int32_t width, std::int32_t height)
{
    if (source == nullptr || planes == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr || planeSteps == nullptr) {
        return kStatusNullPointer;
    }
    // Works on blocks of 2 by 2 pixels: four Y samples and one U and one V for each. An odd last
    // column or row belongs to no block, so nothing is read or written for it.
    for (std::int32_t pairRow = 0; pairRow < height / 2; ++pairRow) {
        for (std::int32_t pairColumn = 0; pairColumn < width / 2; ++pairColumn) {
            std::int32_t lumaSum = 0;
            std::int32_t redSum = 0;
            std::int32_t blueSum = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const std::int32_t row = 2 * pairRow + dy;
                for (int dx = 0; dx < 2; ++dx) {
                    const std::int32_t column = 2 * pairColumn + dx;
                    const std::uint8_t* pixel = Row(source, sourceStep, row) + 3 * column;
                    // Luma with one fractional bit.
                    const std::int32_t luma = (9798 * pixel[0] + 19235 * pixel[1] + 3736 * pixel[2]) >> 14;
                    // The extra bit is dropped for the stored Y but kept in the sum, so that the
                    // chroma is computed from the finer value.
                    Row(planes[0], planeSteps[0], row)[column] = Saturate8(luma >> 1);
                    lumaSum += luma;
                    redSum += pixel[0];
                    blueSum += pixel[2];
                }
            }
            // Four lumas with one fractional bit, divided by 4, give the average with that bit.
            // Halving the sum of four plain bytes, as done below for blue and red, brings them to
            // the same scale.
            const std::int32_t lumaAverage = lumaSum >> 2;
            // For a block of pure blue (0, 0, 255) each luma is 58, so U = Hi(510 - 58, 16121) +
            // 128 = 239 and V = Hi(0 - 58, 28737) + 128 = 102. White gives a difference of 0 and
            // so 128 for both.
            Row(planes[1], planeSteps[1], pairRow)[pairColumn] = Saturate8(Hi((blueSum >> 1) - lumaAverage, 16121) + 128);
            Row(planes[2], planeSteps[2], pairRow)[pairColumn] = Saturate8(Hi((redSum >> 1) - lumaAverage, 28737) + 128);
        }
    }
    // Reported after the even part has been converted: a 5 by 3 image yields its left 4 by 2
    // pixels and kStatusOddSize. A width or height of 1 also ends here, with nothing written.
    return (width % 2 != 0 || height % 2 != 0) ? kStatusOddSize : kStatusOk;
}

PrimitiveStatus Yuv420ToBgrU8(const std::uint8_t* const planes[3], const std::int32_t planeSteps[3],
                              std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                              std::int32_t height)
{
    if (planes == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    // A width or height of 1 holds no complete block and is refused here, whereas RgbToYuv420U8
    // answers it with kStatusOddSize.
    if (width / 2 <= 0 || height / 2 <= 0) {
        return kStatusBadSize;
    }
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr || planeSteps == nullptr) {
        return kStatusNullPointer;
    }
    // Clearing the lowest bit drops an odd last column or row; those destination pixels keep their
    // old contents.
    const std::int32_t evenWidth = width & ~1;
    const std::int32_t evenHeight = height & ~1;
    for (std::int32_t row = 0; row < evenHeight; ++row) {
        const std::uint8_t* y = Row(planes[0], planeSteps[0], row);
        // One chroma sample is simply repeated over its 2 by 2 pixels, without the triangle filter
        // of the H2V1 and H2V2 conversions, so no samples outside the planes are needed.
        const std::uint8_t* u = Row(planes[1], planeSteps[1], row / 2);
        const std::uint8_t* v = Row(planes[2], planeSteps[2], row / 2);
        std::uint8_t* out = Row(destination, destinationStep, row);
        for (std::int32_t x = 0; x < evenWidth; ++x) {
            StorePixel3(out + 3 * x, YuvPixel(y[x], u[x / 2], v[x / 2], kYuv420ToBgr), Order::Bgr);
        }
    }
    return (width % 2 != 0 || height % 2 != 0) ? kStatusOddSize : kStatusOk;
}

PrimitiveStatus YCbCrH2V1ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // Without a kernel the sixteen-pixel SSE2 loop starts at pixel 0.
    return ConvertDoubledRows<false>(y, yStep, cb, cr, chromaStep, destination, destinationStep, width, height);
}

PrimitiveStatus YCbCrH2V2ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    return ConvertDoubledRows<true>(y, yStep, cb, cr, chromaStep, destination, destinationStep, width, height);
}

} // namespace Baseline

namespace Ssse3 {

PrimitiveStatus YCbCrToBgrU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // The kernel writes BGR and so goes with Order::Bgr: the pixels it leaves over are stored in
    // that order by the shared code.
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Bgr, &YCbCrRowBgr);
}

PrimitiveStatus YCbCrToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Rgb, &YCbCrRowRgb);
}

} // namespace Ssse3

namespace Avx2 {

PrimitiveStatus YCbCrH2V1ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // The processor is asked on each call; without usable AVX2 the null kernel makes this the same
    // path as Baseline::YCbCrH2V1ToBgrU8.
    return ConvertDoubledRows<false>(y, yStep, cb, cr, chromaStep, destination, destinationStep, width, height,
                                     HasUsableAvx2() ? &DoubledRowBgr : nullptr);
}

PrimitiveStatus YCbCrH2V2ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // The row kernel stays null because vertical doubling works in pairs; the single last row of
    // an odd height is converted without AVX2 code.
    return ConvertDoubledRows<true>(y, yStep, cb, cr, chromaStep, destination, destinationStep, width, height,
                                    nullptr, HasUsableAvx2() ? &DoubledRowPairBgr : nullptr);
}

} // namespace Avx2

PrimitiveStatus YCbCrToBgrU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // The position in the table is the code line: 0 and 1 take the SSE2 version, 2 to 5 the SSSE3
    // one. Moving an entry could run instructions the processor does not have.
    static constexpr CodeLineTable<decltype(Baseline::YCbCrToBgrU8)> kTable = {
        &Baseline::YCbCrToBgrU8, &Baseline::YCbCrToBgrU8, &Ssse3::YCbCrToBgrU8,
        &Ssse3::YCbCrToBgrU8,    &Ssse3::YCbCrToBgrU8,    &Ssse3::YCbCrToBgrU8};
    return CurrentImplementation(kTable)(planes, planeStep, destination, destinationStep, width, height);
}

PrimitiveStatus YCbCrToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    static constexpr CodeLineTable<decltype(Baseline::YCbCrToRgbU8)> kTable = {
        &Baseline::YCbCrToRgbU8, &Baseline::YCbCrToRgbU8, &Ssse3::YCbCrToRgbU8,
        &Ssse3::YCbCrToRgbU8,    &Ssse3::YCbCrToRgbU8,    &Ssse3::YCbCrToRgbU8};
    return CurrentImplementation(kTable)(planes, planeStep, destination, destinationStep, width, height);
}

PrimitiveStatus YcckToCmykU8(const std::uint8_t* const planes[4], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // One implementation fills all six slots, so the code line has no effect on this operation;
    // the table keeps the call in the same form as the others.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::YcckToCmykU8);
    return CurrentImplementation(kTable)(planes, planeStep, destination, destinationStep, width, height);
}

PrimitiveStatus YuvToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                           std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::YuvToRgbU8);
    return CurrentImplementation(kTable)(planes, planeStep, destination, destinationStep, width, height);
}

PrimitiveStatus RgbToYuv420U8(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* const planes[3],
                              const std::int32_t planeSteps[3], std::int32_t width, std::int32_t height)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::RgbToYuv420U8);
    return CurrentImplementation(kTable)(source, sourceStep, planes, planeSteps, width, height);
}

PrimitiveStatus Yuv420ToBgrU8(const std::uint8_t* const planes[3], const std::int32_t planeSteps[3],
                              std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                              std::int32_t height)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::Yuv420ToBgrU8);
    return CurrentImplementation(kTable)(planes, planeSteps, destination, destinationStep, width, height);
}

PrimitiveStatus YCbCrH2V1ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // Every line, the baseline's too, takes the 256-bit vectors where the processor has AVX2.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Avx2::YCbCrH2V1ToBgrU8);
    // The choice between 256-bit and SSE2 code is made behind the table, by HasUsableAvx2, and not
    // by the code line.
    return CurrentImplementation(kTable)(y, yStep, cb, cr, chromaStep, destination, destinationStep, width, height);
}

PrimitiveStatus YCbCrH2V2ToBgrU8(const std::uint8_t* y, std::int32_t yStep, const std::uint8_t* cb,
                                 const std::uint8_t* cr, std::int32_t chromaStep, std::uint8_t* destination,
                                 std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    // Every line, the baseline's too, takes the 256-bit vectors where the processor has AVX2.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Avx2::YCbCrH2V2ToBgrU8);
    return CurrentImplementation(kTable)(y, yStep, cb, cr, chromaStep, destination, destinationStep, width, height);
}

} // namespace Quillmark::Imaging
