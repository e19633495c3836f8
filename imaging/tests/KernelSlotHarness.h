#pragma once

// Runs one kernel-table slot on a random geometry with every argument in a buffer of its exact
// size between guard bytes, and compares the destination with what a model writes into a copy of
// it. The model computes each destination element on its own from the formulas; it shares no
// code with the library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/tests/GuardedBuffer.h"
#include "imaging/tests/RowSweep.h"

namespace QuillmarkTest {

// Where the destination pixels of a call take their source pixels and rows. Source row y and
// pixel x exist for -top <= y < sourceHeight and -left <= x < sourceWidth; row and column offsets
// count elements from the source pointer at row 0, pixel 0.
struct SlotGeometry {
    int values = 1;      // channels processed: 1, 3 or 4
    int pixelStride = 1; // elements per pixel: 1, 3 or 4
    int sourceWidth = 0;
    int sourceHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool bottomUp = false;
    int padding = 0;          // elements after each source row
    std::vector<int> rows;    // source row of each destination row
    std::vector<int> columns; // source pixel of each destination column

    std::ptrdiff_t MemoryRowElements() const
    {
        return std::ptrdiff_t(left + sourceWidth) * pixelStride + padding;
    }
    std::ptrdiff_t Step() const
    {
        return bottomUp ? -MemoryRowElements() : MemoryRowElements();
    }
    std::ptrdiff_t SourceElements() const
    {
        return MemoryRowElements() * (top + sourceHeight);
    }
    // The element index in the source memory of row 0, pixel 0.
    std::ptrdiff_t Origin() const
    {
        const int memoryRow = bottomUp ? sourceHeight - 1 : top;
        return memoryRow * MemoryRowElements() + std::ptrdiff_t(left) * pixelStride;
    }
    int DestinationStride() const
    {
        return values == 1 ? 1 : pixelStride;
    }
    std::ptrdiff_t DestinationStep() const
    {
        return std::ptrdiff_t(width) * DestinationStride() + 3;
    }
    std::vector<std::int32_t> RowOffsets() const
    {
        std::vector<std::int32_t> offsets(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            offsets[i] = std::int32_t(rows[i] * Step());
        }
        return offsets;
    }
    std::vector<std::int32_t> ColumnOffsets() const
    {
        std::vector<std::int32_t> offsets(columns.size());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            offsets[j] = std::int32_t(columns[j] * (values == 1 ? 1 : pixelStride));
        }
        return offsets;
    }
    std::string Describe() const
    {
        std::ostringstream text;
        text << values << " of " << pixelStride << ", source " << sourceWidth << "x" << sourceHeight << " (left "
             << left << ", top " << top << "), destination " << width << "x" << height
             << (bottomUp ? ", bottom-up" : ", top-down") << ", rows";
        for (const int y : rows) {
            text << ' ' << y;
        }
        return text.str();
    }
};

// Destination rows whose source rows advance by 0 to maxAdvance rows at a time from first, and
// columns in non-decreasing order, all within lowest .. highest.
inline std::vector<int> RandomPositions(RowRandom& random, int count, int lowest, int highest, int maxAdvance)
{
    std::vector<int> positions;
    int position = lowest + int(random.Below(std::uint32_t(std::min(highest - lowest, 3) + 1)));
    for (int i = 0; i < count; ++i) {
        positions.push_back(position);
        position = std::min(highest, position + int(random.Below(std::uint32_t(maxAdvance + 1))));
    }
    return positions;
}

// The layouts of the table's slots: values of pixelStride, one channel first.
struct SlotLayout {
    int values;
    int pixelStride;
};
inline constexpr SlotLayout kSlotLayouts[] = {{1, 1}, {3, 3}, {3, 4}, {4, 4}};

// A geometry whose taps, before to after pixels and rows around each position, lie inside.
inline SlotGeometry RandomInteriorGeometry(RowRandom& random, SlotLayout layout, int before, int after)
{
    SlotGeometry g;
    g.values = layout.values;
    g.pixelStride = layout.pixelStride;
    const int least = std::max(5, before + after + 1);
    g.sourceWidth = least + int(random.Below(std::uint32_t(65 - least)));
    g.sourceHeight = least + int(random.Below(std::uint32_t(65 - least)));
    g.width = 1 + int(random.Below(40));
    g.height = 1 + int(random.Below(12));
    g.bottomUp = random.Below(2) == 1;
    g.padding = int(random.Below(4));
    g.rows = RandomPositions(random, g.height, before, g.sourceHeight - 1 - after, 7);
    g.columns = RandomPositions(random, g.width, before, g.sourceWidth - 1 - after, 3);
    return g;
}

// A random geometry of the clamped set: margins 0, 1, 2 or 5, sources as narrow as the margin
// allows, rows from 0 advancing by 0 .. 7 (0 or 1 with the one-row step).
inline SlotGeometry RandomClampedGeometry(RowRandom& random, SlotLayout layout, int leftMargin, int topMargin,
                                          bool oneRowStep)
{
    SlotGeometry g;
    g.values = layout.values;
    g.pixelStride = layout.pixelStride;
    g.left = std::min(leftMargin, 2);
    g.top = std::min(topMargin, 2);
    const int least = leftMargin == 0 ? 5 : (leftMargin == 1 ? 4 : 1);
    g.sourceWidth = least + int(random.Below(std::uint32_t(random.Below(4) == 0 ? 4 : 65 - least)));
    g.sourceHeight = 1 + int(random.Below(random.Below(3) == 0 ? 8u : 64u));
    g.width = 1 + int(random.Below(40));
    g.height = 1 + int(random.Below(16));
    g.bottomUp = random.Below(2) == 1;
    g.padding = int(random.Below(3));
    g.rows.push_back(0);
    for (int i = 1; i < g.height; ++i) {
        const int advance = int(random.Below(oneRowStep ? 2u : 8u));
        g.rows.push_back(std::min(g.sourceHeight - 1, g.rows.back() + advance));
    }
    g.columns = RandomPositions(random, g.width, 0, g.sourceWidth - 1, 3);
    g.columns[0] = int(random.Below(2)) == 0 ? 0 : g.columns[0];
    return g;
}

// FNV-1a over the destinations of every call a sweep makes: the sweeps' inputs come from
// RowRandom and their arithmetic from no maths library, so each sweep's digest is the same on
// every platform and compiler; a sweep starts it with StartSlotDigest and compares it at its end.
inline std::uint64_t& SlotDigest()
{
    static std::uint64_t digest = 0;
    return digest;
}

inline void StartSlotDigest()
{
    SlotDigest() = 0xCBF29CE484222325ull;
}

inline void FoldIntoSlotDigest(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t& digest = SlotDigest();
    for (std::size_t i = 0; i < count; ++i) {
        digest = (digest ^ bytes[i]) * 0x100000001B3ull;
    }
}

// Values of an element type from raw random bits: integers over their whole range, floats of
// moderate size with some exact and some inexact fractions.
template <class Element>
Element RandomElement(RowRandom& random)
{
    if constexpr (std::is_floating_point_v<Element>) {
        const std::int64_t units = std::int64_t(random.Below(2000001)) - 1000000;
        return Element(units) / Element(random.Below(2) == 0 ? 1024 : 1000);
    } else {
        return Element(random.Next());
    }
}

template <class Element>
void FillRandom(RowRandom& random, Element* data, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        data[i] = RandomElement<Element>(random);
    }
}

// Buffers of a call: the source, the destination (filled with a pattern, so that elements the
// call must not write keep it) and the work rows, each at a 64-byte boundary plus offset.
template <class Element>
struct SlotBuffers {
    SlotBuffers(const SlotGeometry& g, int workRows, std::size_t workRowBytes, RowRandom& random)
        : source(sizeof(Element) * std::size_t(g.SourceElements()), 0),
          destination(sizeof(Element) * std::size_t(g.DestinationStep() * g.height), 0)
    {
        FillRandom(random, Source(), g.SourceElements());
        random.Fill(destination.data(), destination.size());
        for (int k = 0; k < workRows; ++k) {
            work.emplace_back(workRowBytes, 0);
        }
        expected.assign(destination.data(), destination.data() + destination.size());
    }

    Element* Source()
    {
        return reinterpret_cast<Element*>(source.data());
    }
    Element* Destination()
    {
        return reinterpret_cast<Element*>(destination.data());
    }
    void* Work(int k)
    {
        return work[std::size_t(k)].data();
    }
    // Element e of destination row i of the model's copy.
    template <class Value>
    void Expect(const SlotGeometry& g, int i, std::ptrdiff_t e, Value value)
    {
        const Element element = static_cast<Element>(value);
        std::memcpy(expected.data() + (std::ptrdiff_t(i) * g.DestinationStep() + e) * std::ptrdiff_t(sizeof(Element)),
                    &element, sizeof(Element));
    }

    // The call wrote exactly what the model did, and nothing outside its buffers.
    void Check(const SlotGeometry& g, const std::string& what)
    {
        const std::uint8_t* actual = destination.data();
        FoldIntoSlotDigest(actual, destination.size());
        for (std::size_t b = 0; b < expected.size(); ++b) {
            if (actual[b] != expected[b]) {
                const std::ptrdiff_t element = std::ptrdiff_t(b / sizeof(Element));
                ADD_FAILURE() << what << ": destination row " << element / g.DestinationStep() << " element "
                              << element % g.DestinationStep() << " differs; " << g.Describe();
                return;
            }
        }
        EXPECT_TRUE(source.GuardsIntact()) << what;
        EXPECT_TRUE(destination.GuardsIntact()) << what << "; " << g.Describe();
        for (std::size_t k = 0; k < work.size(); ++k) {
            EXPECT_TRUE(work[k].GuardsIntact()) << what << ": work row " << k << "; " << g.Describe();
        }
    }

    GuardedBuffer source;
    GuardedBuffer destination;
    std::vector<GuardedBuffer> work;
    std::vector<std::uint8_t> expected;
};

// Every destination element the call writes: (row, element index in the row, channel, pixel).
template <class Visit>
void ForEachDestinationElement(const SlotGeometry& g, Visit visit)
{
    for (int i = 0; i < g.height; ++i) {
        for (int j = 0; j < g.width; ++j) {
            for (int c = 0; c < g.values; ++c) {
                visit(i, std::ptrdiff_t(j) * g.DestinationStride() + c, c, j);
            }
        }
    }
}

// Source element (row offset + dy source rows, pixel of column j + dx, channel c), dx and dy
// counted in pixels and rows, with the pixel stride of the layout.
template <class Element>
Element SourceAt(const SlotGeometry& g, const Element* src, int y, int x, int c)
{
    const std::ptrdiff_t stride = g.values == 1 ? 1 : g.pixelStride;
    return src[y * g.Step() + x * stride + c];
}

} // namespace QuillmarkTest
