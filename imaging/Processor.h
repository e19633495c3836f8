#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace Quillmark::Imaging {

// EAX, EBX, ECX, EDX of one CPUID leaf, in that order.
using CpuidRegisters = std::array<std::uint32_t, 4>;

// Where the library's processor queries get their answers. The processor itself answers in
// the program; tests put a source of their own in its place so that every code line and every
// store path can be exercised on whatever processor runs them.
//
// Threads: any thread that runs a primitive may ask; a source answers from constant data.
class ICpuidSource {
public:
    virtual bool HasCpuidInstruction() const = 0;
    virtual CpuidRegisters ReadCpuid(std::uint32_t leaf, std::uint32_t subLeaf) const = 0;
    // XGETBV: the extended control register with that index.
    virtual std::uint64_t ReadExtendedControlRegister(std::uint32_t index) const = 0;

protected:
    ~ICpuidSource() = default;
};

// Makes source answer every later processor query; null gives the processor back. Values that
// the library keeps once per process (the feature mask, the largest cache size) are computed
// again for the new source. The source must outlive its use; tests swap it while no other
// thread runs a primitive.
void SetCpuidSource(const ICpuidSource* source);

// 1 when the processor has the CPUID instruction (bit 21 of the flags register can be
// changed), else 0.
std::int32_t HasCpuidInstruction();
// The highest standard CPUID leaf (EAX of leaf 0).
std::uint32_t GetMaxCpuidLeaf();
// 1 when the vendor string of CPUID leaf 0 (EBX, EDX, ECX) is "GenuineIntel", else 0.
std::int32_t IsGenuineIntel();
// Stores EAX, EBX, ECX, EDX of CPUID (leaf, subLeaf) in registers[0..3].
void ReadCpuid(std::uint32_t registers[4], std::uint32_t leaf, std::uint32_t subLeaf);
// XGETBV of the extended control register with that index.
std::uint64_t ReadExtendedControlRegister(std::uint32_t index);

// A value that a processor query computes once and keeps, for the CPUID source in use: after
// SetCpuidSource it reads as not yet computed.
//
// Threads: any. The value and the source it belongs to are one atomic word, so a reader sees
// either nothing or a complete value; two first callers compute and store the same value.
class ProcessorQueryCache {
public:
    // Values must fit in 48 bits.
    std::optional<std::uint64_t> Load() const;
    void Store(std::uint64_t value);

private:
    std::atomic<std::uint64_t> m_entry{0};
};

} // namespace Quillmark::Imaging
