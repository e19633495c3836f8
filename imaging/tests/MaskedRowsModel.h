#pragma once

// The pixel rule of the masked copies and sets: mask byte i governs all bytes of pixel i.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QuillmarkTest::MaskedModel {

// value is null for a copy; a set writes the first pixelBytes bytes of the value run.
inline void Apply(const std::uint8_t* src, const std::uint8_t* value, std::uint8_t* dst, int length,
                  const std::uint8_t* mask, std::size_t pixelBytes)
{
    for (int i = 0; i < length; ++i) {
        const auto pixel = static_cast<std::size_t>(i);
        if (mask[pixel] != 0) {
            std::memcpy(dst + pixel * pixelBytes, value != nullptr ? value : src + pixel * pixelBytes, pixelBytes);
        }
    }
}

} // namespace QuillmarkTest::MaskedModel
