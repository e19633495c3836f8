#include "common/AppDirectory.h"

#include <windows.h>

namespace Quillmark {

namespace {

std::wstring g_appDirectory;

} // namespace

void StoreAppDirectory()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    // A path that does not fit comes back cut to the buffer, so the buffer grows until it
    // holds the whole path and its terminator.
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    const size_t backslash = path.rfind(L'\\');
    g_appDirectory = backslash == std::wstring::npos ? std::wstring() : path.substr(0, backslash + 1);
}

std::wstring GetAppDirectory()
{
    return g_appDirectory;
}

} // namespace Quillmark
