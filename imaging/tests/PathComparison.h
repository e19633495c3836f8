#pragma once

// Runs the entropy decoders' entry points (fast path first) and their general paths alone
// side by side over the same data, block after block, restarting at markers as the decoder
// does, and reports the first difference in status, output or stream state.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/EntropyDecoding.h"

namespace QuillmarkTest {

// The bits a reader has left, as the general path would read them: the buffered bits, then
// (unless a marker is pending) the data from the position up to the next marker or the end,
// where a lone 0xFF ends it too; and that marker (0 for the end).
inline std::string Unread(const Quillmark::Imaging::BitReaderState& state, const std::vector<std::uint8_t>& data,
                          std::int32_t position, std::int32_t pendingMarker)
{
    std::string bits;
    for (int i = state.bitCount - 1; i >= 0; --i) {
        bits += ((state.accumulator >> i) & 1) != 0 ? '1' : '0';
    }
    std::int32_t marker = pendingMarker;
    std::size_t p = static_cast<std::size_t>(position);
    while (marker == 0 && p < data.size() && bits.size() < 400) {
        std::uint8_t byte = data[p++];
        if (byte == 0xFF) {
            while (p < data.size() && data[p] == 0xFF) {
                ++p;
            }
            if (p >= data.size()) {
                break;
            }
            if (data[p] != 0x00) {
                marker = data[p];
                break;
            }
            ++p;
        }
        for (int i = 7; i >= 0; --i) {
            bits += ((byte >> i) & 1) != 0 ? '1' : '0';
        }
    }
    return bits + "|" + std::to_string(marker);
}

// One path's reading state.
struct PathState {
    std::int32_t position = 0;
    std::int32_t marker = 0;
    std::int16_t predictor = 0;
    Quillmark::Imaging::BitReaderState state{};
    std::int16_t block[64] = {};
    std::int16_t difference = 0;

    // The decoder's restart: buffered bits and predictor dropped, the pending marker cleared
    // or, where the reader stopped short of it, the next marker searched for and passed.
    void Restart(const std::vector<std::uint8_t>& data)
    {
        Quillmark::Imaging::ResetBitReaderState(&state);
        predictor = 0;
        if (marker == 0) {
            std::size_t p = static_cast<std::size_t>(position);
            while (p + 1 < data.size() && !(data[p] == 0xFF && data[p + 1] != 0x00 && data[p + 1] != 0xFF)) {
                ++p;
            }
            position = static_cast<std::int32_t>(std::min(p + 2, data.size()));
        }
        marker = 0;
    }
};

struct PathComparison {
    // Empty while the paths agree.
    std::string difference;
    // Blocks or differences that the fast path decoded by itself, as far as can be seen.
    int fastDecodes = 0;
};

enum class ComparedDecoder { Baseline, Lossless };

inline PathComparison ComparePaths(ComparedDecoder decoder, const std::vector<std::uint8_t>& data,
                                   const Quillmark::Imaging::HuffmanDecodeTable& dc,
                                   const Quillmark::Imaging::HuffmanDecodeTable& ac, int maxSteps)
{
    using namespace Quillmark::Imaging;
    PathComparison result;
    const auto size = static_cast<std::int32_t>(data.size());
    PathState fast;
    PathState general;
    for (int step = 0; step < maxSteps; ++step) {
        const std::int32_t before = fast.position;
        PrimitiveStatus fastStatus = 0;
        PrimitiveStatus generalStatus = 0;
        if (decoder == ComparedDecoder::Baseline) {
            fastStatus = DecodeBlockBaseline(data.data(), size, &fast.position, fast.block, &fast.predictor,
                                             &fast.marker, &dc, &ac, &fast.state);
            generalStatus = Baseline::DecodeBlockBaselineGeneral(data.data(), size, &general.position, general.block,
                                                                 &general.predictor, &general.marker, &dc, &ac,
                                                                 &general.state);
        } else {
            fastStatus = DecodeLosslessDifference(data.data(), size, &fast.position, &fast.difference, &fast.marker,
                                                  &dc, &fast.state);
            generalStatus = Baseline::DecodeLosslessDifferenceGeneral(data.data(), size, &general.position,
                                                                      &general.difference, &general.marker, &dc,
                                                                      &general.state);
        }
        const std::string where = "step " + std::to_string(step) + ": ";
        if (fastStatus != generalStatus) {
            result.difference = where + "status " + std::to_string(fastStatus) + " against " +
                                std::to_string(generalStatus);
        } else if (std::memcmp(fast.block, general.block, sizeof(fast.block)) != 0 ||
                   fast.predictor != general.predictor || fast.difference != general.difference) {
            result.difference = where + "decoded values";
        } else if (Unread(fast.state, data, fast.position, fast.marker) !=
                   Unread(general.state, data, general.position, general.marker)) {
            result.difference = where + "stream state";
        }
        if (!result.difference.empty()) {
            return result;
        }
        if (fastStatus == kStatusOk && fast.position - before > 8) {
            ++result.fastDecodes;
        }
        if (fastStatus != kStatusOk) {
            // At a marker the decoder restarts (one path may have read it already, the other
            // not yet); other failures end the scan.
            if (fastStatus != kStatusBadCode || (fast.marker == 0 && general.marker == 0)) {
                break;
            }
            fast.Restart(data);
            general.Restart(data);
        }
    }
    return result;
}

// The MCU decoder against the general block path called block by block: the MCU's blocks use
// the predictors componentOfBlock names (0 to 3), every block the same two tables.
inline PathComparison CompareMcuPaths(const std::vector<std::uint8_t>& data,
                                      const Quillmark::Imaging::HuffmanDecodeTable& dc,
                                      const Quillmark::Imaging::HuffmanDecodeTable& ac,
                                      const std::vector<int>& componentOfBlock, int maxMcus)
{
    using namespace Quillmark::Imaging;
    PathComparison result;
    const auto size = static_cast<std::int32_t>(data.size());
    const auto count = static_cast<std::int32_t>(componentOfBlock.size());
    struct McuPath {
        PathState stream;
        std::int16_t predictors[4] = {};
        std::vector<std::int16_t> blocks;
    };
    McuPath fast;
    McuPath general;
    fast.blocks.assign(static_cast<std::size_t>(count) * 64, 0);
    general.blocks = fast.blocks;
    BaselineMcuBlocks layout{};
    layout.count = count;
    for (std::int32_t b = 0; b < count; ++b) {
        layout.dcTables[b] = &dc;
        layout.acTables[b] = &ac;
        layout.predictors[b] = &fast.predictors[componentOfBlock[static_cast<std::size_t>(b)]];
    }
    for (int mcu = 0; mcu < maxMcus; ++mcu) {
        const std::int32_t before = fast.stream.position;
        std::int32_t decoded = -1;
        const PrimitiveStatus fastStatus = DecodeMcuBaseline(data.data(), size, &fast.stream.position,
                                                             fast.blocks.data(), &layout, &fast.stream.marker,
                                                             &fast.stream.state, &decoded);
        PrimitiveStatus generalStatus = kStatusOk;
        std::int32_t generalDecoded = 0;
        for (; generalDecoded < count && generalStatus == kStatusOk; ++generalDecoded) {
            generalStatus = Baseline::DecodeBlockBaselineGeneral(
                data.data(), size, &general.stream.position, general.blocks.data() + 64 * generalDecoded,
                &general.predictors[componentOfBlock[static_cast<std::size_t>(generalDecoded)]],
                &general.stream.marker, &dc, &ac, &general.stream.state);
        }
        if (generalStatus != kStatusOk) {
            --generalDecoded;
        }
        const std::string where = "MCU " + std::to_string(mcu) + ": ";
        const std::size_t compared = 64 * static_cast<std::size_t>(std::min(count, generalDecoded + 1));
        if (fastStatus != generalStatus || decoded != generalDecoded) {
            result.difference = where + "status " + std::to_string(fastStatus) + " after " + std::to_string(decoded) +
                                " blocks against " + std::to_string(generalStatus) + " after " +
                                std::to_string(generalDecoded);
        } else if (!std::equal(fast.blocks.begin(), fast.blocks.begin() + static_cast<std::ptrdiff_t>(compared),
                               general.blocks.begin()) ||
                   !std::equal(std::begin(fast.predictors), std::end(fast.predictors), std::begin(general.predictors))) {
            result.difference = where + "decoded values";
        } else if (Unread(fast.stream.state, data, fast.stream.position, fast.stream.marker) !=
                   Unread(general.stream.state, data, general.stream.position, general.stream.marker)) {
            result.difference = where + "stream state";
        }
        if (!result.difference.empty()) {
            return result;
        }
        if (fastStatus == kStatusOk && fast.stream.position - before > 8 * count) {
            ++result.fastDecodes;
        }
        if (fastStatus != kStatusOk) {
            if (fastStatus != kStatusBadCode || (fast.stream.marker == 0 && general.stream.marker == 0)) {
                break;
            }
            fast.stream.Restart(data);
            general.stream.Restart(data);
            std::fill(std::begin(fast.predictors), std::end(fast.predictors), std::int16_t{0});
            std::fill(std::begin(general.predictors), std::end(general.predictors), std::int16_t{0});
        }
    }
    return result;
}

} // namespace QuillmarkTest
