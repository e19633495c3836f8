/*
 * Compares the plane primitives with scalar formulas written out in the tests: doubling of
 * subsampled planes, interleaving, copying, narrowing to 8 bits and mirroring. The random input
 * comes from generators with fixed seeds, so a failure repeats on the next run. Gaps after a row's
 * pixels hold 0xEE or are compared with a copy of the picture, which makes a write past the row
 * visible. Calls with several bad arguments at once pin down which check a primitive makes first.
 * The streaming test fakes CPUID for its whole body, because the cache size decides the path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/PlanePrimitives.h"
#include "imaging/tests/FakeCpuid.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Takes one 32-bit draw per byte and keeps its low 8 bits. The generator moves on by count draws,
// so changing one size also changes the data of later calls with the same generator.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A plane of subsampled rows with a one-sample border all round, as the decoder keeps it.
struct BorderedPlane {
    // Width and height count the samples without the border, while step is the full row length
    // with a border sample at either end.
    int width;
    int height;
    int step;
    std::vector<std::uint8_t> bytes;

    BorderedPlane(std::mt19937& random, int w, int h) : width(w), height(h), step(w + 2)
    {
        // The two extra rows are the border above and below. The fill waits for the body because
        // it needs step.
        bytes = RandomBytes(random, static_cast<std::size_t>(step) * (h + 2));
    }
    // Sample (x, y) of the data, x and y from -1 to the size.
    int At(int x, int y) const
    {
        // The border shifts both coordinates by one: At(-1, -1) is byte 0, and At(width, height)
        // is the last byte of the buffer.
        return bytes[static_cast<std::size_t>((y + 1) * step + x + 1)];
    }
    const std::uint8_t* First() const
    {
        // Skips the border row and the left border sample. A primitive given this pointer can step
        // back one sample or one row and still be inside the buffer, which the filters need at the
        // edges.
        return bytes.data() + step + 1;
    }
};

} // namespace

// The expected order is source pointer, source step, source size, then the same three for the
// destination. Moving a check inside a primitive changes the status of a call that is wrong in
// more than one way.
TEST(PlanePrimitives, UpsamplingChecksComeInOrder)
{
    std::uint8_t source[4] = {};
    std::uint8_t destination[8] = {};
    // Both functions have the same signature, so a braced list of their addresses has one type and
    // the same calls serve both.
    for (auto upsample : {&UpsampleH2V1U8, &UpsampleH2V2U8}) {
        EXPECT_EQ(kStatusNullPointer, upsample(nullptr, 0, 0, 0, nullptr, 0, 0, 0));
        // The size is 0 x 0 here too, so this shows that the step is looked at before the size.
        EXPECT_EQ(kStatusBadStep, upsample(source, 0, 0, 0, nullptr, 0, 0, 0));
        EXPECT_EQ(kStatusBadSize, upsample(source, 4, 0, 1, nullptr, 0, 0, 0));
        EXPECT_EQ(kStatusBadSize, upsample(source, 4, 1, 0, nullptr, 0, 0, 0));
        // With a sound source the destination comes under scrutiny; its step and size are still 0,
        // yet the null pointer is reported.
        EXPECT_EQ(kStatusNullPointer, upsample(source, 4, 1, 1, nullptr, 0, 0, 0));
        EXPECT_EQ(kStatusBadStep, upsample(source, 4, 1, 1, destination, -1, 0, 0));
        EXPECT_EQ(kStatusBadSize, upsample(source, 4, 1, 1, destination, 8, 2, 0));
    }
}

TEST(PlanePrimitives, HorizontalDoublingOfKnownRows)
{
    const std::uint8_t ramp[4] = {0, 0, 4, 4}; // the sample before, the row 0 4, the sample after
    std::uint8_t out[4] = {};
    // The pointer starts at the second byte, so the two samples are 0 and 4 with a neighbour at
    // either side. The outputs are (0 + 0 + 1) >> 2 = 0, (0 + 4 + 2) >> 2 = 1, (0 + 12 + 1) >> 2 =
    // 3 and (12 + 4 + 2) >> 2 = 4.
    ASSERT_EQ(kStatusOk, UpsampleH2V1U8(ramp + 1, 4, 2, 1, out, 4, 4, 1));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 3, 4}), std::vector<std::uint8_t>(out, out + 4));

    // The weights add up to 4 in one direction and 16 in two, and the rounding constants are
    // smaller than that, so a flat plane must come back unchanged. At 255 the two-way sum reaches
    // 16 * 255 + 8 = 4088, which needs intermediates wider than 8 bits.
    for (std::uint8_t value : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{77}, std::uint8_t{254}, std::uint8_t{255}}) {
        // 40 bytes are 38 samples and two border samples; 38 samples double to 76.
        std::vector<std::uint8_t> row(40, value);
        std::vector<std::uint8_t> doubled(76, 0);
        ASSERT_EQ(kStatusOk, UpsampleH2V1U8(row.data() + 1, 40, 38, 1, doubled.data(), 76, 76, 1));
        EXPECT_EQ(std::vector<std::uint8_t>(76, value), doubled);
        std::vector<std::uint8_t> plane(40 * 12, value);
        std::vector<std::uint8_t> both(76 * 20, 0);
        // Offset 41 passes one border row of 40 and one border sample. The 12 rows are 10 data
        // rows and two border rows.
        ASSERT_EQ(kStatusOk, UpsampleH2V2U8(plane.data() + 41, 40, 38, 10, both.data(), 76, 76, 20));
        EXPECT_EQ(std::vector<std::uint8_t>(76 * 20, value), both);
    }
}

TEST(PlanePrimitives, UpsamplingMatchesTheTriangleFilter)
{
    std::mt19937 random(11);
    for (int destinationWidth = 1; destinationWidth <= 70; ++destinationWidth) {
        // An odd width rounds up: 5 output columns use source samples 0, 0, 1, 1, 2, so the last
        // sample gives one column instead of two.
        const int sourceWidth = (destinationWidth + 1) / 2;
        const int sourceHeight = 3;
        const BorderedPlane plane(random, sourceWidth, sourceHeight);
        const int destinationStep = destinationWidth + 5;
        // Each row ends in guard bytes that must stay.
        std::vector<std::uint8_t> h2v1(static_cast<std::size_t>(destinationStep) * sourceHeight, 0xEE);
        ASSERT_EQ(kStatusOk, UpsampleH2V1U8(plane.First(), plane.step, sourceWidth, sourceHeight, h2v1.data(),
                                            destinationStep, destinationWidth, sourceHeight));
        std::vector<std::uint8_t> h2v2(static_cast<std::size_t>(destinationStep) * 2 * sourceHeight, 0xEE);
        ASSERT_EQ(kStatusOk, UpsampleH2V2U8(plane.First(), plane.step, sourceWidth, sourceHeight, h2v2.data(),
                                            destinationStep, destinationWidth, 2 * sourceHeight));
        // Runs over the rows of the doubled height. The first three also serve as the rows of the
        // horizontal result, which has no more than that.
        for (int row = 0; row < 2 * sourceHeight; ++row) {
            // An output row lies closer to one source row than to the other. Row 3 has near 1 and
            // far 2; row 0 takes far -1 and row 5 takes far 3, both from the border.
            const int near = row >> 1;
            const int far = row % 2 == 0 ? near - 1 : near + 1;
            // Left unrounded, up to 4 * 255 = 1020, so that the two-way filter rounds once at the
            // end.
            const auto sum = [&](int k) { return 3 * plane.At(k, near) + plane.At(k, far); };
            for (int i = 0; i < destinationStep; ++i) {
                const int k = i / 2;
                const std::size_t at = static_cast<std::size_t>(row * destinationStep + i);
                if (i >= destinationWidth) {
                    ASSERT_EQ(0xEE, h2v2[at]);
                    // The horizontal result has half as many rows, so this test also keeps the
                    // index inside its vector.
                    if (row < sourceHeight) {
                        ASSERT_EQ(0xEE, h2v1[at]);
                    }
                    continue;
                }
                // The weights are 9, 3, 3 and 1 sixteenths. The constants treat an exact half
                // differently: a total of 8 gives (8 + 8) >> 4 = 1 in an even column and (8 + 7)
                // >> 4 = 0 in an odd one.
                const int both = i % 2 == 0 ? (sum(k - 1) + 3 * sum(k) + 8) >> 4 : (3 * sum(k) + sum(k + 1) + 7) >> 4;
                ASSERT_EQ(both, h2v2[at]) << destinationWidth << " row " << row << " column " << i;
                if (row < sourceHeight) {
                    // Here exact halves go the other way from the two-way filter: a total of 2
                    // gives (2 + 1) >> 2 = 0 in an even column and (2 + 2) >> 2 = 1 in an odd one.
                    const int horizontal = i % 2 == 0 ? (plane.At(k - 1, row) + 3 * plane.At(k, row) + 1) >> 2
                                                      : (3 * plane.At(k, row) + plane.At(k + 1, row) + 2) >> 2;
                    ASSERT_EQ(horizontal, h2v1[at]) << destinationWidth << " row " << row << " column " << i;
                }
            }
        }
    }
}

TEST(PlanePrimitives, InterleavingThreeAndFourPlanes)
{
    std::mt19937 random(5);
    // Widths 15, 16 and 17 lie around a block of 16 pixels, 1 is shorter than a block, and 40 is
    // two blocks with 8 left over.
    for (int width : {1, 15, 16, 17, 40}) {
        for (bool packed : {true, false}) {
            const int height = 5;
            const int planeStep = packed ? width : width + 3;
            std::vector<std::vector<std::uint8_t>> planes;
            for (int p = 0; p < 4; ++p) {
                planes.push_back(RandomBytes(random, static_cast<std::size_t>(planeStep) * height));
            }
            // The three planes are handed over in reverse, so channel c must come from planes[2 -
            // c]. The order of the pointers, not that of the planes in memory, sets the channel
            // order.
            const std::uint8_t* three[3] = {planes[2].data(), planes[1].data(), planes[0].data()};
            const std::uint8_t* four[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
            const int step3 = packed ? 3 * width : 3 * width + 2;
            const int step4 = packed ? 4 * width : 4 * width + 4;
            std::vector<std::uint8_t> out3(static_cast<std::size_t>(step3) * height, 0xEE);
            std::vector<std::uint8_t> out4(static_cast<std::size_t>(step4) * height, 0xEE);
            ASSERT_EQ(kStatusOk, InterleavePlanesU8Ch3(three, planeStep, out3.data(), step3, width, height));
            ASSERT_EQ(kStatusOk, InterleavePlanesU8Ch4(four, planeStep, out4.data(), step4, width, height));
            for (int row = 0; row < height; ++row) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t in = static_cast<std::size_t>(row * planeStep + x);
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_EQ(planes[static_cast<std::size_t>(2 - c)][in],
                                  out3[static_cast<std::size_t>(row * step3 + 3 * x + c)]);
                    }
                    for (int c = 0; c < 4; ++c) {
                        ASSERT_EQ(planes[static_cast<std::size_t>(c)][in],
                                  out4[static_cast<std::size_t>(row * step4 + 4 * x + c)]);
                    }
                }
                // Packed rows have no gap: the byte after a row's pixels is the next row's first
                // pixel, or lies past the buffer.
                if (!packed) {
                    EXPECT_EQ(0xEE, out3[static_cast<std::size_t>(row * step3 + 3 * width)]);
                    EXPECT_EQ(0xEE, out4[static_cast<std::size_t>(row * step4 + 4 * width)]);
                }
            }
        }
    }
    // A plane step of 0 repeats the first row of every plane; one plane three times is grey.
    const std::uint8_t grey[3] = {10, 20, 30};
    const std::uint8_t* same[3] = {grey, grey, grey};
    std::uint8_t out[18] = {};
    ASSERT_EQ(kStatusOk, InterleavePlanesU8Ch3(same, 0, out, 9, 3, 2));
    EXPECT_EQ((std::vector<std::uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30, 10, 10, 10, 20, 20, 20, 30, 30, 30}),
              std::vector<std::uint8_t>(out, out + 18));
    // The null is an entry of the array, not the array itself, so the entries must be checked as
    // well.
    const std::uint8_t* withNull[3] = {grey, nullptr, grey};
    EXPECT_EQ(kStatusNullPointer, InterleavePlanesU8Ch3(withNull, 0, out, 9, 3, 2));
    EXPECT_EQ(kStatusBadSize, InterleavePlanesU8Ch3(same, 0, out, 9, 0, 2));
}

TEST(PlanePrimitives, LargeInterleavingStreamsWithTheSameResult)
{
    FakeCpuid fake;
    // The cache size is the product of ways, line size and sets, each stored less one: 16 * 64 *
    // 1024 = 1048576 bytes.
    fake.SetLeaf(4, {0x143, (15u << 22) | 63, 1023, 0}, 0); // 1 MiB
    ScopedCpuid scope(fake);
    // The two sizes, 1228800 and 32768, lie on either side of the 1 MiB cache set above.
    ASSERT_TRUE(Baseline::InterleaveCh4Streams(8 * 512 * 300));
    ASSERT_FALSE(Baseline::InterleaveCh4Streams(8 * 64 * 64));

    std::mt19937 random(8);
    const int width = 509;
    const int height = 300;
    std::vector<std::vector<std::uint8_t>> planes;
    for (int p = 0; p < 4; ++p) {
        planes.push_back(RandomBytes(random, static_cast<std::size_t>(width) * height));
    }
    const std::uint8_t* four[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    // Offset 5 is no multiple of the 4-byte pixel. When the vector's memory starts on a 4-byte
    // boundary, no pixel of that round does.
    for (std::size_t offset : {std::size_t{0}, std::size_t{4}, std::size_t{5}}) {
        // The 32 extra bytes hold the offset and the guard byte that is read after the last pixel.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(4 * width) * height + 32, 0xEE);
        ASSERT_EQ(kStatusOk, InterleavePlanesU8Ch4(four, width, out.data() + offset, 4 * width, width, height));
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            for (std::size_t c = 0; c < 4; ++c) {
                ASSERT_EQ(planes[c][i], out[offset + 4 * i + c]) << offset << " " << i;
            }
        }
        EXPECT_EQ(0xEE, out[offset + 4 * planes[0].size()]);
    }
}

TEST(PlanePrimitives, CopyU8Ch1CopiesOnlyTheRegion)
{
    std::mt19937 random(2);
    EXPECT_EQ(kStatusNullPointer, CopyU8Ch1(nullptr, 1, nullptr, 1, 0, 0));
    std::uint8_t byte = 0;
    EXPECT_EQ(kStatusBadSize, CopyU8Ch1(&byte, 1, &byte, 1, 1, 0));
    // The limit is strict: exactly 1 MiB is copied in the ordinary way, and one byte more streams.
    EXPECT_FALSE(Baseline::CopyU8Ch1Streams(1024 * 1024));
    EXPECT_TRUE(Baseline::CopyU8Ch1Streams(1024 * 1024 + 1));
    struct Case {
        int width, height, sourceStep, destinationStep;
    };
    // The last two cases copy 1200000 and 1080900 bytes, both above 1048576, one packed and one
    // with gaps in source and destination. The first three are small.
    for (const Case& c : {Case{7, 5, 7, 7}, Case{7, 5, 9, 11}, Case{33, 3, 40, 33}, Case{1500, 800, 1500, 1500},
                          Case{1201, 900, 1203, 1207}}) {
        const std::vector<std::uint8_t> source = RandomBytes(random, static_cast<std::size_t>(c.sourceStep) * c.height);
        // Of the 8 extra bytes, 3 are used up by the shifted start of the destination.
        std::vector<std::uint8_t> destination(static_cast<std::size_t>(c.destinationStep) * c.height + 8, 0xEE);
        ASSERT_EQ(kStatusOk, CopyU8Ch1(source.data(), c.sourceStep, destination.data() + 3, c.destinationStep, c.width, c.height));
        for (int row = 0; row < c.height; ++row) {
            for (int x = 0; x < c.destinationStep; ++x) {
                const std::uint8_t got = destination[static_cast<std::size_t>(3 + row * c.destinationStep + x)];
                if (x < c.width) {
                    ASSERT_EQ(source[static_cast<std::size_t>(row * c.sourceStep + x)], got) << row << "," << x;
                } else {
                    ASSERT_EQ(0xEE, got);
                }
            }
        }
    }
}

TEST(PlanePrimitives, ConvertS16ToU8Saturates)
{
    // The samples sit on and around the limits 0 and 255 and at both ends of the 16-bit range.
    // Keeping just the low byte would turn 256 into 0 and 300 into 44 instead of 255.
    const std::int16_t samples[12] = {-1, 256, 255, 0, 1, -32768, 32767, 128, 300, 7, -7, 200};
    std::uint8_t out[12] = {};
    // Steps are in bytes on both sides, so 12 samples take 24 in the source and 12 in the
    // destination.
    ASSERT_EQ(kStatusOk, ConvertS16ToU8(samples, 24, out, 12, 12, 1));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 255, 255, 0, 1, 0, 255, 128, 255, 7, 0, 200}),
              std::vector<std::uint8_t>(out, out + 12));
    EXPECT_EQ(kStatusNullPointer, ConvertS16ToU8(nullptr, 24, out, 12, 12, 1));
    EXPECT_EQ(kStatusBadSize, ConvertS16ToU8(samples, 24, out, 12, 0, 1));
    EXPECT_EQ(kStatusBadStep, ConvertS16ToU8(samples, 0, out, 12, 12, 1));
    EXPECT_EQ(kStatusBadStep, ConvertS16ToU8(samples, 24, out, -1, 12, 1));

    std::mt19937 random(4);
    for (int width : {1, 8, 13, 64}) {
        for (bool packed : {true, false}) {
            const int height = 4;
            const int sourceStep = packed ? 2 * width : 2 * width + 6;
            const int destinationStep = packed ? width : width + 1;
            std::vector<std::int16_t> source(static_cast<std::size_t>(sourceStep / 2) * height);
            for (auto& sample : source) {
                // The draw becomes an int before the subtraction, because it is unsigned and would
                // wrap. The samples run from -300 to 499, so both ends get clamped.
                sample = static_cast<std::int16_t>(static_cast<int>(random() % 800) - 300);
            }
            std::vector<std::uint8_t> destination(static_cast<std::size_t>(destinationStep) * height, 0xEE);
            ASSERT_EQ(kStatusOk, ConvertS16ToU8(source.data(), sourceStep, destination.data(), destinationStep, width, height));
            for (int row = 0; row < height; ++row) {
                for (int x = 0; x < width; ++x) {
                    // The multiplication comes first, then the halving turns bytes into samples;
                    // sourceStep is even in both variants, so nothing is lost.
                    const int sample = source[static_cast<std::size_t>(row * sourceStep / 2 + x)];
                    ASSERT_EQ(std::clamp(sample, 0, 255), destination[static_cast<std::size_t>(row * destinationStep + x)]);
                }
            }
        }
    }
}

TEST(PlanePrimitives, MirroringEveryAxis)
{
    std::uint8_t pixel[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(kStatusNullPointer, MirrorU8Ch3InPlace(nullptr, 3, 1, 1, 3));
    // The smallest size depends on the axis. Axis 1 swaps columns and needs two of them, axis 0
    // swaps rows and needs two rows, and axis 2 needs both.
    EXPECT_EQ(kStatusBadSize, MirrorU8Ch3InPlace(pixel, 3, 1, 2, 1));
    EXPECT_EQ(kStatusBadSize, MirrorU8Ch3InPlace(pixel, 6, 2, 1, 0));
    EXPECT_EQ(kStatusBadSize, MirrorU8Ch3InPlace(pixel, 6, 2, 1, 2));
    // An unknown axis is reported as such although the picture is just 1 x 1.
    EXPECT_EQ(kStatusBadMirrorAxis, MirrorU8Ch3InPlace(pixel, 3, 1, 1, 3));
    EXPECT_EQ(kStatusBadMirrorAxis, MirrorU8Ch3InPlace(pixel, 3, 1, 1, -1));

    std::mt19937 random(6);
    for (int width : {2, 3, 8}) {
        for (int height : {2, 3, 5}) {
            for (int axis = 0; axis < 3; ++axis) {
                const int step = 3 * width + 2;
                const std::vector<std::uint8_t> original = RandomBytes(random, static_cast<std::size_t>(step) * height);
                // The primitive works in place, so the untouched original must be kept to compare
                // with.
                std::vector<std::uint8_t> image = original;
                ASSERT_EQ(kStatusOk, MirrorU8Ch3InPlace(image.data(), step, width, height, axis));
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        // Axis 0 reverses the rows, 1 the columns and 2 both. With height 3 and
                        // axis 0, row 0 comes from row 2 and row 1 stays where it is.
                        const int fromY = axis == 1 ? y : height - 1 - y;
                        const int fromX = axis == 0 ? x : width - 1 - x;
                        for (int c = 0; c < 3; ++c) {
                            ASSERT_EQ(original[static_cast<std::size_t>(fromY * step + 3 * fromX + c)],
                                      image[static_cast<std::size_t>(y * step + 3 * x + c)]);
                        }
                    }
                    EXPECT_EQ(original[static_cast<std::size_t>(y * step + 3 * width)],
                              image[static_cast<std::size_t>(y * step + 3 * width)]);
                }
            }
        }
    }
}

} // namespace QuillmarkTest
