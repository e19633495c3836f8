#pragma once

#include <windows.h>

namespace Quillmark {

// The calling thread's last Win32 error as an HRESULT. A call that failed without setting an
// error code still gives a failure (E_FAIL), never S_OK.
inline HRESULT LastErrorResult() noexcept
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

} // namespace Quillmark
