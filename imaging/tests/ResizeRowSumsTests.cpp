#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/ResizeRowSums.h"
#include "imaging/tests/GuardedBuffer.h"
#include "imaging/tests/ResizeReference.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr std::int32_t kUntouched = 0x5EEDBEEF;

// One routine under test with its layout: count is elements for one channel, pixels otherwise.
template <class Element, class Total>
struct RowSumRoutine {
    std::string name;
    int channels;
    int pixelStride;
    std::function<void(const Element*, std::int32_t, std::int32_t, std::int32_t, Total*)> run;
};

template <class Element>
Element RandomElement(std::mt19937& random)
{
    if constexpr (std::is_same_v<Element, float>) {
        // Magnitudes far apart, so that the order of the additions shows in the totals.
        const float scale = std::array<float, 4>{1e-3f, 1.0f, 1e4f, 3e7f}[random() % 4];
        return std::uniform_real_distribution<float>(-1, 1)(random) * scale;
    } else {
        return static_cast<Element>(random());
    }
}

// Every count from 0 to 40 and a few row counts, rows stored top-down and bottom-up, against the
// reference bit for bit; totals the routine must not write keep their value and nothing is
// written past the totals row.
template <class Element, class Total>
void ExpectMatchesReference(const RowSumRoutine<Element, Total>& routine, std::mt19937& random)
{
    const int stride = routine.channels == 1 ? 1 : (routine.channels == 4 || routine.pixelStride == 4 ? 4 : 3);
    for (int count = 0; count <= 40; ++count) {
        for (const int rows : {1, 2, 3, 7}) {
            for (const bool bottomUp : {false, true}) {
                const std::ptrdiff_t rowBytes =
                    static_cast<std::ptrdiff_t>(count) * stride * sizeof(Element) + sizeof(Element) * (random() % 3);
                std::vector<Element> storage(std::size_t(rowBytes / sizeof(Element)) * rows + 1);
                for (Element& e : storage) {
                    e = RandomElement<Element>(random);
                }
                const Element* src =
                    bottomUp ? storage.data() + (rowBytes / sizeof(Element)) * (rows - 1) : storage.data();
                const std::int32_t step = static_cast<std::int32_t>(bottomUp ? -rowBytes : rowBytes);
                const std::size_t totals = std::size_t(count) * stride;
                GuardedBuffer buffer(totals * sizeof(Total), 0);
                // One more than needed, so that data() is never null.
                std::vector<Total> expected(totals + 1);
                for (Total& total : expected) {
                    std::memcpy(&total, &kUntouched, sizeof(Total));
                }
                std::memcpy(buffer.data(), expected.data(), totals * sizeof(Total));
                Reference::SumRows(src, step, count, rows, routine.channels, routine.pixelStride, expected.data());
                routine.run(src, step, count, rows, reinterpret_cast<Total*>(buffer.data()));
                ASSERT_EQ(0, std::memcmp(expected.data(), buffer.data(), totals * sizeof(Total)))
                    << routine.name << " count " << count << " rows " << rows << (bottomUp ? " bottom-up" : "");
                ASSERT_TRUE(buffer.GuardsIntact()) << routine.name << " count " << count;
            }
        }
    }
}

// The four layouts of an element type's routines.
template <class Element, class Total>
void ExpectRoutinesOfType(const std::string& type,
                          void (*ch1)(const Element*, std::int32_t, std::int32_t, std::int32_t, Total*),
                          void (*ch3)(const Element*, std::int32_t, std::int32_t, std::int32_t, Total*, std::int32_t),
                          void (*ch4)(const Element*, std::int32_t, std::int32_t, std::int32_t, Total*),
                          std::mt19937& random)
{
    const auto three = [ch3](std::int32_t stride) {
        return [ch3, stride](const Element* src, std::int32_t step, std::int32_t count, std::int32_t rows,
                             Total* totals) { ch3(src, step, count, rows, totals, stride); };
    };
    const RowSumRoutine<Element, Total> routines[] = {
        {"SumRows" + type + "Ch1", 1, 1, ch1},
        {"SumRows" + type + "Ch4", 4, 4, ch4},
        {"SumRows" + type + "Ch3 stride 3", 3, 3, three(3)},
        {"SumRows" + type + "Ch3 stride 4", 3, 4, three(4)},
    };
    for (const auto& routine : routines) {
        ExpectMatchesReference(routine, random);
    }
}

} // namespace

TEST(ResizeRowSums, ThreeChannelLayoutsAndEmptyCounts)
{
    // Three channels of 4-byte pixels leave every fourth total alone; of 3-byte pixels they pack
    // the totals three to a pixel.
    const std::uint8_t pixels[2][12] = {{1, 2, 3, 200, 4, 5, 6, 200, 7, 8, 9, 200},
                                        {1, 2, 3, 200, 4, 5, 6, 200, 7, 8, 9, 200}};
    alignas(16) std::int32_t wide[12];
    std::fill(std::begin(wide), std::end(wide), -7);
    SumRowsU8Ch3(pixels[0], 12, 3, 2, wide, 4);
    EXPECT_EQ((std::vector<std::int32_t>{2, 4, 6, -7, 8, 10, 12, -7, 14, 16, 18, -7}),
              std::vector<std::int32_t>(std::begin(wide), std::end(wide)));
    std::fill(std::begin(wide), std::end(wide), -7);
    SumRowsU8Ch3(pixels[0], 12, 4, 2, wide, 3);
    EXPECT_EQ((std::vector<std::int32_t>{2, 4, 6, 400, 8, 10, 12, 400, 14, 16, 18, 400}),
              std::vector<std::int32_t>(std::begin(wide), std::end(wide)));

    // A count of 0 writes nothing.
    std::fill(std::begin(wide), std::end(wide), -7);
    SumRowsU8Ch4(pixels[0], 12, 0, 2, wide);
    EXPECT_EQ(std::vector<std::int32_t>(12, -7), std::vector<std::int32_t>(std::begin(wide), std::end(wide)));
}

// Columns past the last block of sixteen are summed in double: 1e8 + 1 - 1e8 keeps its 1 there,
// while in single precision it is lost.
TEST(ResizeRowSums, OneChannelFloatTailSumsInDouble)
{
    std::vector<float> rows(3 * 17);
    for (int c = 0; c < 17; ++c) {
        rows[c] = 1e8f;
        rows[17 + c] = 1.0f;
        rows[34 + c] = -1e8f;
    }
    alignas(16) float totals[17];
    SumRowsF32Ch1(rows.data(), 17 * 4, 17, 3, totals);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(0.0f, totals[c]) << c;
    }
    EXPECT_EQ(1.0f, totals[16]);
}

TEST(ResizeRowSums, EveryRoutineMatchesTheReference)
{
    std::mt19937 random(105);
    ExpectRoutinesOfType<std::uint8_t, std::int32_t>("U8", SumRowsU8Ch1, SumRowsU8Ch3, SumRowsU8Ch4, random);
    ExpectRoutinesOfType<std::uint16_t, std::int32_t>("U16", SumRowsU16Ch1, SumRowsU16Ch3, SumRowsU16Ch4, random);
    ExpectRoutinesOfType<std::int16_t, std::int32_t>("S16", SumRowsS16Ch1, SumRowsS16Ch3, SumRowsS16Ch4, random);
    ExpectRoutinesOfType<float, float>("F32", SumRowsF32Ch1, SumRowsF32Ch3, SumRowsF32Ch4, random);
}

} // namespace QuillmarkTest
