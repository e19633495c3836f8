// Decodes the same frames with JpegDecode and with libjpeg-turbo, through its TurboJPEG API and
// through its libjpeg API (to BGR, one thread, the accurate integer transform and the default
// upsampling), side by side, and prints the milliseconds per frame of each and the ratios. The
// frames are made here with the reference library's encoder: 1920x1080 and 3840x2160, 4:2:2
// and 4:2:0, quality 85, with and without restart intervals, and progressive 1920x1080 frames.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "imaging/CodeLine.h"
#include "jpeg/JpegDecoder.h"

namespace {

struct FrameCase {
    int width;
    int height;
    int horizontalFactor;
    int verticalFactor;
    int restartRows;
    bool progressive;
};

// Something like a camera picture of a page: smooth shading, fine print-like texture in
// places, hard edges and a little sensor noise.
std::vector<std::uint8_t> CameraLikePicture(int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t noise = 2463534242u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            double base = 170 + 60 * std::sin(3.1 * u + 1.7 * v) * std::cos(2.3 * v);
            const bool text = ((x / 40) % 5 != 0) && ((y / 24) % 3 == 1) && (u > 0.15 && u < 0.85);
            if (text && ((x * 7 + y * 3) % 11 < 4)) {
                base -= 120;
            }
            const int grain = static_cast<int>(noise % 9) - 4;
            const int r = static_cast<int>(base) + grain + static_cast<int>(30 * u);
            const int g = static_cast<int>(base * 0.95) + grain;
            const int b = static_cast<int>(base * 0.85) + grain + static_cast<int>(25 * v);
            std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
            pixel[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            pixel[2] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
        }
    }
    return rgb;
}

std::vector<std::uint8_t> Encode(const FrameCase& c, const std::vector<std::uint8_t>& rgb)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(c.width);
    info.image_height = static_cast<JDIMENSION>(c.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    info.comp_info[0].h_samp_factor = c.horizontalFactor;
    info.comp_info[0].v_samp_factor = c.verticalFactor;
    info.restart_in_rows = c.restartRows;
    if (c.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(info.next_scanline) * c.width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return file;
}

// Milliseconds per frame of one timed round: the frame decoded repeatedly for about 0.2 s of
// the process's processor time, which other programs on a busy machine do not add to.
template <class Decode>
double TimedRound(Decode& decode)
{
    int frames = 0;
    const std::clock_t start = std::clock();
    double elapsed = 0;
    do {
        decode();
        ++frames;
        elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    } while (elapsed < 0.2);
    return 1000.0 * elapsed / frames;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of rounds that alternate between the decoders, so that all see the same state
// of the machine.
template <class First, class Second, class Third>
std::array<double, 3> SideBySide(First first, Second second, Third third)
{
    first();
    second();
    third();
    std::array<std::vector<double>, 3> rounds;
    for (int round = 0; round < 9; ++round) {
        rounds[0].push_back(TimedRound(first));
        rounds[1].push_back(TimedRound(second));
        rounds[2].push_back(TimedRound(third));
    }
    return {Median(rounds[0]), Median(rounds[1]), Median(rounds[2])};
}

// The reference's libjpeg API as a program that decodes frame after frame would use it: one
// decompressor for every frame, whole rows to BGR. Errors end the process.
class LibjpegDecoder {
public:
    LibjpegDecoder()
    {
        m_info.err = jpeg_std_error(&m_errors);
        jpeg_create_decompress(&m_info);
    }

    ~LibjpegDecoder()
    {
        jpeg_destroy_decompress(&m_info);
    }

    LibjpegDecoder(const LibjpegDecoder&) = delete;
    LibjpegDecoder& operator=(const LibjpegDecoder&) = delete;

    void Decode(const std::vector<std::uint8_t>& file, std::uint8_t* out, int width)
    {
        jpeg_mem_src(&m_info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&m_info, TRUE);
        m_info.out_color_space = JCS_EXT_BGR;
        m_info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&m_info);
        const std::size_t stride = static_cast<std::size_t>(width) * 3;
        while (m_info.output_scanline < m_info.output_height) {
            JSAMPROW rows[16];
            const JDIMENSION first = m_info.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, m_info.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = out + (first + i) * stride;
            }
            jpeg_read_scanlines(&m_info, rows, count);
        }
        jpeg_finish_decompress(&m_info);
    }

private:
    jpeg_decompress_struct m_info{};
    jpeg_error_mgr m_errors{};
};

} // namespace

int main()
{
    const FrameCase cases[] = {
        {1920, 1080, 2, 1, 0, false}, {1920, 1080, 2, 1, 1, false}, {1920, 1080, 2, 2, 0, false},
        {1920, 1080, 2, 2, 1, false}, {3840, 2160, 2, 1, 0, false}, {3840, 2160, 2, 1, 1, false},
        {3840, 2160, 2, 2, 0, false}, {3840, 2160, 2, 2, 1, false}, {1920, 1080, 2, 1, 0, true},
        {1920, 1080, 2, 2, 0, true},
    };
    tjhandle turbo = tjInitDecompress();
    if (turbo == nullptr) {
        std::fprintf(stderr, "cannot start the reference decoder\n");
        return 1;
    }
    LibjpegDecoder libjpeg;
    std::printf("%-4s %-10s %-6s %-11s %8s %12s %12s %6s %12s %6s\n", "line", "frame", "chroma", "scans", "bytes",
                "JpegDecode", "TurboJPEG", "ratio", "libjpeg API", "ratio");
    int status = 0;
    int pictureWidth = 0;
    std::vector<std::uint8_t> picture;
    // The code line that the decoder's processor check picks (the baseline's where it cannot
    // read the processor's description, as here), then the newest that the processor has.
    for (const bool newest : {false, true}) {
        if (newest) {
            Quillmark::Imaging::DetectCodeLine();
        }
        for (const FrameCase& c : cases) {
            if (c.width != pictureWidth) {
                picture = CameraLikePicture(c.width, c.height);
                pictureWidth = c.width;
            }
            const std::vector<std::uint8_t> file = Encode(c, picture);
            const int outSize = c.width * c.height * 3;
            std::vector<std::uint8_t> ours(static_cast<std::size_t>(outSize));
            std::vector<std::uint8_t> theirs(static_cast<std::size_t>(outSize));
            const auto decodeOurs = [&]() {
                Quillmark::Jpeg::JpegDecoderState state{};
                int width = 0;
                int height = 0;
                if (Quillmark::Jpeg::JpegDecode(static_cast<int>(file.size()), file.data(), ours.data(), outSize,
                                                &width, &height, Quillmark::Jpeg::kJpegFormatBgr, &state) != 0) {
                    status = 1;
                }
            };
            const auto decodeTheirs = [&]() {
                if (tjDecompress2(turbo, file.data(), static_cast<unsigned long>(file.size()), theirs.data(), c.width,
                                  0, c.height, TJPF_BGR, 0) != 0) {
                    status = 1;
                }
            };
            const auto decodeLibjpeg = [&]() { libjpeg.Decode(file, theirs.data(), c.width); };
            const auto [oursMs, turboMs, libjpegMs] = SideBySide(decodeOurs, decodeTheirs, decodeLibjpeg);
            const std::string frame = std::to_string(c.width) + "x" + std::to_string(c.height);
            const char* scans = c.progressive ? "progressive" : (c.restartRows != 0 ? "restarts" : "baseline");
            std::printf("%-4d %-10s %-6s %-11s %8zu %9.3f ms %9.3f ms %6.2f %9.3f ms %6.2f\n",
                        static_cast<int>(Quillmark::Imaging::CpuDispatchIndex.load()), frame.c_str(),
                        c.verticalFactor == 2 ? "4:2:0" : "4:2:2", scans, file.size(), oursMs, turboMs,
                        oursMs / turboMs, libjpegMs, oursMs / libjpegMs);
            std::fflush(stdout);
        }
    }
    tjDestroy(turbo);
    if (status != 0) {
        std::fprintf(stderr, "a decoder failed\n");
    }
    return status;
}
