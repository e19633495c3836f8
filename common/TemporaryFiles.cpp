/*
 * Joins the temporary folder and a file name in the caller's own buffer.
 */
#include "common/TemporaryFiles.h"

#include <cwchar>

namespace Quillmark {

bool MakeTemporaryPath(const wchar_t* name, TemporaryPath& path) noexcept
{
    const DWORD folderLength = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (folderLength == 0 || folderLength >= path.size()) {
        return false;
    }
    const size_t nameLength = std::wcslen(name);
    // Equality fails too, since the terminator copied below needs one element.
    if (nameLength >= path.size() - folderLength) {
        return false;
    }
    std::wmemcpy(path.data() + folderLength, name, nameLength + 1);
    return true;
}

} // namespace Quillmark
