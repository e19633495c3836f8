/*
 * Converts rows of separate Y, Cb and Cr planes to three colour planes with SSE2, and runs two
 * loops over 8 x 8 blocks. Both colour entry points go through ConvertRow, differing only in the
 * invert flag; it cuts the row into groups of eight pixels and at most one of four. The block
 * loops stand alone and take eight values per step.
 */
#include "imaging/JpegRows.h"

#include <cstddef>

#include <emmintrin.h>

#include "imaging/ChromaKernels.h"
#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// Eight pixels (four when Eight is false, the upper lanes then computed from zeros and dropped)
// of the three planes from index x on; invert turns R, G, B into 255 - R, 255 - G, 255 - B.
template <bool Eight>
void ConvertPixels(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out0,
                   std::uint8_t* out1, std::uint8_t* out2, std::size_t x, bool invert)
{
    // Reads exactly the group's eight or four bytes of a plane, none beyond them, and widens them
    // to 16 bits.
    const auto load = [x](const std::uint8_t* plane) {
        const __m128i bytes = Eight ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + x))
                                    : _mm_cvtsi32_si128(LoadAt<std::int32_t>(plane + x));
        return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    };
    __m128i red;
    __m128i green;
    __m128i blue;
    ChromaEightPixels(load(y), load(cb), load(cr), ChromaFormula::Ycck, red, green, blue);
    // XOR with all ones is 255 - v on a byte: 200 becomes 55. It follows the saturating pack, so
    // the clamped value is inverted.
    const __m128i flip = invert ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    const auto store = [x, flip](std::uint8_t* plane, __m128i values) {
        const __m128i bytes = _mm_xor_si128(_mm_packus_epi16(values, values), flip);
        if (Eight) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(plane + x), bytes);
        } else {
            StoreAt<std::int32_t>(plane + x, _mm_cvtsi128_si32(bytes));
        }
    };
    // All three planes were loaded before this first store, so a row can be converted onto its own
    // input planes.
    store(out0, red);
    store(out1, green);
    store(out2, blue);
}

void ConvertRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out0,
                std::uint8_t* out1, std::uint8_t* out2, std::int32_t count, bool invert)
{
    // Also stops negative counts, which the cast below could turn into huge sizes.
    if (count < 4) {
        return;
    }
    // For count 15 this is 12: one group of eight, then one of four, with pixels 12 to 14 left
    // alone.
    const auto pixels = static_cast<std::size_t>(count - count % 4);
    std::size_t x = 0;
    for (; x + 8 <= pixels; x += 8) {
        ConvertPixels<true>(y, cb, cr, out0, out1, out2, x, invert);
    }
    if (x < pixels) {
        ConvertPixels<false>(y, cb, cr, out0, out1, out2, x, invert);
    }
}

} // namespace

void YCbCrToRgbRowPlanarU8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* r,
                           std::uint8_t* g, std::uint8_t* b, std::int32_t count)
{
    ConvertRow(y, cb, cr, r, g, b, count, false);
}

void YCbCrToCmyRowPlanarU8(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                           std::uint8_t* cyan, std::uint8_t* magenta, std::uint8_t* yellow, std::int32_t count)
{
    ConvertRow(y, cb, cr, cyan, magenta, yellow, count, true);
}

void MultiplyBlock8x8S16InPlace(std::int16_t* block, const std::int16_t* table)
{
    auto* values = reinterpret_cast<std::uint8_t*>(block);
    const auto* factors = reinterpret_cast<const std::uint8_t*>(table);
    // 16 bytes are one row of eight values. The low half of a product is the same for signed and
    // unsigned factors: 300 x 300 stores 24464.
    for (std::size_t b = 0; b < 128; b += 16) {
        StoreVector(values + b, _mm_mullo_epi16(LoadVector(values + b), LoadVector(factors + b)));
    }
}

void AddConstantBlock8x8U8S16(const std::uint8_t* src, std::int32_t srcStep, std::int16_t* dst, std::int32_t value)
{
    const __m128i constant = _mm_set1_epi16(static_cast<short>(value));
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    // The signed, pointer-wide r keeps r * srcStep negative for a negative step, so the source can
    // be read upwards.
    for (std::ptrdiff_t r = 0; r < 8; ++r) {
        const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + r * srcStep));
        StoreVector(out + 16 * r, _mm_add_epi16(_mm_unpacklo_epi8(row, _mm_setzero_si128()), constant));
    }
}

} // namespace Quillmark::Imaging
