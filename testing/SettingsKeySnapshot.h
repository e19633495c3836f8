#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace Quillmark::Testing {

// The program's settings key (HKCU\Software\Velloscope) as it was when the object was made,
// every value with its type and bytes, or its absence; put back as it was at the end of the
// object's life. Tests that write settings run alone, since other tests read the same key.
class SettingsKeySnapshot {
public:
    SettingsKeySnapshot();
    ~SettingsKeySnapshot();
    SettingsKeySnapshot(const SettingsKeySnapshot&) = delete;
    SettingsKeySnapshot& operator=(const SettingsKeySnapshot&) = delete;

private:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    bool m_existed = false;
    std::vector<Value> m_values;
};

} // namespace Quillmark::Testing
