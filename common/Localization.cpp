/*
 * Maps text keys to the wording of the chosen language, with English compiled in as the fallback.
 * LoadLocalization picks a folder from the language id, reads each built-in key from the .ini file
 * of its table, strips the framing characters and stores the text in one process-wide map, where
 * Localize looks it up. The built-in tables decide which keys exist, so a key found only in a file
 * is not loaded. Loading has to come first: lookups take no lock and find nothing in an empty map.
 */
#include "common/Localization.h"

#include <algorithm>
#include <functional>
#include <map>

namespace Quillmark {

namespace {

// Here the key is the English text itself, so changing the wording of a key also breaks its match
// with the entries in the language files.
constexpr LocalizedText kLocalizableTexts[] = {
    {L"%d hours %d minutes %d seconds", L"%d hours %d minutes %d seconds"},
    {L"Brightness", L"Brightness"},
    {L"Choose Save Location", L"Choose Save Location"},
    {L"Device was disconnected", L"Device was disconnected"},
    {L"Export image file", L"Export image file"},
    {L"Flip Horizontal", L"Flip Horizontal"},
    {L"Flip Vertical", L"Flip Vertical"},
    {L"Freeze", L"Freeze"},
    {L"Import image file", L"Import image file"},
    {L"No", L"No"},
    {L"Open file", L"Open file"},
    {L"Reconnect and try again.", L"Reconnect and try again."},
    {L"Rotate", L"Rotate"},
    {L"Save Image", L"Save Image"},
    {L"Start Preview", L"Start Preview"},
    {L"Start Recording", L"Start Recording"},
    {L"Stop Recording", L"Stop Recording"},
    {L"Will Stop Self Timer ?", L"Will Stop Self Timer ?"},
    {L"Will you stop recording ?", L"Will you stop recording ?"},
    {L"Yes", L"Yes"},
    {L"Zoom", L"Zoom"},
    {L"Zoom In", L"Zoom In"},
    {L"Zoom Out", L"Zoom Out"},
    {L"On", L"On"},
    {L"Off", L"Off"},
    {L"Recording could not start", L"Recording could not start"},
    {L"File could not be opened", L"File could not be opened"},
    {L"Image could not be saved", L"Image could not be saved"},
};

constexpr LocalizedText kColorPickTexts[] = {
    {L"Color", L"Color"},
    {L"Basic colors:", L"Basic colors:"},
    {L"Custom colors:", L"Custom colors:"},
    {L"Opacity:", L"Opacity:"},
    {L"Define Custom Colors >>", L"Define Custom Colors >>"},
    {L"OK", L"OK"},
    {L"Cancel", L"Cancel"},
    {L"Help", L"Help"},
    {L"Color left", L"Color left"},
    {L"Color right", L"Color right"},
    {L"Hue:", L"Hue:"},
    {L"Sat:", L"Sat:"},
    {L"Lum:", L"Lum:"},
    {L"Red:", L"Red:"},
    {L"Green:", L"Green:"},
    {L"Blue:", L"Blue:"},
    {L"Add to Custom Colors", L"Add to Custom Colors"},
};

// Keys are an identifier with a suffix, so entries with the same English text stay separate:
// "Redo" stands under both A0j-0z-CRe.title and O7Z-yE-LuM.ibShadowedToolTip, and each can be
// translated on its own.
constexpr LocalizedText kMainMenuTexts[] = {
    {L"00t-ip-TwH.ibShadowedToolTip", L"Live Mode"},
    {L"1Mg-pb-JXp.ibShadowedToolTip", L"Auto focus"},
    {L"1Xt-HY-uBw.title", L"Velloscope"},
    {L"2nK-dY-ZMc.title", L"Edit"},
    {L"3Bm-tf-ncm.ibShadowedToolTip", L"Export your drawing"},
    {L"3R6-Lx-fq7.ibShadowedToolTip", L"Fill Color"},
    {L"4HC-M6-jHH.ibShadowedToolTip", L"Flip horizontally"},
    {L"4sb-4s-VLi.title", L"Quit Velloscope"},
    {L"5HY-Tz-KGK.ibShadowedToolTip", L"Arrow"},
    {L"5kV-Vb-QxS.title", L"About Velloscope"},
    {L"5ou-K1-KaT.ibShadowedToolTip", L"Drawing mode"},
    {L"98s-Uq-BBd.ibShadowedToolTip", L"Interval Timer Shooting"},
    {L"9Fr-fK-5Ok.ibShadowedToolTip", L"White board"},
    {L"9SA-yf-aE8.ibShadowedToolTip", L"Aspect Ratio"},
    {L"A0j-0z-CRe.title", L"Redo"},
    {L"AM5-MI-VDN.ibShadowedToolTip", L"Flip vertically"},
    {L"AYu-sK-qS6.title", L"Main Menu"},
    {L"BOF-NM-1cW.title", L"Preference..."},
    {L"Bvg-jv-XVE.ibShadowedToolTip", L"Rectangle"},
    {L"EN4-zG-JBy.ibShadowedToolTip", L"Play / Pause"},
    {L"Ef5-kv-RD1.ibShadowedToolTip", L"Snapshot with your drawing"},
    {L"HoW-U7-Gkr.ibShadowedToolTip", L"Selection"},
    {L"Iiv-up-qj6.ibShadowedToolTip", L"Black board"},
    {L"Kd2-mp-pUS.title", L"Show All"},
    {L"LVH-vr-clz.title", L"Cut"},
    {L"MJQ-yR-YhY.ibShadowedToolTip", L"Freeze the live view"},
    {L"MNf-Ib-GBb.ibShadowedToolTip", L"Aspect Ratio"},
    {L"NMo-om-nkz.title", L"Services"},
    {L"NsO-bf-I5f.ibShadowedToolTip", L"Width"},
    {L"Nvt-kJ-GxR.ibShadowedToolTip", L"Record / Stop"},
    {L"O7Z-yE-LuM.ibShadowedToolTip", L"Redo"},
    {L"Olw-nP-bQN.title", L"Hide Velloscope"},
    {L"Q0U-8d-VAV.ibShadowedToolTip", L"Rotate"},
    {L"QvC-M9-y7g.title", L"Velloscope"},
    {L"Sr9-Ol-s5j.ibShadowedToolTip", L"Fonts"},
    {L"T1e-EI-riC.ibShadowedToolTip", L"Open file"},
    {L"TNX-Nf-CZV.ibShadowedToolTip", L"Brightness"},
    {L"Ub2-Eb-PeJ.ibShadowedToolTip", L"Brightness"},
    {L"VTY-sj-aZm.ibShadowedToolTip", L"Erase all/selection"},
    {L"Vdr-fp-XzO.title", L"Hide Others"},
    {L"WqB-lw-VEo.ibShadowedToolTip", L"Zoom Out"},
    {L"XqE-ze-iYi.title", L"Edit"},
    {L"a7P-Vm-crK.ibShadowedToolTip", L"Ink Color"},
    {L"bvp-xY-akd.ibShadowedToolTip", L"Volume"},
    {L"cHz-BJ-IfN.ibShadowedToolTip", L"Volume"},
    {L"elP-l3-u0i.ibShadowedToolTip", L"Zoom In"},
    {L"eri-n4-5K7.ibShadowedToolTip", L"Undo"},
    {L"ey5-aO-vcO.ibShadowedToolTip", L"Rotate"},
    {L"hDA-Uf-iZB.ibShadowedToolTip", L"About"},
    {L"hdF-Ha-bJv.ibShadowedToolTip", L"Line"},
    {L"hz9-B4-Xy5.title", L"Services"},
    {L"jxG-Uu-v6M.title", L"Select All"},
    {L"lqW-xM-9jm.title", L"Copy"},
    {L"oWC-AM-It9.title", L"Undo"},
    {L"qK5-JY-tTs.ibShadowedToolTip", L"Duplicate"},
    {L"rIj-Kg-o7C.ibShadowedToolTip", L"Import an image file"},
    {L"rix-Gh-Qb4.ibShadowedToolTip", L"Text"},
    {L"rlK-GF-9GW.ibShadowedToolTip", L"Freehand"},
    {L"tfg-oN-jLy.ibShadowedToolTip", L"Setting"},
    {L"uQy-DD-JDr.title", L"Velloscope"},
    {L"vEA-vB-nkO.ibShadowedToolTip", L"Width"},
    {L"vvo-0d-bhW.ibShadowedToolTip", L"Playback Mode"},
    {L"wCr-tE-olk.ibShadowedToolTip", L"Cut Out"},
    {L"xrG-Mo-dmX.ibShadowedToolTip", L"Ellipse"},
    {L"yYT-eq-rbg.ibShadowedToolTip", L"Eraser"},
    {L"zYO-he-CJU.title", L"Save file"},
    {L"zlr-uF-yTw.title", L"Paste"},
};

// The language names from Deutsch to 繁體中文 are each written in their own language, so they stay
// readable to their speakers even when the English fallback is used.
constexpr LocalizedText kQLMDeviceSettingsTexts[] = {
    {L"7QF-Eh-0OU.title", L"Device"},
    {L"CUd-dd-bVb.title", L"High"},
    {L"F0z-JX-Cv5.title", L"Setting"},
    {L"IAb-VO-SKT.title", L"Frame rate"},
    {L"PCv-Vg-Nw7.title", L"Medium"},
    {L"SXd-zj-wCI.title", L"Save location"},
    {L"azu-9g-mAF.title", L"Audio"},
    {L"fcd-X0-Xcd.title", L"Start Preview"},
    {L"kVu-yY-Z83.title", L"Flicker"},
    {L"rCb-sC-LL3.title", L"Device"},
    {L"sJO-CK-I5M.title", L"Low"},
    {L"sdx-lr-k38.title", L"Choose"},
    {L"sgh-ux-r7K.title", L"Video"},
    {L"ssg-FQ-RvL.title", L"Format"},
    {L"txs-QC-v8s.title", L"Format"},
    {L"ukH-2O-3LJ.title", L"Close"},
    {L"vcV-Ku-baL.title", L"Qualite"},
    {L"hkt-E0-x1j.title", L"System Preferences"},
    {L"jPJ-pY-7W2.title", L"Language"},
    {L"kvB-co-OOI.title", L"(You must restart the application to take effect.)"},
    {L"e4u-Ot-phP.title", L"(System Default)"},
    {L"w5b-Rt-zuZ.title", L"English"},
    {L"NaU-TG-5DL.title", L"Deutsch"},
    {L"ahG-F7-4hC.title", L"Français"},
    {L"xqE-KB-oM8.title", L"Español"},
    {L"RZG-ki-knz.title", L"日本語"},
    {L"VmA-eJ-C2q.title", L"繁體中文"},
};

// One identifier can carry two texts: 8dT-Sj-gZQ has "Run" under .title and "Pause" under
// .alternateTitle, so the suffix is a necessary part of the key.
constexpr LocalizedText kQLMIntervalTimerTexts[] = {
    {L"8dT-Sj-gZQ.alternateTitle", L"Pause"},
    {L"8dT-Sj-gZQ.title", L"Run"},
    {L"N1r-Cf-mRY.title", L"Progress"},
    {L"cjg-xj-usJ.title", L"seconds"},
    {L"dV1-uc-Wh9.title", L"Total Count"},
    {L"gUh-Ij-Wa5.title", L"Interval Time"},
    {L"jRD-MR-XuB.title", L"hours"},
    {L"k9W-bp-SKk.title", L"minutes"},
    {L"pfg-mb-dAq.title", L"Required Time"},
    {L"vAh-k0-CfV.title", L"Interval Timer"},
};
// The name serves as both section and file name, so renaming a row cuts it off from its
// translations and leaves English. A key repeated in a later table would overwrite the earlier
// text in the map.
constexpr StringTable kStringTables[] = {
    {L"Localizable", kLocalizableTexts},
    {L"ColorPick", kColorPickTexts},
    {L"MainMenu", kMainMenuTexts},
    {L"QLMDeviceSettings", kQLMDeviceSettingsTexts},
    {L"QLMIntervalTimer", kQLMIntervalTimerTexts},
};

// Later turned into a format string with three numbers, so a translation of it must not bring
// in any other conversion.
constexpr std::wstring_view kDurationKey = L"%d hours %d minutes %d seconds";

// Filled once on the user-interface thread before any other thread starts; only read after that,
// so lookups take no lock.
std::map<std::wstring, std::wstring, std::less<>>& StringMap()
{
    // Built on the first call. The transparent comparator lets find take a string view without
    // building a string for each lookup.
    static std::map<std::wstring, std::wstring, std::less<>> map;
    return map;
}

// A translation may number its placeholders (%1$d); the numbers go, and what is left must
// hold exactly three plain %d and no other directive.
bool MakeDurationFormat(std::wstring& text)
{
    // Erasing comes before the check: "%1$d h %2$d m" becomes "%d h %d m", while "%4$d" becomes
    // "%4d" and is refused below.
    std::erase_if(text, [](wchar_t c) { return c == L'$' || c == L'1' || c == L'2' || c == L'3'; });
    int placeholders = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            continue;
        }
        // A percent sign at the very end, or followed by anything but d, fails the whole text;
        // that includes the escaped form "%%".
        if (i + 1 == text.size() || text[i + 1] != L'd') {
            return false;
        }
        ++placeholders;
        // Steps over the d, so the loop goes on after the complete placeholder.
        ++i;
    }
    return placeholders == 3;
}

// A table line reads "key" = "text"; and the reader hands back what follows the equals sign;
// the text lies between the first character and the last two. A value too short for that frame
// is not a text.
std::wstring TextOfEntry(const wchar_t* tableName, const LocalizedText& entry, const std::wstring& path)
{
    // The quotes belong to the entry name in the file, so they must be part of the name asked for.
    const std::wstring name = L"\"" + std::wstring(entry.key) + L"\"";
    // The fallback has the same frame as a file value, so a missing file or entry passes through
    // the same cutting below and comes out as the English text.
    const std::wstring fallback = L"\"" + std::wstring(entry.english) + L"\";";
    // At most 255 characters of text.
    wchar_t value[256] = {};
    GetPrivateProfileStringW(tableName, name.c_str(), fallback.c_str(), value, 256, path.c_str());

    const std::wstring_view framed(value);
    // The frame is three characters: the opening quote, the closing quote and the semicolon. For
    // "Ja"; the size is 5, and substr(1, 2) gives Ja. A value of exactly three characters gives an
    // empty text, which is kept.
    if (framed.size() < 3) {
        return entry.english;
    }
    std::wstring text(framed.substr(1, framed.size() - 3));
    // Compares the characters, not the pointers, since one side is a string view. A refused
    // translation gives way to the English text, which has the three plain %d that the later
    // formatting relies on.
    if (entry.key == kDurationKey && !MakeDurationFormat(text)) {
        return entry.english;
    }
    return text;
}

} // namespace

// The span refers to constant data that lives as long as the program, so callers may keep it.
std::span<const StringTable> BuiltInStringTables()
{
    return kStringTables;
}

// Chinese and Japanese are matched on the full language id, the others on the primary language
// alone. An id that fits neither way, such as a Chinese one not listed here, ends at "Base".
std::wstring LanguageFolder(LANGID language)
{
    const std::wstring_view tag = [language]() -> std::wstring_view {
        // The Chinese variants share one primary language, so only the full id can tell the
        // simplified script from the traditional one. This test has to stay ahead of the switch,
        // which sees no sublanguage.
        if (language == 2052 || language == 4100) {
            return L"zh-Hans";
        }
        if (language == 1028 || language == 3076 || language == 5124) {
            return L"zh-Hant";
        }
        if (language == 1041) {
            return L"ja";
        }
        // PRIMARYLANGID keeps the low ten bits: Austrian German, 3079 or 0x0C07, gives 7, which is
        // LANG_GERMAN, and so "de".
        switch (PRIMARYLANGID(language)) {
        case LANG_GERMAN:
            return L"de";
        case LANG_SPANISH:
            return L"es";
        case LANG_FRENCH:
            return L"fr";
        case LANG_ENGLISH:
            return L"en";
        default:
            return L"Base";
        }
    }();
    return L"Resources\\" + std::wstring(tag) + L".lproj";
}

// Every built-in key is assigned on each call, so a second call replaces the texts of the first
// and leaves none of the former language behind. It writes the map without a lock, so no other
// thread may be reading at that time.
void LoadLocalization(LANGID language)
{
    const std::wstring folder = LanguageFolder(language);
    auto& map = StringMap();
    for (const StringTable& table : kStringTables) {
        const std::wstring path = folder + L"\\" + table.name + L".ini";
        for (const LocalizedText& entry : table.texts) {
            // TextOfEntry supplies English where the file has no usable text, so each key gets an
            // entry in any case.
            map[entry.key] = TextOfEntry(table.name, entry, path);
        }
    }
}

std::wstring Localize(std::wstring_view key)
{
    const auto& map = StringMap();
    // Uses find and not operator[], which would insert unknown keys and so change the map under
    // concurrent readers. The caller gets its own copy of the text.
    const auto found = map.find(key);
    return found == map.end() ? std::wstring() : found->second;
}

} // namespace Quillmark
