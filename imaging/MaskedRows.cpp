#include "imaging/MaskedRows.h"

#include <array>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// How one routine walks its row.
struct MaskedShape {
    // Bytes of a pixel and pixels of a group.
    std::size_t pixelBytes;
    std::size_t groupPixels;
    // Single pixels first until the destination (or, for leadOnSource, the source) reaches this
    // alignment, when whole pixels get there.
    std::size_t leadAlignment;
    bool leadOnSource;
    // 16- and 32-bit routines: fully selected groups go out with non-temporal stores, and a
    // store fence ends the call.
    bool nonTemporal;
    // Mixed groups store only their selected bytes instead of the whole group.
    bool selectedBytesOnly;
};

constexpr std::size_t kLargestGroup = 48;

// The byte masks of the 8-byte words of a group from its pixels' selection bits, for pixels of
// 3, 6 and 12 bytes, whose pixels straddle words: each word has its own table, indexed by the
// bits of the pixels that touch it, built by widening each pixel's bit over its bytes.
template <std::size_t PixelBytes, std::size_t GroupPixels>
struct WideningTable {
    static constexpr std::size_t kWords = PixelBytes * GroupPixels / 8;
    std::array<std::size_t, kWords> firstPixel{};
    std::array<std::size_t, kWords> pixels{};
    std::array<std::array<std::uint64_t, 16>, kWords> masks{};
};

template <std::size_t PixelBytes, std::size_t GroupPixels>
constexpr WideningTable<PixelBytes, GroupPixels> MakeWideningTable()
{
    WideningTable<PixelBytes, GroupPixels> table;
    for (std::size_t word = 0; word < table.kWords; ++word) {
        const std::size_t first = 8 * word / PixelBytes;
        table.firstPixel[word] = first;
        table.pixels[word] = (8 * word + 7) / PixelBytes - first + 1;
        for (std::size_t selection = 0; selection < (std::size_t{1} << table.pixels[word]); ++selection) {
            std::uint64_t mask = 0;
            for (std::size_t byte = 0; byte < 8; ++byte) {
                if ((selection >> ((8 * word + byte) / PixelBytes - first) & 1) != 0) {
                    mask |= std::uint64_t{0xFF} << (8 * byte);
                }
            }
            table.masks[word][selection] = mask;
        }
    }
    return table;
}

constexpr auto kWidenCh3U8 = MakeWideningTable<3, 8>();
constexpr auto kWidenCh3U16 = MakeWideningTable<6, 8>();
constexpr auto kWidenCh3U32 = MakeWideningTable<12, 4>();

template <std::size_t PixelBytes, std::size_t GroupPixels>
void WordMasks(const WideningTable<PixelBytes, GroupPixels>& table, unsigned selection, std::uint64_t* words)
{
    for (std::size_t word = 0; word < table.kWords; ++word) {
        const unsigned bits = (selection >> table.firstPixel[word]) & ((1u << table.pixels[word]) - 1);
        words[word] = table.masks[word][bits];
    }
}

// The group's mask bytes, each 0xFF where its pixel is selected and 0 elsewhere, in the low
// groupPixels bytes.
__m128i SelectedBytes(const std::uint8_t* mask, std::size_t groupPixels)
{
    __m128i bytes;
    if (groupPixels == 16) {
        bytes = LoadVector(mask);
    } else if (groupPixels == 8) {
        bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask));
    } else {
        bytes = _mm_cvtsi32_si128(LoadAt<std::int32_t>(mask));
    }
    return _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi8(-1));
}

// The byte masks of a mixed group, 8 bytes a word: one- and two-byte pixels widen their mask
// bytes directly, four-byte pixels too, the others go through their tables.
void GroupByteMasks(const MaskedShape& shape, __m128i selected, unsigned selection, std::uint64_t* words)
{
    __m128i pairs;
    switch (shape.pixelBytes) {
    case 1:
        StoreVector(reinterpret_cast<std::uint8_t*>(words), selected);
        return;
    case 2:
        StoreVector(reinterpret_cast<std::uint8_t*>(words), _mm_unpacklo_epi8(selected, selected));
        return;
    case 4:
        pairs = _mm_unpacklo_epi8(selected, selected);
        StoreVector(reinterpret_cast<std::uint8_t*>(words), _mm_unpacklo_epi16(pairs, pairs));
        StoreVector(reinterpret_cast<std::uint8_t*>(words + 2), _mm_unpackhi_epi16(pairs, pairs));
        return;
    case 3:
        WordMasks(kWidenCh3U8, selection, words);
        return;
    case 6:
        WordMasks(kWidenCh3U16, selection, words);
        return;
    default:
        WordMasks(kWidenCh3U32, selection, words);
        return;
    }
}

// src is null for a set, which takes its bytes from pattern, the value run repeated over a
// whole group.
void MaskedRow(const MaskedShape& shape, const std::uint8_t* src, const std::uint8_t* pattern, std::uint8_t* dst,
               std::int32_t length, const std::uint8_t* mask)
{
    if (length <= 0) {
        return;
    }
    const std::size_t w = shape.pixelBytes;
    const std::size_t groupBytes = w * shape.groupPixels;
    const auto count = static_cast<std::size_t>(length);
    const auto pixel = [&](std::size_t i) {
        if (mask[i] != 0) {
            std::memcpy(dst + i * w, src != nullptr ? src + i * w : pattern, w);
        }
    };
    std::size_t i = 0;
    const std::uint8_t* leadOn = shape.leadOnSource ? src : dst;
    const auto lead = static_cast<std::size_t>(ItemsToAlign(leadOn, w, shape.leadAlignment));
    for (; i < lead && i < count; ++i) {
        pixel(i);
    }
    const unsigned all = (1u << shape.groupPixels) - 1;
    for (; i + shape.groupPixels <= count; i += shape.groupPixels) {
        const __m128i selected = SelectedBytes(mask + i, shape.groupPixels);
        const unsigned selection = static_cast<unsigned>(_mm_movemask_epi8(selected)) & all;
        if (selection == 0) {
            continue;
        }
        std::uint8_t* to = dst + i * w;
        const std::uint8_t* from = src != nullptr ? src + i * w : pattern;
        if (selection == all) {
            std::size_t b = 0;
            for (; b + 16 <= groupBytes; b += 16) {
                StoreVector(to + b, LoadVector(from + b), shape.nonTemporal);
            }
            if (b < groupBytes) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + b),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + b)));
            }
            continue;
        }
        std::uint64_t words[kLargestGroup / 8];
        GroupByteMasks(shape, selected, selection, words);
        std::size_t b = 0;
        for (; b + 16 <= groupBytes; b += 16) {
            const __m128i byteMask = LoadVector(reinterpret_cast<const std::uint8_t*>(words) + b);
            const __m128i fresh = LoadVector(from + b);
            if (shape.selectedBytesOnly) {
                _mm_maskmoveu_si128(fresh, byteMask, reinterpret_cast<char*>(to + b));
            } else {
                const __m128i old = LoadVector(to + b);
                StoreVector(to + b, _mm_or_si128(_mm_and_si128(fresh, byteMask), _mm_andnot_si128(byteMask, old)));
            }
        }
        if (b < groupBytes) {
            // Only the 24-byte groups of 3-byte pixels end on half a vector; they store whole.
            const std::uint64_t byteMask = words[b / 8];
            const std::uint64_t merged = (LoadAt<std::uint64_t>(from + b) & byteMask) |
                                         (LoadAt<std::uint64_t>(to + b) & ~byteMask);
            StoreAt<std::uint64_t>(to + b, merged);
        }
    }
    for (; i < count; ++i) {
        pixel(i);
    }
    if (shape.nonTemporal) {
        _mm_sfence();
    }
}

void CopyMasked(const MaskedShape& shape, const void* src, void* dst, std::int32_t length, const std::uint8_t* mask)
{
    MaskedRow(shape, static_cast<const std::uint8_t*>(src), nullptr, static_cast<std::uint8_t*>(dst), length, mask);
}

// A set reads runBytes of its value run, all of it for the groups, the first copy for single
// pixels; the group pattern is that run repeated (every group is a whole number of runs).
void SetMasked(const MaskedShape& shape, const void* run, std::size_t runBytes, void* dst, std::int32_t length,
               const std::uint8_t* mask)
{
    if (length <= 0) {
        return;
    }
    alignas(16) std::uint8_t pattern[kLargestGroup];
    const std::size_t groupBytes = shape.pixelBytes * shape.groupPixels;
    std::memcpy(pattern, run, runBytes);
    for (std::size_t b = runBytes; b < groupBytes; b += runBytes) {
        std::memcpy(pattern + b, pattern, runBytes);
    }
    MaskedRow(shape, nullptr, pattern, static_cast<std::uint8_t*>(dst), length, mask);
}

constexpr MaskedShape kCopyU8Ch1{1, 16, 16, false, false, false};
constexpr MaskedShape kCopyU8Ch3{3, 8, 8, false, false, false};
constexpr MaskedShape kCopyU16Ch1{2, 8, 8, false, true, false};
constexpr MaskedShape kCopyU16Ch3{6, 8, 8, true, true, true};
constexpr MaskedShape kCopyU32Ch1{4, 8, 16, false, true, false};
constexpr MaskedShape kCopyU32Ch3{12, 4, 8, false, true, false};
constexpr MaskedShape kSetU16Ch3{6, 8, 8, false, true, true};

} // namespace

void CopyMaskedU8Ch1(const std::uint8_t* src, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    CopyMasked(kCopyU8Ch1, src, dst, length, mask);
}

void CopyMaskedU8Ch3(const std::uint8_t* src, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    CopyMasked(kCopyU8Ch3, src, dst, length, mask);
}

void CopyMaskedU16Ch1(const std::uint16_t* src, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    CopyMasked(kCopyU16Ch1, src, dst, length, mask);
}

void CopyMaskedU16Ch3(const std::uint16_t* src, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    CopyMasked(kCopyU16Ch3, src, dst, length, mask);
}

void CopyMaskedU32Ch1(const std::uint32_t* src, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    CopyMasked(kCopyU32Ch1, src, dst, length, mask);
}

void CopyMaskedU32Ch3(const std::uint32_t* src, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    CopyMasked(kCopyU32Ch3, src, dst, length, mask);
}

void SetMaskedU8Ch1(const std::uint8_t* value, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    SetMasked(kCopyU8Ch1, value, 16, dst, length, mask);
}

void SetMaskedU8Ch3(const std::uint8_t* value, std::uint8_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    SetMasked(kCopyU8Ch3, value, 24, dst, length, mask);
}

void SetMaskedU16Ch1(const std::uint16_t* value, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    SetMasked(kCopyU16Ch1, value, 8, dst, length, mask);
}

void SetMaskedU16Ch3(const std::uint16_t* value, std::uint16_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    SetMasked(kSetU16Ch3, value, 6, dst, length, mask);
}

void SetMaskedU32Ch1(const std::uint32_t* value, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    SetMasked(kCopyU32Ch1, value, 4, dst, length, mask);
}

void SetMaskedU32Ch3(const std::uint32_t* value, std::uint32_t* dst, std::int32_t length, const std::uint8_t* mask)
{
    SetMasked(kCopyU32Ch3, value, 24, dst, length, mask);
}

} // namespace Quillmark::Imaging
