/*
 * Doubles 8-bit planes in width or in both directions, interleaves three or four planes, copies a
 * plane, narrows 16-bit samples to bytes and mirrors three-byte pixels in place. Apart from
 * UpsampleRowH2V1U8, which handles one whole row directly, the public functions pick an
 * implementation from a compile-time table, and the Baseline function checks the arguments before
 * it writes. It then walks the region with Row, whose steps count bytes. Interleaving, copying and
 * narrowing first fold a region without gaps into one long row. Large copies and four-plane
 * interleaves use streaming stores, fenced once at the end.
 */
#include "imaging/PlanePrimitives.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "imaging/CacheSize.h"
#include "imaging/CodeLine.h"

namespace Quillmark::Imaging {

namespace {

constexpr std::int64_t kStreamingCopyMinimum = 1024 * 1024;
// Compared with eight times the pixel count, and strictly: 65536 pixels (524288) never stream,
// 65537 are the first that may.
constexpr std::int64_t kStreamingInterleaveMinimum = 512 * 1024;

// step is widened before the multiplication, so a tall image does not overflow 32 bits. row is
// signed because UpsampleH2V2U8 asks for row -1.
const std::uint8_t* Row(const std::uint8_t* image, std::int32_t step, std::int64_t row)
{
    return image + static_cast<std::ptrdiff_t>(step) * row;
}

std::uint8_t* Row(std::uint8_t* image, std::int32_t step, std::int64_t row)
{
    return image + static_cast<std::ptrdiff_t>(step) * row;
}

// A region whose rows lie back to back is handled as one long row.
struct Rows {
    std::int64_t count;
    // Pixels or samples, not bytes; 64 bits wide because a merged row holds width x height of
    // them.
    std::int64_t length;
};

// The caller works out whether the rows touch, as that depends on the bytes per pixel on each
// side. A touching 640 x 480 region gives {1, 307200}, a padded one {480, 640}.
Rows MergedRows(bool contiguous, std::int32_t width, std::int32_t height)
{
    if (contiguous) {
        return {1, std::int64_t{width} * height};
    }
    return {height, width};
}

void CopyRow(const std::uint8_t* source, std::uint8_t* destination, std::size_t count, bool streaming)
{
    if (!streaming || count < 32) {
        std::memcpy(destination, source, count);
        return;
    }
    // Only the destination has to be aligned for the streaming store; the source is loaded
    // unaligned. A destination ending in hex A gives a head of 6 bytes, and with at least 32 bytes
    // to copy the head of up to 15 always fits. The fence is left to CopyU8Ch1.
    const std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(destination) & 15)) & 15;
    std::memcpy(destination, source, head);
    std::size_t i = head;
    for (; i + 16 <= count; i += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    }
    std::memcpy(destination + i, source + i, count - i);
}

void InterleaveRow4(const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, const std::uint8_t* p3,
                    std::uint8_t* out, std::int64_t count, bool streaming)
{
    std::int64_t x = 0;
    const auto scalar = [&](std::int64_t i) {
        out[4 * i] = p0[i];
        out[4 * i + 1] = p1[i];
        out[4 * i + 2] = p2[i];
        out[4 * i + 3] = p3[i];
    };
    // Streaming stores need 16-byte aligned pixels, which whole pixels reach only from a
    // 4-byte aligned start.
    const bool stream = streaming && (reinterpret_cast<std::uintptr_t>(out) & 3) == 0;
    if (stream) {
        // At most three pixels; after that each round adds 64 bytes, so the target stays aligned.
        while (x < count && (reinterpret_cast<std::uintptr_t>(out + 4 * x) & 15) != 0) {
            scalar(x++);
        }
    }
    for (; x + 16 <= count; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + x));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + x));
        // Two rounds of interleaving: bytes first, giving a0 b0 a1 b1 and c0 d0 c1 d1, then 16-bit
        // pairs, giving a0 b0 c0 d0 a1 b1 c1 d1. The four vectors hold pixels 0-3, 4-7, 8-11 and
        // 12-15, so they are stored in index order.
        const __m128i abLow = _mm_unpacklo_epi8(a, b);
        const __m128i abHigh = _mm_unpackhi_epi8(a, b);
        const __m128i cdLow = _mm_unpacklo_epi8(c, d);
        const __m128i cdHigh = _mm_unpackhi_epi8(c, d);
        const __m128i pixels[4] = {_mm_unpacklo_epi16(abLow, cdLow), _mm_unpackhi_epi16(abLow, cdLow),
                                   _mm_unpacklo_epi16(abHigh, cdHigh), _mm_unpackhi_epi16(abHigh, cdHigh)};
        auto* target = reinterpret_cast<__m128i*>(out + 4 * x);
        for (int i = 0; i < 4; ++i) {
            if (stream) {
                _mm_stream_si128(target + i, pixels[i]);
            } else {
                _mm_storeu_si128(target + i, pixels[i]);
            }
        }
    }
    for (; x < count; ++x) {
        scalar(x);
    }
}

// Reads exactly eight bytes and widens them with zeros, which leaves room for the weighted sums of
// the upsamplers.
__m128i Load8As16(const std::uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Sixteen outputs from the even and odd results of eight source positions.
void StoreInterleaved(std::uint8_t* out, __m128i even, __m128i odd)
{
    // The pack would saturate at 255, but the results already fit a byte: the largest is (4 x 255
    // + 2) >> 2 = 255 in one upsampler and (16 x 255 + 8) >> 4 = 255 in the other.
    const __m128i packed = _mm_packus_epi16(_mm_unpacklo_epi16(even, odd), _mm_unpackhi_epi16(even, odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

// Each source sample yields two outputs: 3/4 of itself with 1/4 of its left neighbour, then with
// 1/4 of its right one. In 10, 20, 40 the sample 20 gives (10 + 60 + 1) >> 2 = 17 and (60 + 40 +
// 2) >> 2 = 25; the constants round a half down on the left and up on the right. Samples s[-1] to
// s[width / 2] must be readable.
void UpsampleRowH2V1(const std::uint8_t* s, std::uint8_t* out, std::int32_t width)
{
    const std::int32_t lastRead = width / 2;
    std::int32_t k = 0;
    const __m128i three = _mm_set1_epi16(3);
    // The load at k + 1 ends at s[k + 8], so this bound keeps it from passing s[width / 2].
    for (; k + 8 <= lastRead; k += 8) {
        const __m128i before = Load8As16(s + k - 1);
        const __m128i here = _mm_mullo_epi16(Load8As16(s + k), three);
        const __m128i after = Load8As16(s + k + 1);
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(before, here), _mm_set1_epi16(1)), 2);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(here, after), _mm_set1_epi16(2)), 2);
        StoreInterleaved(out + 2 * k, even, odd);
    }
    for (std::int32_t i = 2 * k; i < width; ++i) {
        const std::int32_t j = i / 2;
        out[i] = static_cast<std::uint8_t>(i % 2 == 0 ? (s[j - 1] + 3 * s[j] + 1) >> 2 : (3 * s[j] + s[j + 1] + 2) >> 2);
    }
}

// Weights the rows 3:1 and then the columns 3:1, which makes 9:3:3:1 out of 16, and divides only
// once at the end. With near 10, 20 and far 30, 40 the column sums are 60 and 100, and the left
// output of the second sample is (60 + 300 + 8) >> 4 = 23. A half rounds up on the left and down
// on the right, the reverse of UpsampleRowH2V1. Both rows are read from column -1 to width / 2.
void UpsampleRowH2V2(const std::uint8_t* near, const std::uint8_t* far, std::uint8_t* out, std::int32_t width)
{
    const std::int32_t lastRead = width / 2;
    std::int32_t k = 0;
    const __m128i three = _mm_set1_epi16(3);
    // A column sum reaches 4 x 255 = 1020 and the rounded total 4 x 1020 + 8 = 4088, well inside
    // 16 bits.
    const auto columnSums = [&](std::int32_t at) {
        return _mm_add_epi16(_mm_mullo_epi16(Load8As16(near + at), three), Load8As16(far + at));
    };
    for (; k + 8 <= lastRead; k += 8) {
        const __m128i before = columnSums(k - 1);
        const __m128i here = _mm_mullo_epi16(columnSums(k), three);
        const __m128i after = columnSums(k + 1);
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(before, here), _mm_set1_epi16(8)), 4);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(here, after), _mm_set1_epi16(7)), 4);
        StoreInterleaved(out + 2 * k, even, odd);
    }
    const auto sum = [&](std::int32_t j) { return 3 * near[j] + far[j]; };
    for (std::int32_t i = 2 * k; i < width; ++i) {
        const std::int32_t j = i / 2;
        out[i] = static_cast<std::uint8_t>(i % 2 == 0 ? (sum(j - 1) + 3 * sum(j) + 8) >> 4
                                                      : (3 * sum(j) + sum(j + 1) + 7) >> 4);
    }
}

// The source is checked in full before the destination, so a zero source step is reported even
// when destination is null. The two sizes are not compared with each other: the callers loop over
// the destination size, and the source has to cover what that reads.
PrimitiveStatus CheckUpsampling(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                                std::int32_t sourceHeight, const std::uint8_t* destination,
                                std::int32_t destinationStep, std::int32_t destinationWidth,
                                std::int32_t destinationHeight)
{
    if (source == nullptr) {
        return kStatusNullPointer;
    }
    if (sourceStep <= 0) {
        return kStatusBadStep;
    }
    if (sourceWidth <= 0 || sourceHeight <= 0) {
        return kStatusBadSize;
    }
    if (destination == nullptr) {
        return kStatusNullPointer;
    }
    if (destinationStep <= 0) {
        return kStatusBadStep;
    }
    if (destinationWidth <= 0 || destinationHeight <= 0) {
        return kStatusBadSize;
    }
    return kStatusOk;
}

void SwapPixels(std::uint8_t* a, std::uint8_t* b)
{
    for (int i = 0; i < 3; ++i) {
        std::swap(a[i], b[i]);
    }
}

// Stops at width / 2, since going on would swap the pairs back. At width 5, pixel 0 trades with 4
// and 1 with 3, and the middle one stays.
void ReverseRow(std::uint8_t* row, std::int32_t width)
{
    for (std::int32_t x = 0; x < width / 2; ++x) {
        SwapPixels(row + 3 * x, row + 3 * (width - 1 - x));
    }
}

} // namespace

// Doubles a row of n samples into 2n without reading outside it. The outermost outputs copy the
// end samples, and those next to them use the weights and rounding of the interior: 10, 20, 40
// becomes 10, 13, 17, 25, 35, 40. One sample is written twice; with two, the ends supply the four
// outputs and the interior call gets width 0. src and dst must not overlap, as outputs are written
// before the inputs are all read.
void UpsampleRowH2V1U8(const std::uint8_t* src, std::int32_t n, std::uint8_t* dst)
{
    if (n <= 0) {
        return;
    }
    dst[0] = src[0];
    dst[2 * n - 1] = src[n - 1];
    if (n == 1) {
        return;
    }
    dst[1] = static_cast<std::uint8_t>((3 * src[0] + src[1] + 2) >> 2);
    dst[2 * n - 2] = static_cast<std::uint8_t>((3 * src[n - 1] + src[n - 2] + 1) >> 2);
    // Outputs 2 .. 2n - 3 take both neighbours from inside the row.
    UpsampleRowH2V1(src + 1, dst + 2, 2 * (n - 2));
}

namespace Baseline {

// Goes by size alone; unlike InterleaveCh4Streams it does not ask for the cache size.
bool CopyU8Ch1Streams(std::int64_t bytes)
{
    return bytes > kStreamingCopyMinimum;
}

// Eight bytes a pixel are the four read from the planes and the four written. 1024 x 768 pixels
// make 6291456, which streams with a reported cache size up to that value and not with a larger
// one. A failed query means no streaming.
bool InterleaveCh4Streams(std::int64_t eightTimesPixels)
{
    if (eightTimesPixels <= kStreamingInterleaveMinimum) {
        return false;
    }
    std::int32_t cacheSize = 0;
    return QueryLargestCacheSize(&cacheSize) == kStatusOk && eightTimesPixels >= cacheSize;
}

// Rows map one to one; only the width doubles. source has to point inside a plane, because each
// row is read from column -1 to column destinationWidth / 2.
PrimitiveStatus UpsampleH2V1U8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                               std::int32_t sourceHeight, std::uint8_t* destination, std::int32_t destinationStep,
                               std::int32_t destinationWidth, std::int32_t destinationHeight)
{
    const PrimitiveStatus status = CheckUpsampling(source, sourceStep, sourceWidth, sourceHeight, destination,
                                                   destinationStep, destinationWidth, destinationHeight);
    if (status != kStatusOk) {
        return status;
    }
    for (std::int32_t row = 0; row < destinationHeight; ++row) {
        UpsampleRowH2V1(Row(source, sourceStep, row), Row(destination, destinationStep, row), destinationWidth);
    }
    return kStatusOk;
}

PrimitiveStatus UpsampleH2V2U8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                               std::int32_t sourceHeight, std::uint8_t* destination, std::int32_t destinationStep,
                               std::int32_t destinationWidth, std::int32_t destinationHeight)
{
    const PrimitiveStatus status = CheckUpsampling(source, sourceStep, sourceWidth, sourceHeight, destination,
                                                   destinationStep, destinationWidth, destinationHeight);
    if (status != kStatusOk) {
        return status;
    }
    for (std::int32_t row = 0; row < destinationHeight; ++row) {
        const std::int32_t nearRow = row >> 1;
        // The far row lies above for even outputs and below for odd ones: output rows 0 to 3 take
        // near and far as 0 and -1, 0 and 1, 1 and 0, 1 and 2. Source rows -1 to destinationHeight
        // / 2 must therefore be readable.
        const std::int32_t farRow = row % 2 == 0 ? nearRow - 1 : nearRow + 1;
        UpsampleRowH2V2(Row(source, sourceStep, nearRow), Row(source, sourceStep, farRow),
                        Row(destination, destinationStep, row), destinationWidth);
    }
    return kStatusOk;
}

PrimitiveStatus InterleavePlanesU8Ch3(const std::uint8_t* const planes[3], std::int32_t planeStep,
                                      std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                                      std::int32_t height)
{
    if (planes == nullptr || destination == nullptr || planes[0] == nullptr || planes[1] == nullptr ||
        planes[2] == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    // Steps are not checked here. A negative one walks the rows backwards and cannot meet this
    // condition, as width is positive.
    const Rows rows = MergedRows(std::int64_t{destinationStep} == 3 * std::int64_t{planeStep} && planeStep == width,
                                 width, height);
    for (std::int64_t row = 0; row < rows.count; ++row) {
        const std::uint8_t* p0 = Row(planes[0], planeStep, row);
        const std::uint8_t* p1 = Row(planes[1], planeStep, row);
        const std::uint8_t* p2 = Row(planes[2], planeStep, row);
        std::uint8_t* out = Row(destination, destinationStep, row);
        for (std::int64_t x = 0; x < rows.length; ++x) {
            out[3 * x] = p0[x];
            out[3 * x + 1] = p1[x];
            out[3 * x + 2] = p2[x];
        }
    }
    return kStatusOk;
}

PrimitiveStatus InterleavePlanesU8Ch4(const std::uint8_t* const planes[4], std::int32_t planeStep,
                                      std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                                      std::int32_t height)
{
    if (planes == nullptr || destination == nullptr || planes[0] == nullptr || planes[1] == nullptr ||
        planes[2] == nullptr || planes[3] == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    // Decided once from the whole region, so a large image with short rows streams too.
    // InterleaveRow4 still uses ordinary stores for a row that does not start on a 4-byte
    // boundary.
    const bool streaming = InterleaveCh4Streams(8 * std::int64_t{width} * height);
    const Rows rows = MergedRows(std::int64_t{destinationStep} == 4 * std::int64_t{planeStep} && planeStep == width,
                                 width, height);
    for (std::int64_t row = 0; row < rows.count; ++row) {
        InterleaveRow4(Row(planes[0], planeStep, row), Row(planes[1], planeStep, row), Row(planes[2], planeStep, row),
                       Row(planes[3], planeStep, row), Row(destination, destinationStep, row), rows.length, streaming);
    }
    // Fenced after the last row, so that stores made after the return cannot be seen before the
    // pixels.
    if (streaming) {
        _mm_sfence();
    }
    return kStatusOk;
}

PrimitiveStatus CopyU8Ch1(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                          std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    if (source == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    const bool streaming = CopyU8Ch1Streams(std::int64_t{width} * height);
    const Rows rows = MergedRows(sourceStep == width && destinationStep == width, width, height);
    for (std::int64_t row = 0; row < rows.count; ++row) {
        CopyRow(Row(source, sourceStep, row), Row(destination, destinationStep, row),
                static_cast<std::size_t>(rows.length), streaming);
    }
    if (streaming) {
        _mm_sfence();
    }
    return kStatusOk;
}

PrimitiveStatus ConvertS16ToU8(const std::int16_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                               std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    if (source == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    if (sourceStep <= 0 || destinationStep <= 0) {
        return kStatusBadStep;
    }
    // Source steps count bytes: 640 samples a row touch at a source step of 1280 and a destination
    // step of 640.
    const Rows rows = MergedRows(std::int64_t{sourceStep} == 2 * std::int64_t{destinationStep} && destinationStep == width,
                                 width, height);
    const auto* sourceBytes = reinterpret_cast<const std::uint8_t*>(source);
    for (std::int64_t row = 0; row < rows.count; ++row) {
        const std::uint8_t* in = Row(sourceBytes, sourceStep, row);
        std::uint8_t* out = Row(destination, destinationStep, row);
        std::int64_t x = 0;
        for (; x + 8 <= rows.length; x += 8) {
            const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
            // Saturates signed samples, so -5 gives 0 and 300 gives 255, just as the scalar tail
            // clamps. The pack yields the eight results twice; the low half is stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(samples, samples));
        }
        for (; x < rows.length; ++x) {
            std::int16_t sample = 0;
            // memcpy lets a sample sit at an odd address, which an odd source step produces.
            std::memcpy(&sample, in + 2 * x, sizeof(sample));
            out[x] = static_cast<std::uint8_t>(sample < 0 ? 0 : (sample > 255 ? 255 : sample));
        }
    }
    return kStatusOk;
}

PrimitiveStatus MirrorU8Ch3InPlace(std::uint8_t* image, std::int32_t step, std::int32_t width, std::int32_t height,
                                   std::int32_t axis)
{
    if (image == nullptr) {
        return kStatusNullPointer;
    }
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    // Axis 0 swaps rows, 1 reverses each row and 2 does both, a half turn, so each needs two rows
    // or columns in the direction it works in. Axis 1 accepts a height of 1. An axis outside 0..2
    // is reported only after the null and size checks.
    if ((axis == 0 || axis == 2) && height < 2) {
        return kStatusBadSize;
    }
    if ((axis == 1 || axis == 2) && width < 2) {
        return kStatusBadSize;
    }
    if (axis < 0 || axis > 2) {
        return kStatusBadMirrorAxis;
    }
    const std::int64_t rowBytes = 3 * std::int64_t{width};
    if (axis == 1) {
        for (std::int32_t row = 0; row < height; ++row) {
            ReverseRow(Row(image, step, row), width);
        }
        return kStatusOk;
    }
    // Each round settles two rows, so it stops at the middle: 5 rows pair 0 with 4 and 1 with 3.
    // Padding after the 3 x width pixel bytes is left alone.
    for (std::int32_t row = 0; row < height / 2; ++row) {
        std::uint8_t* top = Row(image, step, row);
        std::uint8_t* bottom = Row(image, step, height - 1 - row);
        if (axis == 0) {
            for (std::int64_t i = 0; i < rowBytes; ++i) {
                std::swap(top[i], bottom[i]);
            }
        } else {
            // Pixel x of the upper row trades places with pixel width - 1 - x of the lower one, so
            // one pass does both mirrors.
            for (std::int32_t x = 0; x < width; ++x) {
                SwapPixels(top + 3 * x, bottom + 3 * (width - 1 - x));
            }
        }
    }
    // The middle row of an odd height has no partner and is reversed on its own; for axis 0 it is
    // already in place.
    if (axis == 2 && height % 2 != 0) {
        ReverseRow(Row(image, step, height / 2), width);
    }
    return kStatusOk;
}

} // namespace Baseline

PrimitiveStatus UpsampleH2V1U8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                               std::int32_t sourceHeight, std::uint8_t* destination, std::int32_t destinationStep,
                               std::int32_t destinationWidth, std::int32_t destinationHeight)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::UpsampleH2V1U8);
    return CurrentImplementation(kTable)(source, sourceStep, sourceWidth, sourceHeight, destination, destinationStep,
                                         destinationWidth, destinationHeight);
}

PrimitiveStatus UpsampleH2V2U8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t sourceWidth,
                               std::int32_t sourceHeight, std::uint8_t* destination, std::int32_t destinationStep,
                               std::int32_t destinationWidth, std::int32_t destinationHeight)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::UpsampleH2V2U8);
    return CurrentImplementation(kTable)(source, sourceStep, sourceWidth, sourceHeight, destination, destinationStep,
                                         destinationWidth, destinationHeight);
}

PrimitiveStatus InterleavePlanesU8Ch3(const std::uint8_t* const planes[3], std::int32_t planeStep,
                                      std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                                      std::int32_t height)
{
    // planes is passed on as it came; the array and its pointers are tested in the implementation.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::InterleavePlanesU8Ch3);
    return CurrentImplementation(kTable)(planes, planeStep, destination, destinationStep, width, height);
}

PrimitiveStatus InterleavePlanesU8Ch4(const std::uint8_t* const planes[4], std::int32_t planeStep,
                                      std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                                      std::int32_t height)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::InterleavePlanesU8Ch4);
    return CurrentImplementation(kTable)(planes, planeStep, destination, destinationStep, width, height);
}

PrimitiveStatus CopyU8Ch1(const std::uint8_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                          std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::CopyU8Ch1);
    return CurrentImplementation(kTable)(source, sourceStep, destination, destinationStep, width, height);
}

PrimitiveStatus ConvertS16ToU8(const std::int16_t* source, std::int32_t sourceStep, std::uint8_t* destination,
                               std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::ConvertS16ToU8);
    return CurrentImplementation(kTable)(source, sourceStep, destination, destinationStep, width, height);
}

PrimitiveStatus MirrorU8Ch3InPlace(std::uint8_t* image, std::int32_t step, std::int32_t width, std::int32_t height,
                                   std::int32_t axis)
{
    // Nothing is checked on the way in, so an implementation placed in this table has to make the
    // argument checks itself.
    static constexpr auto kTable = BaselineOnEveryCodeLine(&Baseline::MirrorU8Ch3InPlace);
    return CurrentImplementation(kTable)(image, step, width, height, axis);
}

} // namespace Quillmark::Imaging
