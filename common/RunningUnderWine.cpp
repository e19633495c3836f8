/*
 * Looks up one ntdll export on the first call and keeps the answer.
 */
#include "common/RunningUnderWine.h"

#include <windows.h>

namespace Quillmark {

bool RunningUnderWine()
{
    static const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine;
}

} // namespace Quillmark
