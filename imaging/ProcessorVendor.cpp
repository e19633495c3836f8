/*
 * Turns the system's text description of the processor into a small vendor code, and that code
 * into a choice of code line. GetCpuVendorCode reads the texts through IProcessorDescription, so
 * another description can stand in for the system's; SelectCodeLineForVendor then acts on the
 * number alone.
 */
#include "imaging/ProcessorVendor.h"

#include "imaging/CodeLine.h"

namespace Quillmark::Imaging {

namespace {

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

#if !defined(_WIN32)
// Outside Windows there is no processor description to read. Threads: any; it holds nothing.
class NoProcessorDescription final : public IProcessorDescription {
public:
    std::optional<std::string> ReadValue(const char*) const override
    {
        // With no value for any name, GetCpuVendorCode ends in kVendorUnknown here.
        return std::nullopt;
    }
};
#endif

} // namespace

#if !defined(_WIN32)
const IProcessorDescription& SystemProcessorDescription()
{
    static const NoProcessorDescription description;
    return description;
}
#endif

std::int32_t GetCpuVendorCode(const IProcessorDescription& description)
{
    const std::optional<std::string> vendor = description.ReadValue("VendorIdentifier");
    if (!vendor) {
        return kVendorUnknown;
    }
    if (Contains(*vendor, "Intel")) {
        return kVendorIntel;
    }
    if (!Contains(*vendor, "AMD")) {
        return kVendorUnknown;
    }
    const std::optional<std::string> identifier = description.ReadValue("Identifier");
    // Both AMD codes need this match, so an AMD processor of another family counts as unknown.
    // "x86 Family 15 Model 5" passes and gives 2 below; "AMD64 Family 15 Model 5" gives 3.
    if (!identifier || !Contains(*identifier, "Family 15")) {
        return kVendorUnknown;
    }
    if (Contains(*identifier, "x86")) {
        return kVendorAmdFamily15;
    }
    if (Contains(*identifier, "AMD64")) {
        return kVendorAmd64Family15;
    }
    return kVendorUnknown;
}

std::int32_t GetCpuVendorCode()
{
    return GetCpuVendorCode(SystemProcessorDescription());
}

PrimitiveStatus SelectCodeLineForVendor(std::int32_t vendorCode)
{
    switch (vendorCode) {
    case kVendorIntel:
        return DetectCodeLine();
    case kVendorAmdFamily15:
        return SelectCodeLine(6);
    case kVendorAmd64Family15:
        return SelectCodeLine(32);
    default:
        return SelectCodeLine(1);
    }
}

} // namespace Quillmark::Imaging
