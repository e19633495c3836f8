/*
 * Turns playback times, slider positions and performance-counter readings into one another by
 * integer and floating-point arithmetic, holding no state between calls. The two frame functions
 * take the same five readings, so a caller can ask of one frame both whether it is late and how
 * long it should wait.
 */
#include "capture/PlaybackTiming.h"

#include <cmath>
#include <cwchar>

namespace Quillmark {

std::wstring PlaybackTimeText(std::int64_t seconds)
{
    if (seconds < 0) {
        seconds = 0;
    }
    // Room for the largest 64-bit count of seconds: 16 digits of hours, six more characters and
    // the terminator.
    wchar_t text[32];
    std::swprintf(text, 32, L"%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::int64_t PlaybackSeekPosition(int permille, std::int64_t duration)
{
    // Multiplied before dividing, in 64 bits, to keep the fraction: 500 of 90000000 gives
    // 45000000.
    return permille * duration / 1000;
}

int PlaybackPermille(std::int64_t second, std::int64_t duration)
{
    const std::int64_t wholeSeconds = duration / kPlaybackUnitsPerSecond;
    if (wholeSeconds <= 0) {
        return 0;
    }
    // The duration was cut to whole seconds, so second 20 of a 20.9 s file already gives 1000.
    return static_cast<int>(second * 1000 / wholeSeconds);
}

bool PlaybackFrameIsLate(std::int64_t counter, std::int64_t frequency, std::int64_t referenceCounter,
                         double sampleTime, double referenceTime)
{
    if (frequency <= 0) {
        return false;
    }
    const double mediaSeconds = sampleTime - referenceTime;
    // A time the graph could not have meant (not a number, or beyond any file) paces nothing.
    if (!(std::fabs(mediaSeconds) < 1e12)) {
        return false;
    }
    const auto mediaElapsed = static_cast<std::int64_t>(mediaSeconds);
    // Each side is cut before subtracting: wall 3.2 s against media 1.9 s gives 3 - 1 = 2, late.
    const std::int64_t wallElapsed = (counter - referenceCounter) / frequency;
    return wallElapsed - mediaElapsed >= 1;
}

std::int64_t PlaybackFrameWaitMilliseconds(std::int64_t counter, std::int64_t frequency, std::int64_t referenceCounter,
                                           double sampleTime, double referenceTime)
{
    if (frequency <= 0) {
        return 0;
    }
    const double mediaSeconds = sampleTime - referenceTime;
    // Negated so that a NaN, which fails every comparison, is caught too.
    if (!(std::fabs(mediaSeconds) < 1e12)) {
        return 0;
    }
    const double wallSeconds = static_cast<double>(counter - referenceCounter) / static_cast<double>(frequency);
    const double ahead = mediaSeconds - wallSeconds;
    if (ahead >= 1.0) {
        return -1;
    }
    // Below 1.0 here, so the wait is at most 999 ms; 0.25 s ahead gives 250.
    return ahead > 0 ? static_cast<std::int64_t>(ahead * 1000.0) : 0;
}

bool PlaybackPathIsAvi(const std::wstring& path)
{
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    std::wstring extension = path.substr(dot);
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return extension == L".avi";
}

} // namespace Quillmark
