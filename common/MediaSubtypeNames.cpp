/*
 * Turns a media subtype GUID into a readable name. GuidToName searches a constant table, whose
 * GUIDs are built at compile time from format tags and four-character codes, and writes out the
 * GUID itself when no row matches.
 */
#include "common/MediaSubtypeNames.h"

#include <array>
#include <cwchar>
#include <iterator>

namespace Quillmark {

namespace {

// One table row; the name is a literal, so the row owns nothing.
struct MediaSubtypeName {
    GUID subtype;
    const wchar_t* name;
};

// Media Foundation's subtypes made from a format tag or a FOURCC:
// {tag-0000-0010-8000-00AA00389B71}.
constexpr GUID SubtypeOf(unsigned long tag)
{
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The first character lands in the lowest byte: 'Y','U','Y','2' gives 0x32595559. The casts to
// unsigned char keep a negative char from spreading its sign into the higher bytes.
constexpr unsigned long FourCc(char a, char b, char c, char d)
{
    return static_cast<unsigned long>(static_cast<unsigned char>(a)) |
           static_cast<unsigned long>(static_cast<unsigned char>(b)) << 8 |
           static_cast<unsigned long>(static_cast<unsigned char>(c)) << 16 |
           static_cast<unsigned long>(static_cast<unsigned char>(d)) << 24;
}

// Searched in order; only the audio rows are ever shown (the audio endpoint list's format
// names).
constexpr std::array<MediaSubtypeName, 11> kSubtypeNames{{
    {SubtypeOf(22), L"RGB32"},  // D3DFMT_X8R8G8B8
    {SubtypeOf(21), L"ARGB32"}, // D3DFMT_A8R8G8B8
    {SubtypeOf(FourCc('Y', 'U', 'Y', '2')), L"YUY2"},
    {SubtypeOf(FourCc('N', 'V', '1', '2')), L"NV12"},
    {SubtypeOf(FourCc('M', 'J', 'P', 'G')), L"MJPG"},
    {SubtypeOf(FourCc('H', '2', '6', '4')), L"H264"},
    {SubtypeOf(0x55), L"MP3"},
    {SubtypeOf(0x50), L"MPEG"},
    {SubtypeOf(0x01), L"PCM"},
    {SubtypeOf(0x161), L"WMAudioV8"},
    {SubtypeOf(0x03), L"IEEE_FLOAT"},
}};

} // namespace

std::wstring GuidToName(const GUID& subtype)
{
    for (const MediaSubtypeName& row : kSubtypeNames) {
        if (IsEqualGUID(row.subtype, subtype)) {
            return row.name;
        }
    }
    wchar_t text[64] = {};
    // The text is 38 characters long, well within the buffer. Widths pad with blanks, so a Data2
    // of 0x10 prints as two blanks and "10". The casts match %x, which takes unsigned int, while
    // Data1 is an unsigned long.
    std::swprintf(text, std::size(text), L"{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}",
                  static_cast<unsigned>(subtype.Data1), static_cast<unsigned>(subtype.Data2),
                  static_cast<unsigned>(subtype.Data3), static_cast<unsigned>(subtype.Data4[0]),
                  static_cast<unsigned>(subtype.Data4[1]), static_cast<unsigned>(subtype.Data4[2]),
                  static_cast<unsigned>(subtype.Data4[3]), static_cast<unsigned>(subtype.Data4[4]),
                  static_cast<unsigned>(subtype.Data4[5]), static_cast<unsigned>(subtype.Data4[6]),
                  static_cast<unsigned>(subtype.Data4[7]));
    return text;
}

} // namespace Quillmark
