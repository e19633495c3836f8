#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/PlainResizeKernelTable.h"
#include "imaging/ResizeKernelTable.h"
#include "imaging/tests/RowSweep.h"

namespace QuillmarkTest {

using namespace Quillmark::Imaging;

namespace {

// A call that fills its work rows with recognisable source rows: source row y holds y + 1 in every
// element and every column takes its left pixel alone, so each work row holds (y + 1) times scale
// throughout, scale 64 for the 8-bit work rows, 1 for the others.
struct RingCall {
    std::size_t slot;
    int values;      // 1, 3 or 4 channels
    int pixelStride; // 1, 3 or 4
    int sourceHeight;
    bool bottomUp;
    std::vector<int> rows; // the upper source row of each destination row
};

constexpr int kRingWidth = 3;

std::string Holding(int p, int q)
{
    return "P " + std::to_string(p) + ", Q " + std::to_string(q);
}

std::string LastFiltered(int row)
{
    return "last " + std::to_string(row);
}

// The rows the work rows hold after each destination row, as the ring of two work rows defines
// them: the first source row into Q; a row that passes the held offset in the direction of the
// step exchanges the two and filters the row a step further into the lower one, then itself into
// the upper one when it passed by more than one row. With one buffer for both work rows, the log
// holds the row filtered last instead.
std::vector<std::string> ExpectedHoldings(const RingCall& call, bool oneBuffer)
{
    const std::int64_t step = call.bottomUp ? -1 : 1;
    int held[2] = {-1, call.rows[0]}; // P, Q
    int upper = 0;
    int lower = 1;
    int last = call.rows[0];
    const auto entry = [&] { return oneBuffer ? LastFiltered(last) : Holding(held[0], held[1]); };
    std::vector<std::string> log{entry()};
    std::int64_t k = call.rows[0] * step + (step > 0 ? -1 : 1);
    for (const int row : call.rows) {
        const std::int64_t v = row * step;
        if (step > 0 ? v > k : v < k) {
            std::swap(upper, lower);
            held[lower] = row + 1;
            last = row + 1;
            if (step > 0 ? v > k + step : v < k + step) {
                held[upper] = row;
                last = row;
            }
            k = v;
        }
        log.push_back(entry());
    }
    return log;
}

// The rows the work rows of a table's slot hold after destination rows 0 .. h - 1, for every h;
// with one buffer passed as both work rows, the row filtered last.
template <class Element, class Weight, class Work>
std::vector<std::string> Holdings(const ResizeKernels& table, const RingCall& call, bool oneBuffer)
{
    constexpr bool q14 = std::is_integral_v<Weight>;
    constexpr int scale = std::is_same_v<Element, std::uint8_t> ? 64 : 1;
    const bool oneChannel = call.values == 1;
    const std::ptrdiff_t memoryRow = std::ptrdiff_t(kRingWidth + 1) * call.pixelStride + 1;
    std::vector<Element> source(std::size_t(memoryRow * call.sourceHeight));
    for (int m = 0; m < call.sourceHeight; ++m) {
        const int y = call.bottomUp ? call.sourceHeight - 1 - m : m;
        for (std::ptrdiff_t e = 0; e < memoryRow; ++e) {
            source[std::size_t(m * memoryRow + e)] = Element(y + 1);
        }
    }
    const std::ptrdiff_t step = call.bottomUp ? -memoryRow : memoryRow;
    const Element* origin = source.data() + (call.bottomUp ? (call.sourceHeight - 1) * memoryRow : 0);
    std::vector<std::int32_t> rowOffsets;
    for (const int y : call.rows) {
        rowOffsets.push_back(std::int32_t(y * step));
    }
    std::vector<std::int32_t> colOffsets;
    std::vector<Weight> colWeights;
    for (int j = 0; j < kRingWidth; ++j) {
        colOffsets.push_back(j * call.pixelStride);
        colWeights.push_back(q14 ? Weight(16384) : Weight(0));
        if (q14) {
            colWeights.push_back(Weight(0));
        }
    }
    const std::vector<Weight> rowWeights(call.rows.size(), Weight(0));
    const std::ptrdiff_t dstStep = std::ptrdiff_t(kRingWidth) * call.pixelStride;
    std::vector<Element> destination(std::size_t(dstStep) * call.rows.size());
    const std::size_t workValues = std::size_t(kRingWidth) * std::size_t(call.values) + 1;
    const auto row = [&](Work value) { return int(value) / scale - 1; };

    std::vector<std::string> log;
    for (std::size_t height = 0; height <= call.rows.size(); ++height) {
        std::vector<Work> workP(workValues, Work(0));
        std::vector<Work> workQ(workValues, Work(0));
        Work* second = oneBuffer ? workP.data() : workQ.data();
        std::get<ResizeLinearKernel*>(table[call.slot])(
            origin, destination.data(), std::int32_t(step), std::int32_t(dstStep), kRingWidth, std::int32_t(height),
            rowOffsets.data(), colOffsets.data(), rowWeights.data(), colWeights.data(), workP.data(), second,
            oneChannel ? 0 : call.pixelStride, oneChannel ? 0 : call.values);
        log.push_back(oneBuffer ? LastFiltered(row(workP[0])) : Holding(row(workP[0]), row(workQ[0])));
    }
    return log;
}

template <class Element, class Weight, class Work>
void ExpectHoldings(RowRandom& random, std::size_t interleavedSlot, std::size_t planeSlot)
{
    for (const auto& [values, pixelStride] : {std::pair{1, 1}, {3, 3}, {3, 4}, {4, 4}}) {
        for (int sourceHeight = 2; sourceHeight <= 9; ++sourceHeight) {
            for (const bool bottomUp : {false, true}) {
                RingCall call{values == 1 ? planeSlot : interleavedSlot, values, pixelStride, sourceHeight, bottomUp,
                              {}};
                // Repeated rows and advances of 1 to 7, within the rows whose lower neighbour exists.
                int y = int(random.Below(std::uint32_t(sourceHeight - 1)));
                for (int i = 0; i < 10; ++i) {
                    call.rows.push_back(y);
                    y = std::min(sourceHeight - 2, y + int(random.Below(8)));
                }
                const std::string what = "slot " + std::to_string(call.slot) + ", " + std::to_string(values) +
                                         " of " + std::to_string(pixelStride) + ", source height " +
                                         std::to_string(sourceHeight) + (bottomUp ? ", bottom-up" : ", top-down");
                for (const bool oneBuffer : {false, true}) {
                    const std::vector<std::string> expected = ExpectedHoldings(call, oneBuffer);
                    EXPECT_EQ(expected, (Holdings<Element, Weight, Work>(PlainResizeKernelTable, call, oneBuffer)))
                        << what;
                    EXPECT_EQ(expected, (Holdings<Element, Weight, Work>(ResizeKernelTable, call, oneBuffer))) << what;
                }
            }
        }
    }
}

} // namespace

// Every linear driver of both tables keeps the same rows in the same work rows after every
// destination row, and filters the same row last: the plain drivers run the vector drivers' ring
// with plain row kernels.
TEST(PlainLinearRing, WorkRowsHoldTheVectorDriversRowsAfterEveryDestinationRow)
{
    RowRandom random(0x2612);
    ExpectHoldings<std::uint8_t, std::int16_t, std::int16_t>(random, 15, 19);
    ExpectHoldings<std::uint16_t, std::uint16_t, std::uint16_t>(random, 16, 20);
    ExpectHoldings<float, float, float>(random, 17, 21);
    ExpectHoldings<std::int16_t, std::int16_t, std::int16_t>(random, 18, 22);
    ExpectHoldings<std::uint8_t, std::int16_t, std::int16_t>(random, 23, 27);
    ExpectHoldings<std::uint16_t, float, float>(random, 24, 28);
    ExpectHoldings<float, float, float>(random, 25, 29);
    ExpectHoldings<std::int16_t, float, float>(random, 26, 30);
    ExpectHoldings<double, double, double>(random, 32, 31);
}

} // namespace QuillmarkTest
