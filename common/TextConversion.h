#pragma once

#include <string>

#include <windows.h>

// Conversions between wide text and the multibyte text of a code page.
//
// Threads: pure functions, callable from any thread.
namespace Quillmark {

// The text in the ANSI code page; characters it lacks become its default character. False,
// with the output unchanged, when the conversion fails.
bool ToAnsiString(const std::wstring& text, std::string& ansi);

// The text in the given code page, up to its first NUL; empty when the conversion fails.
std::string WideToMultiByteString(const wchar_t* text, UINT codePage);

// The multibyte text of the given code page as wide text, up to its first NUL; empty when the
// conversion fails.
std::wstring MultiByteToWideString(const char* text, UINT codePage);

} // namespace Quillmark
