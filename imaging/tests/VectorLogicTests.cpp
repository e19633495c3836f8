/*
 * Checks the library's AND, OR, XOR and shift row routines against the element rule of LogicModel.
 * Builder templates turn a function pointer into a RowRoutine: an argument layout, a call that
 * unpacks the byte pointers, and a model call on the same layout. Two tables of such entries feed
 * the offset sweeps and the page-end sweeps, and further builders call the out-of-place forms with
 * the destination equal to a source. Examples with literal results stand beside the sweeps, so the
 * expected values do not rest on the model alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/VectorLogic.h"
#include "imaging/tests/RowRoutines.h"
#include "imaging/tests/VectorLogicModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
using LogicModel::Op;

namespace {

// The counts that the rule has to get right, and a few ordinary ones.
const std::vector<std::uint32_t> kShiftCounts = {0, 1, 7, 8, 15, 16, 31, 32, 33, 0x80000000u, 0xFFFFFFFFu};

// Fills a shift count from a draw of 0 to 12: 0 to 10 pick a listed count, 11 an ordinary one from
// 0 to 32, 12 any 32-bit value. Plain random bytes would hardly ever give a count below the
// element's width, and nearly every case would then test only the overlong shift.
void FillCount(std::uint8_t* data, std::size_t, int, RowRandom& random)
{
    const std::uint32_t pick = random.Below(static_cast<std::uint32_t>(kShiftCounts.size()) + 2);
    std::uint32_t count = pick < kShiftCounts.size() ? kShiftCounts[pick] : random.Below(33);
    if (pick == kShiftCounts.size() + 1) {
        count = static_cast<std::uint32_t>(random.Next());
    }
    // Write takes its width from count, four bytes, which matches the Fixed(4) argument of the
    // shift builders.
    Write(data, 0, count);
}

// Layout: a[0] is the vector, read and written, and a[1] the constant, random for each case. The
// constant lies in a guarded argument of its own but is passed by value. T comes from the
// routine's signature and sets the element width for both the call and the model.
template <class T>
RowRoutine ConstantInPlace(std::string name, void (*routine)(T, T*, std::int32_t), Op op)
{
    // The parts follow the order of RowRoutine: name, arguments, variants, model, lengths. Empty
    // lengths select SweepLengths().
    return {std::move(name),
            {Elements(sizeof(T)), Fixed(sizeof(T))},
            {[routine](std::uint8_t* const* a, int n) { routine(Read<T>(a[1]), As<T>(a[0]), n); }},
            [op](std::uint8_t* const* a, int n) {
                LogicModel::Combine(a[0], a[0], nullptr, Read<T>(a[1]), op, sizeof(T), n);
            },
            {}};
}

// Layout: a[0] source, a[1] destination, a[2] constant. With the two vectors first, they get the
// offset pair that the sweep varies directly. The source is compared after the call as well, so a
// routine that changes it fails.
template <class T>
RowRoutine Constant(std::string name, void (*routine)(const T*, T, T*, std::int32_t), Op op)
{
    return {std::move(name),
            {Elements(sizeof(T)), Elements(sizeof(T)), Fixed(sizeof(T))},
            {[routine](std::uint8_t* const* a, int n) { routine(As<const T>(a[0]), Read<T>(a[2]), As<T>(a[1]), n); }},
            [op](std::uint8_t* const* a, int n) {
                LogicModel::Combine(a[1], a[0], nullptr, Read<T>(a[2]), op, sizeof(T), n);
            },
            {}};
}

// Layout: a[0] is the destination and one operand, a[1] the other operand, which the routine takes
// first. The 0 given to Combine is ignored, since b is not null.
template <class T>
RowRoutine VectorInPlace(std::string name, void (*routine)(const T*, T*, std::int32_t), Op op)
{
    return {std::move(name),
            {Elements(sizeof(T)), Elements(sizeof(T))},
            {[routine](std::uint8_t* const* a, int n) { routine(As<const T>(a[1]), As<T>(a[0]), n); }},
            [op](std::uint8_t* const* a, int n) { LogicModel::Combine(a[0], a[0], a[1], 0, op, sizeof(T), n); },
            {}};
}

// Layout: a[0] and a[2] are the sources and a[1] the destination, so the second source gets the
// derived offset (first + second + 6) % 16.
template <class T>
RowRoutine Vector(std::string name, void (*routine)(const T*, const T*, T*, std::int32_t), Op op)
{
    return {std::move(name),
            {Elements(sizeof(T)), Elements(sizeof(T)), Elements(sizeof(T))},
            {[routine](std::uint8_t* const* a, int n) {
                routine(As<const T>(a[0]), As<const T>(a[2]), As<T>(a[1]), n);
            }},
            [op](std::uint8_t* const* a, int n) { LogicModel::Combine(a[1], a[0], a[2], 0, op, sizeof(T), n); },
            {}};
}

// The count is a 32-bit value whatever T is, and the model gets it whole: for 8-bit elements a
// count of 33 must clear an unsigned value, not shift it by 33 % 8 = 1. Layout: a[0] vector, a[1]
// count.
template <class T>
RowRoutine ShiftInPlace(std::string name, void (*routine)(std::uint32_t, T*, std::int32_t), Op op)
{
    return {std::move(name),
            {Elements(sizeof(T)), Fixed(4, FillCount)},
            {[routine](std::uint8_t* const* a, int n) { routine(Read<std::uint32_t>(a[1]), As<T>(a[0]), n); }},
            [op](std::uint8_t* const* a, int n) {
                LogicModel::Combine(a[0], a[0], nullptr, Read<std::uint32_t>(a[1]), op, sizeof(T), n);
            },
            {}};
}

// Layout: a[0] source, a[1] destination, a[2] count. The count has to stay the last argument,
// because ExpectEveryEdgeCountFollowsTheRule replaces the fill of arguments.back().
template <class T>
RowRoutine Shift(std::string name, void (*routine)(const T*, std::uint32_t, T*, std::int32_t), Op op)
{
    return {std::move(name),
            {Elements(sizeof(T)), Elements(sizeof(T)), Fixed(4, FillCount)},
            {[routine](std::uint8_t* const* a, int n) {
                routine(As<const T>(a[0]), Read<std::uint32_t>(a[2]), As<T>(a[1]), n);
            }},
            [op](std::uint8_t* const* a, int n) {
                LogicModel::Combine(a[1], a[0], nullptr, Read<std::uint32_t>(a[2]), op, sizeof(T), n);
            },
            {}};
}

// The out-of-place forms called with the destination equal to a source, against the in-place
// rule.
template <class T>
RowRoutine ConstantOnItself(std::string name, void (*routine)(const T*, T, T*, std::int32_t), Op op)
{
    // Borrows the layout and model of the in-place form. The null routine is never called, as its
    // variant is replaced on the next lines; T is given explicitly because it cannot be deduced
    // from nullptr.
    RowRoutine result = ConstantInPlace<T>(std::move(name), nullptr, op);
    result.variants = {[routine](std::uint8_t* const* a, int n) {
        // a[0] serves as source and destination, and the constant is at a[1] in this layout, not
        // at a[2].
        routine(As<const T>(a[0]), Read<T>(a[1]), As<T>(a[0]), n);
    }};
    return result;
}

// Gives two routines, one for each source that the destination can coincide with. In both, a[0] is
// the shared vector and a[1] the separate one.
template <class T>
std::vector<RowRoutine> VectorOnItself(std::string name, void (*routine)(const T*, const T*, T*, std::int32_t),
                                       Op op)
{
    RowRoutine first = VectorInPlace<T>(name + " onto its first source", nullptr, op);
    first.variants = {[routine](std::uint8_t* const* a, int n) {
        routine(As<const T>(a[0]), As<const T>(a[1]), As<T>(a[0]), n);
    }};
    // Here the routine computes a[1] op a[0] while the model computes a[0] op a[1]. That is the
    // same only because And, Or and Xor commute; an operation that does not would need a model of
    // its own.
    RowRoutine second = VectorInPlace<T>(name + " onto its second source", nullptr, op);
    second.variants = {[routine](std::uint8_t* const* a, int n) {
        routine(As<const T>(a[1]), As<const T>(a[0]), As<T>(a[0]), n);
    }};
    return {first, second};
}

template <class T>
RowRoutine ShiftOnItself(std::string name, void (*routine)(const T*, std::uint32_t, T*, std::int32_t), Op op)
{
    // As in ConstantOnItself, the null routine only stands in until its variant is replaced.
    // Layout and fill of the count come from ShiftInPlace.
    RowRoutine result = ShiftInPlace<T>(std::move(name), nullptr, op);
    result.variants = {[routine](std::uint8_t* const* a, int n) {
        routine(As<const T>(a[0]), Read<std::uint32_t>(a[1]), As<T>(a[0]), n);
    }};
    return result;
}

// The routine at each of the rule's edge counts, on a row long enough for every step.
void ExpectEveryEdgeCountFollowsTheRule(const RowRoutine& routine)
{
    for (std::uint32_t shift : kShiftCounts) {
        // A copy, so that the caller's routine keeps its random counts. The seed depends on name,
        // length and offsets but not on the count, so every count meets the same source bytes.
        RowRoutine fixed = routine;
        fixed.arguments.back().fill = [shift](std::uint8_t* data, std::size_t, int, RowRandom&) { Write(data, 0, shift); };
        // 130 elements are 130, 260 or 520 bytes by element width. The length is above
        // kDenseSweepLength, so each count runs at sixteen offset pairs.
        fixed.lengths = {130};
        EXPECT_EQ("", CompareWithModel(fixed)) << "count " << shift;
    }
}

} // namespace

// The table for the logic operations, outside the unnamed namespace so that other test sources can
// use it. Each name also goes into the seed of the inputs, so renaming an entry changes its random
// data and any digest taken over it.
std::vector<RowRoutine> LogicRoutines()
{
    return {
        ConstantInPlace("AndConstU8InPlace", &AndConstU8InPlace, Op::And),
        ConstantInPlace("AndConstU16InPlace", &AndConstU16InPlace, Op::And),
        ConstantInPlace("AndConstU32InPlace", &AndConstU32InPlace, Op::And),
        ConstantInPlace("OrConstU8InPlace", &OrConstU8InPlace, Op::Or),
        ConstantInPlace("OrConstU16InPlace", &OrConstU16InPlace, Op::Or),
        ConstantInPlace("OrConstU32InPlace", &OrConstU32InPlace, Op::Or),
        ConstantInPlace("XorConstU8InPlace", &XorConstU8InPlace, Op::Xor),
        ConstantInPlace("XorConstU16InPlace", &XorConstU16InPlace, Op::Xor),
        ConstantInPlace("XorConstU32InPlace", &XorConstU32InPlace, Op::Xor),
        Constant("AndConstU8", &AndConstU8, Op::And),
        Constant("AndConstU16", &AndConstU16, Op::And),
        Constant("AndConstU32", &AndConstU32, Op::And),
        Constant("OrConstU8", &OrConstU8, Op::Or),
        Constant("OrConstU16", &OrConstU16, Op::Or),
        Constant("OrConstU32", &OrConstU32, Op::Or),
        Constant("XorConstU8", &XorConstU8, Op::Xor),
        Constant("XorConstU16", &XorConstU16, Op::Xor),
        Constant("XorConstU32", &XorConstU32, Op::Xor),
        VectorInPlace("AndU8InPlace", &AndU8InPlace, Op::And),
        VectorInPlace("AndU16InPlace", &AndU16InPlace, Op::And),
        VectorInPlace("OrU8InPlace", &OrU8InPlace, Op::Or),
        VectorInPlace("OrU16InPlace", &OrU16InPlace, Op::Or),
        VectorInPlace("XorU8InPlace", &XorU8InPlace, Op::Xor),
        VectorInPlace("XorU16InPlace", &XorU16InPlace, Op::Xor),
        Vector("AndU8", &AndU8, Op::And),
        Vector("AndU16", &AndU16, Op::And),
        Vector("OrU8", &OrU8, Op::Or),
        Vector("OrU16", &OrU16, Op::Or),
        Vector("XorU8", &XorU8, Op::Xor),
        Vector("XorU16", &XorU16, Op::Xor),
    };
}

// The Op, not the element type, tells the model how to shift right: S forms copy the sign down, U
// forms bring in zeros. Left shifts need one Op for both, since the resulting bits are the same.
std::vector<RowRoutine> ShiftRoutines()
{
    return {
        ShiftInPlace("ShiftLeftConstU8InPlace", &ShiftLeftConstU8InPlace, Op::ShiftLeft),
        ShiftInPlace("ShiftLeftConstS32InPlace", &ShiftLeftConstS32InPlace, Op::ShiftLeft),
        ShiftInPlace("ShiftRightConstU8InPlace", &ShiftRightConstU8InPlace, Op::ShiftRightUnsigned),
        ShiftInPlace("ShiftRightConstU16InPlace", &ShiftRightConstU16InPlace, Op::ShiftRightUnsigned),
        ShiftInPlace("ShiftRightConstS16InPlace", &ShiftRightConstS16InPlace, Op::ShiftRightSigned),
        ShiftInPlace("ShiftRightConstS32InPlace", &ShiftRightConstS32InPlace, Op::ShiftRightSigned),
        Shift("ShiftLeftConstU8", &ShiftLeftConstU8, Op::ShiftLeft),
        Shift("ShiftLeftConstS16", &ShiftLeftConstS16, Op::ShiftLeft),
        Shift("ShiftLeftConstS32", &ShiftLeftConstS32, Op::ShiftLeft),
        Shift("ShiftRightConstU8", &ShiftRightConstU8, Op::ShiftRightUnsigned),
        Shift("ShiftRightConstU16", &ShiftRightConstU16, Op::ShiftRightUnsigned),
        Shift("ShiftRightConstS16", &ShiftRightConstS16, Op::ShiftRightSigned),
        Shift("ShiftRightConstS32", &ShiftRightConstS32, Op::ShiftRightSigned),
    };
}

// Each routine has its own expectation, so one that fails does not hide the others. The message is
// the first difference, with variant, length and offsets.
TEST(VectorLogic, LogicOperationsMatchTheModelAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(LogicRoutines());
}

// Up to length 80 every length runs 64 cases, each with a count from FillCount, so edge counts and
// ordinary ones are spread over the lengths and offsets.
TEST(VectorLogic, ShiftsMatchTheModelAtEveryOffsetAndLength)
{
    ExpectEveryRoutineMatchesItsModel(ShiftRoutines());
}

// A step outside the rows shows up here as a fault at the page boundary, and wrong bytes as a
// returned difference. This sweep runs one set of inputs for each length.
TEST(VectorLogic, NothingIsReadOrWrittenPastTheVectors)
{
    ExpectEveryRoutineStaysInsideItsArguments(LogicRoutines());
    ExpectEveryRoutineStaysInsideItsArguments(ShiftRoutines());
}

// An out-of-place routine that stored a result before it had loaded all the source elements under
// it would pass with separate vectors and fail here.
TEST(VectorLogic, ADestinationEqualToASourceGivesTheInPlaceResult)
{
    std::vector<RowRoutine> routines = {
        ConstantOnItself("AndConstU8", &AndConstU8, Op::And),
        ConstantOnItself("OrConstU16", &OrConstU16, Op::Or),
        ConstantOnItself("XorConstU32", &XorConstU32, Op::Xor),
        ShiftOnItself("ShiftLeftConstU8", &ShiftLeftConstU8, Op::ShiftLeft),
        ShiftOnItself("ShiftLeftConstS16", &ShiftLeftConstS16, Op::ShiftLeft),
        ShiftOnItself("ShiftLeftConstS32", &ShiftLeftConstS32, Op::ShiftLeft),
        ShiftOnItself("ShiftRightConstU8", &ShiftRightConstU8, Op::ShiftRightUnsigned),
        ShiftOnItself("ShiftRightConstU16", &ShiftRightConstU16, Op::ShiftRightUnsigned),
        ShiftOnItself("ShiftRightConstS16", &ShiftRightConstS16, Op::ShiftRightSigned),
        ShiftOnItself("ShiftRightConstS32", &ShiftRightConstS32, Op::ShiftRightSigned),
    };
    // Each call gives two routines, so the three pairs add six to the ten above.
    for (auto pair : {VectorOnItself("AndU8", &AndU8, Op::And), VectorOnItself("OrU16", &OrU16, Op::Or),
                      VectorOnItself("XorU8", &XorU8, Op::Xor)}) {
        routines.insert(routines.end(), pair.begin(), pair.end());
    }
    ExpectEveryRoutineMatchesItsModel(routines);
}

// Every shift routine at each count of the rule's edges, on a vector whose first and last
// elements carry the values the rule's examples name, in place, out of place and onto itself.
TEST(VectorLogic, ShiftCountsAreUsedWhole)
{
    // 64-bit values hold both unsigned examples such as 0xFFFF and signed ones such as -32768
    // without conversion; they are cut to the element's width when stored or compared.
    struct Example {
        std::int64_t value;
        std::uint32_t count;
        std::int64_t expected;
    };
    // The three ways to call one shift, which must give the same results for the same examples.
    struct Case {
        RowRoutine inPlace;
        RowRoutine outOfPlace;
        RowRoutine onItself;
        std::vector<Example> examples;
    };
    // Results are worked by hand: 0x81 << 1 is 0x102, of which 0x02 fits a byte, and -3 >> 1 is
    // -2, since a signed shift rounds down. Counts such as 33 and 0x80000000 tell a whole count
    // from a truncated one: their low five bits are 1 and 0, which would leave bits of the value
    // behind.
    const std::vector<Case> cases = {
        {ShiftInPlace("ShiftLeftConstU8InPlace", &ShiftLeftConstU8InPlace, Op::ShiftLeft),
         Shift("ShiftLeftConstU8", &ShiftLeftConstU8, Op::ShiftLeft),
         ShiftOnItself("ShiftLeftConstU8", &ShiftLeftConstU8, Op::ShiftLeft),
         {{0x81, 1, 0x02}, {0xFF, 7, 0x80}, {0xFF, 8, 0}, {0xFF, 0x80000000u, 0}, {0x5A, 0, 0x5A}}},
        {ShiftInPlace("ShiftRightConstU8InPlace", &ShiftRightConstU8InPlace, Op::ShiftRightUnsigned),
         Shift("ShiftRightConstU8", &ShiftRightConstU8, Op::ShiftRightUnsigned),
         ShiftOnItself("ShiftRightConstU8", &ShiftRightConstU8, Op::ShiftRightUnsigned),
         {{0x80, 7, 0x01}, {0x81, 1, 0x40}, {0xFF, 8, 0}, {0xFF, 33, 0}, {0xFF, 0xFFFFFFFFu, 0}}},
        {ShiftInPlace("ShiftRightConstU16InPlace", &ShiftRightConstU16InPlace, Op::ShiftRightUnsigned),
         Shift("ShiftRightConstU16", &ShiftRightConstU16, Op::ShiftRightUnsigned),
         ShiftOnItself("ShiftRightConstU16", &ShiftRightConstU16, Op::ShiftRightUnsigned),
         {{0x8000, 15, 1}, {0xFFFF, 16, 0}, {0xFFFF, 32, 0}, {0x8001, 1, 0x4000}}},
        {ShiftInPlace("ShiftRightConstS16InPlace", &ShiftRightConstS16InPlace, Op::ShiftRightSigned),
         Shift("ShiftRightConstS16", &ShiftRightConstS16, Op::ShiftRightSigned),
         ShiftOnItself("ShiftRightConstS16", &ShiftRightConstS16, Op::ShiftRightSigned),
         {{-32768, 15, -1}, {-32768, 16, -1}, {-32768, 0xFFFFFFFFu, -1}, {32767, 16, 0}, {-3, 1, -2}, {-1, 0, -1}}},
        {ShiftInPlace("ShiftLeftConstS32InPlace", &ShiftLeftConstS32InPlace, Op::ShiftLeft),
         Shift("ShiftLeftConstS32", &ShiftLeftConstS32, Op::ShiftLeft),
         ShiftOnItself("ShiftLeftConstS32", &ShiftLeftConstS32, Op::ShiftLeft),
         {{1, 31, -2147483647 - 1}, {-1, 32, 0}, {-1, 33, 0}, {3, 1, 6}}},
        {ShiftInPlace("ShiftRightConstS32InPlace", &ShiftRightConstS32InPlace, Op::ShiftRightSigned),
         Shift("ShiftRightConstS32", &ShiftRightConstS32, Op::ShiftRightSigned),
         ShiftOnItself("ShiftRightConstS32", &ShiftRightConstS32, Op::ShiftRightSigned),
         {{-5, 31, -1}, {-5, 32, -1}, {-5, 0x80000000u, -1}, {2147483647, 31, 0}, {-3, 1, -2}}},
    };
    // The table of shifts has no in-place entry for the 16-bit left shift, so its two forms do not
    // fit a Case and get the edge counts only.
    const std::vector<RowRoutine> leftS16 = {
        Shift("ShiftLeftConstS16", &ShiftLeftConstS16, Op::ShiftLeft),
        ShiftOnItself("ShiftLeftConstS16", &ShiftLeftConstS16, Op::ShiftLeft)};
    // Argument 0 is the vector in every builder and has no extra elements, so its size at length 1
    // is the element size.
    const auto width = [](const RowRoutine& routine) { return routine.arguments[0].bytes(1); };
    for (const Case& c : cases) {
        for (const RowRoutine* routine : {&c.inPlace, &c.outOfPlace, &c.onItself}) {
            const std::size_t elementSize = width(*routine);
            // Three arguments are source, destination and count; two are the vector and its count.
            const bool separateDestination = routine->arguments.size() == 3;
            for (const Example& example : c.examples) {
                // 37 elements: the example's value first and last, a run of others between, so
                // that the head, the vector body and the tail all see it.
                const int length = 37;
                // Built anew for each example, because the in-place and onto-itself calls
                // overwrite it.
                std::vector<std::uint8_t> source(elementSize * length);
                for (int i = 0; i < length; ++i) {
                    // The XOR with the index makes the neighbours differ: 0x81 at index 3 becomes
                    // 0x82. Set keeps the low bytes, so negative values are stored in two's
                    // complement.
                    const std::int64_t value = (i == 0 || i == length - 1) ? example.value : example.value ^ i;
                    LogicModel::Set(source.data(), i, elementSize, static_cast<std::uint64_t>(value));
                }
                // No expected result above consists of 0xEE bytes, so an end element that was
                // never written fails the comparison.
                std::vector<std::uint8_t> destination(source.size(), 0xEE);
                std::vector<std::uint8_t> count(4);
                Write(count.data(), 0, example.count);
                // Matches the layouts of Shift and of ShiftInPlace. With two arguments the third
                // pointer is not used.
                std::uint8_t* arguments[3] = {source.data(), separateDestination ? destination.data() : count.data(),
                                              count.data()};
                routine->variants.front()(arguments, length);
                const std::uint8_t* result = separateDestination ? destination.data() : source.data();
                // Get returns the element without sign extension, so the expected value is cut to
                // the same width: -1 becomes 0xFFFF for 16-bit elements. Elements have at most 4
                // bytes, so the 64-bit shift stays in range.
                const std::uint64_t mask = (std::uint64_t{1} << (8 * elementSize)) - 1;
                std::ostringstream where;
                where << routine->name << " of " << example.value << " by " << example.count;
                EXPECT_EQ(static_cast<std::uint64_t>(example.expected) & mask,
                          LogicModel::Get(result, 0, elementSize))
                    << where.str();
                // The last element comes after 36 others, so it checks the end of the row
                // separately from its start.
                EXPECT_EQ(static_cast<std::uint64_t>(example.expected) & mask,
                          LogicModel::Get(result, length - 1, elementSize))
                    << where.str();
            }
            // The rest of the vector and every other count against the rule.
            ExpectEveryEdgeCountFollowsTheRule(*routine);
        }
    }
    // These have no literal examples; the model alone decides their results.
    for (const RowRoutine& routine : leftS16) {
        ExpectEveryEdgeCountFollowsTheRule(routine);
    }
}

// Direct calls on plain arrays, with expectations written as ordinary C++ expressions and not
// through the model or the sweep.
TEST(VectorLogic, Examples)
{
    std::uint8_t bytes[19];
    for (int i = 0; i < 19; ++i) {
        // The cast wraps the values into bytes: for i = 2 the sum is 0x113 and 0x13 is stored.
        bytes[i] = static_cast<std::uint8_t>(0x37 * i + 0xA5);
    }
    std::uint8_t low[19];
    AndConstU8(bytes, 0x0F, low, 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(bytes[i] & 0x0F, low[i]);
    }
    std::uint16_t halves[21];
    for (int i = 0; i < 21; ++i) {
        halves[i] = static_cast<std::uint16_t>(0x1234 * i + 7);
    }
    std::uint16_t original[21];
    // The in-place call destroys its input, so a copy is kept to compare with.
    std::copy(halves, halves + 21, original);
    XorConstU16InPlace(0xFFFF, halves, 21);
    for (int i = 0; i < 21; ++i) {
        // ~ works on int, so ~7 is -8; the cast brings it back to 0xFFF8, the value a 16-bit
        // element holds.
        EXPECT_EQ(static_cast<std::uint16_t>(~original[i]), halves[i]);
    }
    // XOR with the same constant twice gives back the first values.
    XorConstU16InPlace(0xFFFF, halves, 21);
    EXPECT_TRUE(std::equal(halves, halves + 21, original));
    // A length of 0 or less writes nothing.
    std::uint8_t untouched[4] = {1, 2, 3, 4};
    // Any element these calls touched would change: OR with 0xFF gives 255, and the shift would
    // turn 1 into 2 and 4 into 8. The negative lengths would also show a length taken as unsigned.
    OrConstU8InPlace(0xFF, untouched, 0);
    OrConstU8InPlace(0xFF, untouched, -4);
    ShiftLeftConstU8InPlace(1, untouched, -1);
    EXPECT_EQ(1, untouched[0]);
    EXPECT_EQ(4, untouched[3]);
}

} // namespace QuillmarkTest
