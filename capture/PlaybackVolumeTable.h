#pragma once

#include <cstdint>

namespace Quillmark {

// Volumes for IBasicAudio::put_Volume in hundredths of a decibel (-10000 silence, 0 full),
// indexed by the volume slider's level. Levels 7, 16 and 66 are quieter than their lower
// neighbours; stored settings and the slider rely on these exact values.
extern const std::int32_t PlaybackVolumeTable[100];

// The table's volume for a level; a level outside 0..99 (a stored "VolumeValue" can hold
// anything) is clamped, so 100 and above play at full volume and below 0 in silence.
std::int32_t PlaybackVolume(int level);

} // namespace Quillmark
