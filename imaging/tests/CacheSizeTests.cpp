/*
 * Checks how cache sizes are found and how they decide whether a large copy streams. Tests that
 * depend on the processor fill a FakeCpuid and open a ScopedCpuid on it before they query, so the
 * answers come from the leaves set here. Sizes are followed from the descriptor tables through
 * leaves 2 and 4 to the count at which a copy starts streaming, and copied bytes are compared
 * between guards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/CacheSize.h"
#include "imaging/tests/FakeCpuid.h"
#include "imaging/tests/GuardedBuffer.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

constexpr std::uint32_t KiB = 1024;
constexpr std::uint32_t MiB = 1024 * KiB;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed;
    for (auto& byte : bytes) {
        // The top byte is kept because the low bits of a generator that wraps modulo 2^32 repeat
        // after short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// Copies size bytes into a guarded destination at every alignment, from sources at varying
// alignments, and checks the bytes and the guards.
void CheckCopiesAtEveryAlignment(std::size_t size)
{
    const std::vector<std::uint8_t> source = Pattern(size + 16, static_cast<std::uint32_t>(size));
    for (std::size_t alignment = 0; alignment < 16; ++alignment) {
        GuardedBuffer destination(size, alignment);
        // As 7 and 16 share no factor, the 16 rounds use each source offset once: 0, 7, 14, 5 and
        // so on. Source and destination offsets agree only at 0 and 8. The 16 spare source bytes
        // cover the largest offset, 15.
        const std::size_t sourceOffset = (alignment * 7) % 16;
        EXPECT_EQ(destination.data(), CopyBytesCacheAware(source.data() + sourceOffset, destination.data(), size));
        ASSERT_TRUE(destination.GuardsIntact()) << size << " bytes at alignment " << alignment;
        ASSERT_EQ(0, std::memcmp(source.data() + sourceOffset, destination.data(), size))
            << size << " bytes at alignment " << alignment;
    }
}

} // namespace

TEST(CacheSize, PackedTableIsTheLargeEndOfTheWideList)
{
    EXPECT_EQ(87u, CacheDescriptorTable.size());
    EXPECT_EQ(0, CacheDescriptorTable.back());
    std::uint32_t previous = UINT32_MAX;
    for (std::size_t row = 0; row < kCacheDescriptorRows; ++row) {
        const std::uint32_t code = CacheDescriptorTable[2 * row + 1];
        // The high four bits count units of 256 KiB or a larger power of two: a code of 0x32 would
        // give 3 << 20, or 3 MiB. Rows must not grow in size, so the first match is also the
        // largest cache.
        const std::uint32_t size = (code >> 4) << ((code & 15) + 18);
        EXPECT_NE(0, CacheDescriptorTable[2 * row]);
        EXPECT_LE(size, previous);
        EXPECT_GE(size, 512 * KiB);
        EXPECT_EQ(CacheDescriptorSizeTable[row].descriptor, CacheDescriptorTable[2 * row]) << row;
        EXPECT_EQ(CacheDescriptorSizeTable[row].size, size) << row;
        previous = size;
    }
    EXPECT_EQ(0u, CacheDescriptorSizeTable.back().descriptor);
    EXPECT_EQ(128 * KiB, CacheDescriptorSizeTable[kCacheDescriptorSizes - 1].size);
}

TEST(CacheSize, DescriptorLookupTakesTheLargestListedCache)
{
    struct Case {
        std::uint32_t words[4];
        std::optional<std::uint32_t> size;
    };
    // The low byte of the first word is the query count, not a descriptor. In the seventh case bit
    // 31 discards the first word and with it 0xEC, worth 24 MiB in the third case, so 0x4D in the
    // second word decides: 16 MiB. Descriptor 0x21 finds nothing here, although the wide list
    // gives it 256 KiB.
    const Case cases[] = {
        {{0x2C300001, 0x00000000, 0x0000007D, 0x0000D800}, 4 * MiB},
        {{0x000000EC, 0, 0, 0}, std::nullopt}, // a query count other than 1
        {{0x0000EC01, 0, 0, 0}, 24 * MiB},
        {{0x00FF0001, 0, 0, 0}, std::nullopt},
        {{0x00790001, 0x00000021, 0, 0}, std::nullopt},
        {{0x00000001, 0x80000048, 0x00000000, 0x0000D000}, 512 * KiB},
        // EAX left out by bit 31: the other words still count, all four bytes of each.
        {{0x80EC0001, 0x4D000000, 0, 0}, 16 * MiB},
        {{0x00EC0002, 0, 0, 0}, std::nullopt},
        {{0x00DC0001, 0, 0, 0}, 2 * MiB},
        {{0x00DD0001, 0, 0, 0}, 4 * MiB},
        {{0x00DE0001, 0, 0, 0}, 8 * MiB},
        {{0x00000001, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.size, LookupDescriptorCacheSize(c.words[0], c.words[1], c.words[2], c.words[3]))
            << std::hex << c.words[0] << " " << c.words[1] << " " << c.words[2] << " " << c.words[3];
    }
}

TEST(CacheSize, FindCacheDescriptorSizeReadsTheProcessorsLeaf2)
{
    FakeCpuid fake = IntelWithCacheDescriptor(0x21);
    ScopedCpuid scope(fake);
    EXPECT_EQ(256 * KiB, FindCacheDescriptorSize(CacheDescriptorSizeTable.data()));
    // The scope refers to this same object, so the changed leaf takes effect without a new scope.
    fake.SetLeaf(2, {0x00FF0001, 0, 0, 0});
    EXPECT_EQ(-1, FindCacheDescriptorSize(CacheDescriptorSizeTable.data()));
}

TEST(CacheSize, LargestCacheFromLeaf4)
{
    FakeCpuid fake;
    // L1 data 48 KiB, L1 instruction (skipped) 32 KiB x 64, L2 1.25 MiB, L3 30 MiB, end.
    fake.SetLeaf(4, {0x121, (11u << 22) | 63, 63, 0}, 0);
    // The fields hold each value less one: 64 ways x 64-byte lines x 8192 sets = 32 MiB. That
    // exceeds the 30 MiB L3, so counting the instruction cache would change the answer.
    fake.SetLeaf(4, {0x122, (63u << 22) | 63, 8191, 0}, 1);
    fake.SetLeaf(4, {0x143, (9u << 22) | 63, 2047, 0}, 2);
    fake.SetLeaf(4, {0x163, (11u << 22) | 63, 40959, 0}, 3);
    ScopedCpuid scope(fake);

    std::int32_t size = -1;
    EXPECT_EQ(kStatusOk, QueryLargestCacheSize(&size));
    EXPECT_EQ(static_cast<std::int32_t>(30 * MiB), size);
    // The second query has to use the remembered size: the number of leaf 4 reads may not grow.
    const int reads = fake.reads[4];
    EXPECT_EQ(kStatusOk, QueryLargestCacheSize(&size));
    EXPECT_EQ(reads, fake.reads[4]);
    EXPECT_EQ(kStatusNullPointer, QueryLargestCacheSize(nullptr));
}

TEST(CacheSize, LargestCacheFromLeaf2OnOlderProcessors)
{
    FakeCpuid fake = IntelWithCacheDescriptor(0x3D);
    // Without leaf 4 the size must come from the descriptor, and 384 KiB is too small for the
    // packed table.
    fake.maxLeaf = 3;
    ScopedCpuid scope(fake);
    std::int32_t size = -1;
    EXPECT_EQ(kStatusOk, QueryLargestCacheSize(&size));
    EXPECT_EQ(static_cast<std::int32_t>(384 * KiB), size);
}

TEST(CacheSize, NoLargestCacheWithoutADataCache)
{
    FakeCpuid onlyInstructionCache;
    onlyInstructionCache.SetLeaf(4, {0x122, 63, 63, 0}, 0);
    FakeCpuid unknownDescriptor = IntelWithCacheDescriptor(0xFF);
    unknownDescriptor.maxLeaf = 2;
    for (const FakeCpuid* fake : {&onlyInstructionCache, &unknownDescriptor}) {
        ScopedCpuid scope(*fake);
        std::int32_t size = -1;
        EXPECT_EQ(kStatusNoCacheSize, QueryLargestCacheSize(&size));
        EXPECT_EQ(0, size);
    }
}

TEST(CacheSize, OtherProcessorsHaveNoLargestCache)
{
    FakeCpuid amd = IntelWithCacheDescriptor(0x29);
    amd.vendor = "AuthenticAMD";
    FakeCpuid oldIntel = IntelWithCacheDescriptor(0x29);
    oldIntel.maxLeaf = 1;
    FakeCpuid noCpuid;
    noCpuid.hasCpuid = false;
    for (const FakeCpuid* fake : {&amd, &oldIntel, &noCpuid}) {
        ScopedCpuid scope(*fake);
        // The second round checks that a failure is reported again, not replaced by an ok status
        // with a size of 0.
        for (int call = 0; call < 2; ++call) {
            std::int32_t size = -1;
            EXPECT_EQ(kStatusProcessorNotSupported, QueryLargestCacheSize(&size));
            EXPECT_EQ(0, size);
        }
        EXPECT_EQ(kStatusNullPointer, QueryLargestCacheSize(nullptr));
    }
}

// Streaming starts at exactly half the cache: with 4 MiB, a copy of 2 MiB streams and one byte
// less does not. With no known size even 64 MiB is copied the ordinary way.
TEST(CacheSize, CopiesStreamFromHalfTheCacheOnIntelOnly)
{
    struct Case {
        const char* vendor;
        std::uint8_t descriptor;
        std::size_t count;
        bool streams;
    };
    const Case cases[] = {
        {"GenuineIntel", 0x29, 200 * KiB, false}, // 4 MiB cache
        {"GenuineIntel", 0x29, 2 * MiB - 1, false},
        {"GenuineIntel", 0x29, 2 * MiB, true},
        {"GenuineIntel", 0x29, 3 * MiB, true},
        {"GenuineIntel", 0x43, 128 * KiB, false}, // 512 KiB cache, never at or below 128 KiB
        {"GenuineIntel", 0x43, 128 * KiB + 1, false},
        {"GenuineIntel", 0x43, 256 * KiB, true},
        {"GenuineIntel", 0xFF, 64 * MiB, false},
        {"AuthenticAMD", 0x29, 64 * MiB, false},
    };
    for (const Case& c : cases) {
        FakeCpuid fake = IntelWithCacheDescriptor(c.descriptor);
        fake.vendor = c.vendor;
        ScopedCpuid scope(fake);
        EXPECT_EQ(c.streams, CopyStreams(c.count)) << c.vendor << " " << std::hex << int{c.descriptor} << " " << std::dec
                                                   << c.count;
    }
}

TEST(CacheSize, SmallCopiesTouchOnlyTheirBytes)
{
    for (std::size_t size = 1; size <= 300; ++size) {
        CheckCopiesAtEveryAlignment(size);
    }
}

TEST(CacheSize, LargeCopiesWithAndWithoutStreaming)
{
    FakeCpuid streaming = IntelWithCacheDescriptor(0x43);
    FakeCpuid ordinary;
    ordinary.vendor = "AuthenticAMD";
    for (const FakeCpuid* fake : {&streaming, &ordinary}) {
        ScopedCpuid scope(*fake);
        // Both paths must produce the same bytes, so the copy check alone could not show that the
        // two processors take different ones.
        ASSERT_EQ(fake == &streaming, CopyStreams(600 * KiB - 16));
        for (std::size_t size : {std::size_t{600 * KiB}, std::size_t{3 * MiB}}) {
            // Each of the 16 alignments makes one copy, which reads leaf 2 once on the Intel fake;
            // the other vendor's copies never reach leaf 2.
            const int before = fake->reads[2];
            CheckCopiesAtEveryAlignment(size);
            // Every such copy looked the cache size up.
            EXPECT_EQ(before + (fake == &streaming ? 16 : 0), fake->reads[2]);
        }
    }
}

} // namespace QuillmarkTest
