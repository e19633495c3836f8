/*
 * Checks how the process-wide CpuDispatchIndex is chosen and used: SelectCodeLine sets it from a
 * processor code, DetectCodeLine from CPUID feature bits, and CurrentImplementation reads it to
 * pick a function out of a six-entry table. Apart from the first and last tests, a FakeCpuid
 * stands in for the processor through a ScopedCpuid. The index outlives a test, so the tests that
 * check a change store a known value first. The last test asks the real processor and puts the
 * index back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/CodeLine.h"
#include "imaging/PrimitiveStatus.h"
#include "imaging/Processor.h"
#include "imaging/tests/FakeCpuid.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Leaf 1 feature bits.
constexpr std::uint32_t kEdxMmx = 1u << 23;
constexpr std::uint32_t kEdxSse = 1u << 25;
constexpr std::uint32_t kEdxSse2 = 1u << 26;
constexpr std::uint32_t kEcxSse3 = 1u << 0;
constexpr std::uint32_t kEcxPclmul = 1u << 1;
constexpr std::uint32_t kEcxSsse3 = 1u << 9;
constexpr std::uint32_t kEcxSse41 = 1u << 19;
constexpr std::uint32_t kEcxSse42 = 1u << 20;
constexpr std::uint32_t kEcxMovbe = 1u << 22;
constexpr std::uint32_t kEcxAes = 1u << 25;
constexpr std::uint32_t kEcxOsxsave = 1u << 27;
constexpr std::uint32_t kEcxAvx = 1u << 28;
constexpr std::uint32_t kEdxBaseline = kEdxMmx | kEdxSse | kEdxSse2;

} // namespace

// ctest runs every test in a process of its own, so this one sees the index as the process
// starts.
TEST(CodeLine, EveryEntryPointStartsOnTheBaseline)
{
    // Other tests here store to the index and leave it changed, so in a shared process this would
    // hold only ahead of them.
    EXPECT_EQ(0, CpuDispatchIndex.load());
}

// Each function returns its own position, so the value that comes back names the table entry that
// was called.
int Slot0() { return 0; }
int Slot1() { return 1; }
int Slot2() { return 2; }
int Slot3() { return 3; }
int Slot4() { return 4; }
int Slot5() { return 5; }

TEST(CodeLine, AnEntryPointRunsTheSlotOfTheIndex)
{
    FakeCpuid fake;
    ScopedCpuid scope(fake);
    constexpr CodeLineTable<int()> table = {&Slot0, &Slot1, &Slot2, &Slot3, &Slot4, &Slot5};
    for (std::int32_t index = 0; index < 6; ++index) {
        // Only the index changes between passes, so the lookup has to read it afresh: with 4
        // stored, the call must reach Slot4.
        CpuDispatchIndex.store(index);
        EXPECT_EQ(index, CurrentImplementation(table)());
    }
}

struct SelectCase {
    std::int32_t code;
    PrimitiveStatus status;
    std::int32_t index; // -1: unchanged
};

TEST(CodeLine, SelectCodeLineMapsEveryProcessorCode)
{
    std::vector<SelectCase> cases;
    // These codes are accepted and put the index back to the baseline, even from a higher one.
    for (std::int32_t code : {0, 6, 7, 8, 9, 10, 11, 17, 32, 65, 66}) {
        cases.push_back({code, kStatusOk, 0});
    }
    // A known code that is refused must leave the index alone, unlike detection, which stores one
    // even when it reports an error.
    for (std::int32_t code : {1, 2, 3, 4, 5, 16, 64, 96}) {
        cases.push_back({code, kStatusProcessorNotSupported, -1});
    }
    for (std::int32_t code : {33, 34, 67}) {
        cases.push_back({code, kStatusOk, 2});
    }
    cases.push_back({36, kStatusOk, 3});
    for (std::int32_t code : {35, 37, 38, 68, 69, 71}) {
        cases.push_back({code, kStatusOk, 4});
    }
    cases.push_back({70, kStatusOk, 5});
    // The numbers sit beside valid codes (12 after 11, 95 and 97 around 96) and at both ends of
    // the type. -1 is left out because it asks for detection.
    for (std::int32_t code : {-2, -1000, INT32_MIN, 12, 13, 14, 15, 18, 31, 39, 63, 72, 95, 97, 1000, INT32_MAX}) {
        cases.push_back({code, kStatusUnknownProcessorCode, -1});
    }

    // One fake serves all the cases, so a difference between results can come only from the code
    // passed in.
    FakeCpuid fake;
    ScopedCpuid scope(fake);
    for (const SelectCase& c : cases) {
        // Two starting values tell an untouched index from a stored one: after code 16 the index
        // must read 1 and then 3, which no fixed store could satisfy.
        for (std::int32_t before : {1, 3}) {
            CpuDispatchIndex.store(before);
            EXPECT_EQ(c.status, SelectCodeLine(c.code)) << "code " << c.code;
            EXPECT_EQ(c.index < 0 ? before : c.index, CpuDispatchIndex.load()) << "code " << c.code;
        }
    }
}

// A made-up processor with the status and index expected for it. The two are independent: another
// vendor's processor gets an error status and still a usable index.
struct DetectCase {
    const char* name;
    bool hasCpuid;
    const char* vendor;
    std::uint32_t ecx;
    std::uint32_t edx;
    // XCR0, the register that tells which states the system saves: bit 1 is SSE, bit 2 is AVX. 0x7
    // has both, 0x3 lacks AVX and 0x1 lacks both.
    std::uint64_t xcr0;
    PrimitiveStatus status;
    std::int32_t index;
};

TEST(CodeLine, DetectCodeLineFollowsTheFeatureBits)
{
    // The best match wins: enabled AVX gives 5, SSE4.1 gives 4, SSSE3 with MOVBE 3, SSSE3 alone 2,
    // SSE2 1, nothing 0. With AVX and SSSE3 but XCR0 at 0x1 and no SSE4.1, the choice falls
    // through 5 and 4 to 2. A lower feature need not be present for a higher one to count, as the
    // rows without SSE4.1 or SSE2 show.
    const DetectCase cases[] = {
        {"AVX enabled", true, "GenuineIntel", kEcxAvx | kEcxOsxsave | kEcxSse41 | kEcxSsse3, kEdxBaseline, 0x7, kStatusOk, 5},
        {"AVX without SSE4.1", true, "GenuineIntel", kEcxAvx | kEcxOsxsave, kEdxBaseline, 0x7, kStatusOk, 5},
        {"AVX state not saved by the system", true, "GenuineIntel", kEcxAvx | kEcxOsxsave | kEcxSse41, kEdxBaseline, 0x3, kStatusOk, 4},
        {"AVX without OSXSAVE", true, "GenuineIntel", kEcxAvx | kEcxSse41, kEdxBaseline, 0x7, kStatusOk, 4},
        {"AVX state not saved, no SSE4.1", true, "GenuineIntel", kEcxAvx | kEcxOsxsave | kEcxSsse3, kEdxBaseline, 0x1, kStatusOk, 2},
        {"SSE4.1", true, "GenuineIntel", kEcxSse41 | kEcxSsse3 | kEcxMovbe, kEdxBaseline, 0x7, kStatusOk, 4},
        {"SSSE3 and MOVBE", true, "GenuineIntel", kEcxSsse3 | kEcxMovbe, kEdxBaseline, 0x7, kStatusOk, 3},
        {"SSSE3", true, "GenuineIntel", kEcxSsse3 | kEcxSse3, kEdxBaseline, 0x7, kStatusOk, 2},
        {"MOVBE without SSSE3", true, "GenuineIntel", kEcxMovbe, kEdxBaseline, 0x7, kStatusOk, 1},
        {"SSE2", true, "GenuineIntel", 0, kEdxBaseline, 0x7, kStatusOk, 1},
        {"no SSE2", true, "GenuineIntel", kEcxSse3, kEdxMmx | kEdxSse, 0x7, kStatusProcessorNotSupported, 0},
        {"SSSE3 without SSE2", true, "GenuineIntel", kEcxSsse3, kEdxMmx | kEdxSse, 0x7, kStatusOk, 2},
        {"another vendor", true, "AuthenticAMD", kEcxAvx | kEcxOsxsave, kEdxBaseline, 0x7, kStatusNotGenuineIntel, 5},
        {"another vendor, SSE2", true, "AuthenticAMD", 0, kEdxBaseline, 0x7, kStatusNotGenuineIntel, 1},
        {"another vendor, no SSE2", true, "AuthenticAMD", 0, 0, 0x7, kStatusNotGenuineIntel, 0},
        {"no CPUID", false, "GenuineIntel", kEcxAvx | kEcxOsxsave, kEdxBaseline, 0x7, kStatusNotGenuineIntel, 0},
    };
    for (const DetectCase& c : cases) {
        // The fake is new for each row and complete before it is installed, because the feature
        // mask is computed once per source and kept.
        FakeCpuid fake;
        fake.hasCpuid = c.hasCpuid;
        fake.vendor = c.vendor;
        fake.xcr0 = c.xcr0;
        fake.SetFeatures(c.ecx, c.edx);
        ScopedCpuid scope(fake);
        // Only one row expects 3, so in the others a match proves that detection stored the index,
        // 0 included.
        CpuDispatchIndex.store(3);
        EXPECT_EQ(c.status, DetectCodeLine()) << c.name;
        EXPECT_EQ(c.index, CpuDispatchIndex.load()) << c.name;
        // Code -1 must act as DetectCodeLine does. The reset keeps the first call's result from
        // passing for the second's.
        CpuDispatchIndex.store(3);
        EXPECT_EQ(c.status, SelectCodeLine(-1)) << c.name;
        EXPECT_EQ(c.index, CpuDispatchIndex.load()) << c.name;
    }
}

// AVX2 counts only with the AVX state saved by the system and a leaf 7 that reports it; the
// answer is computed again for each processor.
TEST(CodeLine, Avx2NeedsItsLeafBitAndTheAvxState)
{
    constexpr std::uint32_t kEbxAvx2 = 1u << 5;
    struct Avx2Case {
        const char* name;
        std::uint32_t ecx;
        std::uint64_t xcr0;
        std::uint32_t maxLeaf;
        // The negative row passes ~kEbxAvx2, every bit but the right one, so a test of a wrong bit
        // would answer true and fail.
        std::uint32_t leaf7Ebx;
        bool usable;
    };
    const Avx2Case cases[] = {
        {"AVX2", kEcxAvx | kEcxOsxsave, 0x7, 0xD, kEbxAvx2, true},
        {"AVX without AVX2", kEcxAvx | kEcxOsxsave, 0x7, 0xD, ~kEbxAvx2, false},
        {"AVX state not saved", kEcxAvx | kEcxOsxsave, 0x3, 0xD, kEbxAvx2, false},
        {"no OSXSAVE", kEcxAvx, 0x7, 0xD, kEbxAvx2, false},
        {"no leaf 7", kEcxAvx | kEcxOsxsave, 0x7, 0x6, kEbxAvx2, false},
    };
    for (const Avx2Case& c : cases) {
        FakeCpuid fake;
        fake.maxLeaf = c.maxLeaf;
        fake.xcr0 = c.xcr0;
        fake.SetFeatures(c.ecx, kEdxBaseline);
        // Registers go in the order EAX, EBX, ECX, EDX. The leaf is filled in even where maxLeaf
        // is 6, so only the check of the highest leaf can turn that row down.
        fake.SetLeaf(7, {0, c.leaf7Ebx, 0, 0});
        ScopedCpuid scope(fake);
        EXPECT_EQ(c.usable, HasUsableAvx2()) << c.name;
        // A second call may be served from a kept answer, which must agree with the first.
        EXPECT_EQ(c.usable, HasUsableAvx2()) << c.name << ", asked again";
    }
}

TEST(CodeLine, XgetbvIsNotRunWithoutOsxsave)
{
    // XGETBV faults where the system has not enabled XSAVE; the fake answers all the same,
    // so only the mask tells whether it was consulted.
    FakeCpuid fake;
    fake.SetFeatures(kEcxAvx, kEdxBaseline);
    ScopedCpuid scope(fake);
    std::uint64_t mask = 0;
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, nullptr));
    // Both bits are compared at once: AVX itself is reported, while its enabled bit stays clear.
    EXPECT_EQ(kFeatureAvx, mask & (kFeatureAvx | kFeatureAvxEnabled));
}

TEST(CodeLine, FeatureMaskTakesEachBitFromItsCpuidBit)
{
    struct Bit {
        std::uint32_t ecx;
        std::uint32_t edx;
        std::uint64_t feature;
    };
    // Each row but the last sets a single CPUID bit and the whole mask is compared, so a feature
    // wired to a wrong or extra bit fails. OSXSAVE alone adds nothing; it matters only together
    // with AVX.
    const Bit bits[] = {
        {0, kEdxMmx, kFeatureMmx},          {0, kEdxSse, kFeatureSse},
        {0, kEdxSse2, kFeatureSse2},        {kEcxSse3, 0, kFeatureSse3},
        {kEcxSsse3, 0, kFeatureSsse3},      {kEcxMovbe, 0, kFeatureMovbe},
        {kEcxSse41, 0, kFeatureSse41},      {kEcxSse42, 0, kFeatureSse42},
        {kEcxAvx, 0, kFeatureAvx},          {kEcxAes, 0, kFeatureAes},
        {kEcxPclmul, 0, kFeaturePclmulqdq}, {kEcxOsxsave, 0, 0},
        {kEcxAvx | kEcxOsxsave, 0, kFeatureAvx | kFeatureAvxEnabled},
    };
    for (const Bit& bit : bits) {
        FakeCpuid fake;
        fake.SetFeatures(bit.ecx, bit.edx);
        ScopedCpuid scope(fake);
        std::uint64_t mask = 0;
        ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, nullptr));
        EXPECT_EQ(bit.feature, mask) << std::hex << bit.ecx << " " << bit.edx;
    }
}

TEST(CodeLine, Family11ExtensionComesFromLeaf20000001)
{
    for (std::uint32_t family : {11u, 6u}) {
        FakeCpuid fake;
        // The family sits in bits 8 to 11 of leaf 1's EAX, so 11 gives 0xB00 and 6 gives 0x600.
        fake.SetFeatures(0, kEdxBaseline, family << 8);
        fake.SetLeaf(0x20000001, {0, 0, 0, 0x2});
        ScopedCpuid scope(fake);
        std::uint64_t mask = 0;
        ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, nullptr));
        EXPECT_EQ(family == 11 ? kFeatureFamily11Extension : 0, mask & kFeatureFamily11Extension);
        // For another family the leaf must not even be read, though the fake would answer with the
        // same bit.
        EXPECT_EQ(family == 11 ? 1 : 0, fake.reads[0x20000001]);
    }
}

TEST(CodeLine, QueryCpuFeaturesChecksAndFillsItsOutputs)
{
    FakeCpuid fake;
    fake.SetFeatures(kEcxSse41, kEdxBaseline);
    // The two sub-leaves differ in every register, so the values returned show which one was read.
    fake.SetLeaf(7, {11, 22, 33, 44}, 0);
    fake.SetLeaf(7, {55, 66, 77, 88}, 1);
    ScopedCpuid scope(fake);

    EXPECT_EQ(kStatusNullPointer, QueryCpuFeatures(nullptr, nullptr));

    std::uint64_t mask = 0;
    std::uint32_t registers[4] = {9, 9, 9, 9};
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, registers));
    EXPECT_EQ(kFeatureMmx | kFeatureSse | kFeatureSse2 | kFeatureSse41, mask);
    // Without the request word the registers come back from leaf 1, and the nines put in
    // beforehand are overwritten.
    EXPECT_EQ(0x000906EAu, registers[0]);
    EXPECT_EQ(kEcxSse41, registers[2]);
    EXPECT_EQ(kEdxBaseline, registers[3]);

    // "getinfoa" in the mask word asks for the leaf and sub-leaf the caller put in.
    mask = (std::uint64_t{0x616F666E} << 32) | 0x69746567;
    // The leaf goes in as element 0 and the sub-leaf as element 2, the places of EAX and ECX. Leaf
    // 7, sub-leaf 1 must give 55, where sub-leaf 0 would give 11. The mask word is both request
    // and output, so it ends up holding the features.
    std::uint32_t ownLeaf[4] = {7, 0, 1, 0};
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, ownLeaf));
    EXPECT_EQ(kFeatureMmx | kFeatureSse | kFeatureSse2 | kFeatureSse41, mask);
    EXPECT_EQ(55u, ownLeaf[0]);
    EXPECT_EQ(88u, ownLeaf[3]);
}

TEST(CodeLine, WithoutCpuidTheQueryWritesNothing)
{
    FakeCpuid fake;
    fake.hasCpuid = false;
    ScopedCpuid scope(fake);
    std::uint64_t mask = 12345;
    std::uint32_t registers[4] = {1, 2, 3, 4};
    EXPECT_EQ(kStatusProcessorNotSupported, QueryCpuFeatures(&mask, registers));
    EXPECT_EQ(12345u, mask);
    EXPECT_EQ(1u, registers[0]);
    // The missing instruction is reported ahead of the null pointer, which gives
    // kStatusNullPointer when CPUID is there.
    EXPECT_EQ(kStatusProcessorNotSupported, QueryCpuFeatures(nullptr, nullptr));
}

TEST(CodeLine, FeatureMaskIsComputedOncePerSource)
{
    FakeCpuid fake;
    fake.SetFeatures(kEcxSsse3, kEdxBaseline);
    ScopedCpuid scope(fake);
    std::uint64_t mask = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, nullptr));
    }
    // Three queries, one read of leaf 1: the later two are answered from the kept mask.
    EXPECT_EQ(1, fake.reads[1]);

    FakeCpuid other;
    other.SetFeatures(kEcxSse41, kEdxBaseline);
    // A new source must drop the kept mask; the SSE4.1 bit exists only in this second fake.
    SetCpuidSource(&other);
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, nullptr));
    EXPECT_EQ(kFeatureSse41, mask & kFeatureSse41);
}

TEST(CodeLine, TheRunningProcessorHasCpuidAndSse2)
{
    const std::int32_t before = CpuDispatchIndex.load();
    EXPECT_EQ(1, HasCpuidInstruction());
    EXPECT_GE(GetMaxCpuidLeaf(), 1u);
    std::uint64_t mask = 0;
    std::uint32_t registers[4] = {};
    ASSERT_EQ(kStatusOk, QueryCpuFeatures(&mask, registers));
    EXPECT_NE(0u, mask & kFeatureSse2);

    const PrimitiveStatus status = DetectCodeLine();
    // Detection reports another vendor as an error but still chooses an index, so the test also
    // holds on such processors.
    EXPECT_EQ(IsGenuineIntel() != 0 ? kStatusOk : kStatusNotGenuineIntel, status);
    EXPECT_GE(CpuDispatchIndex.load(), 1);
    // No ASSERT stands between the detection and this line, so the index is put back even when an
    // expectation fails.
    CpuDispatchIndex.store(before);
}

} // namespace QuillmarkTest
