#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QuillmarkTest {

// The decoder's arithmetic written out plainly, one sample at a time: the coefficients of
// every block (from the tests' own scan reader), dequantised and transformed by the scalar
// transform model, chroma upsampled with the triangle filter at the borders the decoder uses
// (each 4:2:0 band of a baseline frame ends on its own last chroma row), and converted with
// the JFIF formulas (the vector one for the first width - width mod 4 pixels of a row, the
// table one for the rest). Packed B, G, R rows; an empty string on success.
std::string ModelDecode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& bgr, int& width,
                        int& height);

} // namespace QuillmarkTest
