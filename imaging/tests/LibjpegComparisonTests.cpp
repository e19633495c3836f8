// The entropy decoders against the reference library: files written by Debian's cjpeg,
// decoded to quantised coefficients by jpeg_read_coefficients and by the library's
// primitives, compared block for block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>

#include "imaging/tests/ScanDecoder.h"

namespace QuillmarkTest {

namespace {

namespace fs = std::filesystem;

// name serves as the file stem in the shared folder and as the gtest parameter name, so it must be
// unique and hold only letters, digits and underscores. options goes into a shell command as it
// stands and is also searched for -grayscale.
struct CorpusCase {
    const char* name;
    int width;
    int height;
    const char* options;
};

// Smooth gradients, hard edges and noise, so that every quality gives small and large
// coefficients and long and short runs.
std::vector<std::uint8_t> TestPicture(int width, int height, int channels)
{
    // The cast comes first so that the whole product is computed in std::size_t, not int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, and the seed is fixed, so a given size yields
            // the same picture on every run. The state advances for each pixel, also in the left
            // half, where the grain is not added.
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) % 41) - 20;
            const bool edge = ((x / 13) + (y / 9)) % 3 == 0;
            for (int c = 0; c < channels; ++c) {
                // Before clamping the sum can run from -20 to 365. At x = 100, y = 50, c = 0 in a
                // 203-wide picture: 550 % 256 = 38, the edge term adds 90 (7 + 5 = 12 divides by
                // 3), and no grain applies, giving 128.
                int value = (x * (3 + c) + y * (5 - c)) % 256 + (edge ? 90 : 0) + (x > width / 2 ? grain : 0);
                value = value < 0 ? 0 : (value > 255 ? 255 : value);
                pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return pixels;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector rather than an error; the test checks for
    // that before decoding.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The channel count follows from the options, so a greyscale case starts from a one-channel PGM
// and the others from a three-channel PPM.
fs::path MakeJpeg(const fs::path& folder, const CorpusCase& c)
{
    const bool grey = std::string(c.options).find("-grayscale") != std::string::npos;
    const int channels = grey ? 1 : 3;
    const fs::path source = folder / (std::string(c.name) + (grey ? ".pgm" : ".ppm"));
    {
        // The inner scope closes the stream, which flushes the picture to disk before cjpeg opens
        // it.
        std::ofstream out(source, std::ios::binary);
        out << (grey ? "P5\n" : "P6\n") << c.width << " " << c.height << "\n255\n";
        const std::vector<std::uint8_t> pixels = TestPicture(c.width, c.height, channels);
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    }
    const fs::path jpeg = folder / (std::string(c.name) + ".jpg");
    const std::string command =
        "cjpeg " + std::string(c.options) + " -outfile '" + jpeg.string() + "' '" + source.string() + "'";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; the path is returned even when the command fails.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return jpeg;
}

// Keep the object where it was built, since info.err points at its own errors member. The file
// bytes are not copied by jpeg_mem_src, so the vector must outlive the decoder.
struct ReferenceDecoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};

    explicit ReferenceDecoder(const std::vector<std::uint8_t>& file)
    {
        // The error manager has to be in place before jpeg_create_decompress, which may already
        // report through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
    }
    ~ReferenceDecoder()
    {
        // This also releases the coefficient arrays, so they are valid only while the decoder
        // lives.
        jpeg_destroy_decompress(&info);
    }
};

class LibjpegComparison : public ::testing::TestWithParam<CorpusCase> {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        s_folder = fs::temp_directory_path() / ("quillmark-jpeg-corpus-" + std::to_string(::getpid()));
        fs::create_directories(s_folder);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed clean-up from throwing.
        fs::remove_all(s_folder, ignored);
    }
    static fs::path s_folder;
};

fs::path LibjpegComparison::s_folder;

} // namespace

TEST_P(LibjpegComparison, CoefficientsMatchBlockForBlock)
{
    const CorpusCase& c = GetParam();
    const std::vector<std::uint8_t> file = ReadFile(MakeJpeg(s_folder, c));
    ASSERT_FALSE(file.empty());

    CoefficientImage ours;
    ASSERT_EQ("", DecodeCoefficients(file, ours));

    ReferenceDecoder reference(file);
    // Reads all scans, progressive ones included, and stops before dequantisation and the inverse
    // transform.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&reference.info);
    ASSERT_NE(nullptr, arrays);
    // Guards the indexing of ours.planes in the loop below.
    ASSERT_EQ(reference.info.num_components, static_cast<int>(ours.planes.size()));
    EXPECT_EQ(c.width, ours.width);
    EXPECT_EQ(c.height, ours.height);
    long blocks = 0;
    for (int ci = 0; ci < reference.info.num_components; ++ci) {
        const jpeg_component_info& component = reference.info.comp_info[ci];
        CoefficientPlane& plane = ours.planes[static_cast<std::size_t>(ci)];
        // These counts leave out the blocks that only pad the last MCUs. For 203 x 117 with 2x2
        // sampling, luma has 26 x 15 blocks, though 8 MCU rows code 16 block rows, and each chroma
        // plane has 13 x 8.
        ASSERT_EQ(static_cast<int>(component.width_in_blocks), plane.blocksWide);
        ASSERT_EQ(static_cast<int>(component.height_in_blocks), plane.blocksHigh);
        for (int row = 0; row < plane.blocksHigh; ++row) {
            // Asks for one block row, read-only (FALSE), so the wanted row is rows[0] whatever its
            // number in the plane.
            JBLOCKARRAY rows = (*reference.info.mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(&reference.info), arrays[ci], static_cast<JDIMENSION>(row), 1, FALSE);
            for (int column = 0; column < plane.blocksWide; ++column) {
                const std::int16_t* block = plane.Block(row, column);
                for (int k = 0; k < 64; ++k) {
                    // libjpeg keeps a block in natural row-by-row order, not zigzag, so Block must
                    // present its coefficients the same way.
                    ASSERT_EQ(rows[0][column][k], block[k])
                        << c.name << " component " << ci << " block " << row << "," << column << " coefficient " << k;
                }
                ++blocks;
            }
        }
    }
    jpeg_finish_decompress(&reference.info);
    // Without this, planes with no blocks would pass with nothing compared.
    EXPECT_GT(blocks, 0);
}

// 203 x 117 is no multiple of 8, so the right and bottom blocks are partly filled. A plain
// -restart number counts MCU rows and a B suffix counts MCUs: 1B on 64 x 40 at 1x1 puts a restart
// between all 40 MCUs.
INSTANTIATE_TEST_SUITE_P(
    CjpegCorpus, LibjpegComparison,
    ::testing::Values(CorpusCase{"q50_420", 203, 117, "-quality 50 -sample 2x2"},
                      CorpusCase{"q75_420", 203, 117, "-quality 75 -sample 2x2"},
                      CorpusCase{"q95_420", 203, 117, "-quality 95 -sample 2x2"},
                      CorpusCase{"q75_422", 203, 117, "-quality 75 -sample 2x1"},
                      CorpusCase{"q95_444", 203, 117, "-quality 95 -sample 1x1"},
                      CorpusCase{"q50_grey", 203, 117, "-quality 50 -grayscale"},
                      CorpusCase{"q95_grey", 97, 61, "-quality 95 -grayscale"},
                      CorpusCase{"q75_420_restart_rows", 203, 117, "-quality 75 -sample 2x2 -restart 1"},
                      CorpusCase{"q75_422_restart_blocks", 203, 117, "-quality 75 -sample 2x1 -restart 7B"},
                      CorpusCase{"q95_444_restart_every_mcu", 64, 40, "-quality 95 -sample 1x1 -restart 1B"},
                      CorpusCase{"q95_420_optimised", 203, 117, "-quality 95 -sample 2x2 -optimize"},
                      CorpusCase{"q50_grey_optimised_restart", 203, 117, "-quality 50 -grayscale -optimize -restart 2B"},
                      CorpusCase{"q75_420_progressive", 203, 117, "-quality 75 -sample 2x2 -progressive"},
                      CorpusCase{"q95_444_progressive", 203, 117, "-quality 95 -sample 1x1 -progressive"},
                      CorpusCase{"q50_grey_progressive", 203, 117, "-quality 50 -grayscale -progressive"},
                      CorpusCase{"q75_422_progressive_restart", 203, 117, "-quality 75 -sample 2x1 -progressive -restart 3B"},
                      CorpusCase{"q95_420_large", 640, 480, "-quality 95 -sample 2x2"},
                      CorpusCase{"q95_420_large_progressive", 640, 480, "-quality 95 -sample 2x2 -progressive -optimize"}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) { return std::string(info.param.name); });

} // namespace QuillmarkTest
