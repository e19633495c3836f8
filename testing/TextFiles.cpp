/*
 * Writes each UTF-16 unit low byte first, so the file begins with the bytes FF FE; binary mode
 * keeps line ends from being translated.
 */
#include "testing/TextFiles.h"

#include <fstream>

namespace Quillmark::Testing {

void WriteUtf16TextFile(const std::filesystem::path& file, const std::wstring& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (wchar_t c : L"\xFEFF" + text) {
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>((c >> 8) & 0xFF));
    }
}

} // namespace Quillmark::Testing
