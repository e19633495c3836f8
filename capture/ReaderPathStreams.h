#pragma once

#include <cstdio>
#include <iterator>

#include <windows.h>

#include <mfreadwrite.h>

#include "capture/ReaderRequests.h"

namespace Quillmark {

// The streams the canvas object's reader paths read on, and the time texts they post. Threads:
// any.
inline constexpr DWORD kAnyStream = static_cast<DWORD>(MF_SOURCE_READER_ANY_STREAM);
inline constexpr DWORD kFirstVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
inline constexpr DWORD kFirstAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
// No stream to read on.
inline constexpr DWORD kNoRead = ReaderRequests::kNoStream;

// "hh:mm:ss" of a whole number of seconds into the text.
inline void FormatTime(wchar_t (&text)[256], LONGLONG seconds)
{
    std::swprintf(text, std::size(text), L"%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
}

} // namespace Quillmark
