#pragma once

#include <array>
#include <cstddef>
#include <string>

// The USB vendor and product ids of the cameras the program lists.
//
// Threads: any thread; the table is constant.
namespace Quillmark {

// One supported camera: "VID_" and "PID_" each followed by four upper-case hexadecimal digits.
struct SupportedCameraId {
    const wchar_t* vendor;
    const wchar_t* product;
};

inline constexpr std::size_t kSupportedCameraIdCount = 16;

extern const std::array<SupportedCameraId, kSupportedCameraIdCount> SupportedCameraIds;

// The pair that no real camera carries: the test prefix's stand-in camera uses it.
inline constexpr std::size_t kVirtualCameraIdIndex = kSupportedCameraIdCount - 1;

// The text with the ASCII letters a to z upper-cased; every other character stays.
std::wstring UpperCaseAscii(std::wstring text);

// True when the upper-cased device path holds both texts of one supported pair, each anywhere.
bool IsSupportedDevicePath(const std::wstring& upperCasedPath);

} // namespace Quillmark
