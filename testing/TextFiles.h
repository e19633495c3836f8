#pragma once

#include <filesystem>
#include <string>

namespace Quillmark::Testing {

// Writes the text as UTF-16 with a byte-order mark, the form the profile functions read,
// creating the folders on the way. Line ends are written as they stand in the text.
void WriteUtf16TextFile(const std::filesystem::path& file, const std::wstring& text);

} // namespace Quillmark::Testing
