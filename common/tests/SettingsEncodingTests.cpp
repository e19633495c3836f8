/*
 * Checks the two encodings in which settings are stored: a colour packed into 32 bits, and a font
 * written as family, comma and size. Both are tested in each direction and as round trips, since a
 * setting that is read and saved again must not drift.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/SettingsEncoding.h"

namespace QuillmarkTest {

using Quillmark::DecodeColor;
using Quillmark::EncodeColor;
using Quillmark::FormatTextFont;
using Quillmark::ParseTextFont;
using Quillmark::RgbaColor;

TEST(ColorEncodingTest, ChannelsSitAlphaRedGreenBlueFromTheLowByte)
{
    // From the low byte up: FF is alpha, A4 = 164 red, CD = 205 green and FF blue. The lines after
    // it set one channel at a time, so two swapped channels cannot cancel out.
    EXPECT_EQ(0xFFCDA4FFu, EncodeColor({164 / 255.0f, 205 / 255.0f, 1.0f, 1.0f}));
    EXPECT_EQ(0x000000FFu, EncodeColor({0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(0x0000FF00u, EncodeColor({1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(0x00FF0000u, EncodeColor({0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(0xFF000000u, EncodeColor({0.0f, 0.0f, 1.0f, 0.0f}));

    const RgbaColor decoded = DecodeColor(0xFB8330FF);
    EXPECT_FLOAT_EQ(48 / 255.0f, decoded.r);
    EXPECT_FLOAT_EQ(131 / 255.0f, decoded.g);
    EXPECT_FLOAT_EQ(251 / 255.0f, decoded.b);
    EXPECT_FLOAT_EQ(1.0f, decoded.a);
}

TEST(ColorEncodingTest, ComponentsAreTruncatedNotRounded)
{
    // The byte is the component times 255 without its fraction: 0.999 gives 254.745 and so 254,
    // 0.0039 gives 0.9945 and so 0, 0.004 gives 1.02 and so 1.
    const struct {
        float component;
        uint32_t byte;
    } cases[] = {{1.0f, 255}, {0.999f, 254}, {0.5f, 127}, {0.0f, 0}, {0.0039f, 0}, {0.004f, 1}};
    for (const auto& value : cases) {
        EXPECT_EQ(value.byte << 8, EncodeColor({value.component, 0.0f, 0.0f, 0.0f})) << value.component;
    }
}

TEST(ColorEncodingTest, EveryStoredValueSurvivesDecodingAndEncoding)
{
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // Each channel runs through all 256 values in its own order; times 7 does so because 7 is
        // odd. Byte 1 gives 0x5B07FE01. As encoding truncates, a decoded component that came out
        // slightly low would lose a whole step, and this loop would show it.
        const uint32_t stored = byte | (255 - byte) << 8 | (byte * 7 & 0xFF) << 16 | (byte ^ 0x5A) << 24;
        EXPECT_EQ(stored, EncodeColor(DecodeColor(stored))) << std::hex << stored;
    }
}

TEST(ColorEncodingTest, ComponentsThatNoByteHoldsKeepTheLowBits)
{
    // 1.5 x 255 = 382.5, truncated 382 = 0x17E.
    EXPECT_EQ(0x7Eu << 8, EncodeColor({1.5f, 0.0f, 0.0f, 0.0f}));
    // NaN and infinity have no integer value, and converting them directly is undefined, so they
    // have to be caught and give 0.
    EXPECT_EQ(0u, EncodeColor({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(0u, EncodeColor({std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f}));
}

TEST(TextFontTest, WritesFamilyCommaAndTruncatedSize)
{
    EXPECT_EQ(L"Arial,24", FormatTextFont(L"Arial", 24.0f));
    EXPECT_EQ(L"Microsoft YaHei,30", FormatTextFont(L"Microsoft YaHei", 30.9f));
    EXPECT_EQ(L"Font, Inc.,12", FormatTextFont(L"Font, Inc.", 12.5f));
    // A size that is not a number is written as 0, so the text still has a number after its comma.
    EXPECT_EQ(L"Arial,0", FormatTextFont(L"Arial", std::numeric_limits<float>::quiet_NaN()));
}

TEST(TextFontTest, ReadsAtTheLastComma)
{
    // The text after the last comma is read as a number: leading blanks are skipped, a sign is
    // taken, and reading stops at the first other character, so " \t -7pt" gives -7 and "x12"
    // gives 0. Sizes beyond int stop at its ends. Without a comma the whole text is the family and
    // the size is 0.
    const struct {
        const wchar_t* text;
        const wchar_t* family;
        int size;
    } cases[] = {
        {L"Arial,24", L"Arial", 24},
        {L"Font, Inc.,12", L"Font, Inc.", 12},
        {L"a,b,c,8", L"a,b,c", 8},
        {L"Arial", L"Arial", 0},
        {L"Arial,", L"Arial", 0},
        {L"Arial, \t -7pt", L"Arial", -7},
        {L"Arial,+9", L"Arial", 9},
        {L"Arial,x12", L"Arial", 0},
        {L"Arial,99999999999", L"Arial", std::numeric_limits<int>::max()},
        {L"Arial,-99999999999", L"Arial", std::numeric_limits<int>::min()},
        {L"\x5FAE\x8F6F\x96C5\x9ED1,30", L"\x5FAE\x8F6F\x96C5\x9ED1", 30},
        {L"", L"", 0},
    };
    for (const auto& value : cases) {
        const Quillmark::TextFontSetting font = ParseTextFont(value.text);
        EXPECT_EQ(value.family, font.family);
        EXPECT_EQ(value.size, font.size) << "size of the text font";
    }
}

TEST(TextFontTest, FamiliesWithCommasRoundTrip)
{
    // The family is written without quoting, which works because the size never holds a comma:
    // "a,,b," becomes "a,,b,,17" and is split at the last one. An empty family becomes ",17".
    for (const wchar_t* family : {L"Arial", L"Font, Inc.", L",", L"a,,b,", L""}) {
        const Quillmark::TextFontSetting font = ParseTextFont(FormatTextFont(family, 17.0f));
        EXPECT_EQ(family, font.family);
        EXPECT_EQ(17, font.size);
    }
}

} // namespace QuillmarkTest
