/*
 * Checks how texts are looked up by key: BuiltInStringTables holds the English texts,
 * LanguageFolder turns a language id into a relative resource folder, LoadLocalization reads the
 * table files there, and Localize answers from the result. Because that folder is relative, the
 * current directory decides which tables are found. A case therefore builds its own folder, enters
 * it through CurrentDirectory, loads, and then looks texts up. The loaded language is shared state
 * that lasts until the next load, so a test loads before its first lookup. The last two tests read
 * the shipped tables instead of written ones.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Localization.h"
#include "testing/TextFiles.h"

namespace QuillmarkTest {

using Quillmark::BuiltInStringTables;
using Quillmark::LanguageFolder;
using Quillmark::LoadLocalization;
using Quillmark::LocalizedText;
using Quillmark::Localize;
using Quillmark::StringTable;

namespace fs = std::filesystem;

constexpr LANGID kGerman = 0x0407;

// Runs a test with another current directory, the one the string tables are read from.
class CurrentDirectory {
public:
    // m_previous is set before the body runs, so it holds the old directory. If path does not
    // exist, the change throws, no object is made and the directory stays as it was.
    explicit CurrentDirectory(const fs::path& path) : m_previous(fs::current_path()) { fs::current_path(path); }
    // Going back also after a failed ASSERT matters, because CaseFolder builds its paths from the
    // current directory and would otherwise nest one case's folder in another's.
    ~CurrentDirectory() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// A fresh, empty folder of its own for one case: the profile reader caches files by path, so
// no two cases share a table file.
fs::path CaseFolder(const std::string& name)
{
    // The path is absolute, since current_path() is, so it stays valid after the directory
    // changes. In "CurrentDirectory directory(CaseFolder(...))" the argument is evaluated first,
    // while the old directory is still in force.
    const fs::path folder = fs::current_path() / "localization-cases" / name;
    // Tables left by an earlier run would give a case entries it does not expect. A missing folder
    // is no error for remove_all.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A table file as the program ships it: UTF-16 with a byte-order mark and CRLF line ends.
void WriteTable(const fs::path& file, const std::wstring& section, const std::vector<std::wstring>& lines)
{
    // The section is passed apart from the file name, so a case can also write a file whose
    // section does not match its name. Lines go in as given; quotes and semicolons are up to the
    // caller.
    std::wstring text = L"[" + section + L"]\r\n";
    for (const std::wstring& line : lines) {
        text += line + L"\r\n";
    }
    Quillmark::Testing::WriteUtf16TextFile(file, text);
}

// Joins the tables into one list in table order. Keys are not merged: one held by two tables
// appears twice, and the check for distinct keys relies on that.
std::vector<LocalizedText> AllTexts()
{
    std::vector<LocalizedText> texts;
    for (const StringTable& table : BuiltInStringTables()) {
        texts.insert(texts.end(), table.texts.begin(), table.texts.end());
    }
    return texts;
}

TEST(LocalizationTest, BuiltInTablesHold149DistinctKeys)
{
    const std::vector<std::wstring> names = {L"Localizable", L"ColorPick", L"MainMenu", L"QLMDeviceSettings",
                                             L"QLMIntervalTimer"};
    const std::vector<size_t> sizes = {28, 17, 67, 27, 10};
    // ASSERT, not EXPECT: the loop below indexes the tables by position and would run past the end
    // if there were fewer than five.
    ASSERT_EQ(names.size(), BuiltInStringTables().size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], BuiltInStringTables()[i].name);
        EXPECT_EQ(sizes[i], BuiltInStringTables()[i].texts.size());
    }
    // Localize takes a key without a table name, so a key must be unique across the tables and not
    // just within its own. Sorting makes equal keys neighbours, which is what adjacent_find needs
    // to see them.
    std::vector<std::wstring> keys;
    for (const LocalizedText& text : AllTexts()) {
        keys.emplace_back(text.key);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys.end(), std::adjacent_find(keys.begin(), keys.end()));
    // 28 + 17 + 67 + 27 + 10 = 149.
    EXPECT_EQ(149u, keys.size());
}

TEST(LocalizationTest, LanguageFolderFollowsTheLanguageId)
{
    // German goes by the low bits: 0x0407, 3079 (0x0C07) and the bare 0x0007 all give de. Chinese
    // depends on the region: 2052 and 4100 give zh-Hans, 1028, 3076 and 5124 give zh-Hant, and the
    // bare 4 falls back to Base. The bare 0x0011 gives Base too, although 1041 (0x0411) gives ja,
    // so one rule on the low bits does not serve for every language.
    const struct {
        LANGID language;
        const wchar_t* folder;
    } cases[] = {
        {2052, L"Resources\\zh-Hans.lproj"}, {4100, L"Resources\\zh-Hans.lproj"},
        {1028, L"Resources\\zh-Hant.lproj"}, {3076, L"Resources\\zh-Hant.lproj"},
        {5124, L"Resources\\zh-Hant.lproj"}, {1041, L"Resources\\ja.lproj"},
        {0x0407, L"Resources\\de.lproj"},    {3079, L"Resources\\de.lproj"},
        {0x0007, L"Resources\\de.lproj"},    {0x0c0a, L"Resources\\es.lproj"},
        {0x040c, L"Resources\\fr.lproj"},    {0x0409, L"Resources\\en.lproj"},
        {2057, L"Resources\\en.lproj"},      {1042, L"Resources\\Base.lproj"},
        {4, L"Resources\\Base.lproj"},       {0x0011, L"Resources\\Base.lproj"},
        {0, L"Resources\\Base.lproj"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder, LanguageFolder(c.language)) << "language " << c.language;
    }
}

TEST(LocalizationTest, WithoutResourcesEveryTextIsEnglish)
{
    // The case folder is empty, so the German load finds no table file and the built-in English
    // has to stand in.
    CurrentDirectory directory(CaseFolder("no-resources"));
    LoadLocalization(kGerman);
    for (const LocalizedText& text : AllTexts()) {
        EXPECT_EQ(text.english, Localize(text.key));
    }
    // These keys differ from their English texts. A lookup that merely handed back the key would
    // pass for a key such as Zoom, but not here.
    EXPECT_EQ(L"Velloscope", Localize(L"1Xt-HY-uBw.title"));
    EXPECT_EQ(L"Qualite", Localize(L"vcV-Ku-baL.title"));
}

TEST(LocalizationTest, UnknownKeyGivesAnEmptyText)
{
    CurrentDirectory directory(CaseFolder("unknown-key"));
    LoadLocalization(kGerman);
    // Asked twice, so that anything a first miss left behind would show in the second answer.
    EXPECT_EQ(L"", Localize(L"Not a key"));
    EXPECT_EQ(L"", Localize(L"Not a key"));
    EXPECT_EQ(L"", Localize(L""));
    // A known key still gives its text after the misses.
    EXPECT_EQ(L"Zoom", Localize(L"Zoom"));
}

// What one table line gives, including lines whose value cannot hold a text.
TEST(LocalizationTest, EntriesGiveTheTextBetweenTheQuotes)
{
    const fs::path folder = CaseFolder("entries");
    const std::wstring longText(300, L'a');
    // A value carries a frame: a quote in front, a quote and a semicolon behind. The text is what
    // remains without the first and the last two characters, so a value needs at least three
    // characters to hold one.
    WriteTable(folder / "Resources" / "de.lproj" / "Localizable.ini", L"Localizable",
               {
                   L"; Comment lines are passed over",
                   L"\"Zoom In\" = \"Vergr\x00F6\x00DF" L"ern\";",
                   L"\"Zoom Out\"=\"Verkleinern\";",
                   L"\"Yes\" = \"\";",
                   L"\"No\" = \"Nein; doch\";",
                   L"\"Rotate\" = \"",
                   L"\"Freeze\" = x;",
                   L"\"Brightness\" =",
                   L"\"Zoom\" = \"" + longText + L"\";",
               });
    WriteTable(folder / "Resources" / "de.lproj" / "MainMenu.ini", L"MainMenu",
               {L"\"00t-ip-TwH.ibShadowedToolTip\" = \"Live-Modus\";"});
    // A table in the wrong section is not read.
    WriteTable(folder / "Resources" / "de.lproj" / "ColorPick.ini", L"Localizable", {L"\"Color\" = \"Farbe\";"});

    CurrentDirectory directory(folder);
    LoadLocalization(kGerman);
    // The literal is split before "ern" because e is a hex digit and would be drawn into the
    // escape before it.
    EXPECT_EQ(L"Vergr\x00F6\x00DF" L"ern", Localize(L"Zoom In"));
    EXPECT_EQ(L"Verkleinern", Localize(L"Zoom Out"));
    // The value has exactly the three characters of the frame. That is a translation to an empty
    // text, not a missing one, so the English does not come back.
    EXPECT_EQ(L"", Localize(L"Yes"));
    // The cut goes by position from both ends, so a semicolon within the text survives.
    EXPECT_EQ(L"Nein; doch", Localize(L"No"));
    // Too short for the quotes and the semicolon: the English text stays.
    EXPECT_EQ(L"Rotate", Localize(L"Rotate"));
    // Two characters here, none for Brightness and one for Rotate, each below the minimum of
    // three.
    EXPECT_EQ(L"Freeze", Localize(L"Freeze"));
    EXPECT_EQ(L"Brightness", Localize(L"Brightness"));
    // 255 characters are read, the first and the last two of them are the frame.
    EXPECT_EQ(std::wstring(252, L'a'), Localize(L"Zoom"));
    EXPECT_EQ(L"Live-Modus", Localize(L"00t-ip-TwH.ibShadowedToolTip"));
    EXPECT_EQ(L"Color", Localize(L"Color"));
    // None of the files above has this key, so the fallback to English works key by key and not
    // just for a whole missing table.
    EXPECT_EQ(L"Open file", Localize(L"Open file"));

    // Another language reads another folder, which does not exist here.
    LoadLocalization(0x040c);
    // The German files still exist, but the second load must drop what the first one read; a
    // leftover would show here.
    EXPECT_EQ(L"Zoom In", Localize(L"Zoom In"));
    EXPECT_EQ(L"Live Mode", Localize(L"00t-ip-TwH.ibShadowedToolTip"));
}

// The duration text becomes a format string with three numbers.
TEST(LocalizationTest, DurationTextKeepsExactlyThreeNumbers)
{
    // This text is both the key and the fallback. A printf-style format whose directives do not
    // match its arguments is undefined behaviour, so a translation is taken only with exactly
    // three %d. Digits and the $ are dropped first, which turns %1$d into %d but also removes
    // digits elsewhere. Any other percent sign, even %% or one at the very end, brings back the
    // English text.
    const std::wstring english = L"%d hours %d minutes %d seconds";
    const struct {
        const char* name;
        std::wstring translation;
        std::wstring expected;
    } cases[] = {
        {"plain", L"%d Stunden %d Minuten %d Sekunden", L"%d Stunden %d Minuten %d Sekunden"},
        {"numbered", L"%1$d Stunden, %2$d Minuten und %3$d Sekunden", L"%d Stunden, %d Minuten und %d Sekunden"},
        {"digits-elsewhere", L"%d h 1 %d m 2 %d s 3", L"%d h  %d m  %d s "},
        {"two-numbers", L"%d Stunden %d Minuten", english},
        {"four-numbers", L"%d %d %d %d", english},
        {"text-directive", L"%d Stunden %d Minuten %s", english},
        {"percent-sign", L"%d Stunden %d Minuten %d Sekunden (100%)", english},
        {"escaped-percent", L"%d %d %d %%", english},
        {"wide-number", L"%d %d %ld", english},
        {"trailing-percent", L"%d %d %d %", english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = CaseFolder(std::string("duration-") + c.name);
        WriteTable(folder / "Resources" / "de.lproj" / "Localizable.ini", L"Localizable",
                   {L"\"%d hours %d minutes %d seconds\" = \"" + c.translation + L"\";"});
        // Undone at the end of each turn, so the next CaseFolder starts from the original
        // directory again.
        CurrentDirectory directory(folder);
        LoadLocalization(kGerman);
        EXPECT_EQ(c.expected, Localize(english));
    }
}

// The tables that ship beside the program: every folder holds every key with a text, and the
// translated duration is a usable format.
TEST(LocalizationTest, ShippedTablesAreComplete)
{
    // Each folder is paired with an id that LanguageFolder maps to it. 1042 has no folder of its
    // own and so leads to Base.
    const struct {
        const wchar_t* folder;
        LANGID language;
    } languages[] = {
        {L"Base", 1042}, {L"en", 0x0409}, {L"de", 0x0407},      {L"es", 0x0c0a},
        {L"fr", 0x040c}, {L"ja", 0x0411}, {L"zh-Hans", 0x0804}, {L"zh-Hant", 0x0404},
    };
    const fs::path program = fs::current_path();
    // Without the resources the reads below would fail once for each key, so the test stops here
    // with a single message.
    ASSERT_TRUE(fs::is_directory(program / "Resources")) << "the build copies the resources beside the tests";
    CurrentDirectory directory(program);
    for (const auto& language : languages) {
        const std::wstring folder = L"Resources\\" + std::wstring(language.folder) + L".lproj";
        ASSERT_EQ(folder, LanguageFolder(language.language));
        for (const StringTable& table : BuiltInStringTables()) {
            const std::wstring path = folder + L"\\" + table.name + L".ini";
            for (const LocalizedText& text : table.texts) {
                const std::wstring name = L"\"" + std::wstring(text.key) + L"\"";
                // The file is read past Localize, which would hide a missing entry behind its
                // English text. The buffer holds 255 characters and the terminator.
                wchar_t value[256] = {};
                // The default has no quote in front, so an absent file, section or key fails the
                // check below.
                GetPrivateProfileStringW(table.name, name.c_str(), L"missing", value, 256, path.c_str());
                const std::wstring read(value);
                // More than three characters means there is a text inside the frame. A value too
                // long for the buffer loses its closing quote and semicolon and fails as well.
                EXPECT_TRUE(read.size() > 3 && read.front() == L'"' && read.ends_with(L"\";"))
                    << path << " " << name << " reads " << read;
            }
        }
        LoadLocalization(language.language);
        const std::wstring duration = Localize(L"%d hours %d minutes %d seconds");
        // The std::wstring on the right makes this compare characters; two plain pointers would
        // compare addresses.
        const bool english = language.folder == std::wstring(L"Base") || language.folder == std::wstring(L"en");
        // This works both ways: Base and en must give the English duration, the other languages
        // must not. A translation refused for its directives comes back as English and so fails
        // here.
        EXPECT_EQ(english, duration == L"%d hours %d minutes %d seconds")
            << language.folder;
    }
}

TEST(LocalizationTest, ShippedTranslations)
{
    // Samples that show a load picks the right language and keeps characters outside ASCII. Those
    // are written as escapes, so the encoding of the source does not matter.
    const struct {
        LANGID language;
        const wchar_t* key;
        const wchar_t* text;
    } cases[] = {
        {0x0409, L"00t-ip-TwH.ibShadowedToolTip", L"Live Mode"},
        {0x0407, L"00t-ip-TwH.ibShadowedToolTip", L"Live-Modus"},
        {0x0407, L"Zoom In", L"Vergr\x00F6\x00DF" L"ern"},
        {0x0c0a, L"Zoom In", L"Acercar"},
        {0x040c, L"Will you stop recording ?", L"Voulez-vous arr\x00EA" L"ter l'enregistrement ?"},
        {0x0411, L"Yes", L"\x306F\x3044"},
        {0x0804, L"Freeze", L"\x51BB\x7ED3"},
        {0x0404, L"Freeze", L"\x51CD\x7D50"},
        {0x0409, L"Recording could not start", L"Recording could not start"},
        {0x0407, L"Recording could not start", L"Aufnahme nicht m\x00F6glich"},
        {0x0c0a, L"Recording could not start", L"No se inici\x00F3 la grabaci\x00F3n"},
        {0x040c, L"Recording could not start", L"Impossible d'enregistrer"},
        {0x0411, L"Recording could not start", L"\x9332\x753B\x3092\x958B\x59CB\x3067\x304D\x307E\x305B\x3093"},
        {0x0804, L"Recording could not start", L"\x65E0\x6CD5\x5F00\x59CB\x5F55\x50CF"},
        {0x0404, L"Recording could not start", L"\x7121\x6CD5\x958B\x59CB\x9304\x5F71"},
        {0x0409, L"File could not be opened", L"File could not be opened"},
        {0x0407, L"File could not be opened", L"\x00D6" L"ffnen nicht m\x00F6glich"},
        {0x0c0a, L"File could not be opened", L"No se pudo abrir"},
        {0x040c, L"File could not be opened", L"Impossible d'ouvrir"},
        {0x0411, L"File could not be opened", L"\x30D5\x30A1\x30A4\x30EB\x3092\x958B\x3051\x307E\x305B\x3093"},
        {0x0804, L"File could not be opened", L"\x65E0\x6CD5\x6253\x5F00\x6587\x4EF6"},
        {0x0404, L"File could not be opened", L"\x7121\x6CD5\x958B\x555F\x6A94\x6848"},
        {0x0409, L"Image could not be saved", L"Image could not be saved"},
        {0x0407, L"Image could not be saved", L"Speichern nicht m\x00F6glich"},
        {0x0c0a, L"Image could not be saved", L"No se pudo guardar"},
        {0x040c, L"Image could not be saved", L"Impossible d'enregistrer l'image"},
        {0x0411, L"Image could not be saved", L"\x753B\x50CF\x3092\x4FDD\x5B58\x3067\x304D\x307E\x305B\x3093"},
        {0x0804, L"Image could not be saved", L"\x65E0\x6CD5\x4FDD\x5B58\x56FE\x50CF"},
        {0x0404, L"Image could not be saved", L"\x7121\x6CD5\x5132\x5B58\x5F71\x50CF"},
    };
    CurrentDirectory directory(fs::current_path());
    for (const auto& c : cases) {
        // The row before may have left another language loaded, so each row loads its own.
        LoadLocalization(c.language);
        EXPECT_EQ(c.text, Localize(c.key)) << "language " << c.language;
    }
}

} // namespace QuillmarkTest
