/*
 * Finds out what the processor supports and turns it into CpuDispatchIndex, a number from 0 to 5.
 * FeatureMask collects CPUID bits once and caches them; QueryCpuFeatures, HasUsableAvx2 and
 * DetectCodeLine all build on it. SelectCodeLine either runs that detection or maps a caller's
 * processor code straight to an index.
 */
#include "imaging/CodeLine.h"

#include <optional>

#include "imaging/Processor.h"

namespace Quillmark::Imaging {

std::atomic<std::int32_t> CpuDispatchIndex{0};

namespace {

ProcessorQueryCache g_featureMask;
ProcessorQueryCache g_avx2;

bool HasBit(std::uint32_t value, int bit)
{
    return ((value >> bit) & 1) != 0;
}

// ReadCpuid fills the array in the order EAX, EBX, ECX, EDX, hence indexes 2 and 3 below. The
// caller must already know that CPUID exists.
std::uint64_t ComputeFeatureMask()
{
    std::uint32_t leaf1[4];
    ReadCpuid(leaf1, 1, 0);
    const std::uint32_t ecx = leaf1[2];
    const std::uint32_t edx = leaf1[3];

    std::uint64_t mask = 0;
    const auto set = [&mask](bool present, std::uint64_t feature) {
        if (present) {
            mask |= feature;
        }
    };
    set(HasBit(edx, 23), kFeatureMmx);
    set(HasBit(edx, 25), kFeatureSse);
    set(HasBit(edx, 26), kFeatureSse2);
    set(HasBit(ecx, 0), kFeatureSse3);
    set(HasBit(ecx, 9), kFeatureSsse3);
    set(HasBit(ecx, 22), kFeatureMovbe);
    set(HasBit(ecx, 19), kFeatureSse41);
    set(HasBit(ecx, 20), kFeatureSse42);
    set(HasBit(ecx, 28), kFeatureAvx);
    set(HasBit(ecx, 25), kFeatureAes);
    set(HasBit(ecx, 1), kFeaturePclmulqdq);
    // XGETBV exists only where OSXSAVE is reported; XCR0 bits 1 and 2 are the SSE and AVX
    // register state that the operating system saves across task switches.
    if (HasBit(ecx, 27) && HasBit(ecx, 28)) {
        // Both bits are required: a value with bit 1 alone means that the upper halves of the AVX
        // registers are not preserved, so kFeatureAvxEnabled stays clear although kFeatureAvx is
        // set.
        const std::uint64_t xcr0 = ReadExtendedControlRegister(0);
        set((xcr0 & 0x6) == 0x6, kFeatureAvxEnabled);
    }
    if (((leaf1[0] >> 8) & 0xF) == 11) {
        std::uint32_t extension[4];
        ReadCpuid(extension, 0x20000001, 0);
        set(HasBit(extension[3], 1), kFeatureFamily11Extension);
    }
    return mask;
}

// The feature mask, computed on first use; none without CPUID.
std::optional<std::uint64_t> FeatureMask()
{
    if (const std::optional<std::uint64_t> cached = g_featureMask.Load()) {
        return cached;
    }
    // This outcome is not cached, so a processor without CPUID is asked again on each call.
    if (HasCpuidInstruction() == 0) {
        return std::nullopt;
    }
    const std::uint64_t mask = ComputeFeatureMask();
    g_featureMask.Store(mask);
    return mask;
}

void SetIndex(std::int32_t index)
{
    CpuDispatchIndex.store(index, std::memory_order_relaxed);
}

} // namespace

bool HasUsableAvx2()
{
    if (const std::optional<std::uint64_t> cached = g_avx2.Load()) {
        return *cached != 0;
    }
    const std::optional<std::uint64_t> features = FeatureMask();
    bool usable = false;
    // Leaf 7 may be read only if the processor reports it, and AVX2 needs the same saved register
    // state as AVX. Bit 5 of EBX is AVX2.
    if (features && (*features & kFeatureAvxEnabled) != 0 && GetMaxCpuidLeaf() >= 7) {
        std::uint32_t leaf7[4];
        ReadCpuid(leaf7, 7, 0);
        usable = HasBit(leaf7[1], 5);
    }
    // A negative answer is stored as 0, which differs from an empty cache, so it is not computed
    // again.
    g_avx2.Store(usable ? 1 : 0);
    return usable;
}

PrimitiveStatus QueryCpuFeatures(std::uint64_t* mask, std::uint32_t registers[4])
{
    // This check comes before the null check: without CPUID, even a null mask gives
    // kStatusProcessorNotSupported.
    const std::optional<std::uint64_t> features = FeatureMask();
    if (!features) {
        return kStatusProcessorNotSupported;
    }
    if (mask == nullptr) {
        return kStatusNullPointer;
    }
    // A caller that puts "getinfoa" in the mask word asks for a leaf of its own choosing.
    constexpr std::uint64_t kOwnLeafRequest = (std::uint64_t{0x616F666E} << 32) | 0x69746567;
    // The request word must be read before the result overwrites it. For such a request,
    // registers[0] and registers[2] carry the leaf and subleaf in.
    const std::uint64_t onEntry = *mask;
    *mask = *features;
    if (registers != nullptr) {
        if (onEntry == kOwnLeafRequest) {
            ReadCpuid(registers, registers[0], registers[2]);
        } else {
            ReadCpuid(registers, 1, 0);
        }
    }
    return kStatusOk;
}

// The tests run from the newest features down and the first match wins, so their order matters.
PrimitiveStatus DetectCodeLine()
{
    std::uint64_t mask = 0;
    PrimitiveStatus status = QueryCpuFeatures(&mask, nullptr);
    if (status != kStatusOk) {
        SetIndex(0);
    } else if ((mask & kFeatureAvx) != 0 && (mask & kFeatureAvxEnabled) != 0) {
        SetIndex(5);
    } else if ((mask & kFeatureSse41) != 0) {
        SetIndex(4);
    } else if ((mask & kFeatureSsse3) != 0 && (mask & kFeatureMovbe) != 0) {
        SetIndex(3);
    } else if ((mask & kFeatureSsse3) != 0) {
        SetIndex(2);
    } else if ((mask & kFeatureSse2) != 0) {
        SetIndex(1);
    } else {
        SetIndex(0);
        status = kStatusProcessorNotSupported;
    }
    // Only the status changes here; the index stays. A processor of another make with enabled AVX
    // gets index 5 together with kStatusNotGenuineIntel.
    if (HasCpuidInstruction() == 0 || IsGenuineIntel() == 0) {
        status = kStatusNotGenuineIntel;
    }
    return status;
}

// Only -1 examines the processor; other accepted codes set their index without looking at its
// features. Refused and unknown codes leave the index as it was.
PrimitiveStatus SelectCodeLine(std::int32_t code)
{
    switch (code) {
    case -1:
        return DetectCodeLine();
    case 0: case 6: case 7: case 8: case 9: case 10: case 11: case 17: case 32: case 65: case 66:
        SetIndex(0);
        return kStatusOk;
    case 1: case 2: case 3: case 4: case 5: case 16: case 64: case 96:
        return kStatusProcessorNotSupported;
    case 33: case 34: case 67:
        SetIndex(2);
        return kStatusOk;
    case 36:
        SetIndex(3);
        return kStatusOk;
    case 35: case 37: case 38: case 68: case 69: case 71:
        SetIndex(4);
        return kStatusOk;
    case 70:
        SetIndex(5);
        return kStatusOk;
    default:
        return kStatusUnknownProcessorCode;
    }
}

} // namespace Quillmark::Imaging
