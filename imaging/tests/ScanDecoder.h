#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QuillmarkTest {

// The quantised coefficients of every block of a JPEG file, decoded with the library's
// entropy-decoding primitives by a small marker reader of the tests' own: baseline and
// progressive Huffman frames, interleaved or not, with restart intervals.
struct CoefficientPlane {
    int id = 0;
    int h = 1;
    int v = 1;
    int quantSelector = 0;
    // Blocks that hold image samples, and the stored (MCU-padded) block grid.
    int blocksWide = 0;
    int blocksHigh = 0;
    int storedWide = 0;
    int storedHigh = 0;
    std::vector<std::int16_t> coefficients;

    std::int16_t* Block(int row, int column)
    {
        return coefficients.data() + (static_cast<std::size_t>(row) * storedWide + column) * 64;
    }
};

struct CoefficientImage {
    bool progressive = false;
    int width = 0;
    int height = 0;
    std::vector<CoefficientPlane> planes;
    // The DQT tables in natural order, 8- or 16-bit entries.
    std::array<std::array<std::uint16_t, 64>, 4> quantTables{};
};

// An empty string on success, else what went wrong.
std::string DecodeCoefficients(const std::vector<std::uint8_t>& file, CoefficientImage& image);

} // namespace QuillmarkTest
