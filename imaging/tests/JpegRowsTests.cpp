/*
 * Checks the colour-conversion, upsampling and 8 x 8 block routines against the scalar formulas of
 * JpegRowsModel. JpegRowRoutines pairs each routine with a model that takes the same argument
 * array, and the first two tests hand that list to the shared sweep helpers. The next two pin
 * hand-computed results, which do not depend on the model being right. The final test compares
 * both colour conversions with the model over a dense walk through the 24-bit input space.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/JpegRows.h"
#include "imaging/PlanePrimitives.h"
#include "imaging/tests/JpegRowsModel.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

using ColourRow = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                           std::uint8_t*, std::uint8_t*, std::int32_t);

// Arguments: Y, the first output plane, Cb, Cr, the second and third output planes.
RowRoutine Colour(std::string name, ColourRow routine, bool invert)
{
    // The argument array puts the first output plane at index 1, between Y and Cb, so both lambdas
    // reorder it to the routine's Y, Cb, Cr, then outputs. The two index lists must stay
    // identical, or routine and model would work on different planes.
    return {std::move(name),
            {Elements(1), Elements(1), Elements(1), Elements(1), Elements(1), Elements(1)},
            {[routine](std::uint8_t* const* a, int n) { routine(a[0], a[2], a[3], a[1], a[4], a[5], n); }},
            [invert](std::uint8_t* const* a, int n) {
                JpegRowsModel::ColourRow(a[0], a[2], a[3], a[1], a[4], a[5], n, invert);
            },
            {}};
}

// The block widening's source rows, 8 + length / 2 bytes apart, walked downward for even lengths
// and upward (a negative step from the last row in memory) for odd ones.
std::ptrdiff_t WideningStep(int length)
{
    // Block rows are 8 bytes wide, so the step never goes below 8 and rows cannot overlap. Integer
    // division gives an even length and the odd one after it the same step: 6 and 7 both give 11,
    // one walked downward and the other upward.
    return 8 + length / 2;
}

// One plane of a run of 24-bit numbers: the number for pixel i is first + i * stride, and channel
// picks its byte, 0 being the lowest. With first 0 and stride 7, pixel 37 is 259 = 0x103, so
// channels 0, 1 and 2 give 3, 1 and 0.
std::vector<std::uint8_t> Triples(std::uint32_t first, std::uint32_t count, std::uint32_t stride, int channel)
{
    std::vector<std::uint8_t> plane(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        plane[i] = static_cast<std::uint8_t>(((first + i * stride) >> (8 * channel)) & 0xFF);
    }
    return plane;
}

} // namespace

std::vector<RowRoutine> JpegRowRoutines()
{
    return {
        Colour("YCbCrToRgbRowPlanarU8", &YCbCrToRgbRowPlanarU8, false),
        Colour("YCbCrToCmyRowPlanarU8", &YCbCrToCmyRowPlanarU8, true),
        {"UpsampleRowH2V1U8",
         {Elements(1), Elements(1, 2)},
         {[](std::uint8_t* const* a, int n) { UpsampleRowH2V1U8(a[0], n, a[1]); }},
         [](std::uint8_t* const* a, int n) { JpegRowsModel::Upsample(a[0], n, a[1]); },
         {}},
        {"MultiplyBlock8x8S16InPlace",
         {Fixed(128), Fixed(128)},
         {[](std::uint8_t* const* a, int) { MultiplyBlock8x8S16InPlace(As<std::int16_t>(a[0]), As<const std::int16_t>(a[1])); }},
         [](std::uint8_t* const* a, int) {
             // Works in place like the routine: each product depends only on element i of both
             // blocks, so overwriting a[0] while going along is harmless.
             for (std::size_t i = 0; i < 64; ++i) {
                 Write(a[0], i, JpegRowsModel::Product(Read<std::int16_t>(a[0], i), Read<std::int16_t>(a[1], i)));
             }
         },
         {64}},
        {"AddConstantBlock8x8U8S16",
         {{[](int length) { return static_cast<std::size_t>(7 * WideningStep(length) + 8); }, {}, 1}, Fixed(128),
          Fixed(4)},
         {[](std::uint8_t* const* a, int length) {
             // The buffer holds 7 * step + 8 bytes, since no gap follows the last row. Walking
             // upward has to start at 7 * step to stay inside it: length 3 gives step 9, a start
             // at byte 63 and an end at byte 71.
             const std::ptrdiff_t step = WideningStep(length);
             const bool upward = length % 2 == 1;
             AddConstantBlock8x8U8S16(a[0] + (upward ? 7 * step : 0), static_cast<std::int32_t>(upward ? -step : step),
                                      As<std::int16_t>(a[1]), Read<std::int32_t>(a[2]));
         }},
         [](std::uint8_t* const* a, int length) {
             const std::ptrdiff_t step = WideningStep(length);
             const bool upward = length % 2 == 1;
             for (std::ptrdiff_t r = 0; r < 8; ++r) {
                 // Indexes from the start of the buffer instead of using a negative step, yet
                 // visits the same rows: for odd lengths r = 0 is the last row in memory.
                 const std::uint8_t* row = a[0] + (upward ? (7 - r) * step : r * step);
                 for (std::size_t c = 0; c < 8; ++c) {
                     Write(a[1], 8 * static_cast<std::size_t>(r) + c,
                           JpegRowsModel::Shifted(row[c], Read<std::int32_t>(a[2])));
                 }
             }
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
}

TEST(JpegRows, EveryRoutineMatchesTheFormulasAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(JpegRowRoutines());
}

TEST(JpegRows, NothingIsReadOrWrittenPastTheRowsOrBlocks)
{
    ExpectEveryRoutineStaysInsideItsArguments(JpegRowRoutines());
}

TEST(JpegRows, ColourRowExamples)
{
    struct Case {
        std::uint8_t y, cb, cr;
        std::uint8_t r, g, b;
    };
    // Second case: R is (22970 * 255 - 2932015) >> 14 = 178, the green term is 91 and 0 - 91
    // clamps to 0, and the blue term is 7535 >> 14 = 0.
    const Case cases[] = {
        {128, 128, 128, 128, 128, 128}, {0, 128, 255, 178, 0, 0}, {255, 0, 0, 76, 255, 28}, {0, 255, 128, 0, 0, 225}};
    for (const Case& c : cases) {
        // Four equal pixels, because a shorter row would have nothing converted.
        std::uint8_t y[4] = {c.y, c.y, c.y, c.y};
        std::uint8_t cb[4] = {c.cb, c.cb, c.cb, c.cb};
        std::uint8_t cr[4] = {c.cr, c.cr, c.cr, c.cr};
        std::uint8_t r[4], g[4], b[4];
        YCbCrToRgbRowPlanarU8(y, cb, cr, r, g, b, 4);
        EXPECT_EQ(c.r, r[3]);
        EXPECT_EQ(c.g, g[3]);
        EXPECT_EQ(c.b, b[3]);
        YCbCrToCmyRowPlanarU8(y, cb, cr, r, g, b, 4);
        EXPECT_EQ(255 - c.r, r[0]);
        EXPECT_EQ(255 - c.g, g[0]);
        EXPECT_EQ(255 - c.b, b[0]);
    }
    // Only whole groups of four pixels: 13 converts 12, 7 converts 4, 3 none.
    for (const auto& [count, converted] : {std::pair{13, 12}, std::pair{7, 4}, std::pair{3, 0}}) {
        // Samples of 128 convert to 128, while the outputs start at 9, so a 9 left behind marks a
        // pixel the call did not write.
        std::vector<std::uint8_t> planes(13, 128);
        std::vector<std::uint8_t> r(13, 9), g(13, 9), b(13, 9);
        YCbCrToRgbRowPlanarU8(planes.data(), planes.data(), planes.data(), r.data(), g.data(), b.data(), count);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(i < converted ? 128 : 9, r[i]) << count << " at " << i;
            EXPECT_EQ(i < converted ? 128 : 9, b[i]) << count << " at " << i;
        }
    }
}

TEST(JpegRows, UpsamplingAndBlockExamples)
{
    const auto upsample = [](std::vector<std::uint8_t> s) {
        std::vector<std::uint8_t> d(2 * s.size());
        UpsampleRowH2V1U8(s.data(), static_cast<std::int32_t>(s.size()), d.data());
        return std::vector<int>(d.begin(), d.end());
    };
    // The inner values are (3 * 0 + 255 + 2) >> 2 = 64 and (3 * 255 + 0 + 1) >> 2 = 191; the ends
    // are plain copies.
    EXPECT_EQ((std::vector<int>{0, 64, 191, 255}), upsample({0, 255}));
    EXPECT_EQ((std::vector<int>{10, 13, 17, 23, 27, 30}), upsample({10, 20, 30}));
    EXPECT_EQ((std::vector<int>{0, 64, 191, 191, 64, 0}), upsample({0, 255, 0}));

    std::int16_t block[64];
    std::int16_t table[64];
    for (int i = 0; i < 64; ++i) {
        block[i] = 1;
        table[i] = 1;
    }
    // Each row is a factor, a factor and the low 16 bits of their product as a signed value: 300 *
    // 300 = 90000, less 65536, is 24464.
    const std::int16_t products[4][3] = {{300, 300, 24464}, {1000, 100, -31072}, {-300, 300, -24464}, {-2, 3, -6}};
    for (int k = 0; k < 4; ++k) {
        // Indices 0, 17, 34 and 51 fall in different rows and columns of the block; the other
        // elements stay 1 * 1.
        block[17 * k] = products[k][0];
        table[17 * k] = products[k][1];
    }
    MultiplyBlock8x8S16InPlace(block, table);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(products[k][2], block[17 * k]);
    }
    EXPECT_EQ(1, block[63]);

    std::uint8_t source[64] = {};
    source[0] = 0;
    source[1] = 255;
    std::int16_t widened[64];
    AddConstantBlock8x8U8S16(source, 8, widened, -128);
    EXPECT_EQ(-128, widened[0]);
    EXPECT_EQ(127, widened[1]);
    // Bits above the low 16 change nothing; 255 + 32767 wraps.
    AddConstantBlock8x8U8S16(source, 8, widened, 0x12340000 + 32767);
    EXPECT_EQ(32767, widened[0]);
    // 255 + 32767 = 33022, which is -32514 after subtracting 65536.
    EXPECT_EQ(-32514, widened[1]);
    // A negative step walks the rows upward: row r of the block is the row r steps above.
    std::uint8_t rows[64];
    for (int i = 0; i < 64; ++i) {
        rows[i] = static_cast<std::uint8_t>(i);
    }
    // Starts at the last row, so output row 0 begins with 56 and output row 7 ends with source
    // byte 7.
    AddConstantBlock8x8U8S16(rows + 56, -8, widened, 0);
    EXPECT_EQ(56, widened[0]);
    EXPECT_EQ(7, widened[63]);
}

// Every (Y, Cb, Cr) triple against the formulas, in one row of 2^24 pixels; QUILLMARK_LONG_SWEEPS
// unset, a stride of 7 through them (2.4 million triples, all of every plane's values).
TEST(JpegRows, ColourRowsMatchTheFormulasForEveryTriple)
{
    // Only the variable's presence counts, so setting it to 0 also selects the full sweep.
    const bool whole = std::getenv("QUILLMARK_LONG_SWEEPS") != nullptr;
    const std::uint32_t stride = whole ? 1 : 7;
    // Rounded down to a multiple of four so that no tail is left unconverted: stride 7 gives
    // 2396744 pixels, the last numbered 16777201, still below 2^24.
    const std::uint32_t count = (1u << 24) / stride / 4 * 4;
    const auto y = Triples(0, count, stride, 0);
    const auto cb = Triples(0, count, stride, 1);
    const auto cr = Triples(0, count, stride, 2);
    for (bool invert : {false, true}) {
        std::vector<std::uint8_t> actual[3] = {std::vector<std::uint8_t>(count), std::vector<std::uint8_t>(count),
                                               std::vector<std::uint8_t>(count)};
        std::vector<std::uint8_t> expected[3] = {actual[0], actual[1], actual[2]};
        (invert ? YCbCrToCmyRowPlanarU8 : YCbCrToRgbRowPlanarU8)(y.data(), cb.data(), cr.data(), actual[0].data(),
                                                                  actual[1].data(), actual[2].data(),
                                                                  static_cast<std::int32_t>(count));
        JpegRowsModel::ColourRow(y.data(), cb.data(), cr.data(), expected[0].data(), expected[1].data(),
                                 expected[2].data(), static_cast<int>(count), invert);
        for (int k = 0; k < 3; ++k) {
            // Comparing whole planes inside EXPECT_TRUE keeps a failure message to the plane and
            // the variant, without pixel values.
            EXPECT_TRUE(actual[k] == expected[k]) << "plane " << k << (invert ? " inverted" : "");
        }
    }
}

} // namespace QuillmarkTest
