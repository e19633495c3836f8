/*
 * Checks the fill and move primitives by their status codes, the bytes they write and the bytes
 * they must leave alone. The fill tests write a known pattern into a GuardedBuffer at several
 * start alignments, compare it through Repeats and then ask whether the guards are intact. The
 * move tests shift data within one array, where source and destination can overlap, and compare
 * the outcome with memmove or with values worked out by hand. The large fill test also swaps the
 * reported processor through a ScopedCpuid, which has to stay in scope during the fills.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/ElementPrimitives.h"
#include "imaging/tests/FakeCpuid.h"
#include "imaging/tests/GuardedBuffer.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// Whether the region holds count copies of the element's bytes.
bool Repeats(const std::uint8_t* region, const void* element, std::size_t elementSize, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Comparing raw bytes lets the region start at an odd address, and tells apart values that
        // compare equal but differ in their bits.
        if (std::memcmp(region + i * elementSize, element, elementSize) != 0) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed)
{
    // The fixed seed makes the bytes repeatable, so a failing trial can be run again from its
    // number.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

} // namespace

// Where both arguments are wrong, as with a null pointer and a length of -1, the pointer decides
// the status. The closing checks show that the refused calls wrote nothing.
TEST(ElementPrimitives, PointersAreCheckedBeforeTheLength)
{
    std::int32_t words[2] = {7, 7};
    std::int16_t halves[2] = {5, 5};
    float floats[1] = {1.0f};
    double doubles[1] = {1.0};
    EXPECT_EQ(kStatusNullPointer, FillInt32(1, nullptr, 0));
    EXPECT_EQ(kStatusNullPointer, FillInt32(1, nullptr, -1));
    EXPECT_EQ(kStatusBadSize, FillInt32(1, words, 0));
    EXPECT_EQ(kStatusBadSize, FillInt32(1, words, -5));
    EXPECT_EQ(kStatusNullPointer, FillFloat32(1.0f, nullptr, 4));
    EXPECT_EQ(kStatusBadSize, FillFloat32(2.0f, floats, 0));
    EXPECT_EQ(kStatusNullPointer, FillFloat64(1.0, nullptr, 0));
    EXPECT_EQ(kStatusBadSize, FillFloat64(2.0, doubles, -1));
    EXPECT_EQ(kStatusNullPointer, MoveInt16(nullptr, halves, 1));
    EXPECT_EQ(kStatusNullPointer, MoveInt16(halves, nullptr, 0));
    EXPECT_EQ(kStatusBadSize, MoveInt16(halves + 1, halves, 0));
    EXPECT_EQ(kStatusNullPointer, MoveInt32(words, nullptr, 1));
    EXPECT_EQ(kStatusBadSize, MoveInt32(words + 1, words, -1));
    EXPECT_EQ(7, words[0]);
    EXPECT_EQ(5, halves[0]);
    EXPECT_EQ(1.0f, floats[0]);
    EXPECT_EQ(1.0, doubles[0]);
}

TEST(ElementPrimitives, FillsWriteTheirElementsAndNothingBeyond)
{
    // Four different bytes make a fill that is shifted by one to three bytes fail the comparison,
    // which a value such as 0 would hide.
    const std::uint8_t word[4] = {0x11, 0x22, 0x33, 0x44};
    std::int32_t value = 0;
    std::memcpy(&value, word, 4);
    for (std::size_t count : {1, 2, 3, 4, 5, 7, 16, 17, 63, 100, 1000}) {
        for (std::size_t alignment = 0; alignment < 16; ++alignment) {
            GuardedBuffer buffer(4 * count, alignment);
            // Odd and half-aligned starts are the library's own business; the values go through
            // an int32_t pointer only as an address.
            ASSERT_EQ(kStatusOk, FillInt32(value, reinterpret_cast<std::int32_t*>(buffer.data()), std::int32_t(count)));
            EXPECT_TRUE(Repeats(buffer.data(), word, 4, count)) << count << " at " << alignment;
            EXPECT_TRUE(buffer.GuardsIntact()) << count << " at " << alignment;
        }
    }
}

TEST(ElementPrimitives, WideFillsWriteTheirElementsAndNothingBeyond)
{
    const std::uint64_t low = 0x0807060504030201u;
    const std::uint64_t high = 0x100F0E0D0C0B0A09u;
    std::uint8_t element[16];
    std::memcpy(element, &low, 8);
    std::memcpy(element + 8, &high, 8);
    // The double takes its bits from low, so the pattern checked for the 8-byte fill is simply the
    // first half of the 16-byte element.
    double value = 0;
    std::memcpy(&value, &low, 8);
    for (std::size_t count : {1, 2, 3, 5, 9, 33, 500}) {
        for (std::size_t alignment = 0; alignment < 16; ++alignment) {
            GuardedBuffer doubles(8 * count, alignment);
            ASSERT_EQ(kStatusOk,
                      FillFloat64(value, reinterpret_cast<double*>(doubles.data()), std::int32_t(count)));
            EXPECT_TRUE(Repeats(doubles.data(), element, 8, count)) << count << " at " << alignment;
            EXPECT_TRUE(doubles.GuardsIntact()) << count << " at " << alignment;

            GuardedBuffer pairs(16 * count, alignment);
            Baseline::FillPattern128(low, high, pairs.data(), std::int32_t(count));
            EXPECT_TRUE(Repeats(pairs.data(), element, 16, count)) << count << " at " << alignment;
            EXPECT_TRUE(pairs.GuardsIntact()) << count << " at " << alignment;
        }
    }
}

TEST(ElementPrimitives, FloatFillsKeepEveryBit)
{
    // The array starts as +0.0f, which compares equal to -0.0f. Only the bits show that the fill
    // happened and kept the sign.
    float floats[5] = {};
    ASSERT_EQ(kStatusOk, FillFloat32(-0.0f, floats, 5));
    for (const float f : floats) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(0x80000000u, bits);
    }
}

// Past 1 MiB a fill that reaches beyond the largest cache streams; both ways write the same.
TEST(ElementPrimitives, LargeFillsAreRightOnEveryStorePath)
{
    // This gives 262181 elements or 1048724 bytes, 148 past 1 MiB, so the fill also ends in a tail
    // that is no multiple of a large block.
    const std::size_t count = MiB / 4 + 37;
    for (const char* vendor : {"GenuineIntel", "AuthenticAMD"}) {
        FakeCpuid fake = IntelWithCacheDescriptor(0x43); // 512 KiB
        fake.vendor = vendor;
        ScopedCpuid scope(fake);
        // At alignments 2 and 7, stepping by whole 4-byte elements never reaches a 16-byte
        // boundary.
        for (std::size_t alignment : {0, 2, 4, 7}) {
            GuardedBuffer buffer(4 * count, alignment);
            const std::uint8_t word[4] = {1, 2, 3, 4};
            std::int32_t value = 0;
            std::memcpy(&value, word, 4);
            ASSERT_EQ(kStatusOk, FillInt32(value, reinterpret_cast<std::int32_t*>(buffer.data()), std::int32_t(count)));
            EXPECT_TRUE(Repeats(buffer.data(), word, 4, count)) << vendor << " at " << alignment;
            EXPECT_TRUE(buffer.GuardsIntact()) << vendor << " at " << alignment;
        }
    }
}

TEST(ElementPrimitives, MovesEqualACopyThroughATemporary)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 3000; ++trial) {
        // The first 2000 trials stay at 200 bytes or fewer, where offsets up to 63 often give
        // partial overlap; the rest reach 5000 bytes. The 64 spare bytes keep either range inside
        // the vector.
        const std::size_t count = 1 + random() % (trial < 2000 ? 200 : 5000);
        const std::size_t from = random() % 64;
        const std::size_t to = random() % 64;
        std::vector<std::uint8_t> bytes = RandomBytes(count + 64, static_cast<unsigned>(trial));
        std::vector<std::uint8_t> expected = bytes;
        // memmove takes the destination first, while MoveBytes takes the source first.
        std::memmove(expected.data() + to, expected.data() + from, count);
        Baseline::MoveBytes(bytes.data() + from, bytes.data() + to, std::int32_t(count));
        // Comparing whole vectors also catches a write outside the destination range.
        ASSERT_EQ(expected, bytes) << count << " bytes from " << from << " to " << to;
    }
}

TEST(ElementPrimitives, MovingATableDownDropsItsFirstEntries)
{
    // Column weight pairs of which the first k belong to border columns.
    const int w = 37;
    const int k = 5;
    std::vector<std::int16_t> table(2 * w);
    for (int i = 0; i < 2 * w; ++i) {
        table[i] = static_cast<std::int16_t>(1000 + i);
    }
    // Skipping 5 pairs skips 10 values, so 64 values move down and table[0] becomes 1010. The
    // ranges overlap, so a value must be read before it is overwritten.
    ASSERT_EQ(kStatusOk, MoveInt16(table.data() + 2 * k, table.data(), 2 * (w - k)));
    for (int i = 0; i < 2 * (w - k); ++i) {
        EXPECT_EQ(1000 + 2 * k + i, table[i]);
    }

    std::vector<std::int32_t> words = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(kStatusOk, MoveInt32(words.data() + 2, words.data(), 4));
    // Four words move, so the last two keep their old 5 and 6.
    EXPECT_EQ((std::vector<std::int32_t>{3, 4, 5, 6, 5, 6}), words);
    // Source and destination may be the same address, which leaves the data as it was.
    ASSERT_EQ(kStatusOk, MoveInt32(words.data(), words.data(), 6));
    ASSERT_EQ(kStatusOk, MoveInt16(table.data(), table.data(), 2));
    EXPECT_EQ((std::vector<std::int32_t>{3, 4, 5, 6, 5, 6}), words);
}

} // namespace QuillmarkTest
