#include "common/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "common/TemporaryFiles.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

void WriteLog(const char* format, ...)
{
    // Lines carry outside text (device names, paths), so a long one is cut, never refused.
    char line[kLogLineLength + 1] = {};
    va_list arguments;
    va_start(arguments, format);
    const int formatted = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (formatted < 0) {
        return;
    }

    // The file is text in the Windows sense: every line feed, the closing one included, is
    // written as a carriage return and a line feed.
    char text[2 * kLogLineLength + 2];
    size_t size = 0;
    for (const char* c = line; *c != '\0'; ++c) {
        if (*c == '\n') {
            text[size++] = '\r';
        }
        text[size++] = *c;
    }
    text[size++] = '\r';
    text[size++] = '\n';

    TemporaryPath path;
    if (!MakeTemporaryPath(kLogFileName, path)) {
        return;
    }
    // Append-only access makes every write land at the end of the file, whoever else appends.
    // Wine appends by asking the file's size and writing there, so two threads appending at
    // once can write into each other's line: the process's own lines go one at a time. The
    // lock is recursive because the crash handler logs on the faulting thread; nothing else is
    // locked while it is held.
    static std::recursive_mutex appending;
    const std::lock_guard<std::recursive_mutex> hold(appending);
    KernelHandle file(CreateFileW(path.data(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    DWORD written = 0;
    WriteFile(file.Get(), text, static_cast<DWORD>(size), &written, nullptr);
}

} // namespace Quillmark
