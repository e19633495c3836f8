/*
 * Checks how a processor's vendor and identifier strings become a vendor code, and how that code
 * sets the shared dispatch index. A description backed by a map drives the first step with chosen
 * strings, and a faked CPUID fixes the features for the second. The last test reads the real
 * system description, which has values on Windows and none elsewhere, so its expectations are
 * split by platform.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "imaging/CodeLine.h"
#include "imaging/Processor.h"
#include "imaging/ProcessorVendor.h"
#include "imaging/tests/FakeCpuid.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// A name missing from the map gives no value, which differs from a name stored with an empty
// string; the cases below use both.
class FakeDescription final : public IProcessorDescription {
public:
    std::map<std::string, std::string> values;

    std::optional<std::string> ReadValue(const char* name) const override
    {
        // The lookup builds a std::string from name, so name must not be null.
        const auto found = values.find(name);
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

#if defined(_WIN32)
// Leaf 0 returns its registers in the order EAX, EBX, ECX, EDX, but the vendor text runs through
// EBX, EDX, ECX. Hence the indices 1, 3, 2; copying in array order would swap the last two groups
// of letters.
std::string CpuidVendor()
{
    std::uint32_t leaf0[4];
    ReadCpuid(leaf0, 0, 0);
    // Twelve letters and a zero that ends the string.
    char text[13] = {};
    std::memcpy(text, &leaf0[1], 4);
    std::memcpy(text + 4, &leaf0[3], 4);
    std::memcpy(text + 8, &leaf0[2], 4);
    return text;
}
#endif

} // namespace

TEST(ProcessorVendor, CodesFollowTheDescription)
{
    struct Case {
        std::optional<std::string> vendor;
        std::optional<std::string> identifier;
        std::int32_t code;
    };
    // For kVendorIntel the vendor string is enough. The two family 15 codes also need the
    // identifier, whose first word tells them apart; another family, or a missing string, gives
    // kVendorUnknown.
    const Case cases[] = {
        {"GenuineIntel", "Intel64 Family 6 Model 85 Stepping 7", kVendorIntel},
        {"GenuineIntel", std::nullopt, kVendorIntel},
        {"AuthenticAMD", "x86 Family 15 Model 107 Stepping 2", kVendorAmdFamily15},
        {"AuthenticAMD", "AMD64 Family 15 Model 107 Stepping 2", kVendorAmd64Family15},
        {"AuthenticAMD", "AMD64 Family 25 Model 1 Stepping 1", kVendorUnknown},
        {"AuthenticAMD", "x86 Family 16 Model 2", kVendorUnknown},
        {"AuthenticAMD", std::nullopt, kVendorUnknown},
        {"CentaurHauls", "x86 Family 15 Model 1", kVendorUnknown},
        {std::nullopt, "x86 Family 15", kVendorUnknown},
        {"", "", kVendorUnknown},
    };
    for (const Case& c : cases) {
        FakeDescription description;
        // An absent string is not put into the map at all, so the code under test sees a missing
        // value and not an empty one.
        if (c.vendor) {
            description.values["VendorIdentifier"] = *c.vendor;
        }
        if (c.identifier) {
            description.values["Identifier"] = *c.identifier;
        }
        EXPECT_EQ(c.code, GetCpuVendorCode(description)) << c.vendor.value_or("(none)") << " / "
                                                         << c.identifier.value_or("(none)");
    }
}

TEST(ProcessorVendor, EachVendorCodeChoosesItsCodeLine)
{
    FakeCpuid fake;
    // Fixed feature bits keep the index expected below from depending on the machine that runs the
    // test.
    fake.SetFeatures(1u << 19, (1u << 26) | (1u << 25) | (1u << 23));
    ScopedCpuid scope(fake);

    // The index is shared and keeps its value between calls. Storing 2, which neither successful
    // selection yields, shows whether a call wrote to it.
    CpuDispatchIndex.store(2);
    EXPECT_EQ(kStatusOk, SelectCodeLineForVendor(kVendorIntel));
    EXPECT_EQ(4, CpuDispatchIndex.load());

    for (std::int32_t vendor : {kVendorAmdFamily15, kVendorAmd64Family15}) {
        CpuDispatchIndex.store(2);
        EXPECT_EQ(kStatusOk, SelectCodeLineForVendor(vendor));
        EXPECT_EQ(0, CpuDispatchIndex.load());
    }
    for (std::int32_t vendor : {kVendorUnknown, 4, -1}) {
        CpuDispatchIndex.store(2);
        EXPECT_EQ(kStatusProcessorNotSupported, SelectCodeLineForVendor(vendor));
        // A refused vendor leaves the earlier choice in force.
        EXPECT_EQ(2, CpuDispatchIndex.load());
    }
}

TEST(ProcessorVendor, TheSystemDescriptionNamesTheRunningProcessor)
{
    const std::optional<std::string> vendor = SystemProcessorDescription().ReadValue("VendorIdentifier");
#if defined(_WIN32)
    // The registry key describes the processor that CPUID reports.
    ASSERT_TRUE(vendor.has_value());
    EXPECT_EQ(CpuidVendor(), *vendor);
    EXPECT_TRUE(SystemProcessorDescription().ReadValue("Identifier").has_value());
    EXPECT_FALSE(SystemProcessorDescription().ReadValue("NoSuchValue").has_value());
    const std::int32_t code = GetCpuVendorCode();
    // The vendor alone settles just this one code. For another vendor the code depends on the
    // identifier too, so the test can say no more than what it is not.
    if (CpuidVendor() == "GenuineIntel") {
        EXPECT_EQ(kVendorIntel, code);
    } else {
        EXPECT_NE(kVendorIntel, code);
    }
#else
    EXPECT_FALSE(vendor.has_value());
    EXPECT_EQ(kVendorUnknown, GetCpuVendorCode());
#endif
}

} // namespace QuillmarkTest
