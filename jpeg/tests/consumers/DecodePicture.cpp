// A program of another project that decodes one JPEG file with the decoder: 0 when the
// picture decodes, and its size on the output.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "jpeg/JpegDecoder.h"

// Decodes the file named by the single argument in two JpegDecode calls, each with its own
// zero-filled state. The first call gets a one-byte probe and an output size of 0, and only the
// width and height it leaves are used. They size the pixel buffer for the second call, whose
// result becomes the exit code. Wrong usage exits with 2, a missing size with 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_picture <file.jpg>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int width = 0;
    int height = 0;
    std::uint8_t probe = 0;
    Quillmark::Jpeg::JpegDecoderState probeState{};
    Quillmark::Jpeg::JpegDecode(static_cast<int>(file.size()), file.data(), &probe, 0, &width, &height,
                                Quillmark::Jpeg::kJpegFormatBgr, &probeState);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "%s: no picture\n", argv[1]);
        return 1;
    }
    // Three bytes a pixel without row padding: 643 x 481 takes 927849 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    Quillmark::Jpeg::JpegDecoderState state{};
    const int result = Quillmark::Jpeg::JpegDecode(static_cast<int>(file.size()), file.data(), pixels.data(),
                                                   static_cast<int>(pixels.size()), &width, &height,
                                                   Quillmark::Jpeg::kJpegFormatBgr, &state);
    std::printf("%s: %dx%d, result %d\n", argv[1], width, height, result);
    return result;
}
