#pragma once

#include <cstdint>
#include <string>

namespace Quillmark {

// The player's arithmetic on positions and times, kept apart from the graph so it can be
// checked on its own. Durations and positions are in 100-ns units, as IMediaSeeking gives them.
//
// Threads: pure functions, any thread.

inline constexpr std::int64_t kPlaybackUnitsPerSecond = 10'000'000;

// "hh:mm:ss" of a whole number of seconds; the hours are not wrapped (360000 s is
// "100:00:00") and a negative time reads as 0.
std::wstring PlaybackTimeText(std::int64_t seconds);

// Where the position slider's per mille of the duration lies, in 100-ns units.
std::int64_t PlaybackSeekPosition(int permille, std::int64_t duration);

// The slider's per mille for a whole second of playback. A file shorter than a second has no
// whole second to divide by: it stays at 0 until its end.
int PlaybackPermille(std::int64_t second, std::int64_t duration);

// Whether a frame is a whole second or more behind the wall clock: wall time since the
// reference counter against media time since the reference sample time, both in whole seconds.
bool PlaybackFrameIsLate(std::int64_t counter, std::int64_t frequency, std::int64_t referenceCounter,
                         double sampleTime, double referenceTime);

// How long a frame ahead of the wall clock waits to be shown, in ms: media time since the
// reference sample time against wall time since the reference counter. 0 for a frame due or
// behind; -1 for one a whole second or more ahead (the frames jumped, as after a move forward),
// which shows at once and becomes the new reference.
std::int64_t PlaybackFrameWaitMilliseconds(std::int64_t counter, std::int64_t frequency, std::int64_t referenceCounter,
                                           double sampleTime, double referenceTime);

// Whether a file plays through the motion-JPEG path: the text from the last "." of the whole
// path, lower-cased, is ".avi" (so "a.avi.wmv" and "C:\v.avi\clip" are not).
bool PlaybackPathIsAvi(const std::wstring& path);

} // namespace Quillmark
