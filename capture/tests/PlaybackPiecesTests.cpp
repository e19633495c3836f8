// The player's portable pieces: time texts, the volume table, seek, position and pacing
// arithmetic, the motion-JPEG path's choice by extension, the pixel routines and the two-buffer
// frame queue (under AddressSanitizer in the native build).
#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/FramePixelRoutines.h"
#include "capture/PlayFrameQueue.h"
#include "capture/PlaybackTiming.h"
#include "capture/PlaybackVolumeTable.h"

namespace Quillmark {
namespace {

// Feeds fixed inputs to stateless playback functions and to a frame queue, and compares what comes
// back with exact expected values. The timing, path and volume tests walk small case tables whose
// failure messages name the input. The two YUY2 conversions are instead held to formulas written
// out here, over one generated sweep of colours that both tests share. The queue tests depend on
// call order, since each delivery, take and return changes what the next call may do.
TEST(PlaybackTimingTest, TimeTextsCountWholeHoursWithoutWrapping)
{
    // The hours field grows past two digits rather than rolling into days: 360000 s is 100 hours.
    // 7507 s is 2 * 3600 + 5 * 60 + 7, hence 02:05:07, and a negative time reads as zero.
    const struct {
        std::int64_t seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"00:00:00"}, {3, L"00:00:03"}, {59, L"00:00:59"}, {60, L"00:01:00"}, {3599, L"00:59:59"},
        {7507, L"02:05:07"}, {360000, L"100:00:00"}, {-4, L"00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, PlaybackTimeText(c.seconds)) << c.seconds;
    }
}

TEST(PlaybackTimingTest, SeekAndPositionFollowTheDuration)
{
    const std::int64_t sixty = 60 * kPlaybackUnitsPerSecond;
    // The seek argument is in thousandths of the duration, so 500 of 60 s lands on 30 s. The
    // result is in playback units, which is why the next check divides before asking for a text.
    EXPECT_EQ(30 * kPlaybackUnitsPerSecond, PlaybackSeekPosition(500, sixty));
    EXPECT_EQ(L"00:00:30", PlaybackTimeText(PlaybackSeekPosition(500, sixty) / kPlaybackUnitsPerSecond));
    EXPECT_EQ(0, PlaybackSeekPosition(0, sixty));
    EXPECT_EQ(sixty, PlaybackSeekPosition(1000, sixty));
    // A long file: per mille x duration stays inside 64 bits.
    EXPECT_EQ(180000 * kPlaybackUnitsPerSecond, PlaybackSeekPosition(500, 360000 * kPlaybackUnitsPerSecond));

    EXPECT_EQ(500, PlaybackPermille(30, sixty));
    // The position is in whole seconds but the duration is in units. The answer 333 is 1000 / 3,
    // so the extra 4000000 units are dropped before the division.
    EXPECT_EQ(333, PlaybackPermille(1, 3 * kPlaybackUnitsPerSecond + 4000000));
    // Half a second has no whole second to divide by.
    EXPECT_EQ(0, PlaybackPermille(0, kPlaybackUnitsPerSecond / 2));
    // A duration of zero must give 0 rather than divide by it.
    EXPECT_EQ(0, PlaybackPermille(0, 0));
}

TEST(PlaybackTimingTest, AFrameAWholeSecondBehindTheWallClockIsLate)
{
    const std::int64_t frequency = 1000;
    // The cases fit a comparison of whole seconds, each side cut toward zero. At 1000 ticks and
    // 10.99 s the wall has 1 and the media 0, so the frame is late although only 0.01 s behind; at
    // 999 ticks both are 0. Media time 9.5 is -0.5 s, cut to 0 and not late, while 9.0 gives -1
    // and is late.
    const struct {
        std::int64_t counter; // wall time since the reference, in counter ticks
        double time;          // media time, reference at 10.0
        bool late;
    } cases[] = {
        {0, 10.0, false},   {999, 10.0, false}, {1000, 10.0, true},  {1000, 10.99, true},
        {1000, 11.0, false}, {5000, 15.0, false}, {0, 9.0, true},     {0, 9.5, false},
        {2500, 10.5, true},
    };
    for (const auto& c : cases) {
        // The counter reference of 7000 is nonzero, so a routine that forgot to subtract it would
        // fail the table.
        EXPECT_EQ(c.late, PlaybackFrameIsLate(7000 + c.counter, frequency, 7000, c.time, 10.0))
            << c.counter << " ticks, " << c.time << " s";
    }
    // A counter frequency of zero cannot be divided by, and the frame then counts as not late.
    EXPECT_FALSE(PlaybackFrameIsLate(5000, 0, 0, 0.0, 0.0));
    // The media difference of 2e300 s is finite as a double but far outside any 64-bit integer, so
    // it must be handled before a conversion.
    EXPECT_FALSE(PlaybackFrameIsLate(5000, 1000, 0, 1e300, -1e300));
}

TEST(PlaybackTimingTest, AFrameAheadOfTheWallClockWaitsForItsTimeUnlessAWholeSecondAhead)
{
    const std::int64_t frequency = 1000;
    // The wait is media time elapsed minus wall time elapsed: at 20 ticks and 10.08 s it is 80 -
    // 20 = 60 ms. A frame already due waits 0. From a full second ahead the answer is -1, so
    // 10.999 still waits 999 ms and 11.0 does not wait.
    const struct {
        std::int64_t counter; // wall time since the reference, in counter ticks
        double time;          // media time, reference at 10.0
        std::int64_t wait;    // ms; -1 a new reference
    } cases[] = {
        {0, 10.0, 0},    {0, 10.04, 40},  {40, 10.04, 0}, {20, 10.08, 60},  {500, 10.0, 0},
        {0, 10.999, 999}, {0, 11.0, -1}, {0, 13.0, -1},  {2000, 12.5, 500}, {100, 9.0, 0},
    };
    for (const auto& c : cases) {
        // Values such as 10.04 have no exact double, so a positive wait may be off by one
        // millisecond. The results 0 and -1 carry meaning and must match exactly.
        EXPECT_NEAR(static_cast<double>(c.wait),
                    static_cast<double>(PlaybackFrameWaitMilliseconds(7000 + c.counter, frequency, 7000, c.time, 10.0)),
                    c.wait > 0 ? 1.0 : 0.0)
            << c.counter << " ticks, " << c.time << " s";
    }
    EXPECT_EQ(0, PlaybackFrameWaitMilliseconds(5000, 0, 0, 1.0, 0.0));
    // A difference this extreme gives 0, not the -1 that an ordinary lead of a second or more
    // gives.
    EXPECT_EQ(0, PlaybackFrameWaitMilliseconds(5000, 1000, 0, 1e300, -1e300));
}

TEST(PlaybackTimingTest, OnlyTheTextFromTheLastDotChoosesTheMotionJpegPath)
{
    // The text after the last dot must be exactly avi in any letter case. In the path with a v.avi
    // folder that text runs on through the backslash to clip, and a trailing space also spoils the
    // match.
    const struct {
        const wchar_t* path;
        bool avi;
    } cases[] = {
        {L"clip.avi", true},       {L"C:\\media\\CLIP.AVI", true}, {L"x.Avi", true},
        {L"a.avi.wmv", false},     {L"C:\\v.avi\\clip", false},    {L"clip.mpg", false},
        {L"clip.avi ", false},     {L"clip", false},               {L"", false},
        {L".avi", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.avi, PlaybackPathIsAvi(c.path)) << std::string(c.path, c.path + std::wstring(c.path).size());
    }
}

TEST(PlaybackVolumeTest, LevelsMapThroughTheTableClampedToIt)
{
    // Levels outside the table take its nearest end: -5 gives the volume of level 0, and 1000 that
    // of 100. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const struct {
        int level;
        std::int32_t volume;
    } cases[] = {
        {0, -10000}, {7, -9017}, {16, -3153}, {66, -784}, {99, 0},   {100, 0},
        {-5, -10000}, {1000, 0}, {6, -4647}, {50, -1408}, {98, 0},   {-2147483647 - 1, -10000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.volume, PlaybackVolume(c.level)) << "level " << c.level;
    }
}

TEST(FramePixelRoutinesTest, Rgb24WidensToOpaqueRgb32)
{
    // The last argument counts pixels, not bytes: two pixels are 6 bytes in and 8 out. The three
    // colour bytes keep their order and 255 is added as the fourth.
    const std::uint8_t source[] = {10, 20, 30, 1, 2, 3};
    std::uint8_t destination[8] = {};
    ASSERT_TRUE(ConvertRgb24ToRgb32(source, destination, 2));
    EXPECT_EQ((std::array<std::uint8_t, 8>{10, 20, 30, 255, 1, 2, 3, 255}),
              (std::array<std::uint8_t, 8>{destination[0], destination[1], destination[2], destination[3],
                                           destination[4], destination[5], destination[6], destination[7]}));

    // A refused call must leave the destination as it was.
    std::uint8_t untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(ConvertRgb24ToRgb32(nullptr, untouched, 1));
    EXPECT_FALSE(ConvertRgb24ToRgb32(source, nullptr, 1));
    EXPECT_EQ(7, untouched[0]);
    EXPECT_EQ(7, untouched[3]);
}

TEST(FramePixelRoutinesTest, ComponentsClampToAByte)
{
    EXPECT_EQ(0, ClampComponent(-300));
    EXPECT_EQ(0, ClampComponent(-1));
    EXPECT_EQ(0, ClampComponent(0));
    EXPECT_EQ(128, ClampComponent(128));
    EXPECT_EQ(255, ClampComponent(255));
    EXPECT_EQ(255, ClampComponent(256));
    EXPECT_EQ(255, ClampComponent(100000));
}

// The integer YUY2 rule written out per pixel with plain divisions, the model the routine is
// held to.
std::array<int, 3> ModelBgr(int y, int u, int v)
{
    const auto clamp = [](long long value) { return static_cast<int>(value < 0 ? 0 : value > 255 ? 255 : value); };
    // Rounds down for negative values too, as an arithmetic right shift by 8 does. For -1 it gives
    // -((1 + 255) / 256) = -1, where a plain division would give 0.
    const auto shift = [](long long value) { return value >= 0 ? value / 256 : -((-value + 255) / 256); };
    // 4768 is 298 * 16, so a luma of 16 is black: c is then 0.
    const long long c = 298LL * y - 4768;
    // Here d comes from V and e from U, so d drives red and e drives blue.
    const long long d = v - 128;
    const long long e = u - 128;
    // The results are in blue, green, red order. Adding 128, half of 256, before the shift rounds
    // to nearest.
    return {clamp(shift(c + 516 * e + 128)), clamp(shift(c - 100 * e - 208 * d + 128)),
            clamp(shift(c + 409 * d + 128))};
}

// Every Y, U and V in steps that reach both ends, as YUY2 of width 4 and height rows.
std::vector<std::uint8_t> Yuy2Sweep(int* height)
{
    std::vector<std::uint8_t> yuy2;
    int rows = 0;
    // Steps of 15 and 17 both divide 255, so 0 and 255 are each reached. That makes 18 * 16 * 16 =
    // 4608 rows.
    for (int y = 0; y < 256; y += 15) {
        for (int u = 0; u < 256; u += 17) {
            for (int v = 0; v < 256; v += 17) {
                const auto y2 = static_cast<std::uint8_t>(255 - y);
                // Each row holds two Y0 U Y1 V groups. The second swaps both the lumas and the
                // chromas of the first, so a routine that mixes up pixels or U and V gives wrong
                // colours.
                yuy2.insert(yuy2.end(), {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u), y2,
                                         static_cast<std::uint8_t>(v), y2, static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u)});
                ++rows;
            }
        }
    }
    *height = rows;
    return yuy2;
}

TEST(FramePixelRoutinesTest, Yuy2ToBgr24FollowsTheIntegerRuleBottomUp)
{
    int height = 0;
    const std::vector<std::uint8_t> yuy2 = Yuy2Sweep(&height);
    const int width = 4;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3, 0xCD);
    ASSERT_TRUE(ConvertYuy2ToBgr24BottomUp(yuy2.data(), bgr.data(), width, height));
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            // Two neighbouring pixels share one four-byte group. For x = 3 that is the second
            // group, with luma at offset 2, U at 1 and V at 3.
            const std::uint8_t* pair = &yuy2[static_cast<std::size_t>(row) * width * 2 + (x / 2) * 4];
            const std::array<int, 3> expected = ModelBgr(pair[(x % 2) * 2], pair[1], pair[3]);
            // Source row 0 is expected in the last output row. A row is 4 * 3 = 12 bytes, already
            // a multiple of four, so no row padding comes into play.
            const std::uint8_t* got = &bgr[(static_cast<std::size_t>(height - 1 - row) * width + x) * 3];
            ASSERT_EQ(expected, (std::array<int, 3>{got[0], got[1], got[2]})) << "row " << row << " x " << x;
        }
    }
    EXPECT_FALSE(ConvertYuy2ToBgr24BottomUp(nullptr, bgr.data(), width, height));
    EXPECT_FALSE(ConvertYuy2ToBgr24BottomUp(yuy2.data(), bgr.data(), 0, height));
}

TEST(FramePixelRoutinesTest, TableConversionFollowsItsFixedPointRule)
{
    YuvTables tables;
    BuildYuvTables(tables);
    EXPECT_EQ(0, tables.clamp[0]);
    EXPECT_EQ(0, tables.clamp[384]);
    // The clamp table is indexed by value + 384: entry 584 stands for 200, and the ends for -384
    // and 639. The rule below yields from -277 to 534 over all byte inputs, which stays within
    // that range.
    EXPECT_EQ(200, tables.clamp[584]);
    EXPECT_EQ(255, tables.clamp[639]);
    EXPECT_EQ(255, tables.clamp[1023]);

    int height = 0;
    const std::vector<std::uint8_t> yuy2 = Yuy2Sweep(&height);
    const int count = 4 * height;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(count) * 4, 0);
    ASSERT_TRUE(ConvertYuy2ToBgra32ByTables(&tables, yuy2.data(), bgra.data(), count));
    const auto clamp = [](long long value) { return static_cast<int>(value < 0 ? 0 : value > 255 ? 255 : value); };
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* pair = &yuy2[static_cast<std::size_t>(i / 2) * 4];
        // 1220944 is 76309 * 16, the same black level of 16 in 65536ths. Unlike the other rule, no
        // half is added before the division.
        const long long y = pair[(i % 2) * 2] * 76309LL - 1220944;
        const long long u = pair[1] - 128;
        const long long v = pair[3] - 128;
        // Floor division by 65536, as an arithmetic shift rounds.
        const auto floor16 = [](long long value) { return value >= 0 ? value / 65536 : -((-value + 65535) / 65536); };
        const std::array<int, 4> expected = {clamp(floor16(y + u * 132201)),
                                             clamp(floor16(y - u * 25675 - v * 53279)),
                                             clamp(floor16(y + v * 104597)), 255};
        // Pixels come out in source order, with no row reversal.
        const std::uint8_t* got = &bgra[static_cast<std::size_t>(i) * 4];
        ASSERT_EQ(expected, (std::array<int, 4>{got[0], got[1], got[2], got[3]})) << "pixel " << i;
    }
    EXPECT_FALSE(ConvertYuy2ToBgra32ByTables(nullptr, yuy2.data(), bgra.data(), count));
    EXPECT_FALSE(ConvertYuy2ToBgra32ByTables(&tables, yuy2.data(), nullptr, count));
}

TEST(FramePixelRoutinesTest, RowsInvertAndLowBytesWidenWithTheirStrides)
{
    // Two rows of width 2 (4 bytes each) in rows of 6 bytes, into rows of 5.
    const std::uint8_t source[12] = {0, 1, 254, 255, 9, 9, 10, 20, 30, 40, 9, 9};
    std::uint8_t destination[10];
    // The fill shows whether the fifth byte of each destination row, which lies outside the
    // picture, is written.
    std::fill(std::begin(destination), std::end(destination), 0x77);
    ASSERT_TRUE(InvertRows16(source, 6, destination, 5, 2, 2));
    // Each byte becomes 255 minus itself, so 10 gives 245. The 9s between source rows must be
    // skipped; inverted they would show as 246.
    const std::uint8_t expected[10] = {255, 254, 1, 0, 0x77, 245, 235, 225, 215, 0x77};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), destination));
    EXPECT_FALSE(InvertRows16(nullptr, 6, destination, 5, 2, 2));

    // Only the low byte survives and the high byte becomes 0x80, whatever it was: 0x1234 gives
    // 0x8034.
    const std::uint16_t words[] = {0x0000, 0x00FF, 0x1234, 0xFFFF};
    std::uint16_t widened[4] = {};
    ASSERT_TRUE(WidenLowBytesTo16(words, widened, 4));
    EXPECT_EQ(0x8000, widened[0]);
    EXPECT_EQ(0x80FF, widened[1]);
    EXPECT_EQ(0x8034, widened[2]);
    EXPECT_EQ(0x80FF, widened[3]);
    EXPECT_FALSE(WidenLowBytesTo16(words, nullptr, 4));
}

TEST(PlayFrameQueueTest, TwoFramesWaitAThirdAndAnOversizedOneAreDropped)
{
    PlayFrameQueue queue;
    EXPECT_FALSE(queue.Deliver(std::vector<std::uint8_t>(4, 1).data(), 4)) << "no buffers yet";
    // The buffer size is two bytes per pixel: 4 * 2 * 2 = 16.
    ASSERT_TRUE(queue.Allocate(4, 2)); // two buffers of 16 bytes
    EXPECT_EQ(2u, queue.FreeCount());

    const std::vector<std::uint8_t> first(16, 1);
    const std::vector<std::uint8_t> second(5, 2);
    const std::vector<std::uint8_t> third(3, 3);
    const std::vector<std::uint8_t> oversized(17, 4);
    // One byte over the buffer size is refused whole, not truncated, and uses up no buffer: the
    // next two deliveries still succeed.
    EXPECT_FALSE(queue.Deliver(oversized.data(), oversized.size()));
    EXPECT_TRUE(queue.Deliver(first.data(), first.size()));
    EXPECT_TRUE(queue.Deliver(second.data(), second.size()));
    // With both buffers queued the new frame is the one dropped; the older ones stay and come out
    // in order.
    EXPECT_FALSE(queue.Deliver(third.data(), third.size()));
    EXPECT_EQ(2u, queue.QueuedCount());

    PlayFrameQueue::Buffer* taken = queue.Take();
    ASSERT_NE(nullptr, taken);
    // The length is that of the delivered frame, which may be shorter than its buffer, as with the
    // 5-byte second one.
    EXPECT_EQ(first, std::vector<std::uint8_t>(taken->data.get(), taken->data.get() + taken->length));
    // A taken buffer is neither queued nor free until it is returned, so this must come before the
    // next delivery.
    queue.Return(taken);
    EXPECT_TRUE(queue.Deliver(third.data(), third.size()));
    taken = queue.Take();
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(second, std::vector<std::uint8_t>(taken->data.get(), taken->data.get() + taken->length));
    queue.Return(taken);
    taken = queue.Take();
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(third, std::vector<std::uint8_t>(taken->data.get(), taken->data.get() + taken->length));
    queue.Return(taken);
    EXPECT_EQ(nullptr, queue.Take());
    // Both buffers are free here, so the refusal is due to the arguments.
    EXPECT_FALSE(queue.Deliver(nullptr, 0));

    queue.Clear();
    EXPECT_EQ(0u, queue.FreeCount());
    EXPECT_FALSE(queue.Deliver(first.data(), 1));
}

TEST(PlayFrameQueueTest, AbsurdSizesAreRefusedWithNoBuffersLeft)
{
    PlayFrameQueue queue;
    // Besides zero and negative sides, the list has sizes whose product overflows: 65536 * 65536
    // is 2^32, which wraps to 0 in 32 bits and could pass for a tiny frame.
    const struct {
        int width;
        int height;
    } refused[] = {{0, 240}, {320, 0}, {-320, 240}, {320, -240}, {65536, 65536}, {2147483647, 2147483647}};
    for (const auto& size : refused) {
        // Working buffers are set up before each refusal, to show that a failed allocation also
        // gives up the earlier ones.
        ASSERT_TRUE(queue.Allocate(2, 2));
        EXPECT_FALSE(queue.Allocate(size.width, size.height)) << size.width << " x " << size.height;
        EXPECT_EQ(0u, queue.FreeCount());
        const std::uint8_t byte = 0;
        EXPECT_FALSE(queue.Deliver(&byte, 1));
    }
}

} // namespace
} // namespace Quillmark
