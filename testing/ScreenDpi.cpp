/*
 * Overrides the LogPixels value in the current user's registry and, on destruction, writes the old
 * number back or deletes the value if there was none.
 */
#include "testing/ScreenDpi.h"

namespace Quillmark::Testing {

ScreenDpi::ScreenDpi(DWORD dpi)
{
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key,
                    nullptr);
    DWORD size = sizeof(m_previous);
    // Remembers whether a value existed, since m_previous alone cannot tell a missing one from 0.
    // It must be read before the write below.
    m_hadValue = RegQueryValueExW(m_key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_previous),
                                  &size) == ERROR_SUCCESS;
    RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
}

ScreenDpi::~ScreenDpi()
{
    if (m_hadValue) {
        RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_previous),
                       sizeof(m_previous));
    } else {
        RegDeleteValueW(m_key, L"LogPixels");
    }
    RegCloseKey(m_key);
}

} // namespace Quillmark::Testing
