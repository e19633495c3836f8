#pragma once

#include <array>
#include <cstdint>

// Every value the program keeps under HKCU\Software\Velloscope, with its type and the default
// its readers use when it is missing. Defaults are given in their stored form: a number for
// DWORD values and colours (in the colour encoding of SettingsEncoding.h), a text for strings
// and the text font.
//
// Threads: constants, readable from any thread.
namespace Quillmark {

enum class SettingType {
    Dword,
    Color,    // a DWORD in the colour encoding
    String,
    TextFont, // a string: family, comma, whole point size
};

// Where the value used in place of a missing one comes from.
enum class SettingDefault {
    Fixed,           // the number or text of the entry
    SystemLanguage,  // the system's default language (GetSystemDefaultLangID)
    DocumentsFolder, // Documents, a backslash and the localised title, created and written back
    None,            // no value: the reader falls back on what it has (the first camera, the
                     // full-HD formats, the camera's own frame rate, the first audio device)
};

struct SettingDefinition {
    const wchar_t* name;
    SettingType type;
    SettingDefault source;
    uint32_t number;     // the fixed default of a Dword or Color
    const wchar_t* text; // the fixed default of a String or TextFont
};

namespace Settings {

inline constexpr SettingDefinition kLanguageId{L"LanguageID", SettingType::Dword, SettingDefault::SystemLanguage, 0,
                                               nullptr};
// 0, 1, 2: recordings at most 1920, 1280, 640 pixels wide.
inline constexpr SettingDefinition kVideoQuality{L"VideoQuality", SettingType::Dword, SettingDefault::Fixed, 0, nullptr};
// Power-line frequency: 0 off, 1 50 Hz, 2 60 Hz.
inline constexpr SettingDefinition kVideoFlicker{L"VideoFlicker", SettingType::Dword, SettingDefault::Fixed, 0, nullptr};
inline constexpr SettingDefinition kRecordPath{L"RecordPath", SettingType::String, SettingDefault::DocumentsFolder, 0,
                                               nullptr};
inline constexpr SettingDefinition kImportAndExportPath{L"ImportAndExportPath", SettingType::String,
                                                        SettingDefault::DocumentsFolder, 0, nullptr};
inline constexpr SettingDefinition kPreviewDeviceName{L"PreviewDeviceName", SettingType::String, SettingDefault::None,
                                                      0, nullptr};
inline constexpr SettingDefinition kPreviewResolution{L"PreviewResolution", SettingType::String, SettingDefault::None,
                                                      0, nullptr};
// The frame rate of the stored format, in frames a second; without it the format keeps the
// camera's own rate.
inline constexpr SettingDefinition kPreviewFrameRate{L"PreviewFrameRate", SettingType::Dword, SettingDefault::None, 0,
                                                     nullptr};
// The audio device that recordings take, by its friendly name, and its format by the name the
// settings dialog lists it under; without them the first device keeps its own format.
inline constexpr SettingDefinition kAudioDeviceName{L"AudioDeviceName", SettingType::String, SettingDefault::None, 0,
                                                    nullptr};
inline constexpr SettingDefinition kAudioFormat{L"AudioFormat", SettingType::String, SettingDefault::None, 0, nullptr};
inline constexpr SettingDefinition kTextFont{L"TextFont", SettingType::TextFont, SettingDefault::Fixed, 0,
                                             L"Microsoft YaHei,30"};
inline constexpr SettingDefinition kStrokeWidth{L"StrokeWidth", SettingType::Dword, SettingDefault::Fixed, 15, nullptr};
// Red 255, green 182, blue 193, opaque.
inline constexpr SettingDefinition kFillColor{L"FillColor", SettingType::Color, SettingDefault::Fixed, 0xC1B6FFFF,
                                              nullptr};
// Blue, opaque.
inline constexpr SettingDefinition kLineColor{L"LineColor", SettingType::Color, SettingDefault::Fixed, 0xFF0000FF,
                                              nullptr};
// The drawing board's page colour; the name is spelled as the stored value has always been.
inline constexpr SettingDefinition kHorverBorderColor{L"HorverBorderColor", SettingType::Color, SettingDefault::Fixed,
                                                      0x000000FF, nullptr};
// Red 164, green 205, blue 255, opaque; buttons write it back when it is missing.
inline constexpr SettingDefinition kSelectedButtonColor{L"SelectedButtonColor", SettingType::Color,
                                                        SettingDefault::Fixed, 0xFFCDA4FF, nullptr};
// Red 48, green 131, blue 251, opaque; buttons write it back when it is missing.
inline constexpr SettingDefinition kPushInButtonColor{L"PushInButtonColor", SettingType::Color, SettingDefault::Fixed,
                                                      0xFB8330FF, nullptr};
// Playback volume 0-100.
inline constexpr SettingDefinition kVolumeValue{L"VolumeValue", SettingType::Dword, SettingDefault::Fixed, 50, nullptr};

inline constexpr std::array<SettingDefinition, 18> kAll{
    kLanguageId,
    kVideoQuality,
    kVideoFlicker,
    kRecordPath,
    kImportAndExportPath,
    kPreviewDeviceName,
    kPreviewResolution,
    kPreviewFrameRate,
    kAudioDeviceName,
    kAudioFormat,
    kTextFont,
    kStrokeWidth,
    kFillColor,
    kLineColor,
    kHorverBorderColor,
    kSelectedButtonColor,
    kPushInButtonColor,
    kVolumeValue,
};

} // namespace Settings

} // namespace Quillmark
