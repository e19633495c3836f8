#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "jpeg/JpegDecoder.h"

namespace QuillmarkTest {

struct Decoded {
    int result = -1;
    int width = -1;
    int height = -1;
    std::vector<std::uint8_t> pixels;
};

// Decodes with a fresh zero-filled state, as the player does, or with the one given, into a
// buffer of the size the headers ask for (plus sizeError bytes).
inline Decoded DecodeBgr(const std::vector<std::uint8_t>& file, int sizeError = 0,
                         Quillmark::Jpeg::JpegDecoderState* state = nullptr)
{
    Decoded decoded;
    std::uint8_t probe = 0;
    Quillmark::Jpeg::JpegDecoderState probeState{};
    Quillmark::Jpeg::JpegDecode(static_cast<int>(file.size()), file.data(), &probe, 0, &decoded.width,
                                &decoded.height, Quillmark::Jpeg::kJpegFormatBgr, &probeState);
    const long long size = 3LL * decoded.width * decoded.height + sizeError;
    decoded.pixels.assign(size > 0 ? static_cast<std::size_t>(size) : 1, 0xA5);
    Quillmark::Jpeg::JpegDecoderState fresh{};
    decoded.result = Quillmark::Jpeg::JpegDecode(static_cast<int>(file.size()), file.data(), decoded.pixels.data(),
                                                 static_cast<int>(size), &decoded.width, &decoded.height,
                                                 Quillmark::Jpeg::kJpegFormatBgr,
                                                 state != nullptr ? state : &fresh);
    return decoded;
}

// The file without its segments of that marker code (before the first scan): a motion-JPEG
// frame without DHT, say.
inline std::vector<std::uint8_t> WithoutSegments(const std::vector<std::uint8_t>& file, std::uint8_t marker)
{
    std::vector<std::uint8_t> out(file.begin(), file.begin() + 2);
    std::size_t position = 2;
    while (position + 4 <= file.size() && file[position] == 0xFF && file[position + 1] != 0xDA) {
        const std::size_t length = (static_cast<std::size_t>(file[position + 2]) << 8) | file[position + 3];
        if (file[position + 1] != marker) {
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(position),
                       file.begin() + static_cast<std::ptrdiff_t>(position + 2 + length));
        }
        position += 2 + length;
    }
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(position), file.end());
    return out;
}

// Decodes truncated and corrupted versions of the file (every count-th length, and bytes
// overwritten at spread positions): each must return 0 or 1, and nothing may be read or
// written outside the buffers (the sanitizers and the output's guard bytes watch that).
// Returns false when a decode wrote past its output.
inline bool DecodeDamagedVersions(const std::vector<std::uint8_t>& file, std::size_t truncations, std::size_t corruptions)
{
    const auto decodeGuarded = [](const std::vector<std::uint8_t>& damaged, int width, int height) {
        const std::size_t size = 3 * static_cast<std::size_t>(width) * height;
        std::vector<std::uint8_t> out(size + 64, 0x5A);
        int w = 0;
        int h = 0;
        Quillmark::Jpeg::JpegDecoderState state{};
        const int result = Quillmark::Jpeg::JpegDecode(static_cast<int>(damaged.size()), damaged.data(), out.data(),
                                                       static_cast<int>(size), &w, &h,
                                                       Quillmark::Jpeg::kJpegFormatBgr, &state);
        bool guardsIntact = result == 0 || result == 1;
        for (std::size_t i = size; i < out.size(); ++i) {
            guardsIntact = guardsIntact && out[i] == 0x5A;
        }
        return guardsIntact;
    };
    const Decoded whole = DecodeBgr(file);
    const int width = whole.width > 0 ? whole.width : 1;
    const int height = whole.height > 0 ? whole.height : 1;
    const std::size_t step = file.size() / truncations + 1;
    for (std::size_t length = 1; length < file.size(); length += step) {
        if (!decodeGuarded(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)),
                           width, height)) {
            return false;
        }
    }
    std::uint32_t random = 12345;
    for (std::size_t i = 0; i < corruptions; ++i) {
        std::vector<std::uint8_t> damaged = file;
        for (int hit = 0; hit < 4; ++hit) {
            random = random * 1103515245u + 12345u;
            const std::size_t at = (random >> 8) % damaged.size();
            damaged[at] = static_cast<std::uint8_t>(random >> 24);
        }
        if (!decodeGuarded(damaged, width, height)) {
            return false;
        }
    }
    return true;
}

} // namespace QuillmarkTest
