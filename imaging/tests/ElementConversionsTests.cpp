/*
 * Compares the row conversions between 8-bit, 16-bit and 32-bit integers and float with a scalar
 * model, and pins chosen results by hand. Widening and Narrowing pair each typed routine with
 * ConversionModel::Convert behind a byte-pointer interface, and ConversionRoutines collects the
 * pairs for the match and bounds tests. The float narrowings are wrapped a second time as
 * FloatNarrowing, because their results depend on the SSE rounding mode and the sweep must give
 * the same mode to the routine and to the model. Outside a ScopedRoundingMode the expectations
 * assume that the thread rounds to nearest even.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "imaging/ElementConversions.h"
#include "imaging/tests/ElementConversionsModel.h"
#include "imaging/tests/RowRoutines.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
using ConversionModel::Rounding;

namespace {

// Sets the SSE rounding mode for its scope and puts the caller's back.
class ScopedRoundingMode {
public:
    // Saves the whole control register, not just the rounding field, before changing it. The
    // register belongs to the thread, so the mode also governs other SSE arithmetic done within
    // the scope.
    explicit ScopedRoundingMode(Rounding mode)
        : m_saved(_mm_getcsr())
    {
        // Indexed by the enumerator's value, so the order must stay that of Rounding: NearestEven
        // 0, Down 1, Up 2, TowardZero 3. TowardZero, for example, selects 0x6000, both bits of the
        // rounding field.
        const unsigned bits[] = {0x0000, 0x2000, 0x4000, 0x6000};
        // Clearing the two rounding bits first keeps the old mode from mixing into the new one;
        // exception masks and the other control bits stay as the caller had them.
        _mm_setcsr((m_saved & ~0x6000u) | bits[static_cast<int>(mode)]);
    }

    ~ScopedRoundingMode()
    {
        // Writes back the full saved value, so exception flags raised inside the scope are dropped
        // as well.
        _mm_setcsr(m_saved);
    }

    // A copy would restore the register a second time, possibly after another mode had been set.
    ScopedRoundingMode(const ScopedRoundingMode&) = delete;
    ScopedRoundingMode& operator=(const ScopedRoundingMode&) = delete;

private:
    unsigned m_saved;
};

float FloatOfBits(std::uint32_t bits)
{
    float value;
    // Copying the bytes avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Floats of every kind: any bit pattern (most far out of range, some NaN), values within and
// around the 16-bit ranges on quarters (so ties occur), and the bounds' neighbours.
void FillFloats(std::uint8_t* data, std::size_t size, int, RowRandom& random)
{
    // Only whole floats are written; up to three bytes at the end of the buffer are left as they
    // were.
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        float value = 0;
        switch (random.Below(4)) {
        case 0:
            value = FloatOfBits(static_cast<std::uint32_t>(random.Next()));
            break;
        case 1:
            // Gives -75 to 224.75 in steps of a quarter. The cast to signed comes before the
            // subtraction so that the result can be negative.
            value = static_cast<float>(static_cast<std::int32_t>(random.Below(1200)) - 300) / 4.0f;
            break;
        case 2:
            // Gives -70000 to 69999.75, past both ends of the signed and the unsigned 16-bit
            // range. Quarters of this size are exact in a float, so a tie stays a tie.
            value = static_cast<float>(static_cast<std::int32_t>(random.Below(4 * 140000)) - 4 * 70000) / 4.0f;
            break;
        default: {
            const float bounds[] = {-32768.0f, -128.0f, 0.0f, 127.0f, 255.0f, 32767.0f, 65535.0f};
            // Moves a bound by -1 to +1 in quarters, which puts values on, just inside and just
            // outside the clamp limits.
            value = bounds[random.Below(7)] + static_cast<float>(static_cast<std::int32_t>(random.Below(9)) - 4) * 0.25f;
        }
        }
        std::memcpy(data + i, &value, 4);
    }
}

template <class Src>
RowArgument Source(std::size_t perLength = 1)
{
    RowArgument argument = Elements(sizeof(Src), perLength);
    // Integer sources keep the fill that Elements sets up; only floats need chosen values.
    if constexpr (std::is_same_v<Src, float>) {
        argument.fill = FillFloats;
    }
    return argument;
}

template <class Src, class Dst>
RowRoutine Widening(std::string name, void (*routine)(const Src*, Dst*, std::int32_t, std::int32_t))
{
    std::vector<RowCall> variants;
    // Both values of the flag are checked against one model, so it may change how the row is
    // stored but not what is stored.
    for (std::int32_t nonTemporal : {0, 1}) {
        variants.push_back([routine, nonTemporal](std::uint8_t* const* a, int n) {
            routine(As<const Src>(a[0]), As<Dst>(a[1]), n, nonTemporal);
        });
    }
    return {std::move(name), {Source<Src>(), Elements(sizeof(Dst))}, variants,
            [](std::uint8_t* const* a, int n) {
                // The mode has no effect here: for float and 32-bit integer destinations the model
                // is a plain cast.
                ConversionModel::Convert<Src, Dst>(a[0], a[1], n, false, Rounding::NearestEven);
            },
            {}};
}

// Takes any routine with three arguments, so the Ch3Of4 widenings, which have no non-temporal
// flag, go through it too. With threeOfFour the model rounds the length down to whole pixels and
// skips element 3 of each.
template <class Src, class Dst>
RowRoutine Narrowing(std::string name, void (*routine)(const Src*, Dst*, std::int32_t), bool threeOfFour)
{
    return {std::move(name),
            {Source<Src>(), Elements(sizeof(Dst))},
            {[routine](std::uint8_t* const* a, int n) { routine(As<const Src>(a[0]), As<Dst>(a[1]), n); }},
            [threeOfFour](std::uint8_t* const* a, int n) {
                ConversionModel::Convert<Src, Dst>(a[0], a[1], n, threeOfFour, Rounding::NearestEven);
            },
            {}};
}

// The F32 narrowing routines by name, for the rounding-mode sweep.
struct FloatNarrowing {
    std::string name;
    std::function<void(const float*, std::uint8_t*, std::int32_t)> routine;
    // Takes the rounding mode as an argument, whereas the routine reads it from the control
    // register.
    std::function<void(const std::uint8_t*, std::uint8_t*, int, Rounding)> model;
    // Bytes per destination element, needed to size the output because the wrappers hide the
    // element type.
    std::size_t size;
};

template <class Dst>
FloatNarrowing FloatNarrowingOf(std::string name, void (*routine)(const float*, Dst*, std::int32_t), bool threeOfFour)
{
    return {std::move(name),
            [routine](const float* src, std::uint8_t* dst, std::int32_t n) { routine(src, As<Dst>(dst), n); },
            [threeOfFour](const std::uint8_t* src, std::uint8_t* dst, int n, Rounding mode) {
                ConversionModel::Convert<float, Dst>(src, dst, n, threeOfFour, mode);
            },
            sizeof(Dst)};
}

std::vector<FloatNarrowing> FloatNarrowings()
{
    return {FloatNarrowingOf("ConvertF32U8", &ConvertF32U8, false),
            FloatNarrowingOf("ConvertF32U8Ch3Of4", &ConvertF32U8Ch3Of4, true),
            FloatNarrowingOf("ConvertF32S8", &ConvertF32S8, false),
            FloatNarrowingOf("ConvertF32S8Ch3Of4", &ConvertF32S8Ch3Of4, true),
            FloatNarrowingOf("ConvertF32U16", &ConvertF32U16, false),
            FloatNarrowingOf("ConvertF32U16Ch3Of4", &ConvertF32U16Ch3Of4, true),
            FloatNarrowingOf("ConvertF32S16", &ConvertF32S16, false),
            FloatNarrowingOf("ConvertF32S16Ch3Of4", &ConvertF32S16Ch3Of4, true)};
}

// A float narrowing as a function from a list of values to the list of its results.
template <class Dst>
std::function<std::vector<int>(std::vector<float>)> Narrowed(void (*routine)(const float*, Dst*, std::int32_t))
{
    // Results are widened to int so that one list type serves all four destinations and a failure
    // prints 8-bit values as numbers, not characters.
    return [routine](std::vector<float> in) {
        std::vector<Dst> out(in.size());
        routine(in.data(), out.data(), static_cast<std::int32_t>(in.size()));
        return std::vector<int>(out.begin(), out.end());
    };
}

} // namespace

std::vector<RowRoutine> ConversionRoutines()
{
    return {
        Widening("ConvertU8F32", &ConvertU8F32),
        Narrowing("ConvertU8F32Ch3Of4", &ConvertU8F32Ch3Of4, true),
        Widening("ConvertS8F32", &ConvertS8F32),
        Narrowing("ConvertS8F32Ch3Of4", &ConvertS8F32Ch3Of4, true),
        Widening("ConvertU16F32", &ConvertU16F32),
        Narrowing("ConvertU16F32Ch3Of4", &ConvertU16F32Ch3Of4, true),
        Widening("ConvertS16F32", &ConvertS16F32),
        Narrowing("ConvertS16F32Ch3Of4", &ConvertS16F32Ch3Of4, true),
        Widening("ConvertU8S32", &ConvertU8S32),
        Narrowing("ConvertU8S32Ch3Of4", &ConvertU8S32Ch3Of4, true),
        Widening("ConvertS8S32", &ConvertS8S32),
        Narrowing("ConvertS8S32Ch3Of4", &ConvertS8S32Ch3Of4, true),
        Narrowing("ConvertF32U8", &ConvertF32U8, false),
        Narrowing("ConvertF32U8Ch3Of4", &ConvertF32U8Ch3Of4, true),
        Narrowing("ConvertF32S8", &ConvertF32S8, false),
        Narrowing("ConvertF32S8Ch3Of4", &ConvertF32S8Ch3Of4, true),
        Narrowing("ConvertF32U16", &ConvertF32U16, false),
        Narrowing("ConvertF32U16Ch3Of4", &ConvertF32U16Ch3Of4, true),
        Narrowing("ConvertF32S16", &ConvertF32S16, false),
        Narrowing("ConvertF32S16Ch3Of4", &ConvertF32S16Ch3Of4, true),
        Narrowing("ConvertS32U8", &ConvertS32U8, false),
        Narrowing("ConvertS32U8Ch3Of4", &ConvertS32U8Ch3Of4, true),
        Narrowing("ConvertS32S8", &ConvertS32S8, false),
        Narrowing("ConvertS32S8Ch3Of4", &ConvertS32S8Ch3Of4, true),
    };
}

TEST(ElementConversions, EveryRoutineMatchesTheModelAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(ConversionRoutines());
}

TEST(ElementConversions, NothingIsReadOrWrittenPastTheRows)
{
    ExpectEveryRoutineStaysInsideItsArguments(ConversionRoutines());
}

TEST(ElementConversions, Examples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto u8 = Narrowed<std::uint8_t>(&ConvertF32U8);
    const auto s8 = Narrowed<std::int8_t>(&ConvertF32S8);
    const auto u16 = Narrowed<std::uint16_t>(&ConvertF32U16);
    const auto s16 = Narrowed<std::int16_t>(&ConvertF32S16);
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 255.5 is clamped to 255 before
    // rounding, and NaN takes the upper bound because it fails the model's "less than the maximum"
    // comparison.
    EXPECT_EQ((std::vector<int>{2, 4, 254, 255, 0, 0, 255, 255, 0}),
              u8({2.5f, 3.5f, 254.5f, 255.5f, -0.4f, -0.0f, nan, inf, -inf}));
    EXPECT_EQ((std::vector<int>{127, -128, -2, 127}), s8({127.5f, -128.5f, -1.5f, nan}));
    EXPECT_EQ((std::vector<int>{0, 2, 65535, 65535, 65535}), u16({0.5f, 1.5f, 65535.4f, 70000.0f, nan}));
    EXPECT_EQ((std::vector<int>{32767, -32768, 32767}), s16({32767.5f, -32768.7f, nan}));

    const std::int32_t wide[6] = {-5, 300, 70000, -70000, 200, -200};
    std::uint8_t bytes[4];
    // Saturation, not truncation: keeping the low byte would turn -5 into 251 and 300 into 44.
    ConvertS32U8(wide, bytes, 4);
    EXPECT_EQ((std::vector<int>{0, 255, 255, 0}), std::vector<int>(bytes, bytes + 4));
    std::int8_t signedBytes[2];
    ConvertS32S8(wide + 4, signedBytes, 2);
    EXPECT_EQ(127, signedBytes[0]);
    EXPECT_EQ(-128, signedBytes[1]);

    // The widenings below tell sign extension from zero extension: a zero-extended -128 would give
    // 128, and a sign-extended byte of 255 would give -1.
    const std::int8_t minus128 = -128;
    float widened = 0;
    ConvertS8F32(&minus128, &widened, 1, 0);
    EXPECT_EQ(-128.0f, widened);
    const std::uint16_t top = 65535;
    ConvertU16F32(&top, &widened, 1, 1);
    EXPECT_EQ(65535.0f, widened);
    const std::int8_t minusOne = -1;
    std::int32_t integer = 0;
    ConvertS8S32(&minusOne, &integer, 1, 0);
    EXPECT_EQ(-1, integer);
    const std::uint8_t byte255 = 255;
    ConvertU8S32(&byte255, &integer, 1, 0);
    EXPECT_EQ(255, integer);
}

// Element 3 of every pixel: left as it was in the destination, whatever bits it holds, and of no
// effect from the source, whatever it holds.
TEST(ElementConversions, TheFourthElementOfAPixelIsLeftAlone)
{
    // Both patterns are NaNs, which never compare equal as floats, so they are placed with memcpy
    // and checked with memcmp.
    const std::uint32_t marks[2] = {0x7FC12345u, 0xFF800001u};
    std::uint8_t source[8] = {1, 2, 3, 200, 4, 5, 6, 201};
    float destination[8];
    std::memcpy(destination + 3, &marks[0], 4);
    std::memcpy(destination + 7, &marks[1], 4);
    ConvertU8F32Ch3Of4(source, destination, 8);
    EXPECT_EQ(1.0f, destination[0]);
    EXPECT_EQ(6.0f, destination[6]);
    EXPECT_EQ(0, std::memcmp(destination + 3, &marks[0], 4));
    EXPECT_EQ(0, std::memcmp(destination + 7, &marks[1], 4));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The NaN and the infinity sit in the fourth elements, where a conversion would store 255 over
    // the 77 and the 88.
    const float floats[8] = {1.4f, 2.6f, 300.0f, nan, -1.0f, 7.5f, 8.5f, inf};
    std::uint8_t narrow[8] = {0, 0, 0, 77, 0, 0, 0, 88};
    ConvertF32U8Ch3Of4(floats, narrow, 8);
    const std::uint8_t expected[8] = {1, 3, 255, 77, 0, 8, 8, 88};
    EXPECT_EQ(0, std::memcmp(expected, narrow, 8));
}

TEST(ElementConversions, TheCallersRoundingModeIsUsedAndKept)
{
    const float value = 2.7f;
    std::uint8_t result = 0;
    ConvertF32U8(&value, &result, 1);
    EXPECT_EQ(3, result);
    {
        const ScopedRoundingMode truncation(Rounding::TowardZero);
        ConvertF32U8(&value, &result, 1);
        EXPECT_EQ(2, result);
        // Read before the scope ends, so a routine that reset the mode would be noticed.
        EXPECT_EQ(0x6000u, _mm_getcsr() & 0x6000u);
    }
    EXPECT_EQ(0u, _mm_getcsr() & 0x6000u);
}

// 2^20 patterns with every sign and exponent and the top eleven mantissa bits (the low bits
// scrambled), then every n + 0.5 from below the lowest bound to above the highest, in the default
// rounding mode and under truncation; every float narrowing against the model.
TEST(ElementConversions, FloatNarrowingsMatchTheModelOverAllExponentsAndEveryHalf)
{
    std::vector<float> values;
    RowRandom random(20);
    for (std::uint32_t i = 0; i < (1u << 20); ++i) {
        // The index supplies the top 20 bits (sign, eight exponent bits, eleven mantissa bits) and
        // the random value the low 12.
        values.push_back(FloatOfBits((i << 12) | static_cast<std::uint32_t>(random.Next() & 0xFFF)));
    }
    for (int n = -32770; n <= 65536; ++n) {
        values.push_back(static_cast<float>(n) + 0.5f);
    }
    // Rounded down to whole pixels, since the same count goes to the contiguous and the
    // three-of-four routines.
    const auto count = static_cast<std::int32_t>(values.size() / 4 * 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    for (Rounding mode : {Rounding::NearestEven, Rounding::TowardZero}) {
        for (const FloatNarrowing& narrowing : FloatNarrowings()) {
            std::vector<std::uint8_t> actual(narrowing.size * static_cast<std::size_t>(count), 0x5A);
            // Both buffers start with the same bytes, so the fourth elements match only if the
            // routine leaves them alone.
            std::vector<std::uint8_t> expected = actual;
            {
                const ScopedRoundingMode scoped(mode);
                narrowing.routine(values.data(), actual.data(), count);
            }
            // Runs after the scope has restored the register, so the model's own arithmetic is
            // done in the default mode.
            narrowing.model(bytes, expected.data(), count, mode);
            // EXPECT_TRUE keeps a failure message short; EXPECT_EQ would try to print parts of two
            // buffers of over a million elements.
            EXPECT_TRUE(actual == expected) << narrowing.name << " in mode " << static_cast<int>(mode);
        }
    }
}

} // namespace QuillmarkTest
