#pragma once

// A call of a cubic-family, Newton-form, Lanczos-3 or clamped Lanczos-3 slot on a random
// geometry, with what the double-precision model (PlainFilterModel.h) says each destination
// element of the plain slot must be.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/KernelSlotHarness.h"
#include "imaging/tests/PlainFilterModel.h"
#include "imaging/tests/PlainKernelHarness.h"

namespace QuillmarkTest {

namespace PlainFilterCalls {

using namespace Quillmark::Imaging;
namespace Model = PlainFilterModel;

enum class Family { Cubic, Newton, Lanczos, Clamped };

inline const char* NameOf(Family family)
{
    switch (family) {
    case Family::Cubic:
        return "cubic";
    case Family::Newton:
        return "Newton";
    case Family::Lanczos:
        return "Lanczos";
    case Family::Clamped:
        return "clamped";
    }
    return "";
}

inline int TapsOf(Family family)
{
    return family == Family::Cubic || family == Family::Newton ? 4 : 6;
}

// Weights of either sign, exact in binary or not; fractions in [0, 1].
inline float RandomTap(RowRandom& random, bool fraction)
{
    const float units = fraction ? float(random.Below(1025)) : float(int(random.Below(2049)) - 512);
    return units / (random.Below(2) == 0 ? 1024.0f : 1000.0f) * (fraction ? 1.0f : 0.5f);
}

// One call of a family's plain driver with everything the model needs.
template <class Element>
struct PlainCall {
    SlotGeometry g;
    Family family = Family::Cubic;
    int leftMargin = 0;
    int topMargin = 0;
    bool oneRowStep = false;
    std::vector<float> rowTaps;
    std::vector<float> colTaps;

    int PerEntry() const
    {
        return family == Family::Newton ? 1 : TapsOf(family);
    }

    int Type() const
    {
        if constexpr (std::is_same_v<Element, std::uint8_t>) {
            return 0;
        } else if constexpr (std::is_same_v<Element, std::uint16_t>) {
            return 1;
        } else if constexpr (std::is_same_v<Element, float>) {
            return 2;
        } else {
            return 3;
        }
    }

    // The slot of the call's driver in either table.
    std::size_t Slot() const
    {
        const bool plane = g.values == 1;
        switch (family) {
        case Family::Cubic:
            return std::size_t(39 + Type() + (plane ? 4 : 0));
        case Family::Lanczos:
            return std::size_t(55 + Type() + (plane ? 4 : 0));
        case Family::Newton:
            return std::size_t(33 + Type() + (plane ? 3 : 0));
        case Family::Clamped:
            break;
        }
        return std::size_t(49 + Type() + (plane ? 3 : 0));
    }

    // Calls the slot of the table with the call's arguments, for the first height rows.
    void Run(const ResizeKernels& table, SlotBuffers<Element>& b, int height) const
    {
        void* const work[6] = {b.Work(0), b.Work(1), b.Work(2), b.Work(3),
                               TapsOf(family) == 6 ? b.Work(4) : nullptr, TapsOf(family) == 6 ? b.Work(5) : nullptr};
        Run(table, b.Source() + g.Origin(), b.Destination(), work, g.RowOffsets().data(), g.ColumnOffsets().data(),
            rowTaps.data(), colTaps.data(), height);
    }

    // The same with every argument where the caller placed it; src points at row 0, pixel 0.
    void Run(const ResizeKernels& table, const Element* src, Element* dst, void* const work[6],
             const std::int32_t* ro, const std::int32_t* co, const float* rt, const float* ct, int height) const
    {
        const auto s = std::int32_t(g.Step());
        const auto d = std::int32_t(g.DestinationStep());
        const bool plane = g.values == 1;
        const std::int32_t stride = plane ? 0 : g.pixelStride;
        const std::int32_t channels = plane ? 0 : g.values;
        const ResizeKernel& kernel = table[Slot()];
        if (family == Family::Clamped) {
            std::get<ResizeClampedLanczosKernel*>(kernel)(src, dst, s, d, g.width, height, ro, co, rt, ct, work[0],
                                                          work[1], work[2], work[3], work[4], work[5], leftMargin,
                                                          topMargin, g.sourceWidth, g.sourceHeight, oneRowStep ? 1 : 0,
                                                          stride, channels);
        } else if (family == Family::Lanczos) {
            std::get<ResizeLanczosKernel*>(kernel)(src, dst, s, d, g.width, height, ro, co, rt, ct, work[0], work[1],
                                                   work[2], work[3], work[4], work[5], stride, channels);
        } else {
            std::get<ResizeCubicKernel*>(kernel)(src, dst, s, d, g.width, height, ro, co, rt, ct, work[0], work[1],
                                                 work[2], work[3], stride, channels);
        }
    }

    // The work value of channel c of destination pixel j filtered from source row y.
    float Horizontal(const Element* src, int y, int j, int c) const
    {
        const int x = g.columns[std::size_t(j)];
        const auto p = [&](int k) { return double(SourceAt(g, src, y, k, c)); };
        const int taps = TapsOf(family);
        const float* w = colTaps.data() + std::size_t(PerEntry()) * std::size_t(j);
        if (family == Family::Newton) {
            return float(Model::NewtonHorizontal(p(x - 1), p(x), p(x + 1), p(x + 2), Model::NewtonOf(*w, false),
                                                 g.values == 1));
        }
        if (family == Family::Clamped) {
            return float(Model::ClampedHorizontal(p, w, x, leftMargin, g.sourceWidth));
        }
        double terms[6] = {};
        for (int k = 0; k < taps; ++k) {
            terms[k] = p(x + k - (taps == 4 ? 1 : 2)) * double(w[k]);
        }
        return float(Model::Sum(terms, taps));
    }

    Element Destination(const Element* src, int i, int j, int c) const
    {
        return Model::Store<Element>(Value(src, i, j, c));
    }

    // The blended value of destination element (i, pixel j, channel c) before it is stored.
    double Value(const Element* src, int i, int j, int c) const
    {
        const int y = g.rows[std::size_t(i)];
        const bool threeOfFour = g.values == 3 && g.pixelStride == 4;
        if (family == Family::Newton) {
            const bool rounded = !std::is_same_v<Element, float> || threeOfFour;
            const Model::Newton n = Model::NewtonOf(rowTaps[std::size_t(i)], rounded);
            return Model::NewtonVertical(Horizontal(src, y - 1, j, c), Horizontal(src, y, j, c),
                                         Horizontal(src, y + 1, j, c), Horizontal(src, y + 2, j, c), n, threeOfFour);
        }
        const int taps = TapsOf(family);
        const int before = taps == 4 ? 1 : 2;
        double terms[6] = {};
        for (int m = 0; m < taps; ++m) {
            int row = y + m - before;
            if (family == Family::Clamped) {
                row = std::max(-std::min(topMargin, 2), std::min(row, g.sourceHeight - 1));
            }
            terms[m] = double(rowTaps[std::size_t(taps * i + m)]) * double(Horizontal(src, row, j, c));
        }
        return Model::Sum(terms, taps, std::is_same_v<Element, std::int16_t>);
    }

    // Runs the driver on fresh buffers and checks every destination element against the model.
    // Without a round the source, destination and work rows lie between guard bytes, the work rows
    // at 4, 8, 12 and 0 bytes past 16-byte boundaries. With round r every buffer, the tables too,
    // lies right before an inaccessible page at its element offset of that round (PlacedBuffers),
    // the work rows filled with random bits, and nothing around any of them may change.
    void Check(RowRandom& random, std::optional<std::size_t> round = std::nullopt) const
    {
        const std::size_t workValues = std::size_t(g.width) * std::size_t(g.values);
        const int workRows = TapsOf(family);
        SlotBuffers<Element> buffers(g, round ? 0 : workRows, sizeof(float) * workValues, random);
        const std::string what = std::string(NameOf(family)) + " plain, left " + std::to_string(leftMargin) +
                                 " top " + std::to_string(topMargin) + (oneRowStep ? " one-row step" : "") +
                                 (round ? ", round " + std::to_string(*round) : std::string());
        if (round) {
            PlacedBuffers placed(*round);
            const std::size_t destinationElements = buffers.destination.size() / sizeof(Element);
            const Element* src = placed.Place(buffers.Source(), std::size_t(g.SourceElements())) + g.Origin();
            Element* dst = placed.Place(buffers.Destination(), destinationElements);
            void* work[6] = {};
            std::vector<float> garbage(workValues);
            for (int k = 0; k < workRows; ++k) {
                random.Fill(reinterpret_cast<std::uint8_t*>(garbage.data()), garbage.size() * sizeof(float));
                work[k] = placed.Place(garbage);
            }
            Run(PlainResizeKernelTable, src, dst, work, placed.Place(g.RowOffsets()), placed.Place(g.ColumnOffsets()),
                placed.Place(rowTaps), placed.Place(colTaps), g.height);
            std::copy(dst, dst + destinationElements, buffers.Destination());
            EXPECT_TRUE(placed.Intact()) << what << "; " << g.Describe();
        } else {
            for (std::size_t k = 0; k < buffers.work.size(); ++k) {
                buffers.work[k].Reset(sizeof(float) * workValues, 4 * ((k + 1) % 4));
            }
            Run(PlainResizeKernelTable, buffers, g.height);
        }
        const Element* src = buffers.Source() + g.Origin();
        ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
            buffers.Expect(g, i, e, Destination(src, i, j, c));
        });
        buffers.Check(g, what);
    }
};

template <class Element>
PlainCall<Element> RandomCall(RowRandom& random, Family family, SlotLayout layout)
{
    PlainCall<Element> call;
    call.family = family;
    if (family == Family::Clamped) {
        const int margins[] = {0, 1, 2, 5};
        call.leftMargin = margins[random.Below(4)];
        call.topMargin = margins[random.Below(4)];
        call.oneRowStep = random.Below(2) == 1;
        call.g = RandomClampedGeometry(random, layout, call.leftMargin, call.topMargin, call.oneRowStep);
    } else {
        const int before = TapsOf(family) == 4 ? 1 : 2;
        call.g = RandomInteriorGeometry(random, layout, before, TapsOf(family) - 1 - before);
    }
    call.rowTaps.resize(std::size_t(call.PerEntry() * call.g.height));
    call.colTaps.resize(std::size_t(call.PerEntry() * call.g.width));
    for (float& w : call.rowTaps) {
        w = RandomTap(random, family == Family::Newton);
    }
    for (float& w : call.colTaps) {
        w = RandomTap(random, family == Family::Newton);
    }
    return call;
}

} // namespace PlainFilterCalls

} // namespace QuillmarkTest
