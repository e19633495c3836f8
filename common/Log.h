#pragma once

#include <cstddef>
#include <cstdio> // the printf flavour of the runtime, for the format check

#if defined(__MINGW32__)
#define QUILLMARK_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#else
#define QUILLMARK_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace Quillmark {

// The longest line the log holds; longer lines are cut to this many characters.
inline constexpr size_t kLogLineLength = 255;

// Appends one printf-formatted line, ended by a carriage return and a line feed, to
// "QuillmarkSoftLog.txt" in the user's temporary folder. Error lines begin with the source file
// and line, each followed by a colon: WriteLog("%s:%d:EndDraw Failed hr = %x", ...). Every
// failure is silent.
//
// Threads: any thread, the crash filter included. No lock is taken and nothing is kept between
// calls: each call opens the file, appends its line in one write and closes it, so lines of
// several threads do not mix and the file can be read or deleted while the program runs.
void WriteLog(const char* format, ...) QUILLMARK_PRINTF_FORMAT(1, 2);

} // namespace Quillmark
