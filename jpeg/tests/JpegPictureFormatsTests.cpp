// The picture conversions around the decoder, each against a plain model of the picture it
// should leave, and the state allocator; these run natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "imaging/PrimitiveStatus.h"
#include "imaging/tests/ColourModel.h"
#include "jpeg/JpegDecoder.h"
#include "jpeg/JpegPictureFormats.h"
#include "jpeg/tests/JpegTestSupport.h"
#include "jpeg/tests/TestPictures.h"

namespace QuillmarkTest {

using namespace Quillmark::Jpeg;
using namespace Quillmark::Imaging;

namespace {

constexpr std::uint8_t kUnwritten = 0xA5;
// Bytes past the end of every output, which no conversion may touch.
constexpr std::size_t kGuard = 32;

struct Size {
    int width;
    int height;
};

// Even and odd sizes, the smallest accepted one and one whose rows span several 2 x 2 blocks.
constexpr Size kSizes[] = {{2, 2}, {6, 4}, {5, 4}, {6, 3}, {7, 5}, {16, 10}};

std::vector<std::uint8_t> RandomPicture(std::size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> picture(bytes);
    std::generate(picture.begin(), picture.end(), [&random] { return static_cast<std::uint8_t>(random()); });
    return picture;
}

std::size_t At(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Where the planar layout puts its planes: U right after Y, V from width x height x 5 / 4.
struct PlanarOffsets {
    std::size_t u;
    std::size_t v;
    std::size_t size; // the buffer JpegDecode fills in the planar format
    explicit PlanarOffsets(Size s)
        : u(At(0, s.height, s.width)), v(u * 5 / 4), size(u * 3 / 2)
    {
    }
};

// The 3-byte pixels of a picture, each moved to where mirroring the columns and rows asked for
// puts it.
std::vector<std::uint8_t> Mirrored(const std::vector<std::uint8_t>& picture, Size s, bool columns, bool rows)
{
    std::vector<std::uint8_t> out(picture.size());
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const std::size_t from = At(columns ? s.width - 1 - x : x, rows ? s.height - 1 - y : y, s.width);
            std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(3 * from), 3,
                        out.begin() + static_cast<std::ptrdiff_t>(3 * At(x, y, s.width)));
        }
    }
    return out;
}

std::vector<std::uint8_t> SwappedFirstAndThirdBytes(std::vector<std::uint8_t> picture)
{
    for (std::size_t i = 0; i + 2 < picture.size(); i += 3) {
        std::swap(picture[i], picture[i + 2]);
    }
    return picture;
}

// The planar buffer Bgr24ToI420 should leave: the B, G, R picture read bottom row first, each
// whole 2 x 2 block converted, the rest of the buffer as it was.
std::vector<std::uint8_t> Bgr24ToI420Model(const std::vector<std::uint8_t>& bgr, Size s,
                                           std::vector<std::uint8_t> planar)
{
    const PlanarOffsets offsets(s);
    for (int blockY = 0; blockY < s.height / 2; ++blockY) {
        for (int blockX = 0; blockX < s.width / 2; ++blockX) {
            Colour pixels[4];
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t* p = &bgr[3 * At(2 * blockX + i % 2, s.height - 1 - (2 * blockY + i / 2), s.width)];
                pixels[i] = {p[2], p[1], p[0]};
            }
            const Yuv420Block block = Yuv420BlockModel(pixels);
            for (int i = 0; i < 4; ++i) {
                planar[At(2 * blockX + i % 2, 2 * blockY + i / 2, s.width)] = static_cast<std::uint8_t>(block.y[i]);
            }
            planar[offsets.u + At(blockX, blockY, s.width / 2)] = static_cast<std::uint8_t>(block.u);
            planar[offsets.v + At(blockX, blockY, s.width / 2)] = static_cast<std::uint8_t>(block.v);
        }
    }
    return planar;
}

// The B, G, R pixels I420ToBgr24 should leave: every pixel of the even part of the size from
// its Y and its block's U and V, the rest as it was.
std::vector<std::uint8_t> I420ToBgr24Model(const std::vector<std::uint8_t>& planar, Size s,
                                           std::vector<std::uint8_t> bgr)
{
    const PlanarOffsets offsets(s);
    for (int y = 0; y < s.height / 2 * 2; ++y) {
        for (int x = 0; x < s.width / 2 * 2; ++x) {
            const std::size_t chroma = At(x / 2, y / 2, s.width / 2);
            const Colour c =
                YuvModel(planar[At(x, y, s.width)], planar[offsets.u + chroma], planar[offsets.v + chroma], 16646,
                         -3228, -4760, 9339);
            std::uint8_t* p = &bgr[3 * At(x, y, s.width)];
            p[0] = static_cast<std::uint8_t>(c.b);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.r);
        }
    }
    return bgr;
}

// The planar buffer Yuy2ToI420 should leave: every Y sample, and the U and V of each pixel
// pair of the even rows.
std::vector<std::uint8_t> Yuy2ToI420Model(const std::vector<std::uint8_t>& yuy2, Size s,
                                          std::vector<std::uint8_t> planar)
{
    const PlanarOffsets offsets(s);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            planar[At(x, y, s.width)] = yuy2[2 * At(x, y, s.width)];
        }
    }
    for (int row = 0; row < s.height / 2; ++row) {
        for (int pair = 0; pair < s.width / 2; ++pair) {
            const std::size_t macroPixel = 2 * At(2 * pair, 2 * row, s.width);
            planar[offsets.u + At(pair, row, s.width / 2)] = yuy2[macroPixel + 1];
            planar[offsets.v + At(pair, row, s.width / 2)] = yuy2[macroPixel + 3];
        }
    }
    return planar;
}

PrimitiveStatus ExpectedStatus(Size s)
{
    return s.width % 2 != 0 || s.height % 2 != 0 ? kStatusOddSize : kStatusOk;
}

} // namespace

TEST(JpegPictureFormats, MirrorBgr24MatchesAPlainModelInEveryMode)
{
    struct Mode {
        int mode;
        bool columns;
        bool rows;
    };
    for (const Size s : {Size{2, 2}, Size{5, 3}, Size{4, 6}, Size{17, 2}}) {
        for (const Mode m : {Mode{0, true, true}, Mode{1, true, false}, Mode{2, false, true}}) {
            const std::vector<std::uint8_t> original = RandomPicture(3 * At(0, s.height, s.width), 1);
            std::vector<std::uint8_t> picture = original;
            EXPECT_EQ(kStatusOk, MirrorBgr24(picture.data(), s.width, s.height, m.mode));
            EXPECT_EQ(Mirrored(original, s, m.columns, m.rows), picture)
                << "mode " << m.mode << ", " << s.width << " x " << s.height;
        }
    }
}

TEST(JpegPictureFormats, MirrorBgr24RefusalsLeaveThePictureAsItWas)
{
    struct Case {
        const char* what;
        bool nullData;
        int width;
        int height;
        int mode;
        PrimitiveStatus status;
    };
    const Case cases[] = {
        {"mode 3", false, 4, 4, 3, kStatusBadMirrorAxis},
        {"mode -1", false, 4, 4, -1, kStatusBadMirrorAxis},
        {"mode INT32_MAX", false, 4, 4, INT32_MAX, kStatusBadMirrorAxis},
        {"null picture", true, 4, 4, 0, kStatusNullPointer},
        {"left to right, one column", false, 1, 4, 1, kStatusBadSize},
        {"top to bottom, one row", false, 4, 1, 2, kStatusBadSize},
        {"no rows", false, 4, 0, 0, kStatusBadSize},
        {"row wider than a 32-bit step", false, INT32_MAX / 3 + 1, 1, 1, kStatusBadSize},
    };
    const std::vector<std::uint8_t> original = RandomPicture(3 * 4 * 4, 2);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> picture = original;
        EXPECT_EQ(c.status, MirrorBgr24(c.nullData ? nullptr : picture.data(), c.width, c.height, c.mode)) << c.what;
        EXPECT_EQ(original, picture) << c.what;
    }
}

TEST(JpegPictureFormats, Bgr24ToI420MatchesAPlainModelAndLeavesTheSourceAsRgbTopRowFirst)
{
    for (const Size s : kSizes) {
        const PlanarOffsets offsets(s);
        const std::vector<std::uint8_t> original = RandomPicture(3 * At(0, s.height, s.width), 3);
        std::vector<std::uint8_t> source = original;
        std::vector<std::uint8_t> planar(offsets.size + kGuard, kUnwritten);
        const std::vector<std::uint8_t> expected = Bgr24ToI420Model(original, s, planar);
        EXPECT_EQ(ExpectedStatus(s), Bgr24ToI420(source.data(), planar.data(), s.width, s.height));
        EXPECT_EQ(expected, planar) << s.width << " x " << s.height;
        EXPECT_EQ(SwappedFirstAndThirdBytes(Mirrored(original, s, false, true)), source)
            << s.width << " x " << s.height;
    }
}

TEST(JpegPictureFormats, I420ToBgr24MatchesAPlainModel)
{
    for (const Size s : kSizes) {
        const std::vector<std::uint8_t> planar = RandomPicture(PlanarOffsets(s).size, 4);
        std::vector<std::uint8_t> bgr(3 * At(0, s.height, s.width) + kGuard, kUnwritten);
        const std::vector<std::uint8_t> expected = I420ToBgr24Model(planar, s, bgr);
        EXPECT_EQ(ExpectedStatus(s), I420ToBgr24(planar.data(), bgr.data(), s.width, s.height));
        EXPECT_EQ(expected, bgr) << s.width << " x " << s.height;
    }
}

// A picture whose colours change by at most 3 a pixel and stay within 40 to 215, away from where
// V (0.877 (R - Y)) saturates, comes back within 6 of every byte: rounding down both ways costs
// up to 3 levels on a flat colour (B the most, through U's multiplier of 2.03), and one U and V
// for a 2 x 2 block costs up to 3 more where the colour changes across it. Two thousand random
// gradients of that kind came back within those 6; this one comes within 4.
TEST(JpegPictureFormats, RoundTripOfASmoothPictureStaysWithinSixLevels)
{
    constexpr int kTolerance = 6;
    const Size s{64, 48};
    std::vector<std::uint8_t> bottomUp(3 * At(0, s.height, s.width));
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            std::uint8_t* p = &bottomUp[3 * At(x, y, s.width)];
            p[0] = static_cast<std::uint8_t>(40 + 2 * x);     // B
            p[1] = static_cast<std::uint8_t>(50 + x + 2 * y); // G
            p[2] = static_cast<std::uint8_t>(180 - x - y);    // R
        }
    }
    std::vector<std::uint8_t> source = bottomUp;
    std::vector<std::uint8_t> planar(PlanarOffsets(s).size);
    ASSERT_EQ(kStatusOk, Bgr24ToI420(source.data(), planar.data(), s.width, s.height));
    std::vector<std::uint8_t> topDown(bottomUp.size());
    ASSERT_EQ(kStatusOk, I420ToBgr24(planar.data(), topDown.data(), s.width, s.height));

    const std::vector<std::uint8_t> expected = Mirrored(bottomUp, s, false, true);
    int largest = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        largest = std::max(largest, std::abs(int{expected[i]} - int{topDown[i]}));
    }
    EXPECT_LE(largest, kTolerance);
}

TEST(JpegPictureFormats, Yuy2ToI420MatchesAPlainModelTakingChromaFromEvenRows)
{
    for (const Size s : kSizes) {
        const std::vector<std::uint8_t> yuy2 = RandomPicture(2 * At(0, s.height, s.width), 5);
        std::vector<std::uint8_t> planar(PlanarOffsets(s).size + kGuard, kUnwritten);
        const std::vector<std::uint8_t> expected = Yuy2ToI420Model(yuy2, s, planar);
        EXPECT_EQ(ExpectedStatus(s), Yuy2ToI420(yuy2.data(), s.width, s.height, planar.data()));
        EXPECT_EQ(expected, planar) << s.width << " x " << s.height;

        // The odd rows' chroma may say anything.
        std::vector<std::uint8_t> otherOddRows = yuy2;
        for (int y = 1; y < s.height; y += 2) {
            for (int x = 0; x + 1 < s.width; x += 2) {
                otherOddRows[2 * At(x, y, s.width) + 1] ^= 0xFF;
                otherOddRows[2 * At(x, y, s.width) + 3] ^= 0xFF;
            }
        }
        std::vector<std::uint8_t> again(planar.size(), kUnwritten);
        Yuy2ToI420(otherOddRows.data(), s.width, s.height, again.data());
        EXPECT_EQ(planar, again) << s.width << " x " << s.height;
    }
}

TEST(JpegPictureFormats, PlanarConversionsRefuseNullPointersAndSizesWithoutWriting)
{
    using Conversion = std::function<PrimitiveStatus(std::uint8_t*, std::uint8_t*, int, int)>;
    struct Named {
        const char* name;
        Conversion convert;
    };
    const Named conversions[] = {
        {"Bgr24ToI420", [](std::uint8_t* in, std::uint8_t* out, int w, int h) { return Bgr24ToI420(in, out, w, h); }},
        {"I420ToBgr24", [](std::uint8_t* in, std::uint8_t* out, int w, int h) { return I420ToBgr24(in, out, w, h); }},
        {"Yuy2ToI420", [](std::uint8_t* in, std::uint8_t* out, int w, int h) { return Yuy2ToI420(in, w, h, out); }},
    };
    struct Case {
        const char* what;
        bool nullSource;
        bool nullDestination;
        int width;
        int height;
        PrimitiveStatus status;
    };
    const Case cases[] = {
        {"null source", true, false, 8, 8, kStatusNullPointer},
        {"null destination", false, true, 8, 8, kStatusNullPointer},
        {"one column", false, false, 1, 8, kStatusBadSize},
        {"one row", false, false, 8, 1, kStatusBadSize},
        {"no columns", false, false, 0, 8, kStatusBadSize},
        {"negative height", false, false, 8, -2, kStatusBadSize},
        {"row wider than a 32-bit step", false, false, INT32_MAX / 2 + 2, 2, kStatusBadSize},
    };
    const std::vector<std::uint8_t> originalSource = RandomPicture(3 * 8 * 8, 6);
    const std::vector<std::uint8_t> originalDestination = RandomPicture(3 * 8 * 8, 7);
    for (const Named& conversion : conversions) {
        for (const Case& c : cases) {
            std::vector<std::uint8_t> source = originalSource;
            std::vector<std::uint8_t> destination = originalDestination;
            EXPECT_EQ(c.status, conversion.convert(c.nullSource ? nullptr : source.data(),
                                                   c.nullDestination ? nullptr : destination.data(), c.width,
                                                   c.height))
                << conversion.name << ": " << c.what;
            EXPECT_EQ(originalSource, source) << conversion.name << ": " << c.what;
            EXPECT_EQ(originalDestination, destination) << conversion.name << ": " << c.what;
        }
    }
}

TEST(JpegAllocDecoderState, GivesAZeroFilledStateThatDecodesAndIsFreedByFreeJpegDecoder)
{
    JpegDecoderState* state = nullptr;
    ASSERT_EQ(1, AllocJpegDecoderState(&state));
    ASSERT_NE(nullptr, state);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(state);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(*state), [](std::uint8_t b) { return b == 0; }));

    const std::vector<std::uint8_t>& file = TestPicture("baseline_420_restarts_643x481");
    const Decoded decoded = DecodeBgr(file, 0, state);
    EXPECT_EQ(0, decoded.result);
    EXPECT_EQ(DecodeBgr(file).pixels, decoded.pixels);
    // Without fixed tables the frame's own are used and released with the call.
    EXPECT_EQ(0, state->tablesFixed);
    EXPECT_EQ(nullptr, state->dcTables[0].decodeTable);
    // The leak checker tells whether this releases everything the state holds.
    FreeJpegDecoder(state);
}

TEST(JpegAllocDecoderState, NullOutPointerGivesZero)
{
    EXPECT_EQ(0, AllocJpegDecoderState(nullptr));
}

} // namespace QuillmarkTest
