/*
 * Reads and writes single values under one key of the current user's registry. The functions that
 * touch the registry carry one status through their steps, so the first failure skips the rest,
 * and RegistryKey closes the key on return. A caller's variable is assigned only after the last
 * check. Colours pass through the DWORD functions, converted by SettingsEncoding.h.
 */
#include "common/SettingsStore.h"

#include "common/SettingsEncoding.h"
#include "common/UniqueHandle.h"

namespace Quillmark {

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Velloscope";

// Bytes a string may take when read, its terminator included: 511 characters.
constexpr DWORD kStringByteLimit = 1024;

// One set of rights serves reads and writes alike, so a read also fails where the user may not set
// values.
LSTATUS OpenSettingsKey(RegistryKey& key)
{
    return RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.Put(), nullptr);
}

} // namespace

LSTATUS ReadRegistryDword(const wchar_t* name, DWORD& value)
{
    RegistryKey key;
    LSTATUS status = OpenSettingsKey(key);
    DWORD type = REG_NONE;
    DWORD stored = 0;
    // In, the room offered; out, the bytes stored. Longer data makes the query itself fail.
    DWORD size = sizeof(stored);
    if (status == ERROR_SUCCESS) {
        status = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
    }
    // The query fits any type into the buffer, so four bytes of REG_BINARY would otherwise pass as
    // a number.
    if (status == ERROR_SUCCESS && type != REG_DWORD) {
        status = ERROR_INVALID_DATATYPE;
    }
    // A REG_DWORD may be stored with fewer bytes, which the query accepts.
    if (status == ERROR_SUCCESS && size != sizeof(stored)) {
        status = ERROR_INVALID_DATA;
    }
    if (status == ERROR_SUCCESS) {
        value = stored;
    }
    return status;
}

LSTATUS WriteRegistryDword(const wchar_t* name, DWORD value)
{
    RegistryKey key;
    LSTATUS status = OpenSettingsKey(key);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    return status;
}

LSTATUS ReadRegistryString(const wchar_t* name, std::wstring& value)
{
    RegistryKey key;
    LSTATUS status = OpenSettingsKey(key);
    // One character more than the limit holds stays zero, so the text is always terminated.
    wchar_t buffer[kStringByteLimit / sizeof(wchar_t) + 1] = {};
    // Of the 513 elements only 512, or 1024 bytes, are offered to the query.
    DWORD size = kStringByteLimit;
    if (status == ERROR_SUCCESS) {
        status = RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    }
    if (status == ERROR_SUCCESS) {
        value.assign(buffer);
    }
    return status;
}

LSTATUS WriteRegistryString(const wchar_t* name, const std::wstring& value)
{
    RegistryKey key;
    LSTATUS status = OpenSettingsKey(key);
    // The registry counts bytes, not characters: "abc" takes (3 + 1) * 2 = 8.
    const size_t bytes = (value.size() + 1) * sizeof(wchar_t);
    // In a 64-bit build size_t holds more than a DWORD, and the cast below would cut the length.
    if (status == ERROR_SUCCESS && bytes > MAXDWORD) {
        status = ERROR_INVALID_PARAMETER;
    }
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(bytes));
    }
    return status;
}

LSTATUS ReadRegistryColor(const wchar_t* name, D2D1_COLOR_F& color)
{
    DWORD stored = 0;
    const LSTATUS status = ReadRegistryDword(name, stored);
    if (status == ERROR_SUCCESS) {
        const RgbaColor decoded = DecodeColor(stored);
        color = D2D1::ColorF(decoded.r, decoded.g, decoded.b, decoded.a);
    }
    return status;
}

LSTATUS WriteRegistryColor(const wchar_t* name, const D2D1_COLOR_F& color)
{
    return WriteRegistryDword(name, EncodeColor(RgbaColor{color.r, color.g, color.b, color.a}));
}

} // namespace Quillmark
