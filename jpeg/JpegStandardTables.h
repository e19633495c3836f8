#pragma once

#include <cstdint>

namespace Quillmark::Jpeg {

// The typical Huffman tables of T.81 Annex K (Tables K.3 to K.6): what motion-JPEG frames
// that carry no DHT segment of their own are coded with.
struct StandardHuffmanTable {
    std::uint8_t counts[16];
    std::uint8_t values[162];
};

extern const StandardHuffmanTable kStandardDcLuminance;
extern const StandardHuffmanTable kStandardDcChrominance;
extern const StandardHuffmanTable kStandardAcLuminance;
extern const StandardHuffmanTable kStandardAcChrominance;

} // namespace Quillmark::Jpeg
