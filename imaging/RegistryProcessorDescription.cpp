// The Windows processor description: values of the first processor's registry key.
#include <windows.h>

#include "imaging/ProcessorVendor.h"

namespace Quillmark::Imaging {

namespace {

// Reads each value from the key afresh; the key is only ever read.
//
// Threads: any.
class RegistryProcessorDescription final : public IProcessorDescription {
public:
    std::optional<std::string> ReadValue(const char* name) const override
    {
        // The values are short texts; one that does not fit is not one this code can use.
        char text[128] = {};
        DWORD size = sizeof(text);
        const LSTATUS status = RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                            name, RRF_RT_REG_SZ, nullptr, text, &size);
        if (status != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::string(text);
    }
};

} // namespace

const IProcessorDescription& SystemProcessorDescription()
{
    static const RegistryProcessorDescription description;
    return description;
}

} // namespace Quillmark::Imaging
