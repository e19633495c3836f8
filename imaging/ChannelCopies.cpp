/*
 * Moves channels between interleaved pixels and separate rows or planes by copying bits, never
 * converting a value. Apart from InsertChannelU8Ch4, which has its own loop, the public functions
 * only choose an element type and pixel size for one of three templates: CopyThreeOfFour merges,
 * Extract gathers one channel and Interleave joins planes. The templates follow one path: single
 * pixels while the destination is being aligned, whole groups through vectors, then single pixels
 * for the rest. Where streaming stores are asked for, one store fence closes the work.
 */
#include "imaging/ChannelCopies.h"

#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// Three of four elements of T: vectors of 16 bytes hold whole pixels, merged as (source AND
// copy mask) OR (destination AND keep mask).
template <class T>
void CopyThreeOfFour(const T* source, T* destination, std::int32_t count)
{
    // Fewer than four elements hold no whole pixel, and negative counts must leave here before the
    // cast to an unsigned size. A larger count loses its remainder in the division: 47 elements
    // move 11 pixels and the last 3 elements are not touched.
    if (count < 4) {
        return;
    }
    constexpr std::size_t kPixel = 4 * sizeof(T);
    const auto* src = reinterpret_cast<const std::uint8_t*>(source);
    auto* dst = reinterpret_cast<std::uint8_t*>(destination);
    const auto pixels = static_cast<std::size_t>(count / 4);
    // The mask selects element 3 of each pixel: the top byte of a little-endian 32-bit pixel, or
    // lanes 3 and 7 for 16-bit elements, since _mm_set_epi16 lists the highest lane first.
    const __m128i keep = sizeof(T) == 1 ? _mm_set1_epi32(static_cast<int>(0xFF000000u))
                                        : _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const auto vector = [&](std::size_t i) {
        const __m128i fresh = LoadVector(src + i * kPixel);
        const __m128i old = LoadVector(dst + i * kPixel);
        // andnot inverts its first operand, so the source supplies whatever keep leaves out.
        // Source bytes 10 20 30 40 over destination bytes 1 2 3 4 give 10 20 30 4.
        StoreVector(dst + i * kPixel, _mm_or_si128(_mm_andnot_si128(keep, fresh), _mm_and_si128(keep, old)));
    };
    constexpr std::size_t kPerVector = 16 / kPixel;
    std::size_t i = 0;
    const auto lead = static_cast<std::size_t>(ItemsToAlign(dst, kPixel, 16));
    // Both limits matter: a row shorter than the lead must end at its own last pixel.
    for (; i < lead && i < pixels; ++i) {
        std::memcpy(dst + i * kPixel, src + i * kPixel, 3 * sizeof(T));
    }
    // Two vectors a turn, then at most one more, then single pixels. With no lead, 11 byte pixels
    // go as 8 in this loop, none in the next (8 + 4 exceeds 11) and 3 at the end.
    for (; i + 2 * kPerVector <= pixels; i += 2 * kPerVector) {
        vector(i);
        vector(i + kPerVector);
    }
    for (; i + kPerVector <= pixels; i += kPerVector) {
        vector(i);
    }
    for (; i < pixels; ++i) {
        std::memcpy(dst + i * kPixel, src + i * kPixel, 3 * sizeof(T));
    }
}

// Element 0 of 16 / sizeof(T) consecutive N-element pixels from p, as one vector: the four-
// element layouts by unpacking whole pixels, the three-element ones element by element. The
// vector forms read the group's pixels whole, so the caller keeps one pixel after the group.
template <class T, std::size_t N>
__m128i GatherFirstElements(const std::uint8_t* p)
{
    constexpr std::size_t kPixel = N * sizeof(T);
    if constexpr (N == 4 && sizeof(T) == 1) {
        // With the upper three bytes cleared each lane is 0 to 255, which neither signed nor
        // unsigned saturation changes, so the two packing stages only narrow. They keep the order
        // a, b, c, d.
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128i a = _mm_and_si128(LoadVector(p), low);
        const __m128i b = _mm_and_si128(LoadVector(p + 16), low);
        const __m128i c = _mm_and_si128(LoadVector(p + 32), low);
        const __m128i d = _mm_and_si128(LoadVector(p + 48), low);
        return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    } else if constexpr (N == 4 && sizeof(T) == 2) {
        // Each vector holds two pixels; their first 32 bits, sign-extended from the element so
        // that the saturating pack keeps it whole.
        const auto firsts = [p](std::size_t at) {
            // Lanes 0 and 2 hold the first 32 bits of the two pixels; this order brings them
            // together in the low half, where the unpack below joins two such halves into four.
            const __m128i pair0 = _mm_shuffle_epi32(LoadVector(p + at), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i pair1 = _mm_shuffle_epi32(LoadVector(p + at + 16), _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i four = _mm_unpacklo_epi64(pair0, pair1);
            // The left shift drops element 1, which shares the lane. An element 0xFFFF becomes -1
            // and packs back to 0xFFFF; zero-extended it would be 65535 and saturate to 0x7FFF.
            return _mm_srai_epi32(_mm_slli_epi32(four, 16), 16);
        };
        return _mm_packs_epi32(firsts(0), firsts(32));
    } else if constexpr (N == 4 && sizeof(T) == 4) {
        // Each unpack yields a0 b0 a1 b1, where a and b are successive pixels; joining the low
        // halves leaves the four first elements in pixel order.
        const __m128i ab = _mm_unpacklo_epi32(LoadVector(p), LoadVector(p + 16));
        const __m128i cd = _mm_unpacklo_epi32(LoadVector(p + 32), LoadVector(p + 48));
        return _mm_unpacklo_epi64(ab, cd);
    } else {
        // Three-element pixels straddle vector boundaries (the third 6-byte pixel covers bytes 12
        // to 17), so each element is loaded by itself and nothing beyond the last one is read.
        alignas(16) T elements[16 / sizeof(T)];
        for (std::size_t i = 0; i < 16 / sizeof(T); ++i) {
            elements[i] = LoadAt<T>(p + i * kPixel);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(elements));
    }
}

// Streaming is a template parameter, so the plain forms contain no fence and both forms share the
// same loops and bounds.
template <class T, std::size_t N, bool Streaming>
void Extract(const T* source, T* destination, std::int32_t count)
{
    if (count <= 0) {
        return;
    }
    constexpr std::size_t kPixel = N * sizeof(T);
    constexpr std::size_t kPerVector = 16 / sizeof(T);
    const auto* src = reinterpret_cast<const std::uint8_t*>(source);
    auto* dst = reinterpret_cast<std::uint8_t*>(destination);
    const auto pixels = static_cast<std::size_t>(count);
    const auto one = [&](std::size_t i) { StoreAt<T>(dst + i * sizeof(T), LoadAt<T>(src + i * kPixel)); };
    std::size_t i = 0;
    const auto lead = static_cast<std::size_t>(ItemsToAlign(dst, sizeof(T), 16));
    for (; i < lead && i < pixels; ++i) {
        one(i);
    }
    // The strict comparison always leaves a pixel for the last loop. Four-element groups are read
    // whole from the chosen channel on: with 16 byte pixels and src at channel 3, a vector group
    // would read 64 bytes where the row has only 61 left. With 17 pixels the group stays inside
    // the row and the last pixel is read by its single element.
    for (; i + kPerVector < pixels; i += kPerVector) {
        StoreVector(dst + i * sizeof(T), GatherFirstElements<T, N>(src + i * kPixel), Streaming);
    }
    for (; i < pixels; ++i) {
        one(i);
    }
    // Non-temporal stores are weakly ordered. Without the fence, another thread could see a later
    // "row done" flag before the row's data.
    if constexpr (Streaming) {
        _mm_sfence();
    }
}

// Lanes 0 and 1 from low, lanes 2 and 3 from high, as Order picks them, through the float
// shuffle, which moves bits unchanged.
template <int Order>
__m128i Pick(__m128i low, __m128i high)
{
    // The two low fields of Order index low and the two high fields index high, so a result can
    // never take three lanes from one input.
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(low), _mm_castsi128_ps(high), Order));
}

// Four pixels of N elements of T from element x of the plane rows, as vectors in row order.
template <class T, std::size_t N>
void InterleaveFour(const std::uint8_t* const rows[N], std::size_t x, std::uint8_t* out, bool nonTemporal)
{
    // Loads just the four elements in use, 8 bytes for 16-bit planes and 16 for 32-bit ones, so a
    // group that ends with the row reads nothing after it.
    const auto quarter = [&](std::size_t k) {
        if constexpr (sizeof(T) == 2) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[k] + 2 * x));
        } else {
            return LoadVector(rows[k] + 4 * x);
        }
    };
    if constexpr (N == 4 && sizeof(T) == 2) {
        // ab is a0 b0 a1 b1 and so on, cd likewise; interleaving their 32-bit pairs gives a0 b0 c0
        // d0 a1 b1 c1 d1, then pixels 2 and 3.
        const __m128i ab = _mm_unpacklo_epi16(quarter(0), quarter(1));
        const __m128i cd = _mm_unpacklo_epi16(quarter(2), quarter(3));
        StoreVector(out, _mm_unpacklo_epi32(ab, cd), nonTemporal);
        StoreVector(out + 16, _mm_unpackhi_epi32(ab, cd), nonTemporal);
    } else if constexpr (N == 4) {
        const __m128i a = quarter(0);
        const __m128i b = quarter(1);
        const __m128i c = quarter(2);
        const __m128i d = quarter(3);
        // A 4 x 4 transposition: abLow is a0 b0 a1 b1 and cdLow is c0 d0 c1 d1, so their low
        // halves form pixel 0 and their high halves pixel 1. The High pairs give pixels 2 and 3.
        const __m128i abLow = _mm_unpacklo_epi32(a, b);
        const __m128i cdLow = _mm_unpacklo_epi32(c, d);
        const __m128i abHigh = _mm_unpackhi_epi32(a, b);
        const __m128i cdHigh = _mm_unpackhi_epi32(c, d);
        StoreVector(out, _mm_unpacklo_epi64(abLow, cdLow), nonTemporal);
        StoreVector(out + 16, _mm_unpackhi_epi64(abLow, cdLow), nonTemporal);
        StoreVector(out + 32, _mm_unpacklo_epi64(abHigh, cdHigh), nonTemporal);
        StoreVector(out + 48, _mm_unpackhi_epi64(abHigh, cdHigh), nonTemporal);
    } else {
        // 32-bit elements of three planes: [a0 b0 c0 a1] [b1 c1 a2 b2] [c2 a3 b3 c3].
        const __m128i a = quarter(0);
        const __m128i b = quarter(1);
        const __m128i c = quarter(2);
        const __m128i ab01 = _mm_unpacklo_epi32(a, b);
        const __m128i ca01 = _mm_unpacklo_epi32(c, a);
        const __m128i bc01 = _mm_unpacklo_epi32(b, c);
        const __m128i ab23 = _mm_unpackhi_epi32(a, b);
        const __m128i ca23 = _mm_unpackhi_epi32(c, a);
        const __m128i bc23 = _mm_unpackhi_epi32(b, c);
        // ab01 is a0 b0 a1 b1 and ca01 is c0 a0 c1 a1: lanes 0 and 1 of the first with lanes 0 and
        // 3 of the second make a0 b0 c0 a1. The next two picks work the same way.
        StoreVector(out, Pick<_MM_SHUFFLE(3, 0, 1, 0)>(ab01, ca01), nonTemporal);
        StoreVector(out + 16, Pick<_MM_SHUFFLE(1, 0, 3, 2)>(bc01, ab23), nonTemporal);
        StoreVector(out + 32, Pick<_MM_SHUFFLE(3, 2, 3, 0)>(ca23, bc23), nonTemporal);
    }
}

template <class T, std::size_t N>
void Interleave(const T* const planes[N], std::int32_t planeStep, T* destination, std::int32_t dstStep,
                std::int32_t width, std::int32_t height, std::int32_t nonTemporal)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    constexpr std::size_t kPixel = N * sizeof(T);
    const auto pixels = static_cast<std::size_t>(width);
    const bool stream = nonTemporal != 0;
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* rows[N];
        for (std::size_t k = 0; k < N; ++k) {
            // The product is formed in ptrdiff_t, so a tall image cannot overflow 32 bits, and a
            // negative step walks upwards: step -4096 puts row 3 at -12288 bytes.
            rows[k] = reinterpret_cast<const std::uint8_t*>(planes[k]) + static_cast<std::ptrdiff_t>(planeStep) * r;
        }
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(destination) + static_cast<std::ptrdiff_t>(dstStep) * r;
        const auto one = [&](std::size_t x) {
            for (std::size_t k = 0; k < N; ++k) {
                StoreAt<T>(out + x * kPixel + k * sizeof(T), LoadAt<T>(rows[k] + x * sizeof(T)));
            }
        };
        std::size_t x = 0;
        // Found anew for each row, because dstStep need not be a multiple of 16. The groups below
        // are 32, 48 or 64 bytes long, so an alignment once reached holds to the end of the row.
        const auto lead = static_cast<std::size_t>(ItemsToAlign(out, kPixel, 16));
        for (; x < lead && x < pixels; ++x) {
            one(x);
        }
        if constexpr (N == 3 && sizeof(T) == 2) {
            // Eight 6-byte pixels fill three vectors.
            for (; x + 8 <= pixels; x += 8) {
                // The pixels are assembled on the stack so that the destination still receives
                // whole vectors, which can be streamed. Element k of pixel i lands at byte 6i +
                // 2k: plane 2 of pixel 1 at byte 10.
                alignas(16) std::uint8_t group[48];
                for (std::size_t i = 0; i < 8; ++i) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        std::memcpy(group + 6 * i + 2 * k, rows[k] + 2 * (x + i), 2);
                    }
                }
                for (std::size_t b = 0; b < 48; b += 16) {
                    StoreVector(out + x * kPixel + b, _mm_load_si128(reinterpret_cast<const __m128i*>(group + b)),
                                stream);
                }
            }
        } else {
            for (; x + 4 <= pixels; x += 4) {
                InterleaveFour<T, N>(rows, x, out + x * kPixel, stream);
            }
        }
        for (; x < pixels; ++x) {
            one(x);
        }
    }
    // The fence stands outside the row loop: one is enough to order the streamed stores of all
    // rows before whatever the caller stores next.
    if (stream) {
        _mm_sfence();
    }
}

} // namespace

void CopyRowU8Ch3Of4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count)
{
    CopyThreeOfFour(src, dst, count);
}

void CopyRowU16Ch3Of4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count)
{
    CopyThreeOfFour(src, dst, count);
}

void InsertChannelU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count)
{
    std::int32_t i = 0;
    // Eight source bytes are read at once and go out one by one, the other three bytes of each
    // pixel left alone.
    for (; i + 8 <= count; i += 8) {
        // The loop condition guarantees eight remaining source bytes, so this load stays in the
        // row. On a little-endian processor src[i] is the lowest byte, and each shift brings down
        // the next one.
        std::uint64_t bytes = LoadAt<std::uint64_t>(src + i);
        for (std::int32_t k = 0; k < 8; ++k) {
            dst[4 * (i + k)] = static_cast<std::uint8_t>(bytes);
            bytes >>= 8;
        }
    }
    for (; i < count; ++i) {
        dst[4 * i] = src[i];
    }
}

void ExtractChannelU8Ch4(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count)
{
    Extract<std::uint8_t, 4, false>(src, dst, count);
}

void ExtractChannelU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count)
{
    Extract<std::uint16_t, 3, false>(src, dst, count);
}

void ExtractChannelU16Ch3Streaming(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count)
{
    Extract<std::uint16_t, 3, true>(src, dst, count);
}

void ExtractChannelU16Ch4(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count)
{
    Extract<std::uint16_t, 4, false>(src, dst, count);
}

void ExtractChannelU16Ch4Streaming(const std::uint16_t* src, std::uint16_t* dst, std::int32_t count)
{
    Extract<std::uint16_t, 4, true>(src, dst, count);
}

void ExtractChannelU32Ch3(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count)
{
    Extract<std::uint32_t, 3, false>(src, dst, count);
}

void ExtractChannelU32Ch3Streaming(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count)
{
    Extract<std::uint32_t, 3, true>(src, dst, count);
}

void ExtractChannelU32Ch4(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count)
{
    Extract<std::uint32_t, 4, false>(src, dst, count);
}

void ExtractChannelU32Ch4Streaming(const std::uint32_t* src, std::uint32_t* dst, std::int32_t count)
{
    Extract<std::uint32_t, 4, true>(src, dst, count);
}

// The one plane layout that takes the stack group in Interleave, eight pixels at a time; the
// others use InterleaveFour.
void InterleavePlanesU16Ch3(const std::uint16_t* const planes[3], std::int32_t planeStep, std::uint16_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal)
{
    Interleave<std::uint16_t, 3>(planes, planeStep, dst, dstStep, width, height, nonTemporal);
}

void InterleavePlanesU16Ch4(const std::uint16_t* const planes[4], std::int32_t planeStep, std::uint16_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal)
{
    Interleave<std::uint16_t, 4>(planes, planeStep, dst, dstStep, width, height, nonTemporal);
}

void InterleavePlanesU32Ch3(const std::uint32_t* const planes[3], std::int32_t planeStep, std::uint32_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal)
{
    Interleave<std::uint32_t, 3>(planes, planeStep, dst, dstStep, width, height, nonTemporal);
}

void InterleavePlanesU32Ch4(const std::uint32_t* const planes[4], std::int32_t planeStep, std::uint32_t* dst,
                            std::int32_t dstStep, std::int32_t width, std::int32_t height, std::int32_t nonTemporal)
{
    Interleave<std::uint32_t, 4>(planes, planeStep, dst, dstStep, width, height, nonTemporal);
}

} // namespace Quillmark::Imaging
