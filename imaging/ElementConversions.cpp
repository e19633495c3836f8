/*
 * Converts rows between 8- or 16-bit elements and 32-bit ones, sixteen elements at a time with
 * SSE2. The exported functions only choose the element types; ConvertRow takes contiguous rows and
 * ConvertRowThreeOfFour rows of four-element pixels. Both send data through the same stages:
 * LoadLanes widens four elements to 32-bit lanes, ConvertLanes changes their type, and PackLanes
 * narrows sixteen of them to the destination. Elements that fill no whole block go through
 * ConvertFew, which runs the same stages on a small buffer, so a value converts alike wherever it
 * lies in the row.
 */
#include "imaging/ElementConversions.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// Four source elements at p as four 32-bit lanes: integers widened by zero or sign extension,
// floats as they are.
template <class Src>
__m128i LoadLanes(const std::uint8_t* p)
{
    // Interleaving with zero puts zero bytes above each element, which is zero extension on a
    // little-endian processor.
    const __m128i zero = _mm_setzero_si128();
    if constexpr (std::is_same_v<Src, std::uint8_t>) {
        // Just four bytes are fetched, not a whole vector, so a block of sixteen elements stays
        // inside its own sixteen bytes.
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(LoadAt<std::int32_t>(p)), zero), zero);
    } else if constexpr (std::is_same_v<Src, std::int8_t>) {
        // Sign extension by copies: the byte is repeated through its whole lane, then shifted down
        // arithmetically. 0x80 becomes 0x80808080 and, after the shift by 24, 0xFFFFFF80, which is
        // -128.
        const __m128i bytes = _mm_cvtsi32_si128(LoadAt<std::int32_t>(p));
        const __m128i doubled = _mm_unpacklo_epi8(bytes, bytes);
        return _mm_srai_epi32(_mm_unpacklo_epi16(doubled, doubled), 24);
    } else if constexpr (std::is_same_v<Src, std::uint16_t>) {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    } else if constexpr (std::is_same_v<Src, std::int16_t>) {
        // The same method for 16 bits: 0x8000 becomes 0x80008000 and, after the shift by 16,
        // 0xFFFF8000, which is -32768.
        const __m128i halves = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        return _mm_srai_epi32(_mm_unpacklo_epi16(halves, halves), 16);
    } else {
        return LoadVector(p);
    }
}

// N vectors returned by value.
template <std::size_t N>
struct Vectors {
    // Sixteen elements of a type of N bytes fill exactly N vectors of 16 bytes, hence N =
    // sizeof(Dst) wherever this is used.
    __m128i v[N];
};

// Clamp limits for narrowing from float. The primary template has no definition, so a float source
// with a destination type not listed below fails to compile. The limits are all whole numbers
// below 2^24 in magnitude, so float holds them exactly and a clamped value cannot round past them.
template <class Dst>
struct Bounds;
template <>
struct Bounds<std::uint8_t> {
    static constexpr float kLow = 0.0f;
    static constexpr float kHigh = 255.0f;
};
template <>
struct Bounds<std::int8_t> {
    static constexpr float kLow = -128.0f;
    static constexpr float kHigh = 127.0f;
};
template <>
struct Bounds<std::uint16_t> {
    static constexpr float kLow = 0.0f;
    static constexpr float kHigh = 65535.0f;
};
template <>
struct Bounds<std::int16_t> {
    static constexpr float kLow = -32768.0f;
    static constexpr float kHigh = 32767.0f;
};

// Four lanes converted: exactly to float, unchanged for 32-bit integers (the pack saturates
// them), or from float clamped and then rounded in the current rounding mode. The clamp's
// operand order matters: MINPS and MAXPS return their second operand when the first is NaN.
template <class Src, class Dst>
__m128i ConvertLanes(__m128i lanes)
{
    // Lanes are read as integers here, so a float destination needs an integer source. Those used
    // have at most 16 bits and fit the 24-bit significand of a float.
    if constexpr (std::is_same_v<Dst, float>) {
        return _mm_castps_si128(_mm_cvtepi32_ps(lanes));
    } else if constexpr (std::is_same_v<Src, float>) {
        // With the operands swapped, NaN would pass through the minimum, and the maximum would
        // then return kLow instead of kHigh.
        const __m128 upper = _mm_min_ps(_mm_castsi128_ps(lanes), _mm_set1_ps(Bounds<Dst>::kHigh));
        return _mm_cvtps_epi32(_mm_max_ps(upper, _mm_set1_ps(Bounds<Dst>::kLow)));
    } else {
        // Integer to integer: when widening, the lanes already hold the final values; when
        // narrowing, PackLanes brings them into range.
        return lanes;
    }
}

// 16 elements of 32-bit lanes (a holding elements 0 to 3) as the destination type, in as many
// vectors as they fill. Lanes bound for 16 bits lie within their range or, from 32-bit integers,
// never reach these targets.
template <class Dst>
Vectors<sizeof(Dst)> PackLanes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    if constexpr (sizeof(Dst) == 4) {
        return {{a, b, c, d}};
    } else if constexpr (std::is_same_v<Dst, std::int16_t>) {
        return {{_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)}};
    } else if constexpr (std::is_same_v<Dst, std::uint16_t>) {
        // No unsigned 32-to-16 pack in SSE2: 0 .. 65535 goes through the signed one shifted by
        // 32768 and back.
        const __m128i bias = _mm_set1_epi32(32768);
        // Flipping the top bit undoes the bias: 65535 becomes 32767 (0x7FFF) and ends as 0xFFFF,
        // while 0 becomes -32768 (0x8000) and ends as 0. A direct signed pack would have cut 65535
        // to 32767.
        const __m128i back = _mm_set1_epi16(static_cast<short>(0x8000));
        return {{_mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)), back),
                 _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(c, bias), _mm_sub_epi32(d, bias)), back)}};
    } else if constexpr (std::is_same_v<Dst, std::uint8_t>) {
        // Saturating twice gives the same result as saturating once, because the 16-bit range
        // contains the 8-bit one: 70000 goes to 32767 and then 255, and -5 stays -5 and then
        // becomes 0.
        return {{_mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))}};
    } else {
        return {{_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))}};
    }
}

// Up to four source elements (the rest zero) converted by the vector path, their destination
// elements written to out.
template <class Src, class Dst>
void ConvertFew(const std::uint8_t* src, std::uint8_t* dst, std::size_t read, std::size_t written)
{
    // The copy into a local buffer keeps the load from reading past the elements asked for, as a
    // direct LoadLanes would at the end of a row. read is at most 4, which fills the 16 bytes for
    // 32-bit sources.
    alignas(16) std::uint8_t in[16] = {};
    std::memcpy(in, src, read * sizeof(Src));
    const __m128i lanes = ConvertLanes<Src, Dst>(LoadLanes<Src>(in));
    // The lanes are repeated merely to fill the parameters. Up to four destination elements take
    // at most 16 bytes, so they all lie in the first vector.
    const Vectors<sizeof(Dst)> packed = PackLanes<Dst>(lanes, lanes, lanes, lanes);
    std::memcpy(dst, &packed.v[0], written * sizeof(Dst));
}

// Reads exactly 16 x sizeof(Src) bytes from src, in four groups that keep their order through the
// pack.
template <class Src, class Dst>
Vectors<sizeof(Dst)> ConvertSixteen(const std::uint8_t* src)
{
    constexpr std::size_t kFour = 4 * sizeof(Src);
    return PackLanes<Dst>(ConvertLanes<Src, Dst>(LoadLanes<Src>(src)),
                          ConvertLanes<Src, Dst>(LoadLanes<Src>(src + kFour)),
                          ConvertLanes<Src, Dst>(LoadLanes<Src>(src + 2 * kFour)),
                          ConvertLanes<Src, Dst>(LoadLanes<Src>(src + 3 * kFour)));
}

// Single elements until the destination (widening) or the source (narrowing) is 16-byte
// aligned, blocks of 16 elements, then single elements again.
template <class Src, class Dst>
void ConvertRow(const void* source, void* destination, std::int32_t len, std::int32_t nonTemporal)
{
    // This must precede the conversion to size_t, which would turn a negative length into a huge
    // count.
    if (len <= 0) {
        return;
    }
    const auto* src = static_cast<const std::uint8_t*>(source);
    auto* dst = static_cast<std::uint8_t*>(destination);
    const auto count = static_cast<std::size_t>(len);
    const bool stream = nonTemporal != 0;
    // The side brought to alignment is the one with 32-bit elements, the destination when widening
    // and the source when narrowing. It has four vectors in each block, the most of either side.
    constexpr bool kWidening = sizeof(Dst) == 4 && !std::is_same_v<Src, float>;
    const auto lead = static_cast<std::size_t>(kWidening ? ItemsToAlign(dst, sizeof(Dst), 16)
                                                         : ItemsToAlign(src, sizeof(Src), 16));
    std::size_t i = 0;
    // The second condition ends a row that is shorter than its lead. For example, a 4-byte
    // destination element 4 bytes past a boundary needs 3 single elements first.
    for (; i < lead && i < count; ++i) {
        ConvertFew<Src, Dst>(src + i * sizeof(Src), dst + i * sizeof(Dst), 1, 1);
    }
    // With 40 elements and a lead of 3, blocks start at 3 and 19; a third would end at 51, so
    // elements 35 to 39 are left to the last loop.
    for (; i + 16 <= count; i += 16) {
        const Vectors<sizeof(Dst)> vectors = ConvertSixteen<Src, Dst>(src + i * sizeof(Src));
        for (std::size_t k = 0; k < sizeof(Dst); ++k) {
            StoreVector(dst + i * sizeof(Dst) + 16 * k, vectors.v[k], stream);
        }
    }
    for (; i < count; ++i) {
        ConvertFew<Src, Dst>(src + i * sizeof(Src), dst + i * sizeof(Dst), 1, 1);
    }
    // Non-temporal stores are weakly ordered. The fence puts them before later stores, such as a
    // flag telling another thread that the row is ready.
    if (stream) {
        _mm_sfence();
    }
}

// The bits of element 3 of every pixel in a vector of whole destination pixels.
template <class Dst>
__m128i FourthElements()
{
    // Element 3 has the highest address in its pixel, so it is the top byte of each 32-bit lane. A
    // vector holds four such pixels, two with 16-bit elements and one with 32-bit elements.
    if constexpr (sizeof(Dst) == 1) {
        return _mm_set1_epi32(static_cast<int>(0xFF000000u));
    } else if constexpr (sizeof(Dst) == 2) {
        // Arguments run from the highest word down, so the set words are 7 and 3.
        return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    } else {
        return _mm_set_epi32(-1, 0, 0, 0);
    }
}

// Four pixels a step, each vector of them merged with the fourth elements the destination held;
// single pixels write their three elements only.
template <class Src, class Dst>
void ConvertRowThreeOfFour(const void* source, void* destination, std::int32_t len)
{
    // Also turns away negative lengths before the cast below. A length of 7 gives one pixel, and
    // its last three elements are ignored.
    if (len < 4) {
        return;
    }
    const auto* src = static_cast<const std::uint8_t*>(source);
    auto* dst = static_cast<std::uint8_t*>(destination);
    const auto pixels = static_cast<std::size_t>(len / 4);
    const __m128i keep = FourthElements<Dst>();
    std::size_t i = 0;
    // i counts pixels, so four of them are the sixteen elements that ConvertSixteen takes.
    for (; i + 4 <= pixels; i += 4) {
        const Vectors<sizeof(Dst)> vectors = ConvertSixteen<Src, Dst>(src + 4 * i * sizeof(Src));
        for (std::size_t k = 0; k < sizeof(Dst); ++k) {
            std::uint8_t* at = dst + 4 * i * sizeof(Dst) + 16 * k;
            // The destination is loaded before it is overwritten. Converted 1, 2, 3, 77 over a
            // pixel 10, 20, 30, 99 stores 1, 2, 3, 99.
            StoreVector(at, _mm_or_si128(_mm_andnot_si128(keep, vectors.v[k]), _mm_and_si128(keep, LoadVector(at))));
        }
    }
    for (; i < pixels; ++i) {
        // Four elements are read but three are written, so here element 3 of the destination is
        // not even stored back.
        ConvertFew<Src, Dst>(src + 4 * i * sizeof(Src), dst + 4 * i * sizeof(Dst), 4, 3);
    }
}

} // namespace

void ConvertU8F32(const std::uint8_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal)
{
    ConvertRow<std::uint8_t, float>(src, dst, len, nonTemporal);
}

void ConvertU8F32Ch3Of4(const std::uint8_t* src, float* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::uint8_t, float>(src, dst, len);
}

void ConvertS8F32(const std::int8_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal)
{
    ConvertRow<std::int8_t, float>(src, dst, len, nonTemporal);
}

void ConvertS8F32Ch3Of4(const std::int8_t* src, float* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::int8_t, float>(src, dst, len);
}

void ConvertU16F32(const std::uint16_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal)
{
    ConvertRow<std::uint16_t, float>(src, dst, len, nonTemporal);
}

void ConvertU16F32Ch3Of4(const std::uint16_t* src, float* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::uint16_t, float>(src, dst, len);
}

void ConvertS16F32(const std::int16_t* src, float* dst, std::int32_t len, std::int32_t nonTemporal)
{
    ConvertRow<std::int16_t, float>(src, dst, len, nonTemporal);
}

void ConvertS16F32Ch3Of4(const std::int16_t* src, float* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::int16_t, float>(src, dst, len);
}

// Goes straight from bytes to integer lanes, with no float step.
void ConvertU8S32(const std::uint8_t* src, std::int32_t* dst, std::int32_t len, std::int32_t nonTemporal)
{
    ConvertRow<std::uint8_t, std::int32_t>(src, dst, len, nonTemporal);
}

void ConvertU8S32Ch3Of4(const std::uint8_t* src, std::int32_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::uint8_t, std::int32_t>(src, dst, len);
}

void ConvertS8S32(const std::int8_t* src, std::int32_t* dst, std::int32_t len, std::int32_t nonTemporal)
{
    ConvertRow<std::int8_t, std::int32_t>(src, dst, len, nonTemporal);
}

void ConvertS8S32Ch3Of4(const std::int8_t* src, std::int32_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::int8_t, std::int32_t>(src, dst, len);
}

// Narrowing rows pass 0 for nonTemporal, so they use ordinary stores and need no fence.
void ConvertF32U8(const float* src, std::uint8_t* dst, std::int32_t len)
{
    ConvertRow<float, std::uint8_t>(src, dst, len, 0);
}

void ConvertF32U8Ch3Of4(const float* src, std::uint8_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<float, std::uint8_t>(src, dst, len);
}

void ConvertF32S8(const float* src, std::int8_t* dst, std::int32_t len)
{
    ConvertRow<float, std::int8_t>(src, dst, len, 0);
}

void ConvertF32S8Ch3Of4(const float* src, std::int8_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<float, std::int8_t>(src, dst, len);
}

// The one contiguous form that takes the biased pack, since its values can exceed 32767.
void ConvertF32U16(const float* src, std::uint16_t* dst, std::int32_t len)
{
    ConvertRow<float, std::uint16_t>(src, dst, len, 0);
}

void ConvertF32U16Ch3Of4(const float* src, std::uint16_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<float, std::uint16_t>(src, dst, len);
}

void ConvertF32S16(const float* src, std::int16_t* dst, std::int32_t len)
{
    ConvertRow<float, std::int16_t>(src, dst, len, 0);
}

void ConvertF32S16Ch3Of4(const float* src, std::int16_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<float, std::int16_t>(src, dst, len);
}

// No clamp comes before the packs, whose saturation alone limits the values: 300 gives 255 and -1
// gives 0.
void ConvertS32U8(const std::int32_t* src, std::uint8_t* dst, std::int32_t len)
{
    ConvertRow<std::int32_t, std::uint8_t>(src, dst, len, 0);
}

void ConvertS32U8Ch3Of4(const std::int32_t* src, std::uint8_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::int32_t, std::uint8_t>(src, dst, len);
}

void ConvertS32S8(const std::int32_t* src, std::int8_t* dst, std::int32_t len)
{
    ConvertRow<std::int32_t, std::int8_t>(src, dst, len, 0);
}

void ConvertS32S8Ch3Of4(const std::int32_t* src, std::int8_t* dst, std::int32_t len)
{
    ConvertRowThreeOfFour<std::int32_t, std::int8_t>(src, dst, len);
}

} // namespace Quillmark::Imaging
