/*
 * Converts UTF-16 to UTF-8 with two calls of WideCharToMultiByte, the first only to learn the size
 * in bytes.
 */
#include "testing/Utf8.h"

#include <windows.h>

namespace Quillmark::Testing {

std::string Utf8(std::wstring_view text)
{
    // The length is passed because a view need not end in a null; the size therefore counts no
    // terminator.
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace Quillmark::Testing
