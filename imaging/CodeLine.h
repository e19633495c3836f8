#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// Every primitive entry point forwards its call to one of six implementations of the same
// operation, picked by CpuDispatchIndex:
//   0, 1  baseline (SSE2)
//   2     SSSE3
//   3     SSSE3 on processors that also have MOVBE
//   4     SSE4.1
//   5     AVX (enabled by the operating system)
// A slot for a newer instruction set holds either the baseline or code of its own whose
// results are bit for bit those of the baseline.
inline constexpr std::size_t kCodeLineSlots = 6;

// The process-wide code line: 0 at start, always 0 to 5. Written only by SelectCodeLine and
// DetectCodeLine, read once per call by every entry point, so a call that overlaps a
// selection runs wholly on the old or the new line.
extern std::atomic<std::int32_t> CpuDispatchIndex;

template <class Function>
using CodeLineTable = std::array<Function*, kCodeLineSlots>;

// A table whose six slots all hold the baseline implementation.
template <class Function>
constexpr CodeLineTable<Function> BaselineOnEveryCodeLine(Function* baseline)
{
    return {baseline, baseline, baseline, baseline, baseline, baseline};
}

// The implementation of the current code line.
template <class Function>
Function* CurrentImplementation(const CodeLineTable<Function>& table)
{
    return table[static_cast<std::size_t>(CpuDispatchIndex.load(std::memory_order_relaxed))];
}

// Processor feature bits of QueryCpuFeatures (from CPUID leaf 1 unless noted).
inline constexpr std::uint64_t kFeatureMmx = 0x1;
inline constexpr std::uint64_t kFeatureSse = 0x2;
inline constexpr std::uint64_t kFeatureSse2 = 0x4;
inline constexpr std::uint64_t kFeatureSse3 = 0x8;
inline constexpr std::uint64_t kFeatureSsse3 = 0x10;
inline constexpr std::uint64_t kFeatureMovbe = 0x20;
inline constexpr std::uint64_t kFeatureSse41 = 0x40;
inline constexpr std::uint64_t kFeatureSse42 = 0x80;
inline constexpr std::uint64_t kFeatureAvx = 0x100;
// OSXSAVE and AVX reported, and XCR0 says the operating system saves the SSE and AVX state.
inline constexpr std::uint64_t kFeatureAvxEnabled = 0x200;
inline constexpr std::uint64_t kFeatureAes = 0x400;
inline constexpr std::uint64_t kFeaturePclmulqdq = 0x800;
// Family 11 only: bit 1 of EDX of leaf 0x20000001.
inline constexpr std::uint64_t kFeatureFamily11Extension = 0x1000;

// Sets the code line for an explicit processor code: -1 detects it; 0, 6-11, 17, 32, 65, 66
// give 0; 33, 34, 67 give 2; 36 gives 3; 35, 37, 38, 68, 69, 71 give 4; 70 gives 5. The codes
// 1-5, 16, 64 and 96 return +36 and every other code +21, both with the index unchanged.
PrimitiveStatus SelectCodeLine(std::int32_t code);

// Sets the code line from the processor's features: AVX usable 5, SSE4.1 4, SSSE3 with MOVBE
// 3, SSSE3 2, SSE2 1, else 0 with +36. The status becomes +20 on a processor without CPUID or
// whose vendor is not "GenuineIntel"; the index is set all the same.
PrimitiveStatus DetectCodeLine();

// True when the processor has AVX2 (CPUID leaf 7, EBX bit 5) and the operating system saves the
// AVX state: the kernels that work in 256-bit integer vectors run only then, on every code line,
// since their bytes are the baseline's. Computed once for each CPUID source.
bool HasUsableAvx2();

// Writes the processor feature mask to *mask and, when registers is not null, CPUID leaf 1
// (or, when *mask held "getinfoa" on entry, the leaf in registers[0] and the sub-leaf in
// registers[2]) to registers. +36 without CPUID (nothing written), -8 for a null mask.
PrimitiveStatus QueryCpuFeatures(std::uint64_t* mask, std::uint32_t registers[4]);

} // namespace Quillmark::Imaging
