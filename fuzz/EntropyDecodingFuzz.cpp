// Entropy decoding of any bytes. The input holds a DC and an AC table (16 counts and their
// values each) and then entropy-coded data: the baseline, MCU and lossless entry points must
// give what their general paths give alone, and no decoder may read or write outside its data or
// its block (the sanitizers watch that).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/EntropyDecoding.h"
#include "imaging/tests/PathComparison.h"

namespace {

using namespace Quillmark::Imaging;

// Reads one table from the input; false when the input ends first or the table is refused.
bool ReadTable(const std::uint8_t*& data, std::size_t& size, HuffmanDecodeTable& table)
{
    if (size < 16) {
        return false;
    }
    std::uint8_t counts[16];
    std::size_t total = 0;
    for (std::uint8_t& count : counts) {
        count = *data++;
        total += count;
    }
    size -= 16;
    std::uint8_t values[256] = {};
    for (std::size_t i = 0; i < total && i < 256 && size > 0; ++i, --size) {
        values[i] = *data++;
    }
    return BuildHuffmanDecodeTable(counts, values, &table) == kStatusOk;
}

void RunProgressivePasses(const std::vector<std::uint8_t>& stream, const HuffmanDecodeTable& dc,
                          const HuffmanDecodeTable& ac, std::uint8_t parameters)
{
    const auto size = static_cast<std::int32_t>(stream.size());
    const std::int32_t ss = 1 + parameters % 63;
    const std::int32_t se = ss + (parameters / 63) % (64 - ss);
    const std::int32_t al = parameters % 14;
    for (int pass = 0; pass < 4; ++pass) {
        BitReaderState state{};
        std::int32_t position = 0;
        std::int32_t marker = 0;
        std::int16_t predictor = 0;
        std::int16_t block[64] = {};
        for (int blocks = 0; blocks < 2000; ++blocks) {
            PrimitiveStatus status = kStatusOk;
            switch (pass) {
            case 0:
                status = DecodeBlockDcFirst(stream.data(), size, &position, block, &predictor, &marker, al, &dc, &state);
                break;
            case 1:
                status = DecodeBlockDcRefine(stream.data(), size, &position, block, &marker, al, &state);
                break;
            case 2:
                status = DecodeBlockAcFirst(stream.data(), size, &position, block, &marker, ss, se, al, &ac, &state);
                break;
            default:
                status = DecodeBlockAcRefine(stream.data(), size, &position, block, &marker, ss, se, al, &ac, &state);
                break;
            }
            if (status != kStatusOk) {
                if (marker == 0) {
                    break;
                }
                ResetBitReaderState(&state);
                marker = 0;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint8_t parameters = *data++;
    --size;
    HuffmanDecodeTable dc{};
    HuffmanDecodeTable ac{};
    if (!ReadTable(data, size, dc) || !ReadTable(data, size, ac) || size == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> stream(data, data + size);
    using QuillmarkTest::ComparedDecoder;
    for (const ComparedDecoder decoder : {ComparedDecoder::Baseline, ComparedDecoder::Lossless}) {
        const std::string difference = QuillmarkTest::ComparePaths(decoder, stream, dc, ac, 20000).difference;
        if (!difference.empty()) {
            std::fprintf(stderr, "%s paths differ at %s\n",
                         decoder == ComparedDecoder::Baseline ? "baseline" : "lossless", difference.c_str());
            std::abort();
        }
    }
    // The MCU decoder with a layout of one to ten blocks over two predictors.
    std::vector<int> layout(static_cast<std::size_t>(1 + parameters % kMaxBlocksPerMcu), 0);
    for (std::size_t b = 0; b < layout.size(); ++b) {
        layout[b] = static_cast<int>((parameters >> (b % 8)) & 1);
    }
    const std::string mcuDifference = QuillmarkTest::CompareMcuPaths(stream, dc, ac, layout, 4000).difference;
    if (!mcuDifference.empty()) {
        std::fprintf(stderr, "MCU paths differ at %s\n", mcuDifference.c_str());
        std::abort();
    }
    RunProgressivePasses(stream, dc, ac, parameters);
    return 0;
}
