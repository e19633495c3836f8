#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "imaging/CodeLine.h"
#include "imaging/Processor.h"

namespace QuillmarkTest {

// A processor made up by a test: its vendor, its highest leaf and whatever leaves it sets.
// Leaves it does not set read as zeros.
class FakeCpuid final : public Quillmark::Imaging::ICpuidSource {
public:
    bool hasCpuid = true;
    std::string vendor = "GenuineIntel";
    std::uint32_t maxLeaf = 0xD;
    std::uint64_t xcr0 = 0x7;
    std::map<std::pair<std::uint32_t, std::uint32_t>, Quillmark::Imaging::CpuidRegisters> leaves;
    mutable std::map<std::uint32_t, int> reads;

    void SetLeaf(std::uint32_t leaf, Quillmark::Imaging::CpuidRegisters registers, std::uint32_t subLeaf = 0)
    {
        leaves[{leaf, subLeaf}] = registers;
    }

    // Leaf 1 with those ECX and EDX feature bits (and family 6).
    void SetFeatures(std::uint32_t ecx, std::uint32_t edx, std::uint32_t eax = 0x000906EA)
    {
        SetLeaf(1, {eax, 0, ecx, edx});
    }

    bool HasCpuidInstruction() const override
    {
        return hasCpuid;
    }

    Quillmark::Imaging::CpuidRegisters ReadCpuid(std::uint32_t leaf, std::uint32_t subLeaf) const override
    {
        ++reads[leaf];
        if (leaf == 0) {
            Quillmark::Imaging::CpuidRegisters registers{maxLeaf, 0, 0, 0};
            char text[12] = {};
            std::memcpy(text, vendor.data(), vendor.size() < 12 ? vendor.size() : 12);
            std::memcpy(&registers[1], text, 4);
            std::memcpy(&registers[3], text + 4, 4);
            std::memcpy(&registers[2], text + 8, 4);
            return registers;
        }
        const auto found = leaves.find({leaf, subLeaf});
        return found != leaves.end() ? found->second : Quillmark::Imaging::CpuidRegisters{};
    }

    std::uint64_t ReadExtendedControlRegister(std::uint32_t) const override
    {
        return xcr0;
    }
};

// Puts a fake processor in place for a scope, and the code line back as it was.
class ScopedCpuid {
public:
    explicit ScopedCpuid(const FakeCpuid& fake)
        : m_index(Quillmark::Imaging::CpuDispatchIndex.load())
    {
        Quillmark::Imaging::SetCpuidSource(&fake);
    }
    ~ScopedCpuid()
    {
        Quillmark::Imaging::SetCpuidSource(nullptr);
        Quillmark::Imaging::CpuDispatchIndex.store(m_index);
    }
    ScopedCpuid(const ScopedCpuid&) = delete;
    ScopedCpuid& operator=(const ScopedCpuid&) = delete;

private:
    std::int32_t m_index;
};

// An Intel processor whose leaf 2 reports one cache descriptor (and nothing else).
inline FakeCpuid IntelWithCacheDescriptor(std::uint8_t descriptor)
{
    FakeCpuid fake;
    fake.SetLeaf(2, {0x00000001u | (std::uint32_t{descriptor} << 8), 0, 0, 0});
    return fake;
}

} // namespace QuillmarkTest
