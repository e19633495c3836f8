/*
 * Tests the byte fill and copy, the 16-bit zero fill and the in-place left shift, covering status
 * codes, exact extents and alignment. Guarded buffers reveal writes outside the requested range. A
 * fake CPUID, active for the lifetime of a ScopedCpuid, controls whether large fills count as
 * streaming, so both choices are tested whatever processor runs the tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/MemoryPrimitives.h"
#include "imaging/tests/FakeCpuid.h"
#include "imaging/tests/GuardedBuffer.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

void CheckFillsAtEveryAlignment(std::size_t size)
{
    // Performs exactly 16 fills, a number the large-fill test relies on when it counts CPUID
    // reads. ASSERT leaves only this helper, so the first wrong byte ends the check without a
    // message for each of up to 3 MiB, while the caller carries on with its next size.
    for (std::size_t alignment = 0; alignment < 16; ++alignment) {
        GuardedBuffer buffer(size, alignment);
        ASSERT_EQ(kStatusOk, ZeroBytes(buffer.data(), static_cast<std::int32_t>(size)));
        ASSERT_TRUE(buffer.GuardsIntact()) << size << " bytes at alignment " << alignment;
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(0, buffer.data()[i]) << size << " bytes at alignment " << alignment << ", byte " << i;
        }
    }
}

} // namespace

TEST(MemoryPrimitives, ArgumentChecksComeInOrder)
{
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    // A null pointer together with size 0 breaks both rules, and the status returned shows that
    // the pointer is checked first.
    EXPECT_EQ(kStatusNullPointer, ZeroBytes(nullptr, 0));
    EXPECT_EQ(kStatusNullPointer, ZeroBytes(nullptr, 4));
    EXPECT_EQ(kStatusBadSize, ZeroBytes(bytes, 0));
    EXPECT_EQ(kStatusBadSize, ZeroBytes(bytes, -1));
    EXPECT_EQ(kStatusNullPointer, CopyBytes(nullptr, bytes, 0));
    EXPECT_EQ(kStatusNullPointer, CopyBytes(bytes, nullptr, 4));
    EXPECT_EQ(kStatusBadSize, CopyBytes(bytes, bytes + 2, 0));
    EXPECT_EQ(kStatusBadSize, CopyBytes(bytes, bytes + 2, -3));
    // The rejected calls must leave the data alone. A copy from bytes to bytes + 2 would have
    // changed the last element, and a fill the first.
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(4, bytes[3]);
}

TEST(MemoryPrimitives, SmallFillsTouchOnlyTheirBytes)
{
    for (std::size_t size = 1; size <= 300; ++size) {
        CheckFillsAtEveryAlignment(size);
    }
}

TEST(MemoryPrimitives, FillsStreamFromTheWholeCacheOnIntelOnly)
{
    struct Case {
        const char* vendor;
        std::uint8_t descriptor;
        std::uint64_t remaining;
        bool streams;
    };
    // The threshold follows the cache size but has a floor. With 4 MiB the fill streams from
    // exactly 4 MiB on, whereas with 512 KiB it needs one byte more than the cache. The last row
    // keeps a descriptor that streams under the other vendor, so the vendor alone turns it off.
    const Case cases[] = {
        {"GenuineIntel", 0x43, 512 * KiB, false}, // 512 KiB cache, never at or below 512 KiB
        {"GenuineIntel", 0x43, 512 * KiB + 1, true},
        {"GenuineIntel", 0x29, 600 * KiB, false}, // 4 MiB cache
        {"GenuineIntel", 0x29, 4 * MiB - 1, false},
        {"GenuineIntel", 0x29, 4 * MiB, true},
        {"GenuineIntel", 0xFF, 64 * MiB, false},
        {"AuthenticAMD", 0x43, 64 * MiB, false},
    };
    for (const Case& c : cases) {
        FakeCpuid fake = IntelWithCacheDescriptor(c.descriptor);
        fake.vendor = c.vendor;
        ScopedCpuid scope(fake);
        EXPECT_EQ(c.streams, Baseline::FillStreams(c.remaining)) << c.vendor << " " << c.remaining;
    }
}

TEST(MemoryPrimitives, LargeFillsWithAndWithoutStreaming)
{
    FakeCpuid streaming = IntelWithCacheDescriptor(0x43);
    FakeCpuid ordinary;
    ordinary.vendor = "AuthenticAMD";
    for (const FakeCpuid* fake : {&streaming, &ordinary}) {
        ScopedCpuid scope(*fake);
        // Aligning to 16 bytes can use up at most 15 bytes of a fill, so this is the smallest
        // remainder a 600 KiB fill can have. It is still above 512 KiB, so streaming applies at
        // each alignment.
        ASSERT_EQ(fake == &streaming, Baseline::FillStreams(600 * KiB - 15));
        for (std::size_t size : {600 * KiB, 3 * MiB}) {
            // Taken after the FillStreams call above, so that its own CPUID reads are not counted.
            // The streaming case then expects one read per fill, 16 in all, and the other vendor
            // none.
            const int before = fake->reads[2];
            CheckFillsAtEveryAlignment(size);
            EXPECT_EQ(before + (fake == &streaming ? 16 : 0), fake->reads[2]);
        }
    }
}

TEST(MemoryPrimitives, CopyBytesCopiesExactlyItsBytes)
{
    FakeCpuid streaming = IntelWithCacheDescriptor(0x43);
    ScopedCpuid scope(streaming);
    for (std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{64}, std::size_t{299}, 600 * KiB}) {
        // The copy starts 3 bytes into the source, so the source and destination alignments vary
        // independently of each other. The pattern steps by 31 modulo 256, so neighbouring bytes
        // differ and a copy shifted by a few bytes is noticed.
        std::vector<std::uint8_t> source(size + 3);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<std::uint8_t>(i * 31 + 7);
        }
        for (std::size_t alignment : {std::size_t{0}, std::size_t{5}, std::size_t{15}}) {
            GuardedBuffer destination(size, alignment);
            ASSERT_EQ(kStatusOk, CopyBytes(source.data() + 3, destination.data(), static_cast<std::int32_t>(size)));
            EXPECT_TRUE(destination.GuardsIntact());
            EXPECT_EQ(0, std::memcmp(source.data() + 3, destination.data(), size));
        }
    }
}

TEST(MemoryPrimitives, ShiftLeftEdgeCases)
{
    std::int16_t three[3] = {1, -1, 0x7FFF};
    EXPECT_EQ(kStatusOk, ShiftLeftS16InPlace(16, three, 3));
    EXPECT_EQ(0, three[0]);
    EXPECT_EQ(0, three[1]);
    EXPECT_EQ(0, three[2]);

    // Bits shifted out are lost without saturation: 0x4001 shifted by 2 is 0x10004, which keeps
    // 0x0004. The calls before that fix the order of the checks as pointer, count, then negative
    // shift, and even a shift of 0 does not excuse a null pointer.
    std::int16_t values[2] = {0x4001, -1};
    EXPECT_EQ(kStatusNullPointer, ShiftLeftS16InPlace(16, nullptr, 3));
    EXPECT_EQ(kStatusBadSize, ShiftLeftS16InPlace(16, values, 0));
    EXPECT_EQ(kStatusNullPointer, ShiftLeftS16InPlace(0, nullptr, 3));
    EXPECT_EQ(kStatusNullPointer, ShiftLeftS16InPlace(-1, nullptr, 3));
    EXPECT_EQ(kStatusBadSize, ShiftLeftS16InPlace(-1, values, 0));
    EXPECT_EQ(kStatusNegativeShift, ShiftLeftS16InPlace(-1, values, 2));
    EXPECT_EQ(kStatusOk, ShiftLeftS16InPlace(0, values, 2));
    EXPECT_EQ(0x4001, values[0]);
    EXPECT_EQ(kStatusOk, ShiftLeftS16InPlace(2, values, 2));
    EXPECT_EQ(0x0004, values[0]);
    EXPECT_EQ(-4, values[1]);
}

TEST(MemoryPrimitives, ShiftLeftGivesTheSameAtEveryAlignment)
{
    // Offsets in bytes, odd ones included: such data is shifted one element at a time.
    for (std::int32_t shift = 1; shift <= 15; ++shift) {
        for (std::size_t offset = 0; offset < 32; ++offset) {
            for (std::int32_t count : {1, 7, 8, 9, 31, 100}) {
                // Eight spare bytes of 0xEE follow the data; the first of them is checked
                // afterwards to catch a write past the last element.
                std::vector<std::uint8_t> storage(offset + 2 * static_cast<std::size_t>(count) + 8, 0xEE);
                std::vector<std::int16_t> expected(static_cast<std::size_t>(count));
                for (std::int32_t i = 0; i < count; ++i) {
                    const auto value = static_cast<std::int16_t>(i * 2731 - 30000);
                    std::memcpy(storage.data() + offset + 2 * i, &value, 2);
                    // Shifting the unsigned value avoids a left shift of a negative number. The
                    // largest case, 65535 shifted by 15, is 2147450880 and still fits in an int
                    // before it is cut to 16 bits.
                    expected[static_cast<std::size_t>(i)] =
                        static_cast<std::int16_t>(static_cast<std::uint16_t>(value) << shift);
                }
                auto* data = reinterpret_cast<std::int16_t*>(storage.data() + offset);
                ASSERT_EQ(kStatusOk, ShiftLeftS16InPlace(shift, data, count));
                for (std::int32_t i = 0; i < count; ++i) {
                    std::int16_t value = 0;
                    std::memcpy(&value, storage.data() + offset + 2 * i, 2);
                    ASSERT_EQ(expected[static_cast<std::size_t>(i)], value) << shift << " " << offset << " " << i;
                }
                EXPECT_EQ(0xEE, storage[offset + 2 * static_cast<std::size_t>(count)]);
            }
        }
    }
}

TEST(MemoryPrimitives, ZeroS16ClearsItsElements)
{
    std::int16_t values[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(kStatusNullPointer, ZeroS16(nullptr, 3));
    EXPECT_EQ(kStatusBadSize, ZeroS16(values, 0));
    // The count is in elements, not bytes: 3 must clear values[1] to values[3], while three bytes
    // would leave values[3] at 4. The outer two elements show that nothing beyond the range is
    // touched.
    EXPECT_EQ(kStatusOk, ZeroS16(values + 1, 3));
    EXPECT_EQ(1, values[0]);
    EXPECT_EQ(0, values[1]);
    EXPECT_EQ(0, values[3]);
    EXPECT_EQ(5, values[4]);
}

} // namespace QuillmarkTest
