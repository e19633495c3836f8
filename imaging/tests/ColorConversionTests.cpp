/*
 * Compares the colour conversions byte by byte with scalar models, mostly over all 16,777,216
 * combinations of three input bytes, which AllInputs lays out as planes. The row width decides
 * which arithmetic a pixel meets: whole groups of four go through the vector formula and the
 * remainder through tables, and the two can differ by one. Other tests cover the order of argument
 * checks, odd sizes in 4:2:0 and the bytes around the output. The code line tests store each
 * CpuDispatchIndex in turn and require the same bytes from all six.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include "imaging/CodeLine.h"
#include "imaging/ColorConversion.h"
#include "imaging/PlanePrimitives.h"
#include "imaging/tests/ColourModel.h"
#include "imaging/tests/FakeCpuid.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Fixed point with 14 fraction bits: 22970 / 16384 is about 1.402, the weight of Cr in red. Each
// subtracted constant is 128 times the weight less a rounding term just under a half, so neutral
// chroma leaves Y as it is: for cr = 128, 22970 * 128 - 2932015 = 8145, which shifts to 0. For cr
// = 255 the difference is 2925335, which shifts to 178.
Colour YcckVectorModel(int y, int cb, int cr)
{
    return {Sat8(y + ((22970 * cr - 2932015) >> 14)), Sat8(y - ((5638 * cb + 11700 * cr - 2211182) >> 14)),
            Sat8(y + ((29032 * cb - 3708561) >> 14))};
}

// Planes that hold every (first, second, third) byte triple once, laid out width pixels a row.
struct AllInputs {
    int width;
    int height;
    std::vector<std::uint8_t> first, second, third, fourth;

    // The height is rounded up so that the last row is full. For 4092 pixels a row, 4100 rows fall
    // 16 short of 2^24, so there are 4101.
    explicit AllInputs(int rowWidth) : width(rowWidth), height(((1 << 24) + rowWidth - 1) / rowWidth)
    {
        const std::size_t count = static_cast<std::size_t>(width) * height;
        first.resize(count);
        second.resize(count);
        third.resize(count);
        fourth.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Pixels past 2^24 start again from the first triple, so the spare end of the last row
            // holds ordinary inputs with known results.
            const std::size_t input = i & 0xFFFFFF;
            // The first plane changes fastest: pixel 0x010203 gets 3, 2 and 1.
            first[i] = static_cast<std::uint8_t>(input);
            second[i] = static_cast<std::uint8_t>(input >> 8);
            third[i] = static_cast<std::uint8_t>(input >> 16);
            // Neighbours differ by 7 modulo 256, so a black sample taken from the pixel beside it
            // would show.
            fourth[i] = static_cast<std::uint8_t>(i * 7);
        }
    }
};

} // namespace

TEST(ColorConversion, ArgumentChecksComeInOrder)
{
    std::uint8_t plane[16] = {};
    std::uint8_t out[64] = {};
    const std::uint8_t* planes[4] = {plane, plane, plane, plane};
    // The null is the second entry, so checking the array and its first plane alone would not find
    // it.
    const std::uint8_t* withNull[4] = {plane, nullptr, plane, plane};
    // Everything is wrong here and the pointer is reported. The calls below follow the same order:
    // pointers, then steps, then size.
    EXPECT_EQ(kStatusNullPointer, YCbCrToBgrU8(nullptr, 0, out, 0, 0, 0));
    EXPECT_EQ(kStatusNullPointer, YCbCrToBgrU8(withNull, 4, out, 12, 4, 1));
    EXPECT_EQ(kStatusNullPointer, YCbCrToRgbU8(planes, 4, nullptr, 12, 4, 1));
    // Step and size are both zero, and the step wins.
    EXPECT_EQ(kStatusBadStep, YCbCrToBgrU8(planes, 0, out, 12, 0, 0));
    EXPECT_EQ(kStatusBadStep, YCbCrToBgrU8(planes, 4, out, 0, 4, 1));
    EXPECT_EQ(kStatusBadSize, YCbCrToBgrU8(planes, 4, out, 12, 0, 1));
    EXPECT_EQ(kStatusBadSize, YCbCrToBgrU8(planes, 4, out, 12, 4, 0));
    EXPECT_EQ(kStatusNullPointer, YcckToCmykU8(withNull, 4, out, 16, 4, 1));
    EXPECT_EQ(kStatusBadStep, YcckToCmykU8(planes, 4, out, -16, 4, 1));
    EXPECT_EQ(kStatusBadSize, YcckToCmykU8(planes, 4, out, 16, 4, -1));
    // The analog conversion checks no step, and the planes only after the size.
    EXPECT_EQ(kStatusBadSize, YuvToRgbU8(withNull, 0, out, 0, 0, 1));
    EXPECT_EQ(kStatusNullPointer, YuvToRgbU8(withNull, 0, out, 0, 1, 1));
    // With both steps at 0 the two rows read the same sample and write the same pixel, which this
    // conversion accepts.
    EXPECT_EQ(kStatusOk, YuvToRgbU8(planes, 0, out, 0, 1, 2));
}

TEST(ColorConversion, EdgeCasesOfTheJfifConversion)
{
    // Converts one row of a single colour. The check inside is an EXPECT because an ASSERT returns
    // without a value, which a lambda returning a vector cannot do.
    const auto convert = [](int width, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
        const std::vector<std::uint8_t> ys(static_cast<std::size_t>(width), y);
        const std::vector<std::uint8_t> cbs(static_cast<std::size_t>(width), cb);
        const std::vector<std::uint8_t> crs(static_cast<std::size_t>(width), cr);
        const std::uint8_t* planes[3] = {ys.data(), cbs.data(), crs.data()};
        std::vector<std::uint8_t> out(3 * static_cast<std::size_t>(width));
        EXPECT_EQ(kStatusOk, YCbCrToBgrU8(planes, width, out.data(), 3 * width, width, 1));
        return out;
    };
    // Eight pixels go through the vector formula, three through the tables; the edges must agree
    // in both.
    for (int width : {8, 3}) {
        EXPECT_EQ(std::vector<std::uint8_t>(3 * static_cast<std::size_t>(width), 128), convert(width, 128, 128, 128));
        // Output is B, G, R, so element 2 is red. Full Y with full Cr goes far above 255 and must
        // stop there, as blue in the next check must stop at 0.
        EXPECT_EQ(255, convert(width, 255, 128, 255)[2]);
        EXPECT_EQ(0, convert(width, 0, 0, 128)[0]);
    }
    // The vector formula for the first four pixels of a row of seven, the tables for the rest.
    const std::vector<std::uint8_t> mixed = convert(7, 0, 253, 128);
    // Blue is 1.772 * (253 - 128) = 221.5, an exact tie: the tables round it up to 222 and the
    // vector formula gives 221. That makes this input show which of the two handled a pixel.
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(x < 4 ? 221 : 222, mixed[static_cast<std::size_t>(3 * x)]) << x;
    }
    EXPECT_EQ(222, convert(3, 0, 253, 128)[0]);
    // Element 9 is the blue of the fourth pixel, so a row of exactly four is vector work to its
    // end.
    EXPECT_EQ(221, convert(4, 0, 253, 128)[9]);
}

TEST(ColorConversion, YcckWhiteKeepsItsBlack)
{
    // Four pixels take the vector formula and one takes the tables.
    for (int width : {4, 1}) {
        const std::vector<std::uint8_t> y(static_cast<std::size_t>(width), 255), c(static_cast<std::size_t>(width), 128),
            k(static_cast<std::size_t>(width), 7);
        // Y 255 with both chroma planes at 128 is white in RGB. Inverted it becomes no cyan,
        // magenta or yellow, and the fourth plane passes through unchanged.
        const std::uint8_t* planes[4] = {y.data(), c.data(), c.data(), k.data()};
        std::vector<std::uint8_t> out(4 * static_cast<std::size_t>(width));
        ASSERT_EQ(kStatusOk, YcckToCmykU8(planes, width, out.data(), 4 * width, width, 1));
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 7}),
                      std::vector<std::uint8_t>(out.begin() + 4 * x, out.begin() + 4 * x + 4));
        }
    }
}

TEST(ColorConversion, EveryJfifInputByTheVectorFormula)
{
    // 4092 is a multiple of four but not of eight: both vector steps take part.
    const AllInputs in(4092);
    const std::uint8_t* planes[3] = {in.first.data(), in.second.data(), in.third.data()};
    std::vector<std::uint8_t> bgr(3 * in.first.size());
    std::vector<std::uint8_t> rgb(3 * in.first.size());
    ASSERT_EQ(kStatusOk, YCbCrToBgrU8(planes, in.width, bgr.data(), 3 * in.width, in.width, in.height));
    ASSERT_EQ(kStatusOk, YCbCrToRgbU8(planes, in.width, rgb.data(), 3 * in.width, in.width, in.height));
    for (std::size_t i = 0; i < in.first.size(); ++i) {
        const Colour c = VectorModel(in.first[i], in.second[i], in.third[i]);
        // One ASSERT per pixel ends the loop at the first mismatch; with over 16 million pixels, a
        // wrong formula would otherwise flood the log.
        ASSERT_TRUE(bgr[3 * i] == c.b && bgr[3 * i + 1] == c.g && bgr[3 * i + 2] == c.r)
            << "Y " << int{in.first[i]} << " Cb " << int{in.second[i]} << " Cr " << int{in.third[i]};
        // The RGB entry point must give the same three values with red and blue exchanged.
        ASSERT_TRUE(rgb[3 * i] == c.r && rgb[3 * i + 1] == c.g && rgb[3 * i + 2] == c.b) << i;
    }
}

TEST(ColorConversion, EveryJfifInputByTheTables)
{
    // A row of three never fills a group of four, so every pixel goes through the tables.
    const AllInputs in(3);
    const std::uint8_t* planes[3] = {in.first.data(), in.second.data(), in.third.data()};
    std::vector<std::uint8_t> bgr(3 * in.first.size());
    ASSERT_EQ(kStatusOk, YCbCrToBgrU8(planes, in.width, bgr.data(), 3 * in.width, in.width, in.height));
    for (std::size_t i = 0; i < in.first.size(); ++i) {
        const Colour c = TableModel(in.first[i], in.second[i], in.third[i]);
        ASSERT_TRUE(bgr[3 * i] == c.b && bgr[3 * i + 1] == c.g && bgr[3 * i + 2] == c.r)
            << "Y " << int{in.first[i]} << " Cb " << int{in.second[i]} << " Cr " << int{in.third[i]};
    }
}

TEST(ColorConversion, EveryYcckInputByBothFormulas)
{
    // Rows of 4095: 4092 pixels by the vector formula, three by the tables.
    const AllInputs in(4095);
    const std::uint8_t* planes[4] = {in.first.data(), in.second.data(), in.third.data(), in.fourth.data()};
    std::vector<std::uint8_t> cmyk(4 * in.first.size());
    ASSERT_EQ(kStatusOk, YcckToCmykU8(planes, in.width, cmyk.data(), 4 * in.width, in.width, in.height));
    for (std::size_t i = 0; i < in.first.size(); ++i) {
        // The column decides the formula: 0 to 4091 belong to the vector part, 4092 to 4094 to the
        // tables. Each triple falls in one column, apart from the few repeated in the last row.
        const bool vector = static_cast<int>(i % static_cast<std::size_t>(in.width)) < 4092;
        // YCCK has a vector formula of its own, with constants kept in this file, but shares the
        // table model with the three-channel conversion.
        const Colour c = vector ? YcckVectorModel(in.first[i], in.second[i], in.third[i])
                                : TableModel(in.first[i], in.second[i], in.third[i]);
        // The model gives RGB, and the conversion stores its complement as C, M, Y, followed by
        // the untouched fourth plane.
        ASSERT_TRUE(cmyk[4 * i] == 255 - c.r && cmyk[4 * i + 1] == 255 - c.g && cmyk[4 * i + 2] == 255 - c.b &&
                    cmyk[4 * i + 3] == in.fourth[i])
            << "Y " << int{in.first[i]} << " Cb " << int{in.second[i]} << " Cr " << int{in.third[i]};
    }
}

TEST(ColorConversion, EveryAnalogYuvInput)
{
    // 4096 rows of 4096 are exactly 2^24 pixels, so here no triple repeats.
    const AllInputs in(4096);
    const std::uint8_t* planes[3] = {in.first.data(), in.second.data(), in.third.data()};
    std::vector<std::uint8_t> rgb(3 * in.first.size());
    ASSERT_EQ(kStatusOk, YuvToRgbU8(planes, in.width, rgb.data(), 3 * in.width, in.width, in.height));
    for (std::size_t i = 0; i < in.first.size(); ++i) {
        // These four constants are each one nearer to zero than those of the 4:2:0 test below. The
        // two conversions are modelled separately, and their constants must not be merged.
        const Colour c = YuvModel(in.first[i], in.second[i], in.third[i], 16645, -3227, -4759, 9338);
        ASSERT_TRUE(rgb[3 * i] == c.r && rgb[3 * i + 1] == c.g && rgb[3 * i + 2] == c.b) << i;
    }
}

TEST(ColorConversion, Yuv420RoundTripAgainstTheModels)
{
    // The seed is fixed, so a failure comes back with the same bytes on the next run.
    std::mt19937 random(3);
    // Both sizes are odd on purpose: only the even part, 36 by 20, takes part in the conversion.
    const int width = 37;
    const int height = 21;
    std::vector<std::uint8_t> source(3 * width * height);
    for (auto& byte : source) {
        byte = static_cast<std::uint8_t>(random());
    }
    // 0xEE marks samples that were never written. The chroma planes get the full luma size, more
    // than they need, so that all three can share one step.
    std::vector<std::uint8_t> y(width * height, 0xEE), u(width * height, 0xEE), v(width * height, 0xEE);
    std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const std::int32_t steps[3] = {width, width, width};
    // kStatusOddSize is a notice here and not a refusal: the even part has been converted, as the
    // loop below checks.
    EXPECT_EQ(kStatusOddSize, RgbToYuv420U8(source.data(), 3 * width, planes, steps, width, height));
    for (int row = 0; row < height - 1; row += 2) {
        for (int column = 0; column < width - 1; column += 2) {
            Colour pixels[4];
            // i / 2 is the row and i % 2 the column inside the 2 by 2 block, so the pixels run top
            // left, top right, bottom left, bottom right.
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t* pixel =
                    &source[static_cast<std::size_t>(3 * ((row + i / 2) * width + column + i % 2))];
                pixels[i] = {pixel[0], pixel[1], pixel[2]};
            }
            const Yuv420Block expected = Yuv420BlockModel(pixels);
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(expected.y[i], y[static_cast<std::size_t>((row + i / 2) * width + column + i % 2)]);
            }
            // The division comes before the multiplication, to get the chroma row first: row 2,
            // column 4 gives 1 * 37 + 2 = 39.
            const std::size_t chroma = static_cast<std::size_t>(row / 2 * width + column / 2);
            ASSERT_EQ(expected.u, u[chroma]);
            ASSERT_EQ(expected.v, v[chroma]);
        }
    }
    // The last column and row are left as they were.
    EXPECT_EQ(0xEE, y[static_cast<std::size_t>(width - 1)]);
    EXPECT_EQ(0xEE, y[static_cast<std::size_t>((height - 1) * width)]);

    std::vector<std::uint8_t> bgr(3 * width * height, 0xEE);
    const std::uint8_t* constPlanes[3] = {y.data(), u.data(), v.data()};
    // The planes written above are the input here, so the way back is checked on what the first
    // conversion produced.
    EXPECT_EQ(kStatusOddSize, Yuv420ToBgrU8(constPlanes, steps, bgr.data(), 3 * width, width, height));
    for (int row = 0; row < height - 1; ++row) {
        for (int column = 0; column < width - 1; ++column) {
            // The four pixels of a block share one chroma sample without blending: rows 2 and 3
            // with columns 4 and 5 all read sample 39.
            const std::size_t chroma = static_cast<std::size_t>(row / 2 * width + column / 2);
            const Colour c = YuvModel(y[static_cast<std::size_t>(row * width + column)], u[chroma], v[chroma], 16646,
                                      -3228, -4760, 9339);
            const std::uint8_t* pixel = &bgr[static_cast<std::size_t>(3 * (row * width + column))];
            ASSERT_TRUE(pixel[0] == c.b && pixel[1] == c.g && pixel[2] == c.r) << row << "," << column;
        }
    }
    // The pixel in the odd column stays unwritten on the way back too.
    EXPECT_EQ(0xEE, bgr[static_cast<std::size_t>(3 * (width - 1))]);
}

TEST(ColorConversion, Yuv420OddAndTooSmallSizes)
{
    std::vector<std::uint8_t> source(3 * 5 * 4, 100);
    std::vector<std::uint8_t> y(5 * 4, 0xEE), u(8, 0xEE), v(8, 0xEE);
    std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    // A width of 5 leaves two whole pairs, so each chroma row needs just 2 samples.
    const std::int32_t steps[3] = {5, 2, 2};
    EXPECT_EQ(kStatusOddSize, RgbToYuv420U8(source.data(), 15, planes, steps, 5, 4));
    for (int row = 0; row < 4; ++row) {
        // Column 3 ends the last whole pair and is written; column 4 has no partner and keeps its
        // filler.
        EXPECT_NE(0xEE, y[static_cast<std::size_t>(row * 5 + 3)]);
        EXPECT_EQ(0xEE, y[static_cast<std::size_t>(row * 5 + 4)]);
    }
    const std::uint8_t* constPlanes[3] = {y.data(), u.data(), v.data()};
    std::vector<std::uint8_t> bgr(3 * 5 * 4, 0xEE);
    EXPECT_EQ(kStatusOddSize, Yuv420ToBgrU8(constPlanes, steps, bgr.data(), 15, 5, 4));
    // Element 9 is the blue of pixel 3, the last one converted, and element 12 that of pixel 4,
    // which is left alone.
    EXPECT_NE(0xEE, bgr[3 * 3]);
    EXPECT_EQ(0xEE, bgr[3 * 4]);
    // One column holds no pair at all, so this is an error in the size and not the odd-size
    // notice.
    EXPECT_EQ(kStatusBadSize, Yuv420ToBgrU8(constPlanes, steps, bgr.data(), 15, 1, 4));
    EXPECT_EQ(kStatusBadSize, RgbToYuv420U8(source.data(), 15, planes, steps, 0, 4));
    // The same buffers and steps with an even width give plain success, so the notice depends on
    // the size and not on the steps.
    EXPECT_EQ(kStatusOk, RgbToYuv420U8(source.data(), 15, planes, steps, 4, 4));
}

// Every Y/Cb/Cr combination at two widths (the vector body and a tail), then random rows of
// widths 1 to 70 with the destination at every alignment; one test per conversion and input so
// that each stays short under the sanitizers and Wine.
enum class CodeLineInput { EveryInputAt4092, EveryInputAt4095, RandomNarrowRows };

// One parameter of the suite: the channel order and the input to run.
struct CodeLineCase {
    bool bgr;
    CodeLineInput input;
};

// Names the case in the test's name.
void PrintTo(const CodeLineCase& c, std::ostream* out)
{
    // The enumerator's value is the index here, so the names must stay in the order of
    // CodeLineInput.
    const char* const inputs[] = {"EveryInputAt4092", "EveryInputAt4095", "RandomNarrowRows"};
    *out << (c.bgr ? "Bgr" : "Rgb") << inputs[static_cast<int>(c.input)];
}

class ColorConversionCodeLines : public ::testing::TestWithParam<CodeLineCase> {
};

TEST_P(ColorConversionCodeLines, NewerCodeLinesGiveTheBaselinesBytes)
{
    std::uint64_t features = 0;
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&features, nullptr));
    // The loop below stores every index by hand, past detection, so the processor has to be asked
    // here first.
    if ((features & kFeatureSsse3) == 0) {
        GTEST_SKIP() << "the processor has no SSSE3";
    }
    const auto convert = GetParam().bgr ? &YCbCrToBgrU8 : &YCbCrToRgbU8;
    const CodeLineInput input = GetParam().input;
    // Kept to be restored at the end. An ASSERT inside the lambda returns from the lambda only, so
    // the restore is still reached after a mismatch.
    const std::int32_t before = CpuDispatchIndex.load();
    const auto onEveryLine = [&](const std::uint8_t* const planes[3], int planeStep, int width, int height,
                                 std::size_t offset) {
        // Every code line's bytes, destination at the given offset from an aligned start.
        std::vector<std::vector<std::uint8_t>> results;
        for (std::int32_t index = 0; index < 6; ++index) {
            CpuDispatchIndex.store(index);
            std::vector<std::uint8_t> out(offset + 3 * static_cast<std::size_t>(width) * height + 16, 0xEE);
            EXPECT_EQ(kStatusOk, convert(planes, planeStep, out.data() + offset, 3 * width, width, height));
            // All six outputs are held until they are compared, about 50 MB each for the full
            // input.
            results.push_back(out);
        }
        for (std::size_t index = 1; index < results.size(); ++index) {
            ASSERT_EQ(results[0], results[index]) << "code line " << index << ", width " << width;
        }
    };
    if (input == CodeLineInput::RandomNarrowRows) {
        std::mt19937 random(21);
        for (int width = 1; width <= 70; ++width) {
            std::vector<std::uint8_t> y(static_cast<std::size_t>(width) * 3), cb(y.size()), cr(y.size());
            for (std::size_t i = 0; i < y.size(); ++i) {
                y[i] = static_cast<std::uint8_t>(random());
                cb[i] = static_cast<std::uint8_t>(random());
                cr[i] = static_cast<std::uint8_t>(random());
            }
            const std::uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
            // The offset runs through 0 to 15 as the width grows: widths 16, 17 and 31 give 0, 1
            // and 15.
            onEveryLine(planes, width, width, 3, static_cast<std::size_t>(width % 16));
        }
    } else {
        // 4092 splits into whole groups of four, while 4095 leaves three pixels over for the
        // tables.
        const int width = input == CodeLineInput::EveryInputAt4092 ? 4092 : 4095;
        const AllInputs in(width);
        const std::uint8_t* planes[3] = {in.first.data(), in.second.data(), in.third.data()};
        onEveryLine(planes, width, width, in.height, 0);
    }
    CpuDispatchIndex.store(before);
}

INSTANTIATE_TEST_SUITE_P(BothChannelOrders, ColorConversionCodeLines,
                         ::testing::Values(CodeLineCase{true, CodeLineInput::EveryInputAt4092},
                                           CodeLineCase{true, CodeLineInput::EveryInputAt4095},
                                           CodeLineCase{true, CodeLineInput::RandomNarrowRows},
                                           CodeLineCase{false, CodeLineInput::EveryInputAt4092},
                                           CodeLineCase{false, CodeLineInput::EveryInputAt4095},
                                           CodeLineCase{false, CodeLineInput::RandomNarrowRows}));

namespace {

// Every code line against the upsampling and the plain conversion, at widths 1 to 70.
void DoubledChromaOnEveryLine()
{
    const std::int32_t before = CpuDispatchIndex.load();
    std::mt19937 random(64);
    const auto randomBytes = [&](std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        return bytes;
    };
    // False doubles the chroma across only (2x1), true both across and down (2x2).
    for (const bool vertical : {false, true}) {
        for (int width = 1; width <= 70; ++width) {
            const int height = 5;
            // Rounded up, because the last column of an odd width still needs a chroma sample:
            // width 5 takes 3.
            const int half = (width + 1) / 2;
            // One border sample on each side of a row, for the neighbours that the interpolation
            // reads at the edges.
            const int chromaStep = half + 2;
            // Doubling down needs (5 + 1) / 2 = 3 rows of data and a border row above and below;
            // otherwise there is one chroma row per output row.
            const int chromaRows = vertical ? (height + 1) / 2 + 2 : height;
            const std::vector<std::uint8_t> y = randomBytes(static_cast<std::size_t>(width) * height);
            const std::vector<std::uint8_t> cb = randomBytes(static_cast<std::size_t>(chromaStep) * chromaRows);
            const std::vector<std::uint8_t> cr = randomBytes(cb.size());
            // The first data sample: after the left border, and below the top row when doubling
            // both ways.
            const std::size_t first = vertical ? static_cast<std::size_t>(chromaStep) + 1 : 1;

            std::vector<std::uint8_t> cbPlane(static_cast<std::size_t>(width) * height);
            std::vector<std::uint8_t> crPlane(cbPlane.size());
            const auto upsample = vertical ? &UpsampleH2V2U8 : &UpsampleH2V1U8;
            const int sourceRows = vertical ? (height + 1) / 2 : height;
            // The pointer is to the first data sample and the border lies around it. For width 5
            // doubled both ways the step is 5 and the start is element 6, the second sample of the
            // second row.
            ASSERT_EQ(kStatusOk, upsample(cb.data() + first, chromaStep, half, sourceRows, cbPlane.data(), width,
                                          width, height));
            ASSERT_EQ(kStatusOk, upsample(cr.data() + first, chromaStep, half, sourceRows, crPlane.data(), width,
                                          width, height));
            const std::uint8_t* planes[3] = {y.data(), cbPlane.data(), crPlane.data()};
            std::vector<std::uint8_t> expected(3 * static_cast<std::size_t>(width) * height);
            // From the second width on, the index is still 5 from the loop below. The expected
            // bytes therefore rest on the plain conversion being equal on every code line, which
            // the test above compares.
            ASSERT_EQ(kStatusOk, YCbCrToBgrU8(planes, width, expected.data(), 3 * width, width, height));

            const auto convert = vertical ? &YCbCrH2V2ToBgrU8 : &YCbCrH2V1ToBgrU8;
            for (std::int32_t index = 0; index < 6; ++index) {
                CpuDispatchIndex.store(index);
                // The 16 bytes past the image are filler, checked apart from the image, so a
                // vector store running over the last row is caught.
                std::vector<std::uint8_t> out(expected.size() + 16, 0xEE);
                ASSERT_EQ(kStatusOk, convert(y.data(), width, cb.data() + first, cr.data() + first, chromaStep,
                                             out.data(), 3 * width, width, height));
                ASSERT_EQ(expected, std::vector<std::uint8_t>(out.begin(), out.end() - 16))
                    << (vertical ? "2x2" : "2x1") << " width " << width << " code line " << index;
                ASSERT_EQ(std::vector<std::uint8_t>(16, 0xEE), std::vector<std::uint8_t>(out.end() - 16, out.end()));
            }
        }
    }
    CpuDispatchIndex.store(before);
}

} // namespace

// Chroma doubled inside the conversion gives what the upsampling primitive and the plain
// conversion give one after the other, on every code line and at every width, random samples,
// borders included: on this processor, and on one without AVX2, whose every line takes the
// 128-bit vectors.
TEST(ColorConversion, DoubledChromaGivesTheBytesOfUpsamplingThenConverting)
{
    const FakeCpuid withoutAvx2;
    for (const bool fake : {true, false}) {
        // The optional lives outside the if so that the fake stays installed for the whole call.
        // On the second pass it is empty and the real processor answers.
        std::optional<ScopedCpuid> processor;
        if (fake) {
            processor.emplace(withoutAvx2);
        }
        DoubledChromaOnEveryLine();
    }
    // One sample without borders is enough, since each call below is refused for its arguments.
    std::uint8_t sample = 0;
    std::uint8_t out[3] = {};
    // Each call has one thing wrong: a null Cb plane, a chroma step of 0, then a width of 0.
    for (const auto convert : {&YCbCrH2V1ToBgrU8, &YCbCrH2V2ToBgrU8}) {
        EXPECT_EQ(kStatusNullPointer, convert(&sample, 1, nullptr, &sample, 1, out, 3, 1, 1));
        EXPECT_EQ(kStatusBadStep, convert(&sample, 1, &sample, &sample, 0, out, 3, 1, 1));
        EXPECT_EQ(kStatusBadSize, convert(&sample, 1, &sample, &sample, 1, out, 3, 0, 1));
    }
}

} // namespace QuillmarkTest

