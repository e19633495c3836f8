/*
 * Finishes one destination row of the resize by turning summed values into elements and emptying
 * the sums in the same sweep. The exported functions only fix the types, the channel count and the
 * pixel spacing; one shared template does the loop, sending float sums through ToElement and
 * passing double sums on unchanged. Because each value is cleared as soon as it is converted, a
 * second call on the same row would write converted zeros.
 */
#include "imaging/ResizeAntialiasFlush.h"

#include <cstddef>

#include "imaging/ResizeElementRounding.h"

namespace Quillmark::Imaging {

namespace {

template <class Accumulator, class Element>
Element Converted(Accumulator value)
{
    // The accumulator's size picks the branch at compile time, so doubles never reach ToElement,
    // while a float sum goes through it even when the element is a float too.
    if constexpr (sizeof(Accumulator) == sizeof(double)) {
        return value;
    } else {
        return ToElement<Element>(value);
    }
}

// Channels 0 .. channels - 1 of count pixels stride elements apart.
template <class Accumulator, class Element>
void Flush(Accumulator* accumulator, Element* destination, std::int32_t count, std::ptrdiff_t stride,
           std::int32_t channels)
{
    for (std::int32_t p = 0; p < count; ++p) {
        for (std::int32_t c = 0; c < channels; ++c) {
            // The product is formed in ptrdiff_t, the type of stride. With stride 4 and three
            // channels, pixel 2 covers elements 8, 9 and 10, and element 11 stays as it was.
            const std::ptrdiff_t at = p * stride + c;
            destination[at] = Converted<Accumulator, Element>(accumulator[at]);
            // The vertical phase only adds to this row, so a sum left here would bleed into the
            // next destination row.
            accumulator[at] = 0;
        }
    }
}

} // namespace

void FlushAntialiasRowU8Ch1(float* accumulator, std::uint8_t* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 1, 1);
}

// One stride serves both rows, so accumulator and destination must share the same pixel spacing.
void FlushAntialiasRowU8Ch3(float* accumulator, std::uint8_t* destination, std::int32_t count, std::int32_t pixelStride)
{
    Flush(accumulator, destination, count, pixelStride, 3);
}

void FlushAntialiasRowU8Ch4(float* accumulator, std::uint8_t* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 4, 4);
}

void FlushAntialiasRowU16Ch1(float* accumulator, std::uint16_t* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 1, 1);
}

void FlushAntialiasRowU16Ch3(float* accumulator, std::uint16_t* destination, std::int32_t count,
                             std::int32_t pixelStride)
{
    Flush(accumulator, destination, count, pixelStride, 3);
}

void FlushAntialiasRowU16Ch4(float* accumulator, std::uint16_t* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 4, 4);
}

void FlushAntialiasRowS16Ch1(float* accumulator, std::int16_t* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 1, 1);
}

void FlushAntialiasRowS16Ch3(float* accumulator, std::int16_t* destination, std::int32_t count,
                             std::int32_t pixelStride)
{
    Flush(accumulator, destination, count, pixelStride, 3);
}

void FlushAntialiasRowS16Ch4(float* accumulator, std::int16_t* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 4, 4);
}

void FlushAntialiasRowF32Ch1(float* accumulator, float* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 1, 1);
}

void FlushAntialiasRowF32Ch3(float* accumulator, float* destination, std::int32_t count, std::int32_t pixelStride)
{
    Flush(accumulator, destination, count, pixelStride, 3);
}

void FlushAntialiasRowF32Ch4(float* accumulator, float* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 4, 4);
}

void FlushAntialiasRowF64Ch1(double* accumulator, double* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 1, 1);
}

void FlushAntialiasRowF64Ch3(double* accumulator, double* destination, std::int32_t count, std::int32_t pixelStride)
{
    Flush(accumulator, destination, count, pixelStride, 3);
}

void FlushAntialiasRowF64Ch4(double* accumulator, double* destination, std::int32_t count)
{
    Flush(accumulator, destination, count, 4, 4);
}

} // namespace Quillmark::Imaging
