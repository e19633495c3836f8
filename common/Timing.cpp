/*
 * Measures nested stretches of code with a stack of start readings. StopTiming takes the latest
 * start, so an inner pair must end before the outer one does.
 */
#include "common/Timing.h"

#include <cwchar>
#include <iterator>
#include <vector>

#include <windows.h>

namespace Quillmark {

namespace {

std::vector<int64_t> g_startReadings;
int64_t g_frequency = 0;

} // namespace

void StartTiming()
{
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    g_frequency = value.QuadPart;
    QueryPerformanceCounter(&value);
    g_startReadings.push_back(value.QuadPart);
}

int64_t StopTiming(const wchar_t* label)
{
    LARGE_INTEGER now{};
    // Read before anything else, so the work below is not measured.
    QueryPerformanceCounter(&now);
    if (g_startReadings.empty() || g_frequency <= 0) {
        return 0;
    }
    // At 10,000,000 ticks a second, 25,000,000 ticks give 2,000,000 + 500,000 microseconds.
    const int64_t ticks = now.QuadPart - g_startReadings.back();
    g_startReadings.pop_back();
    // Whole seconds and the rest apart, so long stretches do not overflow the product.
    const int64_t microseconds =
        ticks / g_frequency * 1000000 + ticks % g_frequency * 1000000 / g_frequency;
    wchar_t text[256] = {};
    std::swprintf(text, std::size(text), L"%ls:%lldus\n", label != nullptr ? label : L"",
                  static_cast<long long>(microseconds));
    OutputDebugStringW(text);
    return microseconds;
}

} // namespace Quillmark
