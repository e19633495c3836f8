/*
 * Makes and removes uniquely named folders for tests, points the temporary-folder variables
 * elsewhere, and reads files back as raw bytes.
 */
#include "testing/TemporaryFolder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <windows.h>

namespace Quillmark::Testing {

TemporaryFolder::TemporaryFolder()
{
    static std::atomic<unsigned> counter{0};
    wchar_t temporary[MAX_PATH + 2] = {};
    GetTempPathW(MAX_PATH + 2, temporary);
    // The process ID keeps test programs that run side by side apart, the counter the objects
    // within one process. GetTempPathW's result ends in a backslash, so the name follows directly.
    m_path = std::wstring(temporary) + L"QuillmarkTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(counter++);
    std::error_code ignored;
    // Process IDs are used again, so an earlier run may have left a folder of this name.
    std::filesystem::remove_all(m_path, ignored);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TemporaryFolder::~TemporaryFolder()
{
    // The extended-length form lets the cleanup reach folders deeper than MAX_PATH.
    std::error_code ignored;
    std::filesystem::remove_all(L"\\\\?\\" + m_path, ignored);
}

TemporaryFolderRedirect::TemporaryFolderRedirect(const std::wstring& folder)
    : m_tmp(L"TMP", folder), m_temp(L"TEMP", folder)
{
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace Quillmark::Testing
