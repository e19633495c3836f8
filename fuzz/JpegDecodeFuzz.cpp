// JpegDecode on any bytes, as the player calls it: a fresh zero-filled state and an output
// buffer of exactly the size the headers give, in the 24-bit format and in the planar one.
// Nothing may be read or written outside the input and the output (the sanitizers watch
// that), and every call must end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "jpeg/JpegDecoder.h"

namespace {

// Frames larger than this are only probed: decoding them would slow the search down
// without reaching other code.
constexpr long long kMaxFuzzedPixels = 1 << 20;

void DecodeInFormat(const std::uint8_t* data, int size, int format, long long width, long long height)
{
    const long long bytes = format == Quillmark::Jpeg::kJpegFormatPlanar420 ? width * height * 3 / 2 : width * height * 3;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes > 0 ? bytes : 1));
    Quillmark::Jpeg::JpegDecoderState state{};
    int decodedWidth = -1;
    int decodedHeight = -1;
    const int result = Quillmark::Jpeg::JpegDecode(size, data, out.data(), static_cast<int>(bytes), &decodedWidth,
                                                   &decodedHeight, format, &state);
    if ((result != 0 && result != 1) || decodedWidth != width || decodedHeight != height) {
        std::fprintf(stderr, "result %d, size %dx%d after %lldx%lld\n", result, decodedWidth, decodedHeight, width,
                     height);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 24)) {
        return 0;
    }
    const int length = static_cast<int>(size);
    std::uint8_t probe = 0;
    int width = -1;
    int height = -1;
    Quillmark::Jpeg::JpegDecoderState state{};
    Quillmark::Jpeg::JpegDecode(length, data, &probe, 0, &width, &height, Quillmark::Jpeg::kJpegFormatBgr, &state);
    const long long pixels = static_cast<long long>(width) * height;
    if (width < 0 || height < 0 || pixels > kMaxFuzzedPixels) {
        return 0;
    }
    DecodeInFormat(data, length, Quillmark::Jpeg::kJpegFormatBgr, width, height);
    DecodeInFormat(data, length, Quillmark::Jpeg::kJpegFormatPlanar420, width, height);
    return 0;
}
