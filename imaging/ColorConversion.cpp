#include "imaging/ColorConversion.h"

#include <array>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "imaging/ChromaKernels.h"
#include "imaging/CodeLine.h"
#include "imaging/ColorConversionSsse3.h"

namespace Quillmark::Imaging {

namespace {

// Chroma terms of the table formula: 1.402, 1.772, 0.71414 and 0.34414 in 16.16 fixed point.
struct ChromaTables {
    std::array<std::int32_t, 256> crToR;
    std::array<std::int32_t, 256> cbToB;
    std::array<std::int32_t, 256> crToG;
    std::array<std::int32_t, 256> cbToG;
};

constexpr ChromaTables MakeChromaTables()
{
    ChromaTables tables{};
    for (int x = 0; x < 256; ++x) {
        const std::int32_t c = x - 128;
        tables.crToR[static_cast<std::size_t>(x)] = (91881 * c + 32768) >> 16;
        tables.cbToB[static_cast<std::size_t>(x)] = (116130 * c + 32768) >> 16;
        tables.crToG[static_cast<std::size_t>(x)] = -46802 * c;
        tables.cbToG[static_cast<std::size_t>(x)] = -22554 * c + 32768;
    }
    return tables;
}

constexpr ChromaTables kChroma = MakeChromaTables();

std::uint8_t Saturate8(std::int32_t value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

std::int32_t Saturate16(std::int32_t value)
{
    return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}

// The upper 16 bits of the 32-bit product.
std::int32_t Hi(std::int32_t a, std::int32_t b)
{
    return (a * b) >> 16;
}

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb YCbCrByTables(std::int32_t y, std::uint8_t cb, std::uint8_t cr)
{
    return {Saturate8(y + kChroma.crToR[cr]), Saturate8(y + ((kChroma.cbToG[cb] + kChroma.crToG[cr]) >> 16)),
            Saturate8(y + kChroma.cbToB[cb])};
}

Rgb YCbCrByVectorFormula(std::int32_t y, std::int32_t cb, std::int32_t cr)
{
    return {Saturate8(y + ((22970 * cr - 2932015) >> 14)), Saturate8(y + ((-5638 * cb - 11700 * cr + 2227566) >> 14)),
            Saturate8(y + ((29032 * cb - 3707961) >> 14))};
}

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
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r), _mm_packus_epi16(red, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g), _mm_packus_epi16(green, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_packus_epi16(blue, zero));
}

enum class Order { Bgr, Rgb };

// Four 4-byte pixels (three colour bytes and a zero) packed to their first twelve bytes.
__m128i PackFourPixelsToTwelveBytes(__m128i pixels)
{
    const __m128i lowPixel = _mm_and_si128(pixels, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF));
    const __m128i highPixel = _mm_srli_epi64(_mm_and_si128(pixels, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)), 8);
    const __m128i halves = _mm_or_si128(lowPixel, highPixel);
    const __m128i firstSix = _mm_and_si128(halves, _mm_set_epi32(0, 0, 0x0000FFFF, -1));
    const __m128i secondSix = _mm_and_si128(_mm_srli_si128(halves, 2), _mm_set_epi32(0, -1, -65536, 0));
    return _mm_or_si128(firstSix, secondSix);
}

// The vector formula for eight pixels, stored as 24 interleaved bytes.
void EightPixelsInterleaved(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, Order order,
                            std::uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i red;
    __m128i green;
    __m128i blue;
    EightPixelVectors(y, cb, cr, ChromaFormula::YCbCr, red, green, blue);
    const __m128i first = _mm_packus_epi16(order == Order::Bgr ? blue : red, zero);
    const __m128i third = _mm_packus_epi16(order == Order::Bgr ? red : blue, zero);
    const __m128i firstGreen = _mm_unpacklo_epi8(first, _mm_packus_epi16(green, zero));
    const __m128i thirdZero = _mm_unpacklo_epi8(third, zero);
    const __m128i low = PackFourPixelsToTwelveBytes(_mm_unpacklo_epi16(firstGreen, thirdZero));
    const __m128i high = PackFourPixelsToTwelveBytes(_mm_unpackhi_epi16(firstGreen, thirdZero));
    // The low group's last four bytes are overwritten by the high group, which itself
    // stores exactly its twelve bytes.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), high);
    const std::int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(high, 8));
    std::memcpy(out + 20, &tail, sizeof(tail));
}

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
// a newer code line takes first, then eight and four at a time), the tables for the rest.
void ConvertYCbCrRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                     std::int32_t width, Order order, RowKernel kernel)
{
    const std::int32_t vectorPixels = width - width % 4;
    std::int32_t x = kernel != nullptr ? kernel(y, cb, cr, out, vectorPixels) : 0;
    for (; x + 8 <= vectorPixels; x += 8) {
        EightPixelsInterleaved(y + x, cb + x, cr + x, order, out + 3 * x);
    }
    for (; x < vectorPixels; ++x) {
        StorePixel3(out + 3 * x, YCbCrByVectorFormula(y[x], cb[x], cr[x]), order);
    }
    for (; x < width; ++x) {
        StorePixel3(out + 3 * x, YCbCrByTables(y[x], cb[x], cr[x]), order);
    }
}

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
    const std::int32_t vectorPixels = width - width % 4;
    std::int32_t x = 0;
    for (; x + 8 <= vectorPixels; x += 8) {
        std::uint8_t r[8], g[8], b[8];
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

const std::uint8_t* Row(const std::uint8_t* plane, std::int32_t step, std::int32_t row)
{
    return plane + static_cast<std::ptrdiff_t>(step) * row;
}

std::uint8_t* Row(std::uint8_t* image, std::int32_t step, std::int32_t row)
{
    return image + static_cast<std::ptrdiff_t>(step) * row;
}

PrimitiveStatus YCbCrToPixels(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                              std::int32_t destinationStep, std::int32_t width, std::int32_t height, Order order,
                              RowKernel kernel)
{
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
    std::int32_t uToB, uToG, vToG, vToR;
};
constexpr YuvWeights kYuvToRgb = {16645, -3227, -4759, 9338};
constexpr YuvWeights kYuv420ToBgr = {16646, -3228, -4760, 9339};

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
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Bgr, nullptr);
}

PrimitiveStatus YCbCrToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Rgb, nullptr);
}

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
    if (width <= 0 || height <= 0) {
        return kStatusBadSize;
    }
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) {
        return kStatusNullPointer;
    }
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
                    Row(planes[0], planeSteps[0], row)[column] = Saturate8(luma >> 1);
                    lumaSum += luma;
                    redSum += pixel[0];
                    blueSum += pixel[2];
                }
            }
            const std::int32_t lumaAverage = lumaSum >> 2;
            Row(planes[1], planeSteps[1], pairRow)[pairColumn] = Saturate8(Hi((blueSum >> 1) - lumaAverage, 16121) + 128);
            Row(planes[2], planeSteps[2], pairRow)[pairColumn] = Saturate8(Hi((redSum >> 1) - lumaAverage, 28737) + 128);
        }
    }
    return (width % 2 != 0 || height % 2 != 0) ? kStatusOddSize : kStatusOk;
}

PrimitiveStatus Yuv420ToBgrU8(const std::uint8_t* const planes[3], const std::int32_t planeSteps[3],
                              std::uint8_t* destination, std::int32_t destinationStep, std::int32_t width,
                              std::int32_t height)
{
    if (planes == nullptr || destination == nullptr) {
        return kStatusNullPointer;
    }
    if (width / 2 <= 0 || height / 2 <= 0) {
        return kStatusBadSize;
    }
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr || planeSteps == nullptr) {
        return kStatusNullPointer;
    }
    const std::int32_t evenWidth = width & ~1;
    const std::int32_t evenHeight = height & ~1;
    for (std::int32_t row = 0; row < evenHeight; ++row) {
        const std::uint8_t* y = Row(planes[0], planeSteps[0], row);
        const std::uint8_t* u = Row(planes[1], planeSteps[1], row / 2);
        const std::uint8_t* v = Row(planes[2], planeSteps[2], row / 2);
        std::uint8_t* out = Row(destination, destinationStep, row);
        for (std::int32_t x = 0; x < evenWidth; ++x) {
            StorePixel3(out + 3 * x, YuvPixel(y[x], u[x / 2], v[x / 2], kYuv420ToBgr), Order::Bgr);
        }
    }
    return (width % 2 != 0 || height % 2 != 0) ? kStatusOddSize : kStatusOk;
}

} // namespace Baseline

namespace Ssse3 {

PrimitiveStatus YCbCrToBgrU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Bgr, &YCbCrRowBgr);
}

PrimitiveStatus YCbCrToRgbU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
    return YCbCrToPixels(planes, planeStep, destination, destinationStep, width, height, Order::Rgb, &YCbCrRowRgb);
}

} // namespace Ssse3

PrimitiveStatus YCbCrToBgrU8(const std::uint8_t* const planes[3], std::int32_t planeStep, std::uint8_t* destination,
                             std::int32_t destinationStep, std::int32_t width, std::int32_t height)
{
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

} // namespace Quillmark::Imaging
