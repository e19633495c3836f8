// Built with SSSE3 enabled: only plain functions and intrinsics here, so that no inline code
// of a shared header is compiled for a newer processor than the baseline's.
#include "imaging/ColorConversionSsse3.h"

#include "imaging/ChromaKernels.h"

#include <tmmintrin.h>

namespace Quillmark::Imaging::Ssse3 {

namespace {

// Shuffle masks that place byte i of a colour vector at byte 3i + channel of 48 output bytes:
// mask [chunk][channel] for output bytes 16 x chunk to 16 x chunk + 15; 0x80 clears a byte.
struct InterleaveMasks {
    alignas(16) signed char bytes[3][3][16];
};

constexpr InterleaveMasks MakeMasks()
{
    InterleaveMasks masks{};
    for (int chunk = 0; chunk < 3; ++chunk) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int j = 0; j < 16; ++j) {
                const int position = 16 * chunk + j;
                masks.bytes[chunk][channel][j] =
                    position % 3 == channel ? static_cast<signed char>(position / 3) : static_cast<signed char>(-128);
            }
        }
    }
    return masks;
}

constexpr InterleaveMasks kMasks = MakeMasks();

__m128i Mask(int chunk, int channel)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.bytes[chunk][channel]));
}

std::int32_t ConvertRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                        std::int32_t count, bool bgr)
{
    const __m128i zero = _mm_setzero_si128();
    std::int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i cbs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x));
        const __m128i crs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x));
        __m128i redLow, greenLow, blueLow, redHigh, greenHigh, blueHigh;
        ChromaEightPixels(_mm_unpacklo_epi8(ys, zero), _mm_unpacklo_epi8(cbs, zero), _mm_unpacklo_epi8(crs, zero),
                          ChromaFormula::YCbCr, redLow, greenLow, blueLow);
        ChromaEightPixels(_mm_unpackhi_epi8(ys, zero), _mm_unpackhi_epi8(cbs, zero), _mm_unpackhi_epi8(crs, zero),
                          ChromaFormula::YCbCr, redHigh, greenHigh, blueHigh);
        const __m128i red = _mm_packus_epi16(redLow, redHigh);
        const __m128i green = _mm_packus_epi16(greenLow, greenHigh);
        const __m128i blue = _mm_packus_epi16(blueLow, blueHigh);
        const __m128i first = bgr ? blue : red;
        const __m128i third = bgr ? red : blue;
        for (int chunk = 0; chunk < 3; ++chunk) {
            const __m128i bytes = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(first, Mask(chunk, 0)), _mm_shuffle_epi8(green, Mask(chunk, 1))),
                _mm_shuffle_epi8(third, Mask(chunk, 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16 * chunk), bytes);
        }
    }
    return x;
}

} // namespace

std::int32_t YCbCrRowBgr(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                         std::int32_t count)
{
    return ConvertRow(y, cb, cr, out, count, true);
}

std::int32_t YCbCrRowRgb(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                         std::int32_t count)
{
    return ConvertRow(y, cb, cr, out, count, false);
}

} // namespace Quillmark::Imaging::Ssse3
