#pragma once

// Runs a row routine and its scalar model on the same inputs, over lengths and start offsets,
// and reports the first difference in any argument's bytes or any guard byte that changed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/tests/GuardPage.h"
#include "imaging/tests/GuardedBuffer.h"

namespace QuillmarkTest {

// Random numbers that are the same on every platform and compiler (splitmix64): the inputs of
// the digest suite must not depend on the standard library's distributions.
class RowRandom {
public:
    explicit RowRandom(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number below n (n > 0).
    std::uint32_t Below(std::uint32_t n)
    {
        return static_cast<std::uint32_t>(Next() % n);
    }

    void Fill(std::uint8_t* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; i += 8) {
            const std::uint64_t bits = Next();
            std::memcpy(p + i, &bits, std::min<std::size_t>(8, n - i));
        }
    }

private:
    std::uint64_t m_state;
};

// One argument of a row routine as a sweep lays it out for a call of a given length: scalars
// (constants, counts, weights) are small arguments too, read by the call.
struct RowArgument {
    std::function<std::size_t(int length)> bytes;
    // Fills the argument before a call; random bytes when empty.
    std::function<void(std::uint8_t* data, std::size_t size, int length, RowRandom& random)> fill;
    // Start offsets are rounded down to a multiple of this (tables read as typed arrays).
    std::size_t alignment = 1;
};

using RowCall = std::function<void(std::uint8_t* const* arguments, int length)>;

// A routine with its model. Forms that must give the same bytes (ordinary and non-temporal
// stores, a Streaming twin) are variants of one routine, each compared with the model.
struct RowRoutine {
    std::string name;
    std::vector<RowArgument> arguments;
    std::vector<RowCall> variants;
    RowCall model;
    // The lengths to sweep; empty for SweepLengths().
    std::vector<int> lengths;
};

// Every length from 0 to 80, then sparse lengths to 600, so that every 64- and 128-byte round
// and every tail step runs.
inline const std::vector<int>& SweepLengths()
{
    static const std::vector<int> lengths = [] {
        std::vector<int> all;
        for (int length = 0; length <= 80; ++length) {
            all.push_back(length);
        }
        for (int length : {95, 96, 97, 127, 128, 129, 143, 191, 192, 193, 255, 256, 257, 300, 383, 384, 385, 449,
                           511, 512, 513, 600}) {
            all.push_back(length);
        }
        return all;
    }();
    return lengths;
}

inline constexpr int kDenseSweepLength = 80;

// An argument of elementSize-byte elements, perLength of them for each unit of the length plus
// extra ones, and the same with a fill.
inline RowArgument Elements(std::size_t elementSize, std::size_t perLength = 1, std::size_t extra = 0)
{
    return {[=](int length) { return elementSize * (perLength * static_cast<std::size_t>(length) + extra); }, {}, 1};
}

inline RowArgument Elements(std::size_t elementSize, std::size_t perLength, std::size_t extra,
                            std::function<void(std::uint8_t*, std::size_t, int, RowRandom&)> fill)
{
    RowArgument argument = Elements(elementSize, perLength, extra);
    argument.fill = std::move(fill);
    return argument;
}

// A fixed-size argument (a constant, a count, a value run, a block).
inline RowArgument Fixed(std::size_t bytes, std::function<void(std::uint8_t*, std::size_t, int, RowRandom&)> fill = {})
{
    return {[bytes](int) { return bytes; }, std::move(fill), 1};
}

// Reads and writes of scalars at any address, for calls and models that take their arguments
// as bytes.
template <class T>
T Read(const std::uint8_t* p, std::size_t index = 0)
{
    T value;
    std::memcpy(&value, p + index * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void Write(std::uint8_t* p, std::size_t index, T value)
{
    std::memcpy(p + index * sizeof(T), &value, sizeof(T));
}

// A typed pointer to an argument's bytes, for calling a routine.
template <class T>
T* As(std::uint8_t* p)
{
    return reinterpret_cast<T*>(p);
}

namespace RowSweepDetail {

inline std::vector<int> LengthsOf(const RowRoutine& routine)
{
    return routine.lengths.empty() ? SweepLengths() : routine.lengths;
}

// The arguments of one case made from seed, into arguments (resized, storage kept).
inline void MakeInputs(const RowRoutine& routine, int length, std::uint64_t seed,
                       std::vector<std::vector<std::uint8_t>>& arguments)
{
    RowRandom random(seed);
    arguments.resize(routine.arguments.size());
    for (std::size_t b = 0; b < arguments.size(); ++b) {
        const RowArgument& argument = routine.arguments[b];
        arguments[b].resize(argument.bytes(length));
        if (argument.fill) {
            argument.fill(arguments[b].data(), arguments[b].size(), length, random);
        } else {
            random.Fill(arguments[b].data(), arguments[b].size());
        }
    }
}

// Runs the model on arguments. Empty arguments get a pointer all the same, which no call of that
// length may use.
inline void RunModel(const RowRoutine& routine, int length, std::vector<std::vector<std::uint8_t>>& arguments)
{
    static std::uint8_t nothing[16];
    std::vector<std::uint8_t*> pointers;
    for (auto& bytes : arguments) {
        pointers.push_back(bytes.empty() ? nothing : bytes.data());
    }
    routine.model(pointers.data(), length);
}

// Storage that the cases of a sweep reuse: allocations dominate the time of a case under the
// address sanitizer.
struct SweepScratch {
    std::vector<std::vector<std::uint8_t>> inputs;
    std::vector<std::vector<std::uint8_t>> expected;
    std::vector<GuardedBuffer> buffers;
    std::vector<std::uint8_t*> pointers;
};

inline std::string Describe(const RowRoutine& routine, std::size_t variant, int length,
                            const std::vector<std::size_t>& offsets)
{
    std::ostringstream text;
    text << routine.name << " variant " << variant << " length " << length << " offsets";
    for (std::size_t offset : offsets) {
        text << ' ' << offset;
    }
    return text.str();
}

inline std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::uint8_t* actual,
                                   std::size_t argument)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            std::ostringstream text;
            text << ": argument " << argument << " byte " << i << " is " << int{actual[i]} << ", the model gives "
                 << int{expected[i]};
            return text.str();
        }
    }
    return "";
}

// One case: every variant on guarded copies of the inputs at the given offsets.
inline std::string RunCase(const RowRoutine& routine, int length, const std::vector<std::size_t>& offsets,
                           std::uint64_t seed, SweepScratch& scratch)
{
    MakeInputs(routine, length, seed, scratch.inputs);
    scratch.expected.resize(scratch.inputs.size());
    for (std::size_t b = 0; b < scratch.inputs.size(); ++b) {
        scratch.expected[b].assign(scratch.inputs[b].begin(), scratch.inputs[b].end());
    }
    RunModel(routine, length, scratch.expected);
    const std::size_t count = scratch.inputs.size();
    while (scratch.buffers.size() < count) {
        scratch.buffers.emplace_back(0, 0);
    }
    scratch.pointers.resize(count);
    for (std::size_t variant = 0; variant < routine.variants.size(); ++variant) {
        for (std::size_t b = 0; b < count; ++b) {
            scratch.buffers[b].Reset(scratch.inputs[b].size(), offsets[b]);
            std::copy(scratch.inputs[b].begin(), scratch.inputs[b].end(), scratch.buffers[b].data());
            scratch.pointers[b] = scratch.buffers[b].data();
        }
        routine.variants[variant](scratch.pointers.data(), length);
        for (std::size_t b = 0; b < count; ++b) {
            const std::string difference = FirstDifference(scratch.expected[b], scratch.buffers[b].data(), b);
            if (!difference.empty()) {
                return Describe(routine, variant, length, offsets) + difference;
            }
            if (!scratch.buffers[b].GuardsIntact()) {
                return Describe(routine, variant, length, offsets) + ": written outside argument " +
                       std::to_string(b);
            }
        }
    }
    return "";
}

// The offsets of a case: the first two arguments take the pair (first, second), the others
// offsets derived from it, so that every argument meets every offset 0 to 15.
inline std::vector<std::size_t> Offsets(const RowRoutine& routine, std::size_t first, std::size_t second)
{
    std::vector<std::size_t> offsets;
    for (std::size_t b = 0; b < routine.arguments.size(); ++b) {
        const std::size_t offset = b == 0 ? first : (b == 1 ? second : (first + second + 3 * b) % 16);
        const std::size_t alignment = routine.arguments[b].alignment;
        offsets.push_back(offset / alignment * alignment);
    }
    return offsets;
}

inline std::uint64_t CaseSeed(const std::string& name, int length, std::size_t first, std::size_t second)
{
    std::uint64_t seed = 1469598103934665603ull;
    for (char c : name) {
        seed = (seed ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    }
    return seed ^ (static_cast<std::uint64_t>(length) << 16) ^ (first << 8) ^ second;
}

} // namespace RowSweepDetail

// The routine against its model at every length. Up to kDenseSweepLength every argument meets
// every start offset 0 to 15 at every length: the first argument takes each offset with four
// offsets of the second, at distances that turn with the length so that all sixteen distances
// come round every four lengths; beyond, sixteen offset pairs per length. Empty when all agree,
// else the first difference.
inline std::string CompareWithModel(const RowRoutine& routine)
{
    using namespace RowSweepDetail;
    const bool paired = routine.arguments.size() > 1;
    SweepScratch scratch;
    for (int length : LengthsOf(routine)) {
        const bool dense = length <= kDenseSweepLength;
        for (std::size_t first = 0; first < 16; ++first) {
            for (std::size_t k = 0; k < (dense && paired ? 4 : 1); ++k) {
                const std::size_t second =
                    dense ? (first + 4 * k + static_cast<std::size_t>(length)) % 16 : (5 * first + 3) % 16;
                const std::string failure = RunCase(routine, length, Offsets(routine, first, second),
                                                    CaseSeed(routine.name, length, first, second), scratch);
                if (!failure.empty()) {
                    return failure;
                }
            }
        }
    }
    return "";
}

// Every argument placed so that it ends where an inaccessible page begins: a read or write past
// any of them faults. Results are compared with the model as well.
inline std::string CompareAtPageEnds(const RowRoutine& routine)
{
    using namespace RowSweepDetail;
    const std::vector<int> lengths = LengthsOf(routine);
    std::vector<std::unique_ptr<GuardPageBuffer>> pages;
    for (const RowArgument& argument : routine.arguments) {
        std::size_t largest = 0;
        for (int length : lengths) {
            largest = std::max(largest, argument.bytes(length));
        }
        pages.push_back(std::make_unique<GuardPageBuffer>(largest));
    }
    std::vector<std::vector<std::uint8_t>> inputs;
    for (int length : lengths) {
        MakeInputs(routine, length, CaseSeed(routine.name, length, 99, 99), inputs);
        std::vector<std::vector<std::uint8_t>> expected = inputs;
        RunModel(routine, length, expected);
        for (std::size_t variant = 0; variant < routine.variants.size(); ++variant) {
            std::vector<std::uint8_t*> pointers;
            for (std::size_t b = 0; b < inputs.size(); ++b) {
                const std::size_t size = inputs[b].size();
                std::uint8_t* start = pages[b]->Place(size, (16 - size % 16) % 16);
                std::copy(inputs[b].begin(), inputs[b].end(), start);
                pointers.push_back(start);
            }
            routine.variants[variant](pointers.data(), length);
            for (std::size_t b = 0; b < inputs.size(); ++b) {
                const std::string difference = FirstDifference(expected[b], pointers[b], b);
                if (!difference.empty()) {
                    return Describe(routine, variant, length, {}) + " at a page end" + difference;
                }
            }
        }
    }
    return "";
}

// The sweeps of a table of routines, each routine's first difference a failure of the test.
inline void ExpectEveryRoutineMatchesItsModel(const std::vector<RowRoutine>& routines)
{
    for (const RowRoutine& routine : routines) {
        EXPECT_EQ("", CompareWithModel(routine));
    }
}

inline void ExpectEveryRoutineStaysInsideItsArguments(const std::vector<RowRoutine>& routines)
{
    for (const RowRoutine& routine : routines) {
        EXPECT_EQ("", CompareAtPageEnds(routine));
    }
}

// FNV-1a over every argument's bytes after the first variant ran, at lengths 0 to 40, 64, 129
// and 600 (or the routine's own lengths) with one offset pair each: the same on every platform
// when the routines give the same bytes.
inline std::uint64_t DigestOf(const RowRoutine& routine, std::uint64_t digest)
{
    using namespace RowSweepDetail;
    std::vector<int> lengths = routine.lengths;
    if (lengths.empty()) {
        for (int length = 0; length <= 40; ++length) {
            lengths.push_back(length);
        }
        lengths.insert(lengths.end(), {64, 129, 600});
    }
    for (int length : lengths) {
        const auto first = static_cast<std::size_t>(length * 7 % 16);
        const auto second = static_cast<std::size_t>((length * 5 + 3) % 16);
        const std::vector<std::size_t> offsets = Offsets(routine, first, second);
        std::vector<std::vector<std::uint8_t>> inputs;
        MakeInputs(routine, length, CaseSeed(routine.name, length, first, second), inputs);
        std::vector<std::unique_ptr<GuardedBuffer>> buffers;
        std::vector<std::uint8_t*> pointers;
        for (std::size_t b = 0; b < inputs.size(); ++b) {
            buffers.push_back(std::make_unique<GuardedBuffer>(inputs[b].size(), offsets[b]));
            std::copy(inputs[b].begin(), inputs[b].end(), buffers.back()->data());
            pointers.push_back(buffers.back()->data());
        }
        routine.variants.front()(pointers.data(), length);
        for (std::size_t b = 0; b < inputs.size(); ++b) {
            for (std::size_t i = 0; i < inputs[b].size(); ++i) {
                digest = (digest ^ buffers[b]->data()[i]) * 1099511628211ull;
            }
        }
    }
    return digest;
}

} // namespace QuillmarkTest
