/*
 * Converts text in two passes: the first Win32 call asks for the size, the second fills a string
 * of exactly that size. Lengths are passed explicitly, so the size counts no terminator.
 * ToAnsiString reports a failure, while the other two functions return an empty string for null,
 * empty and unconvertible text alike.
 */
#include "common/TextConversion.h"

#include <climits>

namespace Quillmark {

namespace {

// Converts length characters; false when the conversion fails. The size is asked first, so
// text that takes several bytes per character comes through whole.
bool ConvertToMultiByte(const wchar_t* text, size_t length, UINT codePage, std::string& converted)
{
    // Win32 treats a length of 0 as an error, so empty text is answered here, as a success.
    if (length == 0) {
        converted.clear();
        return true;
    }
    if (length > INT_MAX) {
        return false;
    }
    const int size = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    std::string result(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr) !=
        size) {
        return false;
    }
    // Assigned only after both passes, which keeps the caller's string unchanged on failure.
    converted = std::move(result);
    return true;
}

} // namespace

bool ToAnsiString(const std::wstring& text, std::string& ansi)
{
    return ConvertToMultiByte(text.c_str(), text.size(), CP_ACP, ansi);
}

std::string WideToMultiByteString(const wchar_t* text, UINT codePage)
{
    std::string converted;
    if (text != nullptr) {
        // The result can be ignored because converted is still empty after a failure.
        ConvertToMultiByte(text, std::char_traits<wchar_t>::length(text), codePage, converted);
    }
    return converted;
}

std::wstring MultiByteToWideString(const char* text, UINT codePage)
{
    if (text == nullptr) {
        return {};
    }
    const size_t length = std::char_traits<char>::length(text);
    if (length == 0 || length > INT_MAX) {
        return {};
    }
    const int size = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring converted(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), converted.data(), size) != size) {
        return {};
    }
    return converted;
}

} // namespace Quillmark
