#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/ResizeInteriorCubicNewtonPlain.h"
#include "imaging/ResizeInteriorCubicPlain.h"
#include "imaging/ResizeInteriorLanczosClampedPlain.h"
#include "imaging/ResizeInteriorLanczosPlain.h"
#include "imaging/tests/KernelSlotHarness.h"
#include "imaging/tests/PlainFilterModel.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;
namespace Model = PlainFilterModel;

namespace {

// The plain drivers of one element type; the Newton-form and clamped sets have no 16-bit signed
// members.
template <class Element>
struct PlainDrivers;

template <>
struct PlainDrivers<std::uint8_t> {
    static constexpr auto Cubic = &ResizeInteriorCubicU8Ch3Or4Plain;
    static constexpr auto CubicPlane = &ResizeInteriorCubicU8Ch1Plain;
    static constexpr auto Lanczos = &ResizeInteriorLanczosU8Ch3Or4Plain;
    static constexpr auto LanczosPlane = &ResizeInteriorLanczosU8Ch1Plain;
    static constexpr auto Newton = &ResizeInteriorCubicNewtonU8Ch3Or4Plain;
    static constexpr auto NewtonPlane = &ResizeInteriorCubicNewtonU8Ch1Plain;
    static constexpr auto Clamped = &ResizeInteriorLanczosClampedU8Ch3Or4Plain;
    static constexpr auto ClampedPlane = &ResizeInteriorLanczosClampedU8Ch1Plain;
};

template <>
struct PlainDrivers<std::uint16_t> {
    static constexpr auto Cubic = &ResizeInteriorCubicU16Ch3Or4Plain;
    static constexpr auto CubicPlane = &ResizeInteriorCubicU16Ch1Plain;
    static constexpr auto Lanczos = &ResizeInteriorLanczosU16Ch3Or4Plain;
    static constexpr auto LanczosPlane = &ResizeInteriorLanczosU16Ch1Plain;
    static constexpr auto Newton = &ResizeInteriorCubicNewtonU16Ch3Or4Plain;
    static constexpr auto NewtonPlane = &ResizeInteriorCubicNewtonU16Ch1Plain;
    static constexpr auto Clamped = &ResizeInteriorLanczosClampedU16Ch3Or4Plain;
    static constexpr auto ClampedPlane = &ResizeInteriorLanczosClampedU16Ch1Plain;
};

template <>
struct PlainDrivers<float> {
    static constexpr auto Cubic = &ResizeInteriorCubicF32Ch3Or4Plain;
    static constexpr auto CubicPlane = &ResizeInteriorCubicF32Ch1Plain;
    static constexpr auto Lanczos = &ResizeInteriorLanczosF32Ch3Or4Plain;
    static constexpr auto LanczosPlane = &ResizeInteriorLanczosF32Ch1Plain;
    static constexpr auto Newton = &ResizeInteriorCubicNewtonF32Ch3Or4Plain;
    static constexpr auto NewtonPlane = &ResizeInteriorCubicNewtonF32Ch1Plain;
    static constexpr auto Clamped = &ResizeInteriorLanczosClampedF32Ch3Or4Plain;
    static constexpr auto ClampedPlane = &ResizeInteriorLanczosClampedF32Ch1Plain;
};

template <>
struct PlainDrivers<std::int16_t> {
    static constexpr auto Cubic = &ResizeInteriorCubicS16Ch3Or4Plain;
    static constexpr auto CubicPlane = &ResizeInteriorCubicS16Ch1Plain;
    static constexpr auto Lanczos = &ResizeInteriorLanczosS16Ch3Or4Plain;
    static constexpr auto LanczosPlane = &ResizeInteriorLanczosS16Ch1Plain;
};

enum class Family { Cubic, Newton, Lanczos, Clamped };

const char* NameOf(Family family)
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

int TapsOf(Family family)
{
    return family == Family::Cubic || family == Family::Newton ? 4 : 6;
}

// Weights of either sign, exact in binary or not; fractions in [0, 1].
float RandomTap(RowRandom& random, bool fraction)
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

    void Run(SlotBuffers<Element>& b) const
    {
        const Element* src = b.Source() + g.Origin();
        Element* dst = b.Destination();
        const auto ro = g.RowOffsets();
        const auto co = g.ColumnOffsets();
        const auto s = std::int32_t(g.Step());
        const auto d = std::int32_t(g.DestinationStep());
        const float* rw = rowTaps.data();
        const float* cw = colTaps.data();
        const auto w = [&](int k) { return static_cast<float*>(b.Work(k)); };
        const bool plane = g.values == 1;
        using Drivers = PlainDrivers<Element>;
        switch (family) {
        case Family::Cubic:
            if (plane) {
                Drivers::CubicPlane(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1), w(2),
                                    w(3));
            } else {
                Drivers::Cubic(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1), w(2),
                               w(3), g.pixelStride, g.values);
            }
            break;
        case Family::Lanczos:
            if (plane) {
                Drivers::LanczosPlane(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1),
                                      w(2), w(3), w(4), w(5));
            } else {
                Drivers::Lanczos(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1), w(2),
                                 w(3), w(4), w(5), g.pixelStride, g.values);
            }
            break;
        case Family::Newton:
            if constexpr (!std::is_same_v<Element, std::int16_t>) {
                if (plane) {
                    Drivers::NewtonPlane(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1),
                                         w(2), w(3));
                } else {
                    Drivers::Newton(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1), w(2),
                                    w(3), g.pixelStride, g.values);
                }
            }
            break;
        case Family::Clamped:
            if constexpr (!std::is_same_v<Element, std::int16_t>) {
                if (plane) {
                    Drivers::ClampedPlane(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1),
                                          w(2), w(3), w(4), w(5), leftMargin, topMargin, g.sourceWidth,
                                          g.sourceHeight, oneRowStep ? 1 : 0);
                } else {
                    Drivers::Clamped(src, dst, s, d, g.width, g.height, ro.data(), co.data(), rw, cw, w(0), w(1),
                                     w(2), w(3), w(4), w(5), leftMargin, topMargin, g.sourceWidth, g.sourceHeight,
                                     oneRowStep ? 1 : 0, g.pixelStride, g.values);
                }
            }
            break;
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
        double terms[6];
        for (int k = 0; k < taps; ++k) {
            terms[k] = p(x + k - (taps == 4 ? 1 : 2)) * double(w[k]);
        }
        return float(Model::Sum(terms, taps));
    }

    Element Destination(const Element* src, int i, int j, int c) const
    {
        const int y = g.rows[std::size_t(i)];
        const bool threeOfFour = g.values == 3 && g.pixelStride == 4;
        if (family == Family::Newton) {
            const bool rounded = !std::is_same_v<Element, float> || threeOfFour;
            const Model::Newton n = Model::NewtonOf(rowTaps[std::size_t(i)], rounded);
            return Model::Store<Element>(Model::NewtonVertical(Horizontal(src, y - 1, j, c), Horizontal(src, y, j, c),
                                                               Horizontal(src, y + 1, j, c),
                                                               Horizontal(src, y + 2, j, c), n, threeOfFour));
        }
        const int taps = TapsOf(family);
        const int before = taps == 4 ? 1 : 2;
        double terms[6];
        for (int m = 0; m < taps; ++m) {
            int row = y + m - before;
            if (family == Family::Clamped) {
                row = std::max(-std::min(topMargin, 2), std::min(row, g.sourceHeight - 1));
            }
            terms[m] = double(rowTaps[std::size_t(taps * i + m)]) * double(Horizontal(src, row, j, c));
        }
        return Model::Store<Element>(Model::Sum(terms, taps, std::is_same_v<Element, std::int16_t>));
    }

    // Runs the driver on fresh buffers, its work rows at 4, 8, 12 and 0 bytes past 16-byte
    // boundaries, and checks every destination element against the model.
    void Check(RowRandom& random) const
    {
        const std::size_t workBytes = sizeof(float) * std::size_t(g.width) * std::size_t(g.values);
        SlotBuffers<Element> buffers(g, TapsOf(family), workBytes, random);
        for (std::size_t k = 0; k < buffers.work.size(); ++k) {
            buffers.work[k].Reset(workBytes, 4 * ((k + 1) % 4));
        }
        Run(buffers);
        const Element* src = buffers.Source() + g.Origin();
        ForEachDestinationElement(g, [&](int i, std::ptrdiff_t e, int c, int j) {
            buffers.Expect(g, i, e, Destination(src, i, j, c));
        });
        buffers.Check(g, std::string(NameOf(family)) + " plain, left " + std::to_string(leftMargin) + " top " +
                             std::to_string(topMargin) + (oneRowStep ? " one-row step" : ""));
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

template <class Element>
void ExpectFamilyMatchesModel(Family family, std::uint64_t seed, int calls)
{
    RowRandom random(seed);
    for (const SlotLayout layout : kSlotLayouts) {
        for (int n = 0; n < calls; ++n) {
            RandomCall<Element>(random, family, layout).Check(random);
        }
    }
}

} // namespace

// Every plain driver on random geometries (both row orders, rows advancing by 0 to 7, all four
// layouts; for the clamped set every margin, narrow sources and both step settings) against the
// model, bit for bit, with nothing written outside the destination's elements and the work rows.
TEST(KernelSlotsPlain, CubicFamilyDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Cubic, 0x4301, 10);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Cubic, 0x4302, 10);
    ExpectFamilyMatchesModel<float>(Family::Cubic, 0x4303, 10);
    ExpectFamilyMatchesModel<std::int16_t>(Family::Cubic, 0x4304, 10);
    EXPECT_EQ(0x4a0d46c6ddd37338ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsPlain, NewtonDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Newton, 0x3601, 10);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Newton, 0x3602, 10);
    ExpectFamilyMatchesModel<float>(Family::Newton, 0x3603, 10);
    EXPECT_EQ(0xd3115314a7d00837ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsPlain, LanczosDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Lanczos, 0x5901, 10);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Lanczos, 0x5902, 10);
    ExpectFamilyMatchesModel<float>(Family::Lanczos, 0x5903, 10);
    ExpectFamilyMatchesModel<std::int16_t>(Family::Lanczos, 0x5904, 10);
    EXPECT_EQ(0x193cbceffffba053ull, SlotDigest()) << std::hex << SlotDigest();
}

TEST(KernelSlotsPlain, ClampedDriversMatchTheModel)
{
    StartSlotDigest();
    ExpectFamilyMatchesModel<std::uint8_t>(Family::Clamped, 0x5201, 24);
    ExpectFamilyMatchesModel<std::uint16_t>(Family::Clamped, 0x5202, 24);
    ExpectFamilyMatchesModel<float>(Family::Clamped, 0x5203, 24);
    EXPECT_EQ(0x85ec1e24727fa779ull, SlotDigest()) << std::hex << SlotDigest();
}

} // namespace QuillmarkTest
