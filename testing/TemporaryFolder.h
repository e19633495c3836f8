#pragma once

#include <string>

#include "testing/ScopedEnvironmentVariable.h"

namespace Quillmark::Testing {

// A folder of the test's own in the user's temporary folder, deleted with its contents at the
// end of the object's life.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder's path, without a trailing backslash.
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Points the process's temporary folder (TMP and TEMP) at a folder for the life of the
// object, so that files the program keeps there land in a test's own folder.
class TemporaryFolderRedirect {
public:
    explicit TemporaryFolderRedirect(const std::wstring& folder);
    TemporaryFolderRedirect(const TemporaryFolderRedirect&) = delete;
    TemporaryFolderRedirect& operator=(const TemporaryFolderRedirect&) = delete;

private:
    ScopedEnvironmentVariable m_tmp;
    ScopedEnvironmentVariable m_temp;
};

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

} // namespace Quillmark::Testing
