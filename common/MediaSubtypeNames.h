#pragma once

#include <string>

#include <windows.h>

// Display names of media subtypes.
//
// Threads: any thread; the table is constant.
namespace Quillmark {

// The name of a known subtype ("PCM", "MP3", "MPEG", "WMAudioV8", "IEEE_FLOAT" and a few video
// subtypes); for any other GUID its text "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", whose
// widths fill with blanks, not zeros.
std::wstring GuidToName(const GUID& subtype);

} // namespace Quillmark
