#pragma once

// The element rules of the channel copies, extraction, insertion and plane interleaving, on
// byte arrays of elements of a given size.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QuillmarkTest::ChannelModel {

// Elements 0 to 2 of count / 4 four-element pixels.
inline void CopyThreeOfFour(const std::uint8_t* src, std::uint8_t* dst, int count, std::size_t elementSize)
{
    for (int pixel = 0; pixel < count / 4; ++pixel) {
        std::memcpy(dst + 4 * elementSize * pixel, src + 4 * elementSize * pixel, 3 * elementSize);
    }
}

// dst element i = src element i x channels.
inline void Extract(const std::uint8_t* src, std::uint8_t* dst, int count, std::size_t channels,
                    std::size_t elementSize)
{
    for (int i = 0; i < count; ++i) {
        std::memcpy(dst + elementSize * i, src + elementSize * channels * i, elementSize);
    }
}

// dst byte 4i = src byte i.
inline void Insert(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        dst[4 * i] = src[i];
    }
}

// Row r, pixel x, channel k of the image = element x of row r of plane k; steps in bytes, of
// either sign.
inline void Interleave(const std::uint8_t* const* planes, std::ptrdiff_t planeStep, std::uint8_t* dst,
                       std::ptrdiff_t dstStep, int width, int height, std::size_t channels, std::size_t elementSize)
{
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            for (std::size_t k = 0; k < channels; ++k) {
                std::memcpy(dst + r * dstStep + elementSize * (channels * x + k),
                            planes[k] + r * planeStep + elementSize * x, elementSize);
            }
        }
    }
}

} // namespace QuillmarkTest::ChannelModel
