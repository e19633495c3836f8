/*
 * Tests the masked row copies and sets, where one mask byte decides whether a whole pixel is
 * written. Wrapper templates describe the buffers of each routine and pair it with the same
 * byte-wise model, which takes its pixel from the source row for a copy and from the value run for
 * a set. The harness then compares results and checks the buffer bounds, and a last test spells
 * out small cases by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/MaskedRows.h"
#include "imaging/tests/MaskedRowsModel.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// Runs of 1 to 40 mask bytes, each all 0, all selected or mixed, so that whatever the routine's
// grouping every kind of group occurs; selecting bytes are 1, 128, 255 or any other nonzero.
void FillMask(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    // The random entry is 1 + Below(255), hence 1 to 255 and never 0; a zero here would turn a
    // group meant to be fully selected into a mixed one.
    const auto selecting = [&random] {
        const std::uint8_t picks[] = {1, 128, 255, static_cast<std::uint8_t>(1 + random.Below(255))};
        return picks[random.Below(4)];
    };
    std::size_t i = 0;
    while (i < size) {
        const std::size_t run = 1 + random.Below(40);
        const std::uint32_t kind = random.Below(3);
        // Both conditions are needed: the last run is cut off where the mask ends, so a run of 40
        // may fill just the few bytes that remain.
        for (std::size_t k = 0; k < run && i < size; ++k, ++i) {
            const bool on = kind == 0 ? false : (kind == 1 ? true : random.Below(2) == 1);
            data[i] = on ? selecting() : 0;
        }
    }
}

// A value run: one random pixel value repeated.
RowArgument ValueRun(std::size_t runBytes, std::size_t pixelBytes)
{
    // Fills the first pixel at random, then copies each byte from one pixel earlier, so in a
    // 24-byte run of 12-byte pixels byte 12 repeats byte 0. A routine may therefore load any whole
    // pixel of the run and still agree with the model, which reads the first. runBytes must be a
    // multiple of pixelBytes.
    return Fixed(runBytes, [pixelBytes](std::uint8_t* data, std::size_t size, int, RowRandom& random) {
        random.Fill(data, pixelBytes);
        for (std::size_t b = pixelBytes; b < size; ++b) {
            data[b] = data[b - pixelBytes];
        }
    });
}

template <class T>
RowRoutine Copy(std::string name, void (*routine)(const T*, T*, std::int32_t, const std::uint8_t*),
                std::size_t channels)
{
    const std::size_t pixelBytes = channels * sizeof(T);
    return {std::move(name),
            {Elements(pixelBytes), Elements(pixelBytes), Elements(1, 1, 0, FillMask)},
            {[routine](std::uint8_t* const* a, int n) { routine(As<const T>(a[0]), As<T>(a[1]), n, a[2]); }},
            [pixelBytes](std::uint8_t* const* a, int n) { MaskedModel::Apply(a[0], nullptr, a[1], n, a[2], pixelBytes); },
            {}};
}

template <class T>
RowRoutine Set(std::string name, void (*routine)(const T*, T*, std::int32_t, const std::uint8_t*),
               std::size_t channels, std::size_t runBytes)
{
    // The model receives a null source here, which is harmless because a non-null value makes it
    // ignore src; Copy passes a null value to select the other branch.
    const std::size_t pixelBytes = channels * sizeof(T);
    return {std::move(name),
            {Elements(pixelBytes), Elements(1, 1, 0, FillMask), ValueRun(runBytes, pixelBytes)},
            {[routine](std::uint8_t* const* a, int n) { routine(As<const T>(a[2]), As<T>(a[0]), n, a[1]); }},
            [pixelBytes](std::uint8_t* const* a, int n) { MaskedModel::Apply(nullptr, a[2], a[0], n, a[1], pixelBytes); },
            {}};
}

} // namespace

std::vector<RowRoutine> MaskedRowRoutines()
{
    return {
        Copy("CopyMaskedU8Ch1", &CopyMaskedU8Ch1, 1),
        Copy("CopyMaskedU8Ch3", &CopyMaskedU8Ch3, 3),
        Copy("CopyMaskedU16Ch1", &CopyMaskedU16Ch1, 1),
        Copy("CopyMaskedU16Ch3", &CopyMaskedU16Ch3, 3),
        Copy("CopyMaskedU32Ch1", &CopyMaskedU32Ch1, 1),
        Copy("CopyMaskedU32Ch3", &CopyMaskedU32Ch3, 3),
        Set("SetMaskedU8Ch1", &SetMaskedU8Ch1, 1, 16),
        Set("SetMaskedU8Ch3", &SetMaskedU8Ch3, 3, 24),
        Set("SetMaskedU16Ch1", &SetMaskedU16Ch1, 1, 8),
        Set("SetMaskedU16Ch3", &SetMaskedU16Ch3, 3, 6),
        Set("SetMaskedU32Ch1", &SetMaskedU32Ch1, 1, 4),
        Set("SetMaskedU32Ch3", &SetMaskedU32Ch3, 3, 24),
    };
}

TEST(MaskedRows, EveryRoutineMatchesThePixelRuleAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(MaskedRowRoutines());
}

// Value runs of exactly their size, rows and masks: each ends at an inaccessible page.
TEST(MaskedRows, NothingIsReadOrWrittenPastTheRowsOrTheValueRun)
{
    ExpectEveryRoutineStaysInsideItsArguments(MaskedRowRoutines());
}

TEST(MaskedRows, OneMaskByteGovernsAWholePixel)
{
    // Twenty 3-byte pixels: mask bytes 1, 128 and 255 select, 0 leaves the pixel as it was.
    const std::uint8_t mask[20] = {0, 1, 128, 255, 0, 0, 7, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 1};
    // Source bytes run from 100 to 159 and destination bytes from 0 to 59, so the two can't be
    // confused. Byte 19 belongs to pixel 6, whose mask byte is 7, and must become 119; byte 16
    // belongs to the unselected pixel 5 and stays 16.
    std::uint8_t source[60];
    std::uint8_t destination[60];
    for (int i = 0; i < 60; ++i) {
        source[i] = static_cast<std::uint8_t>(100 + i);
        destination[i] = static_cast<std::uint8_t>(i);
    }
    CopyMaskedU8Ch3(source, destination, 20, mask);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(mask[i / 3] != 0 ? 100 + i : i, destination[i]) << i;
    }
    // An all-zero mask leaves the row as it was; a length of 0 writes nothing.
    const std::uint8_t none[20] = {};
    std::uint32_t words[60];
    for (int i = 0; i < 60; ++i) {
        words[i] = 0xC0DE0000u + static_cast<std::uint32_t>(i);
    }
    const std::uint32_t value[6] = {1, 2, 3, 1, 2, 3};
    SetMaskedU32Ch3(value, words, 20, none);
    SetMaskedU32Ch3(value, words, 0, mask);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(0xC0DE0000u + static_cast<std::uint32_t>(i), words[i]);
    }
    // Sets pixel 1 alone, which is words 3 to 5. The next mask byte, 128, selects as well, so a
    // routine that ran past the length of 1 would change word 6.
    SetMaskedU32Ch3(value, words + 3, 1, mask + 1);
    EXPECT_EQ(0xC0DE0002u, words[2]);
    EXPECT_EQ(1u, words[3]);
    EXPECT_EQ(3u, words[5]);
    EXPECT_EQ(0xC0DE0006u, words[6]);
}

} // namespace QuillmarkTest
