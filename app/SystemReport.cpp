/*
 * Writes the graphics adapters and the Windows version to the log as lines of text. LogSystemInfo
 * first gathers the adapters from DXGI, then hands each description it can read to
 * LogAdapterDescription, which converts the name and scales the sizes. LogOsVersion fills in a
 * version structure and has WindowsVersionName look its numbers up in a fixed table. The two share
 * no state and return no result.
 */
#include "app/SystemReport.h"

#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "common/Log.h"
#include "common/TextConversion.h"
#include "framework/ComPtr.h"

namespace Quillmark {

namespace {

unsigned long long Mebibytes(SIZE_T bytes)
{
    // Widened to 64 bits to match %llu where SIZE_T has 32; the shift then rounds down, so
    // 1,572,864 bytes give 1.
    return static_cast<unsigned long long>(bytes) >> 20;
}

} // namespace

void LogSystemInfo()
{
    ComPtr<IDXGIFactory> factory;
    if (FAILED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)))) {
        return;
    }
    std::vector<ComPtr<IDXGIAdapter>> adapters;
    ComPtr<IDXGIAdapter> adapter;
    // The list ends with DXGI_ERROR_NOT_FOUND; any other failure ends it too.
    for (UINT index = 0; SUCCEEDED(factory->EnumAdapters(index, &adapter)); ++index) {
        adapters.push_back(adapter);
    }
    for (const ComPtr<IDXGIAdapter>& each : adapters) {
        DXGI_ADAPTER_DESC description{};
        if (SUCCEEDED(each->GetDesc(&description))) {
            LogAdapterDescription(description);
        }
    }
}

void LogAdapterDescription(const DXGI_ADAPTER_DESC& description)
{
    std::string name;
    // The length is capped at the array's size, so a name that fills it without a terminator is
    // not read past its end.
    ToAnsiString(std::wstring(description.Description, wcsnlen(description.Description,
                                                                 std::size(description.Description))),
                 name);
    WriteLog("Device Desc:%s", name.c_str());
    WriteLog("Device Id:%d", static_cast<int>(description.DeviceId));
    WriteLog("System memory:%llu M", Mebibytes(description.DedicatedSystemMemory));
    WriteLog("Video memory:%llu M", Mebibytes(description.DedicatedVideoMemory));
    WriteLog("Share memory:%llu M", Mebibytes(description.SharedSystemMemory));
}

void LogOsVersion()
{
    OSVERSIONINFOW version{};
    // GetVersionExW tells by this size which structure it was given, so it must be set before the
    // call.
    version.dwOSVersionInfoSize = sizeof(version);
    // Deprecated because it reports what the program's manifest declares rather than the
    // system's own version; that is the number the report has always carried.
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
    GetVersionExW(&version);
    WriteLog("Os name:%s;\tMajorVersion:%d;\tMinorVersion%d", WindowsVersionName(version.dwMajorVersion,
                                                                                  version.dwMinorVersion),
             static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion));
}

const char* WindowsVersionName(DWORD major, DWORD minor)
{
    struct VersionName {
        DWORD major;
        DWORD minor;
        const char* name;
    };
    static constexpr VersionName kNames[] = {
        {5, 0, "Windows 2000"},  {5, 1, "Windows XP"}, {5, 2, "Windows 2003"},
        {6, 0, "windows vista"}, {6, 1, "windows 7"},  {6, 2, "windows 10"},
    };
    for (const VersionName& entry : kNames) {
        // Both numbers must match exactly: 6 and 1 give "windows 7", while 10 and 0 match no row.
        if (entry.major == major && entry.minor == minor) {
            return entry.name;
        }
    }
    // Empty rather than null, because LogOsVersion passes the result straight to %s.
    return "";
}

} // namespace Quillmark
