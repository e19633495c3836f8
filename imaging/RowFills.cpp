#include "imaging/RowFills.h"

#include <cstddef>

#include <emmintrin.h>

#include "imaging/RowAccess.h"

namespace Quillmark::Imaging {

namespace {

// Fills with a value of Width bytes in blocks of Block bytes (64 when 16 is a multiple of the
// width, so that every 16-byte piece is the same one; 48 for widths 3, 6 and 12, three pieces of
// three phases). The run pointer always matches the phase of the destination position it
// serves: run[j] belongs at any offset j modulo the width.
template <std::size_t Width, std::size_t Block>
void Fill(const void* pattern, void* destination, std::int32_t length, std::int32_t nonTemporal)
{
    if (length <= 0) {
        return;
    }
    const auto* run = static_cast<const std::uint8_t*>(pattern);
    auto* p = static_cast<std::uint8_t*>(destination);
    const auto total = static_cast<std::size_t>(length);
    if (total < 16) {
        for (std::size_t j = 0; j < total; ++j) {
            p[j] = run[j];
        }
        return;
    }
    std::uint8_t* const end = p + total;
    const std::uint8_t* phase = run;
    if (total >= Block && (Address(p) & 15) != 0) {
        // One unaligned store covers the bytes up to the boundary; the run then continues at
        // the boundary's phase. A one-byte value has one phase and needs no second look at it.
        StoreVector(p, LoadVector(run));
        const std::size_t skip = 16 - (Address(p) & 15);
        p += skip;
        if constexpr (Width != 1) {
            phase = run + skip;
        }
    }
    __m128i pieces[Block / 16];
    for (std::size_t k = 0; k < Block / 16; ++k) {
        pieces[k] = LoadVector(phase + (Block == 64 ? 0 : 16 * k));
    }
    if (static_cast<std::size_t>(end - p) >= Block) {
        const bool stream = nonTemporal != 0;
        while (static_cast<std::size_t>(end - p) >= Block) {
            for (std::size_t k = 0; k < Block / 16; ++k) {
                auto* at = reinterpret_cast<__m128i*>(p + 16 * k);
                if (stream) {
                    _mm_stream_si128(at, pieces[k]);
                } else {
                    _mm_store_si128(at, pieces[k]);
                }
            }
            p += Block;
        }
        if (stream) {
            _mm_sfence();
        }
    }
    for (std::size_t k = 0; static_cast<std::size_t>(end - p) >= 16; ++k) {
        StoreVector(p, pieces[k]);
        p += 16;
    }
    if (p < end) {
        // The last bytes as one store that ends with the range, taken from the run at the phase
        // of its first byte; it rewrites bytes that already hold the same values.
        const std::size_t start = total - 16;
        StoreVector(end - 16, LoadVector(run + start % Width));
    }
}

} // namespace

void SetRowU8Ch1(const std::uint8_t* run, std::uint8_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<1, 64>(run, dst, length, nonTemporal);
}

void SetRowU16Ch1(const std::uint16_t* run, std::uint16_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<2, 64>(run, dst, length, nonTemporal);
}

void SetRowU8Ch3(const std::uint8_t* run, std::uint8_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<3, 48>(run, dst, length, nonTemporal);
}

void SetRowU8Ch4(const std::uint8_t* run, std::uint8_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<4, 64>(run, dst, length, nonTemporal);
}

void SetRowU16Ch3(const std::uint16_t* run, std::uint16_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<6, 48>(run, dst, length, nonTemporal);
}

void SetRowU16Ch4(const std::uint16_t* run, std::uint16_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<8, 64>(run, dst, length, nonTemporal);
}

void SetRowU32Ch3(const std::uint32_t* run, std::uint32_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<12, 48>(run, dst, length, nonTemporal);
}

void SetRowU32Ch4(const std::uint32_t* run, std::uint32_t* dst, std::int32_t length, std::int32_t nonTemporal)
{
    Fill<16, 64>(run, dst, length, nonTemporal);
}

} // namespace Quillmark::Imaging
