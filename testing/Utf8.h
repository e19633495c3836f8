#pragma once

#include <string>
#include <string_view>

namespace Quillmark::Testing {

// The text in UTF-8, for test messages that show texts of every language.
std::string Utf8(std::wstring_view text);

} // namespace Quillmark::Testing
