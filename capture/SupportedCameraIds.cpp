/*
 * Decides whether a camera is supported by searching its device path for a known vendor and
 * product pair. The search is case-sensitive and the table is upper case, so a path has to pass
 * through UpperCaseAscii before IsSupportedDevicePath sees it.
 */
#include "capture/SupportedCameraIds.h"

namespace Quillmark {

// Five makers; product 0210 is sold under two of them.
const std::array<SupportedCameraId, kSupportedCameraIdCount> SupportedCameraIds = {{
    {L"VID_2E1A", L"PID_0101"},
    {L"VID_2E1A", L"PID_0102"},
    {L"VID_2E1A", L"PID_0210"},
    {L"VID_32F0", L"PID_1001"},
    {L"VID_32F0", L"PID_1002"},
    {L"VID_32F0", L"PID_0210"},
    {L"VID_35B2", L"PID_2A01"},
    {L"VID_35B2", L"PID_2A02"},
    {L"VID_35B2", L"PID_2A03"},
    {L"VID_3A8C", L"PID_5101"},
    {L"VID_3A8C", L"PID_5102"},
    {L"VID_3A8C", L"PID_5103"},
    {L"VID_3C4D", L"PID_7001"},
    {L"VID_3C4D", L"PID_7002"},
    {L"VID_3C4D", L"PID_7003"},
    {L"VID_3C4D", L"PID_F0CA"},
}};

std::wstring UpperCaseAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
}

bool IsSupportedDevicePath(const std::wstring& upperCasedPath)
{
    for (const SupportedCameraId& id : SupportedCameraIds) {
        // Both texts must come from the same entry: a path with VID_35B2 and PID_0210 is refused,
        // although each text occurs in the table.
        if (upperCasedPath.find(id.vendor) != std::wstring::npos &&
            upperCasedPath.find(id.product) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

} // namespace Quillmark
