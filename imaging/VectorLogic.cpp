/*
 * Applies bitwise and, or, exclusive or and constant shifts to rows of 8-, 16- and 32-bit
 * integers, 16 bytes at a time where the row allows. Each exported routine fixes the element type
 * and the operation and calls one of four templates, which pair a vector operation with a scalar
 * one and pass both to ForEachElement. The destination's address and the length decide which of
 * the two serves an element, so both must give the same bits for every input and count. Lengths
 * count elements, not bytes. Nothing is kept between calls.
 */
#include "imaging/VectorLogic.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// The loop of every routine: single elements until the destination reaches a 16-byte boundary
// (when its address is a whole number of elements), rounds of four vectors, single vectors, then
// single elements. At each position the sources are read before the destination is written, so
// a destination equal to a source gives the in-place result. second is null for the one-source
// forms, whose operations take one operand.
template <class T, class VectorOp, class ScalarOp>
void ForEachElement(const std::uint8_t* first, const std::uint8_t* second, std::uint8_t* dst, std::int32_t length,
                    VectorOp vectorOp, ScalarOp scalarOp)
{
    // This must come before the conversion to std::size_t, where a negative length would become a
    // huge count.
    if (length <= 0) {
        return;
    }
    constexpr std::size_t kSize = sizeof(T);
    constexpr std::size_t kPerVector = 16 / kSize;
    const auto count = static_cast<std::size_t>(length);
    // Handles one element at index i. The memcpy-based access matters because neither the sources
    // nor the destination need be aligned to the element size.
    const auto one = [&](std::size_t i) {
        const T x = LoadAt<T>(first + i * kSize);
        if (second == nullptr) {
            // The second operand only fills the parameter: the one-source scalar operations ignore
            // it and use the constant or count they captured.
            StoreAt<T>(dst + i * kSize, scalarOp(x, x));
        } else {
            StoreAt<T>(dst + i * kSize, scalarOp(x, LoadAt<T>(second + i * kSize)));
        }
    };
    // Returns the result for the vector starting at element i without storing it, so the caller
    // decides when the destination changes.
    const auto vector = [&](std::size_t i) {
        const __m128i x = LoadVector(first + i * kSize);
        return vectorOp(x, second == nullptr ? x : LoadVector(second + i * kSize));
    };
    std::size_t i = 0;
    // An address that is not a multiple of the element size never reaches a 16-byte boundary in
    // whole elements, so the single steps are skipped. The results do not depend on this, since
    // StoreVector without a flag is an unaligned store. Example: 50 16-bit elements at an address
    // ending in 6 take 5 single steps to the boundary, one round of 32, one vector of 8 and 5
    // single steps at the end.
    if ((Address(dst) % kSize) == 0) {
        const auto head = static_cast<std::size_t>(ItemsToAlign(dst, kSize, 16));
        // The test against count stops a short row that ends before the boundary.
        for (; i < head && i < count; ++i) {
            one(i);
        }
    }
    for (; i + 4 * kPerVector <= count; i += 4 * kPerVector) {
        // All four results are computed before the first store. A destination that starts inside a
        // source, ahead of its beginning, would have elements overwritten before they are read,
        // and the outcome would vary with the loop that reaches them. Source and destination
        // should therefore be equal or apart.
        const __m128i r0 = vector(i);
        const __m128i r1 = vector(i + kPerVector);
        const __m128i r2 = vector(i + 2 * kPerVector);
        const __m128i r3 = vector(i + 3 * kPerVector);
        StoreVector(dst + i * kSize, r0);
        StoreVector(dst + (i + kPerVector) * kSize, r1);
        StoreVector(dst + (i + 2 * kPerVector) * kSize, r2);
        StoreVector(dst + (i + 3 * kPerVector) * kSize, r3);
    }
    for (; i + kPerVector <= count; i += kPerVector) {
        StoreVector(dst + i * kSize, vector(i));
    }
    // Fewer than one vector of elements remains here, so neither a load nor a store goes past the
    // end of the row.
    for (; i < count; ++i) {
        one(i);
    }
}

enum class Logic { And, Or, Xor };

// Bitwise operations carry nothing between bits, so one vector form serves every element width;
// the width matters only for the single elements and the step size.
template <Logic Kind>
__m128i CombineVectors(__m128i a, __m128i b)
{
    if constexpr (Kind == Logic::And) {
        return _mm_and_si128(a, b);
    } else if constexpr (Kind == Logic::Or) {
        return _mm_or_si128(a, b);
    } else {
        return _mm_xor_si128(a, b);
    }
}

// Operands narrower than int are promoted before the operation; the cast back loses nothing,
// because the result has no bits beyond those of T.
template <Logic Kind, class T>
T CombineElements(T a, T b)
{
    if constexpr (Kind == Logic::And) {
        return static_cast<T>(a & b);
    } else if constexpr (Kind == Logic::Or) {
        return static_cast<T>(a | b);
    } else {
        return static_cast<T>(a ^ b);
    }
}

// Copies the value into every lane of its own width. The casts to signed types keep the bit
// pattern: 0xC8 stays the byte 0xC8. The last branch is for 4-byte types only, as a wider value
// would be cut to 32 bits.
template <class T>
__m128i Broadcast(T value)
{
    if constexpr (sizeof(T) == 1) {
        return _mm_set1_epi8(static_cast<char>(value));
    } else if constexpr (sizeof(T) == 2) {
        return _mm_set1_epi16(static_cast<short>(value));
    } else {
        return _mm_set1_epi32(static_cast<int>(value));
    }
}

// Src and dst may be the same row, which is how the in-place forms call it. The constant is spread
// once, outside the loop, and the null second source selects the one-operand path.
template <Logic Kind, class T>
void CombineWithConstant(const T* src, T value, T* dst, std::int32_t length)
{
    const __m128i constant = Broadcast(value);
    ForEachElement<T>(
        reinterpret_cast<const std::uint8_t*>(src), nullptr, reinterpret_cast<std::uint8_t*>(dst), length,
        [constant](__m128i x, __m128i) { return CombineVectors<Kind>(x, constant); },
        [value](T x, T) { return CombineElements<Kind>(x, value); });
}

// Both sources advance in step with the destination, and either may be the destination itself.
template <Logic Kind, class T>
void CombineVectorsOf(const T* src1, const T* src2, T* dst, std::int32_t length)
{
    ForEachElement<T>(reinterpret_cast<const std::uint8_t*>(src1), reinterpret_cast<const std::uint8_t*>(src2),
                      reinterpret_cast<std::uint8_t*>(dst), length, &CombineVectors<Kind>,
                      &CombineElements<Kind, T>);
}

// The count as the 64-bit shift operand of the vector shifts, which give 0 (or the sign fill)
// for any count of the element width or more, so the whole 32-bit count takes part.
__m128i ShiftOperand(std::uint32_t count)
{
    // The conversion clears the upper 96 bits, so the count is zero-extended: 0xFFFFFFFF arrives
    // as a large count, not as a negative one.
    return _mm_cvtsi32_si128(static_cast<int>(count));
}

// Counts from this width on need their own case in scalar code, because C++ leaves a shift by the
// operand's full width or more undefined, while the vector shifts define it.
template <class T>
constexpr std::uint32_t kBits = 8 * sizeof(T);

template <class T>
void ShiftLeft(const T* src, std::uint32_t count, T* dst, std::int32_t length)
{
    const __m128i bits = ShiftOperand(count);
    const auto scalar = [count](T x, T) {
        using Unsigned = std::make_unsigned_t<T>;
        // The shift runs on the unsigned type so that a negative value or a bit moving into the
        // sign is well defined. Bits pushed out are dropped without saturation: the 16-bit value
        // 0x4001 shifted by 1 becomes 0x8002.
        return count >= kBits<T> ? T{0} : static_cast<T>(static_cast<Unsigned>(static_cast<Unsigned>(x) << count));
    };
    const auto* from = reinterpret_cast<const std::uint8_t*>(src);
    auto* to = reinterpret_cast<std::uint8_t*>(dst);
    if constexpr (sizeof(T) == 1) {
        // Bytes shift as 16-bit lanes; the mask drops what a byte receives from its neighbour.
        const __m128i keep = _mm_set1_epi8(static_cast<char>(count >= 8 ? 0 : (0xFFu << count) & 0xFFu));
        // With a count of 3, neighbouring bytes 0x81 and 0x01 form the lane 0x0181, which shifts
        // to 0x0C08. The mask 0xF8 turns the upper byte 0x0C into 0x08, matching the scalar result
        // for each byte. From 8 on the mask is 0, since a lane shift of 8 would merely move one
        // byte into the other.
        ForEachElement<T>(
            from, nullptr, to, length,
            [bits, keep](__m128i x, __m128i) { return _mm_and_si128(_mm_sll_epi16(x, bits), keep); }, scalar);
    } else if constexpr (sizeof(T) == 2) {
        ForEachElement<T>(from, nullptr, to, length, [bits](__m128i x, __m128i) { return _mm_sll_epi16(x, bits); },
                          scalar);
    } else {
        ForEachElement<T>(from, nullptr, to, length, [bits](__m128i x, __m128i) { return _mm_sll_epi32(x, bits); },
                          scalar);
    }
}

// The signedness of T selects the shift: signed types copy the sign bit into the vacated places,
// unsigned types fill them with zeros.
template <class T>
void ShiftRight(const T* src, std::uint32_t count, T* dst, std::int32_t length)
{
    const __m128i bits = ShiftOperand(count);
    const auto* from = reinterpret_cast<const std::uint8_t*>(src);
    auto* to = reinterpret_cast<std::uint8_t*>(dst);
    if constexpr (std::is_signed_v<T>) {
        // Shifting by the width - 1 already gives the sign fill, and the arithmetic shift of a
        // negative value rounds toward minus infinity.
        const auto scalar = [count](T x, T) {
            // For 16-bit elements a count of 40 is cut to 15, leaving -1 for negative values and 0
            // for the rest, as the vector shift does. Example: -5 shifted by 1 gives -3.
            return static_cast<T>(x >> (count >= kBits<T> ? kBits<T> - 1 : count));
        };
        // Signed types other than 16-bit ones go through 32-bit lanes, so only 16- and 32-bit
        // signed types may be used here.
        if constexpr (sizeof(T) == 2) {
            ForEachElement<T>(from, nullptr, to, length,
                              [bits](__m128i x, __m128i) { return _mm_sra_epi16(x, bits); }, scalar);
        } else {
            ForEachElement<T>(from, nullptr, to, length,
                              [bits](__m128i x, __m128i) { return _mm_sra_epi32(x, bits); }, scalar);
        }
    } else {
        const auto scalar = [count](T x, T) { return count >= kBits<T> ? T{0} : static_cast<T>(x >> count); };
        if constexpr (sizeof(T) == 1) {
            // The mask clears the high bits that came from the upper neighbour. With a count of 3
            // the lane 0x0181 becomes 0x0030, and 0x30 masked with 0x1F is 0x10, which is 0x81
            // shifted by 3.
            const __m128i keep = _mm_set1_epi8(static_cast<char>(count >= 8 ? 0 : 0xFFu >> count));
            ForEachElement<T>(
                from, nullptr, to, length,
                [bits, keep](__m128i x, __m128i) { return _mm_and_si128(_mm_srl_epi16(x, bits), keep); }, scalar);
        } else {
            // This branch works in 16-bit lanes, so 16-bit elements are the only unsigned ones it
            // fits besides the bytes handled above.
            ForEachElement<T>(from, nullptr, to, length,
                              [bits](__m128i x, __m128i) { return _mm_srl_epi16(x, bits); }, scalar);
        }
    }
}

} // namespace

void AndConstU8InPlace(std::uint8_t value, std::uint8_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::And>(srcDst, value, srcDst, length);
}

void AndConstU16InPlace(std::uint16_t value, std::uint16_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::And>(srcDst, value, srcDst, length);
}

void AndConstU32InPlace(std::uint32_t value, std::uint32_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::And>(srcDst, value, srcDst, length);
}

void OrConstU8InPlace(std::uint8_t value, std::uint8_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::Or>(srcDst, value, srcDst, length);
}

void OrConstU16InPlace(std::uint16_t value, std::uint16_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::Or>(srcDst, value, srcDst, length);
}

void OrConstU32InPlace(std::uint32_t value, std::uint32_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::Or>(srcDst, value, srcDst, length);
}

void XorConstU8InPlace(std::uint8_t value, std::uint8_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::Xor>(srcDst, value, srcDst, length);
}

void XorConstU16InPlace(std::uint16_t value, std::uint16_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::Xor>(srcDst, value, srcDst, length);
}

void XorConstU32InPlace(std::uint32_t value, std::uint32_t* srcDst, std::int32_t length)
{
    CombineWithConstant<Logic::Xor>(srcDst, value, srcDst, length);
}

void AndConstU8(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::And>(src, value, dst, length);
}

void AndConstU16(const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::And>(src, value, dst, length);
}

void AndConstU32(const std::uint32_t* src, std::uint32_t value, std::uint32_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::And>(src, value, dst, length);
}

void OrConstU8(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::Or>(src, value, dst, length);
}

void OrConstU16(const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::Or>(src, value, dst, length);
}

void OrConstU32(const std::uint32_t* src, std::uint32_t value, std::uint32_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::Or>(src, value, dst, length);
}

void XorConstU8(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::Xor>(src, value, dst, length);
}

void XorConstU16(const std::uint16_t* src, std::uint16_t value, std::uint16_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::Xor>(src, value, dst, length);
}

void XorConstU32(const std::uint32_t* src, std::uint32_t value, std::uint32_t* dst, std::int32_t length)
{
    CombineWithConstant<Logic::Xor>(src, value, dst, length);
}

// The row being changed is passed as the first source and as the destination. Swapping the sources
// would not alter the result, since all three operations are commutative.
void AndU8InPlace(const std::uint8_t* src, std::uint8_t* srcDst, std::int32_t length)
{
    CombineVectorsOf<Logic::And>(srcDst, src, srcDst, length);
}

void AndU16InPlace(const std::uint16_t* src, std::uint16_t* srcDst, std::int32_t length)
{
    CombineVectorsOf<Logic::And>(srcDst, src, srcDst, length);
}

void OrU8InPlace(const std::uint8_t* src, std::uint8_t* srcDst, std::int32_t length)
{
    CombineVectorsOf<Logic::Or>(srcDst, src, srcDst, length);
}

void OrU16InPlace(const std::uint16_t* src, std::uint16_t* srcDst, std::int32_t length)
{
    CombineVectorsOf<Logic::Or>(srcDst, src, srcDst, length);
}

void XorU8InPlace(const std::uint8_t* src, std::uint8_t* srcDst, std::int32_t length)
{
    CombineVectorsOf<Logic::Xor>(srcDst, src, srcDst, length);
}

void XorU16InPlace(const std::uint16_t* src, std::uint16_t* srcDst, std::int32_t length)
{
    CombineVectorsOf<Logic::Xor>(srcDst, src, srcDst, length);
}

void AndU8(const std::uint8_t* src1, const std::uint8_t* src2, std::uint8_t* dst, std::int32_t length)
{
    CombineVectorsOf<Logic::And>(src1, src2, dst, length);
}

void AndU16(const std::uint16_t* src1, const std::uint16_t* src2, std::uint16_t* dst, std::int32_t length)
{
    CombineVectorsOf<Logic::And>(src1, src2, dst, length);
}

void OrU8(const std::uint8_t* src1, const std::uint8_t* src2, std::uint8_t* dst, std::int32_t length)
{
    CombineVectorsOf<Logic::Or>(src1, src2, dst, length);
}

void OrU16(const std::uint16_t* src1, const std::uint16_t* src2, std::uint16_t* dst, std::int32_t length)
{
    CombineVectorsOf<Logic::Or>(src1, src2, dst, length);
}

void XorU8(const std::uint8_t* src1, const std::uint8_t* src2, std::uint8_t* dst, std::int32_t length)
{
    CombineVectorsOf<Logic::Xor>(src1, src2, dst, length);
}

void XorU16(const std::uint16_t* src1, const std::uint16_t* src2, std::uint16_t* dst, std::int32_t length)
{
    CombineVectorsOf<Logic::Xor>(src1, src2, dst, length);
}

// The count is unsigned, so a negative argument converts to a huge one and clears the row, as does
// any count of 8 or more.
void ShiftLeftConstU8InPlace(std::uint32_t count, std::uint8_t* srcDst, std::int32_t length)
{
    ShiftLeft(srcDst, count, srcDst, length);
}

void ShiftLeftConstS32InPlace(std::uint32_t count, std::int32_t* srcDst, std::int32_t length)
{
    ShiftLeft(srcDst, count, srcDst, length);
}

void ShiftRightConstU8InPlace(std::uint32_t count, std::uint8_t* srcDst, std::int32_t length)
{
    ShiftRight(srcDst, count, srcDst, length);
}

void ShiftRightConstU16InPlace(std::uint32_t count, std::uint16_t* srcDst, std::int32_t length)
{
    ShiftRight(srcDst, count, srcDst, length);
}

// Differs from the unsigned form in the fill: 0x8000 shifted by 4 gives 0xF800 here and 0x0800
// there.
void ShiftRightConstS16InPlace(std::uint32_t count, std::int16_t* srcDst, std::int32_t length)
{
    ShiftRight(srcDst, count, srcDst, length);
}

void ShiftRightConstS32InPlace(std::uint32_t count, std::int32_t* srcDst, std::int32_t length)
{
    ShiftRight(srcDst, count, srcDst, length);
}

void ShiftLeftConstU8(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst, std::int32_t length)
{
    ShiftLeft(src, count, dst, length);
}

void ShiftLeftConstS16(const std::int16_t* src, std::uint32_t count, std::int16_t* dst, std::int32_t length)
{
    ShiftLeft(src, count, dst, length);
}

void ShiftLeftConstS32(const std::int32_t* src, std::uint32_t count, std::int32_t* dst, std::int32_t length)
{
    ShiftLeft(src, count, dst, length);
}

void ShiftRightConstU8(const std::uint8_t* src, std::uint32_t count, std::uint8_t* dst, std::int32_t length)
{
    ShiftRight(src, count, dst, length);
}

void ShiftRightConstU16(const std::uint16_t* src, std::uint32_t count, std::uint16_t* dst, std::int32_t length)
{
    ShiftRight(src, count, dst, length);
}

void ShiftRightConstS16(const std::int16_t* src, std::uint32_t count, std::int16_t* dst, std::int32_t length)
{
    ShiftRight(src, count, dst, length);
}

void ShiftRightConstS32(const std::int32_t* src, std::uint32_t count, std::int32_t* dst, std::int32_t length)
{
    ShiftRight(src, count, dst, length);
}

} // namespace Quillmark::Imaging
