#pragma once

#include <optional>
#include <string>

namespace Quillmark::Testing {

// Sets an environment variable of this process for the life of the object and puts the
// previous value back (or removes the variable again) at its end. Child processes started
// meanwhile inherit it.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::wstring name, const std::wstring& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(ScopedEnvironmentVariable&& other) noexcept;
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(ScopedEnvironmentVariable&&) = delete;

private:
    std::wstring m_name; // empty once moved from
    std::optional<std::wstring> m_previous;
};

} // namespace Quillmark::Testing
