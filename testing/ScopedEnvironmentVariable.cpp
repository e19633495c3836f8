/*
 * Overrides an environment variable and restores it on destruction, with an empty name marking an
 * object that has nothing to restore.
 */
#include "testing/ScopedEnvironmentVariable.h"

#include <utility>

#include <windows.h>

namespace Quillmark::Testing {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::wstring name, const std::wstring& value)
    : m_name(std::move(name))
{
    const DWORD size = GetEnvironmentVariableW(m_name.c_str(), nullptr, 0);
    if (size != 0) {
        std::wstring previous(size, L'\0');
        // The first call counts the terminator, the second does not: "abc" gives 4, then 3.
        previous.resize(GetEnvironmentVariableW(m_name.c_str(), previous.data(), size));
        m_previous = std::move(previous);
    }
    SetEnvironmentVariableW(m_name.c_str(), value.c_str());
}

// Emptying the other name explicitly keeps the moved-from destructor from restoring the variable
// too early, for instance when a vector grows.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(ScopedEnvironmentVariable&& other) noexcept
    : m_name(std::exchange(other.m_name, std::wstring())), m_previous(std::move(other.m_previous))
{
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (!m_name.empty()) {
        SetEnvironmentVariableW(m_name.c_str(), m_previous ? m_previous->c_str() : nullptr);
    }
}

} // namespace Quillmark::Testing
