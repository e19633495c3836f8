#pragma once

// The result of a row fill: byte j of the range is byte j mod width of the value, the value being
// the first width bytes of the pattern run.

#include <cstddef>
#include <cstdint>

namespace QuillmarkTest::FillModel {

inline void Fill(const std::uint8_t* run, std::uint8_t* dst, int length, std::size_t width)
{
    for (int j = 0; j < length; ++j) {
        dst[j] = run[static_cast<std::size_t>(j) % width];
    }
}

} // namespace QuillmarkTest::FillModel
