#include "imaging/Processor.h"

#include <cstring>

#if defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#else
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace Quillmark::Imaging {

namespace {

// The running processor. Threads: any; it holds nothing.
class HardwareCpuid final : public ICpuidSource {
public:
    bool HasCpuidInstruction() const override
    {
        // The ID flag can be toggled only where CPUID exists. x86-64 processors all have it,
        // but the test is the one the instruction set defines and costs nothing.
        constexpr unsigned long long kIdFlag = 0x200000;
        const unsigned long long original = __readeflags();
        __writeeflags(original ^ kIdFlag);
        const unsigned long long toggled = __readeflags();
        __writeeflags(original);
        return ((original ^ toggled) & kIdFlag) != 0;
    }

    CpuidRegisters ReadCpuid(std::uint32_t leaf, std::uint32_t subLeaf) const override
    {
        CpuidRegisters registers{};
#if defined(_MSC_VER)
        int values[4];
        __cpuidex(values, static_cast<int>(leaf), static_cast<int>(subLeaf));
        for (int i = 0; i < 4; ++i) {
            registers[i] = static_cast<std::uint32_t>(values[i]);
        }
#else
        unsigned int a = 0;
        unsigned int b = 0;
        unsigned int c = 0;
        unsigned int d = 0;
        __cpuid_count(leaf, subLeaf, a, b, c, d);
        registers = {a, b, c, d};
#endif
        return registers;
    }

    std::uint64_t ReadExtendedControlRegister(std::uint32_t index) const override
    {
#if defined(_MSC_VER)
        return _xgetbv(index);
#else
        // The compiler's _xgetbv needs the whole file built for XSAVE processors; the
        // instruction itself is only run after CPUID reported OSXSAVE.
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
        return (static_cast<std::uint64_t>(high) << 32) | low;
#endif
    }
};

const HardwareCpuid g_hardware;
std::atomic<const ICpuidSource*> g_source{&g_hardware};
// Bumped with every change of source; the caches keep its low 16 bits beside their value.
std::atomic<std::uint32_t> g_sourceGeneration{1};

constexpr int kGenerationShift = 48;
constexpr std::uint64_t kValueMask = (std::uint64_t{1} << kGenerationShift) - 1;

const ICpuidSource& Source()
{
    return *g_source.load(std::memory_order_acquire);
}

std::uint64_t CurrentGeneration()
{
    // Never 0, so that an entry of 0 always reads as empty.
    const std::uint32_t generation = g_sourceGeneration.load(std::memory_order_acquire) & 0xFFFF;
    return generation == 0 ? 1 : generation;
}

} // namespace

void SetCpuidSource(const ICpuidSource* source)
{
    g_source.store(source != nullptr ? source : &g_hardware, std::memory_order_release);
    g_sourceGeneration.fetch_add(1, std::memory_order_acq_rel);
}

std::int32_t HasCpuidInstruction()
{
    return Source().HasCpuidInstruction() ? 1 : 0;
}

std::uint32_t GetMaxCpuidLeaf()
{
    return Source().ReadCpuid(0, 0)[0];
}

std::int32_t IsGenuineIntel()
{
    const CpuidRegisters leaf0 = Source().ReadCpuid(0, 0);
    char vendor[12];
    std::memcpy(vendor, &leaf0[1], 4);
    std::memcpy(vendor + 4, &leaf0[3], 4);
    std::memcpy(vendor + 8, &leaf0[2], 4);
    return std::memcmp(vendor, "GenuineIntel", 12) == 0 ? 1 : 0;
}

void ReadCpuid(std::uint32_t registers[4], std::uint32_t leaf, std::uint32_t subLeaf)
{
    const CpuidRegisters values = Source().ReadCpuid(leaf, subLeaf);
    for (int i = 0; i < 4; ++i) {
        registers[i] = values[i];
    }
}

std::uint64_t ReadExtendedControlRegister(std::uint32_t index)
{
    return Source().ReadExtendedControlRegister(index);
}

std::optional<std::uint64_t> ProcessorQueryCache::Load() const
{
    const std::uint64_t entry = m_entry.load(std::memory_order_acquire);
    if ((entry >> kGenerationShift) != CurrentGeneration()) {
        return std::nullopt;
    }
    return entry & kValueMask;
}

void ProcessorQueryCache::Store(std::uint64_t value)
{
    m_entry.store((CurrentGeneration() << kGenerationShift) | (value & kValueMask), std::memory_order_release);
}

} // namespace Quillmark::Imaging
