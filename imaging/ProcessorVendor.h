#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/PrimitiveStatus.h"

namespace Quillmark::Imaging {

// The operating system's description of the first processor (on Windows the values of
// HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0).
//
// Threads: any; a description is only read.
class IProcessorDescription {
public:
    // The text value of that name, or none when the description or the value cannot be read.
    virtual std::optional<std::string> ReadValue(const char* name) const = 0;

protected:
    ~IProcessorDescription() = default;
};

// The description of the running system: the registry on Windows, none elsewhere.
const IProcessorDescription& SystemProcessorDescription();

// Processor vendor codes of GetCpuVendorCode.
inline constexpr std::int32_t kVendorUnknown = 0;
inline constexpr std::int32_t kVendorIntel = 1;
inline constexpr std::int32_t kVendorAmdFamily15 = 2;
inline constexpr std::int32_t kVendorAmd64Family15 = 3;

// 1 when "VendorIdentifier" contains "Intel"; for one that contains "AMD", 2 when
// "Identifier" contains "x86" and "Family 15", 3 when it contains "AMD64" and "Family 15";
// otherwise, and when nothing can be read, 0.
std::int32_t GetCpuVendorCode(const IProcessorDescription& description);
std::int32_t GetCpuVendorCode();

// Chooses the code line for a vendor code: detection for Intel, processor code 6 for code 2,
// 32 for code 3 and 1 (which leaves the line as it is) for every other code.
PrimitiveStatus SelectCodeLineForVendor(std::int32_t vendorCode);

} // namespace Quillmark::Imaging
