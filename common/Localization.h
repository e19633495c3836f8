#pragma once

#include <span>
#include <string>
#include <string_view>

#include <windows.h>

namespace Quillmark {

// One text of a built-in string table: its key and the English text the program carries.
struct LocalizedText {
    const wchar_t* key;
    const wchar_t* english;
};

// A string table: its name, which is the section and, with ".ini", the file name in a
// language folder, and its texts in load order.
struct StringTable {
    const wchar_t* name;
    std::span<const LocalizedText> texts;
};

// The five tables in load order: "Localizable", "ColorPick", "MainMenu",
// "QLMDeviceSettings", "QLMIntervalTimer"; 148 keys, none in two tables.
std::span<const StringTable> BuiltInStringTables();

// The language folder, relative to the current directory, for a language id: for example
// "Resources\de.lproj" for any German, "Resources\Base.lproj" for a language without a folder.
std::wstring LanguageFolder(LANGID language);

// Fills the process-wide string map from the five tables of the language's folder. A missing
// folder, file or entry, and an entry that cannot be a text, leave the English text.
// User-interface thread, before any other thread reads the map.
void LoadLocalization(LANGID language);

// The text of a key; empty for a key that no table holds. Any thread, once the map is loaded.
std::wstring Localize(std::wstring_view key);

} // namespace Quillmark
