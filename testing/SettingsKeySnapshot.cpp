/*
 * Copies the values of one registry key into memory in the constructor and writes them back in the
 * destructor, so that values written in between do not outlast the object. m_existed decides which
 * way the destructor goes: delete the key, or empty it and refill it from m_values.
 */
#include "testing/SettingsKeySnapshot.h"

namespace Quillmark::Testing {

namespace {

constexpr wchar_t kKey[] = L"Software\\Velloscope";

} // namespace

SettingsKeySnapshot::SettingsKeySnapshot()
{
    HKEY key = nullptr;
    m_existed = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (!m_existed) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        // Without a data buffer the call gives only the name, type and byte count; the data is
        // fetched by name below, once the vector has that size.
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            break;
        }
        Value value{std::wstring(name, nameLength), type, std::vector<BYTE>(size)};
        RegQueryValueExW(key, value.name.c_str(), nullptr, nullptr, value.data.data(), &size);
        m_values.push_back(std::move(value));
    }
    RegCloseKey(key);
}

SettingsKeySnapshot::~SettingsKeySnapshot()
{
    if (!m_existed) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        return;
    }
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    // Deleting a value moves the later ones down, so index 0 is asked for each time until none is
    // left.
    for (;;) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        if (RegEnumValueW(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            RegDeleteValueW(key, name) != ERROR_SUCCESS) {
            break;
        }
    }
    for (const Value& value : m_values) {
        RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }
    RegCloseKey(key);
}

} // namespace Quillmark::Testing
