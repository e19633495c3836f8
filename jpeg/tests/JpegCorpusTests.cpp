// JpegDecode against the reference library and the scalar model on pictures made at test
// time by Debian's cjpeg, ImageMagick and ffmpeg: every sampling the decoder takes, grey,
// restart intervals, progressive frames, odd sizes and frames whose Huffman tables were
// stripped. Native only: it runs those programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <turbojpeg.h>

#include "jpeg/tests/JpegModel.h"
#include "jpeg/tests/JpegTestSupport.h"

namespace QuillmarkTest {

namespace {

namespace fs = std::filesystem;

// Cases that pair a generated picture with the options of an encoder go through parameterised
// tests: the picture is written as a PGM or PPM file, the encoder is run on it through the shell,
// and the JPEG it leaves is read back and decoded. The pixels are held against libjpeg-turbo
// within a small tolerance and against the scalar model byte for byte. The cases share one folder
// that the suite makes before its first test and removes after its last. A test makes its JPEG
// afresh, so it does not depend on another having run. The last test uses a folder of its own for
// layouts that must be refused.
enum class Tool { Cjpeg, ImageMagick, Ffmpeg };

struct CorpusCase {
    // Serves as the file stem and as the test's name, so it has to be unique within the list and
    // keep to letters, digits and underscores.
    const char* name;
    Tool tool;
    int width;
    int height;
    // Goes into the shell command unquoted, so that the shell splits it into separate arguments.
    const char* options;
    bool grey;
    bool bandedChroma; // baseline 4:2:0: the last row of each band is upsampled differently
    // Removes the Huffman tables from the copy that JpegDecode gets; the reference and the model
    // still read the file whole.
    bool stripTables;
};

std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector rather than an error, because the stream
    // iterator is at its end at once. The comparison test checks for that before it decodes.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shading, edges and grain, in colour or grey.
void WritePicture(const fs::path& path, int width, int height, bool grey)
{
    std::ofstream out(path, std::ios::binary);
    out << (grey ? "P5\n" : "P6\n") << width << " " << height << "\n255\n";
    // The fixed seed makes the noise, and so the picture, the same on every run; the
    // multiplication wraps modulo 2^32 by the rules of unsigned arithmetic.
    std::uint32_t noise = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after a few
            // steps. The remainder of 15 less 7 gives grain from -7 to 7.
            const int grain = static_cast<int>((noise >> 16) % 15) - 7;
            const bool edge = ((x / 17) + (y / 11)) % 3 == 0;
            for (int c = 0; c < (grey ? 1 : 3); ++c) {
                // The slope differs by channel: 2x + 4y, 3x + 3y and 4x + 2y, with a sharp edge
                // wherever the sum wraps at 256. The clamp is needed at both ends, as 255 + 70 + 7
                // is 332 and 0 + 0 - 7 is below zero.
                const int value = std::clamp((x * (2 + c) + y * (4 - c)) % 256 + (edge ? 70 : 0) + grain, 0, 255);
                out.put(static_cast<char>(value));
            }
        }
    }
}

fs::path MakeFile(const fs::path& folder, const CorpusCase& c)
{
    // The extension agrees with the P5 or P6 header that WritePicture gives the file.
    const fs::path source = folder / (std::string(c.name) + (c.grey ? ".pgm" : ".ppm"));
    WritePicture(source, c.width, c.height, c.grey);
    const fs::path jpeg = folder / (std::string(c.name) + ".jpg");
    std::string command;
    switch (c.tool) {
    case Tool::Cjpeg:
        command = "cjpeg " + std::string(c.options) + " -outfile '" + jpeg.string() + "' '" + source.string() + "'";
        break;
    case Tool::ImageMagick:
        // The real program, not a stand-in that may come first on the path.
        command = "/usr/bin/convert '" + source.string() + "' " + c.options + " '" + jpeg.string() + "'";
        break;
    case Tool::Ffmpeg:
        command = "ffmpeg -v error -y -i '" + source.string() + "' " + c.options + " '" + jpeg.string() + "'";
        break;
    }
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed command is recorded
    // and the path is returned all the same.
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return jpeg;
}

std::vector<std::uint8_t> ReferenceDecode(const std::vector<std::uint8_t>& file, int width, int height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    tjhandle handle = tjInitDecompress();
    // The pitch of 0 stands for rows of width * 3 bytes without padding, the layout in which the
    // test indexes both pictures.
    const int status = tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()), pixels.data(), width,
                                     0, height, TJPF_BGR, 0);
    tjDestroy(handle);
    // An empty vector marks a failed decode; the size check in the caller then fails before a
    // pixel is read.
    return status == 0 ? pixels : std::vector<std::uint8_t>{};
}

class JpegCorpus : public ::testing::TestWithParam<CorpusCase> {
protected:
    static void SetUpTestSuite()
    {
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        s_folder = fs::temp_directory_path() / ("quillmark-jpeg-decoder-corpus-" + std::to_string(::getpid()));
        fs::create_directories(s_folder);
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        // This overload reports through the error code instead of throwing, so a folder that
        // cannot be removed does not fail the suite.
        fs::remove_all(s_folder, ignored);
    }
    static fs::path s_folder;
};

fs::path JpegCorpus::s_folder;

} // namespace

TEST_P(JpegCorpus, DecodesLikeTheReferenceAndExactlyLikeTheModel)
{
    const CorpusCase& c = GetParam();
    const std::vector<std::uint8_t> original = ReadFile(MakeFile(s_folder, c));
    ASSERT_FALSE(original.empty());
    const std::vector<std::uint8_t> file = c.stripTables ? WithoutSegments(original, 0xC4) : original;
    if (c.stripTables) {
        // Without this check a file that had no DHT segment would pass without having tested the
        // standard tables.
        ASSERT_LT(file.size(), original.size()) << "no DHT to strip";
    }

    const Decoded ours = DecodeBgr(file);
    ASSERT_EQ(0, ours.result);
    ASSERT_EQ(c.width, ours.width);
    ASSERT_EQ(c.height, ours.height);

    // The reference reads the original even when the tables were stripped. The two can agree only
    // if the encoder used the standard tables, so the stripped cases must not ask for optimised
    // ones.
    const std::vector<std::uint8_t> reference = ReferenceDecode(original, c.width, c.height);
    ASSERT_EQ(ours.pixels.size(), reference.size());
    // Grey pictures have no chroma to upsample or convert, so less difference is allowed for them.
    const int tolerance = c.grey ? 1 : 3;
    int largest = 0;
    for (int y = 0; y < c.height; ++y) {
        // Rows 15, 31, 47 and so on are left out of this comparison only; the comparison with the
        // model further down covers them.
        if (c.bandedChroma && y % 16 == 15) {
            continue;
        }
        for (int i = 0; i < 3 * c.width; ++i) {
            const std::size_t at = static_cast<std::size_t>(y) * 3 * c.width + static_cast<std::size_t>(i);
            const int difference = std::abs(ours.pixels[at] - reference[at]);
            largest = std::max(largest, difference);
            ASSERT_LE(difference, tolerance) << c.name << " pixel " << i / 3 << "," << y << " byte " << i % 3;
        }
    }
    RecordProperty("largest_difference", largest);

    std::vector<std::uint8_t> model;
    int width = 0;
    int height = 0;
    // The model returns an empty string on success, so a failure prints its reason here.
    ASSERT_EQ("", ModelDecode(original, model, width, height));
    ASSERT_EQ(model.size(), ours.pixels.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(model[i], ours.pixels[i]) << c.name << " byte " << i;
    }
}

TEST_P(JpegCorpus, OneByteShortFailsWithTheSizeWritten)
{
    const CorpusCase& c = GetParam();
    const std::vector<std::uint8_t> file = ReadFile(MakeFile(s_folder, c));
    // The -1 makes the output buffer one byte smaller than the picture needs. The decode has to
    // fail, yet the caller must still learn the size to allocate.
    const Decoded decoded = DecodeBgr(file, -1);
    EXPECT_EQ(1, decoded.result);
    EXPECT_EQ(c.width, decoded.width);
    EXPECT_EQ(c.height, decoded.height);
}

TEST_P(JpegCorpus, DamagedVersionsReturnSafely)
{
    const CorpusCase& c = GetParam();
    EXPECT_TRUE(DecodeDamagedVersions(ReadFile(MakeFile(s_folder, c)), 24, 24));
}

// None of the sizes is a multiple of 8 in either direction, so the last blocks of a row and of a
// column are cut: 203 is 25 * 8 + 3 and 117 is 14 * 8 + 5. The progressive 4:2:0 cases leave
// bandedChroma false and are compared with the reference on every row. For cjpeg, a plain -restart
// number counts MCU rows and one with a B counts MCUs.
INSTANTIATE_TEST_SUITE_P(
    Tools, JpegCorpus,
    ::testing::Values(
        CorpusCase{"cjpeg_444", Tool::Cjpeg, 203, 117, "-quality 90 -sample 1x1", false, false, false},
        CorpusCase{"cjpeg_422", Tool::Cjpeg, 203, 117, "-quality 85 -sample 2x1", false, false, false},
        CorpusCase{"cjpeg_420", Tool::Cjpeg, 203, 117, "-quality 85 -sample 2x2", false, true, false},
        CorpusCase{"cjpeg_grey", Tool::Cjpeg, 203, 117, "-quality 85 -grayscale", true, false, false},
        CorpusCase{"cjpeg_420_odd", Tool::Cjpeg, 643, 481, "-quality 75 -sample 2x2", false, true, false},
        CorpusCase{"cjpeg_422_odd", Tool::Cjpeg, 643, 481, "-quality 75 -sample 2x1", false, false, false},
        CorpusCase{"cjpeg_420_restart_rows", Tool::Cjpeg, 203, 117, "-quality 85 -sample 2x2 -restart 1", false, true,
                   false},
        CorpusCase{"cjpeg_422_restart_blocks", Tool::Cjpeg, 203, 117, "-quality 85 -sample 2x1 -restart 5B", false,
                   false, false},
        CorpusCase{"cjpeg_grey_restart_blocks", Tool::Cjpeg, 97, 61, "-quality 95 -grayscale -restart 3B", true, false,
                   false},
        CorpusCase{"cjpeg_420_progressive", Tool::Cjpeg, 643, 481, "-quality 85 -sample 2x2 -progressive", false,
                   false, false},
        CorpusCase{"cjpeg_444_progressive", Tool::Cjpeg, 203, 117, "-quality 90 -sample 1x1 -progressive", false,
                   false, false},
        CorpusCase{"cjpeg_422_progressive_restart", Tool::Cjpeg, 203, 117,
                   "-quality 85 -sample 2x1 -progressive -restart 2B", false, false, false},
        CorpusCase{"cjpeg_grey_progressive", Tool::Cjpeg, 203, 117, "-quality 85 -grayscale -progressive", true, false,
                   false},
        CorpusCase{"cjpeg_420_optimised", Tool::Cjpeg, 203, 117, "-quality 95 -sample 2x2 -optimize", false, true,
                   false},
        CorpusCase{"cjpeg_422_stripped", Tool::Cjpeg, 643, 481, "-quality 85 -sample 2x1", false, false, true},
        CorpusCase{"cjpeg_420_stripped_restarts", Tool::Cjpeg, 203, 117, "-quality 85 -sample 2x2 -restart 1", false,
                   true, true},
        CorpusCase{"cjpeg_grey_stripped", Tool::Cjpeg, 97, 61, "-quality 85 -grayscale", true, false, true},
        // Below quality 24 cjpeg writes 16-bit quantisation tables unless told -baseline.
        CorpusCase{"cjpeg_420_quality5", Tool::Cjpeg, 203, 117, "-quality 5 -sample 2x2", false, true, false},
        CorpusCase{"cjpeg_444_quality15", Tool::Cjpeg, 203, 117, "-quality 15 -sample 1x1", false, false, false},
        CorpusCase{"cjpeg_grey_quality5", Tool::Cjpeg, 97, 61, "-quality 5 -grayscale", true, false, false},
        CorpusCase{"cjpeg_420_quality15_progressive", Tool::Cjpeg, 203, 117, "-quality 15 -sample 2x2 -progressive",
                   false, false, false},
        CorpusCase{"cjpeg_444_quality5_progressive", Tool::Cjpeg, 203, 117, "-quality 5 -sample 1x1 -progressive",
                   false, false, false},
        CorpusCase{"cjpeg_grey_quality15_progressive", Tool::Cjpeg, 97, 61, "-quality 15 -grayscale -progressive",
                   true, false, false},
        CorpusCase{"cjpeg_420_quality5_baseline", Tool::Cjpeg, 203, 117, "-quality 5 -baseline -sample 2x2", false,
                   true, false},
        CorpusCase{"cjpeg_444_quality15_baseline", Tool::Cjpeg, 203, 117, "-quality 15 -baseline -sample 1x1", false,
                   false, false},
        CorpusCase{"cjpeg_grey_quality5_baseline_progressive", Tool::Cjpeg, 97, 61,
                   "-quality 5 -baseline -grayscale -progressive", true, false, false},
        CorpusCase{"magick_420", Tool::ImageMagick, 643, 481, "-quality 85 -sampling-factor 2x2", false, true, false},
        CorpusCase{"magick_422", Tool::ImageMagick, 203, 117, "-quality 85 -sampling-factor 2x1", false, false, false},
        CorpusCase{"magick_444_progressive", Tool::ImageMagick, 203, 117,
                   "-quality 85 -sampling-factor 1x1 -interlace JPEG", false, false, false},
        CorpusCase{"ffmpeg_mjpeg_420", Tool::Ffmpeg, 643, 481, "-frames:v 1 -pix_fmt yuvj420p -q:v 3", false, true,
                   false},
        CorpusCase{"ffmpeg_mjpeg_420_standard_tables", Tool::Ffmpeg, 203, 117,
                   "-frames:v 1 -pix_fmt yuvj420p -q:v 3 -huffman default", false, true, false},
        CorpusCase{"ffmpeg_mjpeg_420_stripped", Tool::Ffmpeg, 203, 117,
                   "-frames:v 1 -pix_fmt yuvj420p -q:v 3 -huffman default", false, true, true}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) { return std::string(info.param.name); });

// ffmpeg doubles the vertical factors of its 4:4:4 and 4:2:2 frames (1x2 or 2x2 luma with 1x2
// chroma), a layout outside the decoder's sampling classes: refused, not shown grey.
TEST(JpegCorpusLayouts, FfmpegDoubledVerticalFactorsAreRefused)
{
    const fs::path folder = fs::temp_directory_path() / ("quillmark-jpeg-ffmpeg-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* format : {"yuvj444p", "yuvj422p"}) {
        // The options end in -pix_fmt because the command below appends the format name as its
        // value.
        const CorpusCase c{format, Tool::Ffmpeg, 64, 48, "-frames:v 1 -q:v 3 -pix_fmt", false, false, false};
        const fs::path source = folder / "source.ppm";
        WritePicture(source, c.width, c.height, false);
        const fs::path jpeg = folder / (std::string(format) + ".jpg");
        const std::string command = "ffmpeg -v error -y -i '" + source.string() + "' " + c.options + " " + format +
                                    " '" + jpeg.string() + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        const Decoded decoded = DecodeBgr(ReadFile(jpeg));
        // The refusal comes after the frame header was read, so the width is still reported.
        EXPECT_EQ(1, decoded.result) << format;
        EXPECT_EQ(64, decoded.width);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace QuillmarkTest
